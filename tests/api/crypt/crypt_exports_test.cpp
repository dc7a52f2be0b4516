// The cryptography exports with the openssl command line as the oracle:
// symmetric ciphers against `openssl enc -K -iv` (the legacy provider for
// DES and SEED, NEAT through its block function), signatures against
// `openssl dgst -sign/-verify` (KCDSA by the KISA vector), public-key
// encryption against `openssl pkeyutl`, digests and HMACs against
// `openssl dgst`, and the random generator.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/ApiContext.h"
#include "api/zadadod_ed.h"
#include "src/ASN1Pkix/keys/KeyMemo.h"
#include "common/testutil.h"
#include "engine/cipher/neat.h"
#include "key_services_c.h"
#include "pkix/keys/key_material.h"
#include "tests/api/api_bin.h"
#include "tests/api/api_ctx.h"
#include "tests/api/cms/file_streams.h"

namespace {

using apitest::Bin;
using apitest::failedWith;
using zdtest::Bytes;
using zdtest::opensslKey;
using zdtest::shellQuote;

// The lambda initialises the static on the first call, so mkdir runs once per process and later
// calls only return the path. The helpers below write under fixed names in this folder, so a
// result has to be read before the next call that uses the same name.
std::string dir() {
  static const std::string d = [] {
    const std::string p = zdtest::scratchDir() + "/crypt";
    zdtest::run("mkdir -p " + shellQuote(p));
    return p;
  }();
  return d;
}

// Only joins the name to the folder and creates nothing. The result is not quoted, so it goes
// through shellQuote before it becomes part of a command line.
std::string path(const std::string& name) { return dir() + "/" + name; }

// Writes the data and returns the path, so a test can make an input file inside an initialiser.
// Using a name again replaces what the earlier call wrote.
std::string file(const std::string& name, const Bytes& data) {
  zdtest::writeFile(path(name), data);
  return path(name);
}

// Repeatable test data: the same length and seed give the same bytes, so a test can call it again
// to get the expected value instead of keeping a copy. With one seed, a shorter result is the
// beginning of a longer one; callers change the seed where key, IV and data must differ.
Bytes pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  // Adding one keeps the starting state from being zero for seed 0.
  uint32_t x = 0x9e3779b9u * (seed + 1u);
  for (auto& v : b) {
    x = x * 1103515245u + 12345u;
    // The top byte is taken because the low bits of a generator modulo 2^32 repeat after very few
    // steps.
    v = static_cast<uint8_t>(x >> 24);
  }
  return b;
}

// One session cipher as both sides know it: api is the number given to TAVO_CRYPT_SetKeyAndIV,
// openssl and provider are pieces of the command line, and the sizes are in bytes. The openssl
// name is tested by its first character, so a cipher without one needs an empty string, not a null
// pointer.
struct Cipher {
  int api;
  const char* openssl;  // empty: no openssl cipher (NEAT)
  const char* provider;
  size_t keyLen, ivLen, block;
};

// LargeFileAndChunkEdges takes its cipher from here by index 4, so a new row belongs at the end.
const Cipher kCiphers[] = {
    {16, "des-cbc", "-provider legacy -provider default", 8, 8, 8},
    {32, "des-ede3-cbc", "", 24, 8, 8},
    {48, "seed-cbc", "-provider legacy -provider default", 16, 16, 16},
    {64, "", "", 16, 16, 16},
    {80, "aria-128-cbc", "", 16, 16, 16},
};

// `openssl enc` over data, with PKCS#5 padding unless nopad.
Bytes opensslEnc(const Cipher& c, const Bytes& key, const Bytes& iv, const Bytes& data, bool decrypt, bool nopad) {
  // Both files have fixed names and are overwritten by each call, which is why the result is
  // returned as bytes and not as a path.
  const std::string in = file("enc_in.bin", data);
  const std::string out = path("enc_out.bin");
  // With -K and -iv the key is used as given: nothing is derived from a password and no salt
  // header is put in front, so the output is the bare ciphertext and can be compared byte for byte
  // with the library's.
  zdtest::openssl(std::string("enc -") + c.openssl + " " + c.provider + (decrypt ? " -d" : "") +
                  (nopad ? " -nopad" : "") + " -K " + zdtest::toHex(key) + " -iv " + zdtest::toHex(iv) + " -in " +
                  shellQuote(in) + " -out " + shellQuote(out));
  return zdtest::readFile(out);
}

// NEAT CBC with PKCS#5 padding from the block function.
Bytes neatCbc(const Bytes& key, const Bytes& iv, const Bytes& data, bool pad) {
  zd::NeatSubkeys ks;
  zd::QK_NeatKeySchedule(&ks, key.data());
  Bytes in = data;
  // Padding always adds between 1 and 16 bytes, each holding the number added: 17 bytes of data
  // get 15 bytes of value 15, and 16 bytes get a whole block of value 16. Without padding the
  // length must already be a multiple of 16, since the loop below takes whole blocks.
  if (pad) in.insert(in.end(), 16 - data.size() % 16, static_cast<uint8_t>(16 - data.size() % 16));
  Bytes out(in.size());
  // chain holds the value mixed into the next block: the IV at first, then the ciphertext block
  // just made. Encrypting it in place gives the output block and the next chain value in one step.
  uint8_t chain[16];
  std::memcpy(chain, iv.data(), 16);
  for (size_t i = 0; i < in.size(); i += 16) {
    for (int j = 0; j < 16; ++j) chain[j] ^= in[i + j];
    zd::NeatEncryptBlock(chain, &ks);
    std::memcpy(&out[i], chain, 16);
  }
  return out;
}

// Picks the reference result for a cipher: the openssl command where the row names one, the block
// function otherwise. The last argument changes its sense on the way, because neatCbc asks whether
// to pad and opensslEnc whether not to.
Bytes expected(const Cipher& c, const Bytes& key, const Bytes& iv, const Bytes& data, bool nopad) {
  return *c.openssl ? opensslEnc(c, key, iv, data, false, nopad) : neatCbc(key, iv, data, !nopad);
}

// Returns the export's code instead of asserting, so that tests can also hand in keys that must be
// refused. The two records are gone when it returns, while the calls that follow still work with
// the key held by the context.
int setKey(Ctx& c, int api, const Bytes& key, const Bytes& iv) {
  Bin k(key), v(iv);
  return TAVO_CRYPT_SetKeyAndIV(c.p, api, k.p(), v.p());
}

// Each cipher gets a context of its own and goes through padded buffers and files, then unpadded
// buffers, then padding again. The padding option stays on the context until it is changed, so the
// order of these parts matters.
TEST(CryptExports, SymmetricCiphersAgainstOpenssl) {
  for (const Cipher& ci : kCiphers) {
    SCOPED_TRACE(ci.api);
    Ctx c;
    const Bytes key = pattern(ci.keyLen, 1), iv = pattern(ci.ivLen, 2);
    ASSERT_EQ(setKey(c, ci.api, key, iv), 0) << c.err();
    const size_t b = ci.block;
    // Lengths on both sides of the block edges. For an 8-byte block they are 1, 7, 8, 9, 16, 24
    // and 25; 7 bytes encrypt to 8, but 8 bytes encrypt to 16 because full blocks gain a whole
    // block of padding.
    for (size_t n : {size_t{1}, b - 1, b, b + 1, 2 * b, 3 * b, 3 * b + 1}) {
      SCOPED_TRACE(n);
      // Seeding with the length makes the inputs differ in content too, so output left over from
      // the previous length cannot pass for the new one.
      const Bytes data = pattern(n, static_cast<uint8_t>(n));
      Bin plain(data), enc, dec;
      ASSERT_EQ(TAVO_CRYPT_Encrypt(c.p, plain.p(), enc.p()), 0) << c.err();
      // The reference starts from iv every time. As all lengths run on one context, equality here
      // also shows that a call does not carry its chaining value over into the next.
      EXPECT_EQ(enc.bytes(), expected(ci, key, iv, data, false));
      ASSERT_EQ(TAVO_CRYPT_Decrypt(c.p, enc.p(), dec.p()), 0) << c.err();
      EXPECT_EQ(dec.bytes(), data);
      // The file pair gives the same bytes.
      const std::string in = file("plain.bin", data), out = path("cipher.bin"), back = path("back.bin");
      ASSERT_EQ(TAVO_CRYPT_Encrypt_File(c.p, in.c_str(), out.c_str()), 0) << c.err();
      EXPECT_EQ(zdtest::readFile(out), enc.bytes());
      ASSERT_EQ(TAVO_CRYPT_Decrypt_File(c.p, out.c_str(), back.c_str()), 0) << c.err();
      EXPECT_EQ(zdtest::readFile(back), data);
    }
    // Without padding a block-aligned input keeps its length.
    ASSERT_EQ(TAVO_API_SetOption(c.p, 0x10), 0);
    // Two whole blocks, the case where the option shows: with an 8-byte block, 16 bytes stay 16
    // here, while padding would make them 24.
    const Bytes aligned = pattern(2 * b, 9);
    Bin plain(aligned), enc, dec;
    ASSERT_EQ(TAVO_CRYPT_Encrypt(c.p, plain.p(), enc.p()), 0) << c.err();
    EXPECT_EQ(enc.bytes(), expected(ci, key, iv, aligned, true));
    ASSERT_EQ(TAVO_CRYPT_Decrypt(c.p, enc.p(), dec.p()), 0) << c.err();
    EXPECT_EQ(dec.bytes(), aligned);
    // openssl decrypts ours (the padded form).
    ASSERT_EQ(TAVO_API_SetOption(c.p, 0x20), 0);
    // plain still holds the two aligned blocks, so this ciphertext is one block longer than the
    // unpadded one above, and openssl has to find and strip that block. The row without an openssl
    // name has no command to ask and is left out.
    if (*ci.openssl) {
      Bin padded;
      ASSERT_EQ(TAVO_CRYPT_Encrypt(c.p, plain.p(), padded.p()), 0);
      EXPECT_EQ(opensslEnc(ci, key, iv, padded.bytes(), true, false), aligned);
    }
    // An empty file encrypts to one padding block and back to nothing.
    const std::string empty = file("empty.bin", {}), out = path("empty.enc"), back = path("empty.back");
    // Padding must be on again for this, as it is what turns no data into one block. Only the file
    // export can be tested this way, because the buffer export refuses an empty input with 1006
    // (see FrameOfEveryExport).
    ASSERT_EQ(TAVO_CRYPT_Encrypt_File(c.p, empty.c_str(), out.c_str()), 0) << c.err();
    EXPECT_EQ(zdtest::readFile(out), expected(ci, key, iv, {}, false));
    ASSERT_EQ(TAVO_CRYPT_Decrypt_File(c.p, out.c_str(), back.c_str()), 0) << c.err();
    EXPECT_TRUE(zdtest::readFile(back).empty());
  }
}

TEST(CryptExports, LargeFileAndChunkEdges) {
  Ctx c;
  const Cipher& ci = kCiphers[4];  // ARIA
  const Bytes key = pattern(16, 3), iv = pattern(16, 4);
  ASSERT_EQ(setKey(c, ci.api, key, iv), 0);
  // Two whole chunks, and one byte past them.
  for (size_t n : {size_t{16384}, size_t{16385}}) {
    // Both lengths end as 16400 bytes of ciphertext: 16384 is a multiple of 16 and gains a full
    // padding block, and 16385 gains 15 bytes. The padding is thus made once with nothing left
    // over and once with a single byte left over.
    const Bytes data = pattern(n, 5);
    const std::string in = file("chunks.bin", data), out = path("chunks.enc");
    ASSERT_EQ(TAVO_CRYPT_Encrypt_File(c.p, in.c_str(), out.c_str()), 0) << c.err();
    EXPECT_EQ(zdtest::readFile(out), opensslEnc(ci, key, iv, data, false, false));
    // The buffer decryption reads the file's result.
    Bin enc(zdtest::readFile(out)), dec;
    ASSERT_EQ(TAVO_CRYPT_Decrypt(c.p, enc.p(), dec.p()), 0);
    EXPECT_EQ(dec.bytes(), data);
  }
  // 100 MiB against openssl over the same file.
  const std::string big = path("big.bin"), ours = path("big.enc"), theirs = path("big.openssl"),
                    back = path("big.back");
  {
    // One block of 1 MiB written a hundred times keeps the test's own memory small. The repetition
    // does not weaken the comparison, since CBC chaining makes equal plaintext blocks encrypt
    // differently.
    const Bytes block = pattern(1 << 20, 6);
    FILE* f = std::fopen(big.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), f), block.size());
    // Closing flushes what stdio still holds; the export opens the file by name and would
    // otherwise find it short.
    std::fclose(f);
  }
  ASSERT_EQ(TAVO_CRYPT_Encrypt_File(c.p, big.c_str(), ours.c_str()), 0) << c.err();
  zdtest::openssl("enc -aria-128-cbc -K " + zdtest::toHex(key) + " -iv " + zdtest::toHex(iv) + " -in " +
                  shellQuote(big) + " -out " + shellQuote(theirs));
  // cmp -s prints nothing and exits with 0 only when the files are equal, which spares reading two
  // files of 100 MiB into memory.
  EXPECT_EQ(zdtest::run("cmp -s " + shellQuote(ours) + " " + shellQuote(theirs)), 0);
  ASSERT_EQ(TAVO_CRYPT_Decrypt_File(c.p, ours.c_str(), back.c_str()), 0) << c.err();
  EXPECT_EQ(zdtest::run("cmp -s " + shellQuote(big) + " " + shellQuote(back)), 0);
  // Four files of about 100 MiB each, too much to leave in the scratch folder.
  for (const std::string& p : {big, ours, theirs, back}) std::remove(p.c_str());
}

// Two ways for decryption to fail, a wrong key over a whole ciphertext and the right key over a
// cut one, have to end alike: code 1807, no buffer, and no change on disk.
TEST(CryptExports, WrongKeyOrCutCiphertextLeavesNoOutput) {
  Ctx c;
  const Bytes key = pattern(16, 7), iv = pattern(16, 8);
  ASSERT_EQ(setKey(c, 48, key, iv), 0);
  const Bytes data = pattern(100, 9);
  Bin plain(data), enc;
  ASSERT_EQ(TAVO_CRYPT_Encrypt(c.p, plain.p(), enc.p()), 0);
  const Bytes cipher = enc.bytes();
  // The 100 bytes are padded to 112, so the cut ciphertext has 111 and no longer consists of whole
  // 16-byte blocks.
  const Bytes cut(cipher.begin(), cipher.end() - 1);
  const std::string full = file("ct.bin", cipher), cutFile = file("ct_cut.bin", cut);
  // A wrong key fails the padding check.
  Ctx other;
  Bytes wrongKey = key;
  // One changed bit is enough to turn the last block into noise. Noise ends in a valid padding
  // about once in 256 keys, so the fixed seeds matter: they give the same outcome on every run,
  // and other seeds could meet that case.
  wrongKey[0] ^= 1;
  ASSERT_EQ(setKey(other, 48, wrongKey, iv), 0);
  // Each row ties a context to the ciphertext it must refuse, once as bytes for the buffer export
  // and once as a file. The first element spells out the tuple type so that the second can be
  // written with plain braces.
  for (auto [ctx, ct, name] : {std::tuple<Ctx*, const Bytes*, const std::string*>{&other, &cipher, &full},
                               {&c, &cut, &cutFile}}) {
    Bin in(*ct), out;
    EXPECT_TRUE(failedWith(*ctx, TAVO_CRYPT_Decrypt(ctx->p, in.p(), out.p()), 1807, "TAVO_CRYPT_Decrypt",
                           "데이터를 복호화하는데 실패하였습니다."));
    EXPECT_EQ(out.b.pData, nullptr);
    // The file road writes nothing, and a file already there stays.
    const std::string target = path("plain_out.bin");
    // The second half of this loop leaves a file under the same name, as may an earlier run.
    // Without the removal, the check that no file was made would see that one.
    std::remove(target.c_str());
    EXPECT_EQ(TAVO_CRYPT_Decrypt_File(ctx->p, name->c_str(), target.c_str()), 1807);
    EXPECT_FALSE(zdtest::fileExists(target));
    // Now with a file in place: the old content must survive, so the output may not be opened for
    // writing over it before the whole ciphertext has proved good.
    zdtest::writeFile(target, zdtest::bytes("old"));
    EXPECT_EQ(TAVO_CRYPT_Decrypt_File(ctx->p, name->c_str(), target.c_str()), 1807);
    EXPECT_EQ(zdtest::readFile(target), zdtest::bytes("old"));
  }
  // A file is not encrypted onto itself: refused before anything is
  // written, the file as it was.
  const std::string same = file("same.bin", data);
  // 1006 is the code for a bad argument, the same one FrameOfEveryExport expects for arguments
  // left out, and not one of the read or write codes checked below.
  EXPECT_EQ(TAVO_CRYPT_Encrypt_File(c.p, same.c_str(), same.c_str()), 1006);
  EXPECT_EQ(TAVO_CRYPT_Decrypt_File(c.p, same.c_str(), same.c_str()), 1006);
  EXPECT_EQ(zdtest::readFile(same), data);
  // An empty ciphertext file with padding is no plaintext.
  const std::string empty = file("empty_ct.bin", {}), target = path("empty_pt.bin");
  // Padding makes at least one block even of no data, so zero bytes cannot be the result of a
  // padded encryption. The file itself can be read, which is why this counts as a failed
  // decryption and not as a read error.
  EXPECT_EQ(TAVO_CRYPT_Decrypt_File(c.p, empty.c_str(), target.c_str()), 1807);
  EXPECT_FALSE(zdtest::fileExists(target));
  // Unreadable input, output in a directory that cannot be made.
  EXPECT_TRUE(failedWith(c, TAVO_CRYPT_Encrypt_File(c.p, path("missing").c_str(), target.c_str()), 1402,
                         "TAVO_CRYPT_Encrypt_File", "\"" + path("missing") + "\" 위치의 파일을 읽는데 실패하였습니다."));
  // full is a regular file, so no directory can be made below it, whatever rights the user has.
  // The input is readable here, which leaves the output as the only reason for the code.
  EXPECT_EQ(TAVO_CRYPT_Encrypt_File(c.p, full.c_str(), (full + "/sub/x").c_str()), 1403);
}

// An output that cannot be written is named as the output (1403), not as
// a file that cannot be read: a folder, a path below a file, a folder that
// may not be written (in a child without the override of file permissions,
// so that it holds also for root).  The folder stays as it was.
TEST(CryptExports, OutputThatCannotBeWrittenIs1403) {
  const Bytes key = pattern(16, 21), iv = pattern(16, 22), data = pattern(300, 23);
  Bytes cipher;
  {
    // This context only makes a valid ciphertext. The decrypting rows need one, as a bad input
    // would stop them with 1807 before the output came into play.
    Ctx c;
    ASSERT_EQ(setKey(c, 48, key, iv), 0);
    Bin in(data), enc;
    ASSERT_EQ(TAVO_CRYPT_Encrypt(c.p, in.p(), enc.p()), 0);
    cipher = enc.bytes();
  }
  const std::string plainFile = file("w_plain.bin", data), cipherFile = file("w_cipher.bin", cipher);
  const std::string folder = path("w_folder"), readOnly = path("w_ro");
  // The file inside the first folder shows afterwards that the folder was neither replaced nor
  // emptied; the second folder loses its write permission and starts out empty.
  zdtest::run("mkdir -p " + shellQuote(folder) + " " + shellQuote(readOnly) + " && touch " +
              shellQuote(folder + "/inside") + " && chmod 555 " + shellQuote(readOnly));
  // restrict is what the child gives up before the call. It is null where the path alone makes
  // writing impossible, even for root.
  const struct {
    const char* what;
    std::string out;
    void (*restrict)();
  } kOutputs[] = {
      {"a folder", folder, nullptr},
      {"below a file", plainFile + "/x", nullptr},
      {"in a folder that may not be written", readOnly + "/x", cmstest::readOnlyFolder},
  };
  for (const auto& o : kOutputs) {
    for (bool decrypting : {false, true}) {
      SCOPED_TRACE(std::string(o.what) + (decrypting ? " decrypting" : " encrypting"));
      const char* fn = decrypting ? "TAVO_CRYPT_Decrypt_File" : "TAVO_CRYPT_Encrypt_File";
      const std::string in = decrypting ? cipherFile : plainFile;
      // The call gets a context of its own through the lambda, so the session key has to be set
      // inside it. The -1 keeps a failure to set the key apart from the codes of the export under
      // test.
      const cmstest::Outcome got = cmstest::runCall(o.restrict, [&](TAVO_CTX* ctx) {
        Bin k(key), v(iv);
        if (TAVO_CRYPT_SetKeyAndIV(ctx, 48, k.p(), v.p()) != 0) return -1;
        return decrypting ? TAVO_CRYPT_Decrypt_File(ctx, in.c_str(), o.out.c_str())
                          : TAVO_CRYPT_Encrypt_File(ctx, in.c_str(), o.out.c_str());
      });
      EXPECT_TRUE(cmstest::failedAs(got, 1403, fn, "\"" + o.out + "\" 위치에 파일을 저장하는데 실패하였습니다."))
          << got.rc << " " << got.text;
    }
  }
  EXPECT_EQ(zdtest::run("test -d " + shellQuote(folder) + " && test -f " + shellQuote(folder + "/inside")), 0);
  // ls -A lists hidden files too, and grep exits with 1 when it gets no line at all, so 1 means
  // that not even a temporary file was left behind.
  EXPECT_EQ(zdtest::run("ls -A " + shellQuote(readOnly) + " | grep -q ."), 1);
}

// Follows one context through its key states: none, generated, set, kept across refused calls,
// cleared, and finally set from inside the library. Each step starts from the state the one before
// it left, so their order is part of the test.
TEST(CryptExports, SessionKeyLifecycle) {
  Ctx c;
  int alg = 0;
  Bin key, iv;
  EXPECT_EQ(TAVO_CRYPT_GetKeyAndIV(c.p, &alg, key.p(), iv.p()), 1805);
  // A generated key cannot be predicted, so only the algorithm number and the lengths are checked;
  // they have to agree with the sizes in kCiphers.
  ASSERT_EQ(TAVO_CRYPT_GenKeyAndIV(c.p, 48), 0);
  ASSERT_EQ(TAVO_CRYPT_GetKeyAndIV(c.p, &alg, key.p(), iv.p()), 0);
  EXPECT_EQ(alg, 48);
  EXPECT_EQ(key.b.nDataLen, 16);
  EXPECT_EQ(iv.b.nDataLen, 16);
  for (int api : {16, 32, 64, 80}) {
    ASSERT_EQ(TAVO_CRYPT_GenKeyAndIV(c.p, api), 0);
    Bin k, v;
    ASSERT_EQ(TAVO_CRYPT_GetKeyAndIV(c.p, &alg, k.p(), v.p()), 0);
    EXPECT_EQ(alg, api);
    EXPECT_EQ(k.b.nDataLen, api == 32 ? 24 : api == 16 ? 8 : 16);
  }
  EXPECT_TRUE(failedWith(c, TAVO_CRYPT_GenKeyAndIV(c.p, 96), 1800, "TAVO_CRYPT_GenKeyAndIV",
                         "지원되지 않는 대칭키 알고리즘입니다."));
  // A store that fails keeps the session key there was.
  ASSERT_EQ(setKey(c, 48, pattern(16, 1), pattern(16, 2)), 0);
  // The refused calls differ in what is wrong with them: a 16-byte key with a short IV gets as far
  // as the IV check (1802), a 16-byte key for the 24-byte cipher stops at the key (1801), and an
  // unknown number is refused as an algorithm (1800).
  EXPECT_TRUE(failedWith(c, setKey(c, 48, pattern(16, 1), pattern(8, 2)), 1802, "TAVO_CRYPT_SetKeyAndIV",
                         "SEED 알고리즘은 IV가 16바이트 필요합니다."));
  EXPECT_TRUE(failedWith(c, setKey(c, 32, pattern(16, 1), pattern(8, 2)), 1801, "TAVO_CRYPT_SetKeyAndIV",
                         "3DES 알고리즘은 Key가 24바이트 필요합니다."));
  EXPECT_EQ(setKey(c, 17, pattern(16, 1), pattern(16, 2)), 1800);
  Bin k2, v2;
  // After three refusals the key from before them must still be there in full, so a new key may
  // not replace the old one in parts or before all checks have passed.
  ASSERT_EQ(TAVO_CRYPT_GetKeyAndIV(c.p, &alg, k2.p(), v2.p()), 0);
  EXPECT_EQ(alg, 48);
  EXPECT_EQ(k2.bytes(), pattern(16, 1));
  EXPECT_EQ(v2.bytes(), pattern(16, 2));
  // Clearing brings back the state of a new context: reading the key and encrypting both answer
  // 1805.
  EXPECT_EQ(TAVO_CRYPT_ClearKeyAndIV(c.p), 0);
  Bin k3, v3, data(pattern(5, 1)), out;
  EXPECT_EQ(TAVO_CRYPT_GetKeyAndIV(c.p, &alg, k3.p(), v3.p()), 1805);
  EXPECT_TRUE(failedWith(c, TAVO_CRYPT_Encrypt(c.p, data.p(), out.p()), 1805, "TAVO_CRYPT_Encrypt",
                         "대칭키 알고리즘의 Key와 IV가 설정되지 않았습니다."));
  // An NES key left by an enveloped message: buffers work, files do not,
  // and it has no symmetric number.
  ASSERT_EQ(apiSetSessionKey(c.p, "test", 19, 4, BinStr(pattern(32, 3).data(), 32), BinStr(pattern(32, 4).data(), 32)),
            0);
  Bin enc, dec;
  ASSERT_EQ(TAVO_CRYPT_Encrypt(c.p, data.p(), enc.p()), 0) << c.err();
  ASSERT_EQ(TAVO_CRYPT_Decrypt(c.p, enc.p(), dec.p()), 0) << c.err();
  EXPECT_EQ(dec.bytes(), pattern(5, 1));
  const std::string in = file("nes.bin", pattern(5, 1));
  // The codes tell this state from having no key: the file export answers 1816, and asking for the
  // key answers 1800 for an algorithm without a public number, where a cleared context answers
  // 1805.
  EXPECT_EQ(TAVO_CRYPT_Encrypt_File(c.p, in.c_str(), path("nes.enc").c_str()), 1816);
  EXPECT_EQ(TAVO_CRYPT_GetKeyAndIV(c.p, &alg, k3.p(), v3.p()), 1800);
}

// ---- signatures

std::string dgstName(int api) { return api == 1 ? "sha1" : api == 2 ? "md5" : "sha256"; }

// openssl's verdict on a signature over data with the public key of spki.
bool opensslVerifies(const zdtest::KeyMaterial& k, int api, const Bytes& data, const Bytes& sig) {
  const std::string pub = file(k.name + "_pub.der", k.spki), in = file("sig_data.bin", data),
                    s = file("sig.bin", sig);
  // openssl exits with 0 only for a signature that verifies. The output is thrown away and a
  // refusal is returned as false, so the caller decides what the verdict means.
  return zdtest::run("openssl dgst -" + dgstName(api) + " -keyform DER -verify " + shellQuote(pub) + " -signature " +
                     shellQuote(s) + " " + shellQuote(in) + " >/dev/null 2>&1") == 0;
}

// The result differs from call to call for EC keys, since each signature draws a fresh random
// number. The tests therefore verify signatures on the other side and do not compare them byte for
// byte.
Bytes opensslSign(const zdtest::KeyMaterial& k, int api, const Bytes& data) {
  const std::string in = file("sign_data.bin", data), out = path("openssl.sig");
  zdtest::openssl("dgst -" + dgstName(api) + " -sign " + shellQuote(k.keyPem) + " -out " + shellQuote(out) + " " +
                  shellQuote(in));
  return zdtest::readFile(out);
}

// key is the kind asked of opensslKey, and hash is the export's number, which dgstName turns into
// openssl's name. dgstName answers sha256 for everything but 1 and 2, so rows with hash 3
// (HAS-160) do not belong in this table.
struct SignCase {
  const char* key;
  int hash;
};

// The EC rows with hash 4 sign a 256-bit digest with a group order of at most 233 bits, so they
// also cover the cutting of the digest to the length of the order.
const SignCase kSignCases[] = {
    {"rsa:2048", 1},         {"rsa:2048", 2},         {"rsa:2048", 4},         {"rsa:1024", 4},
    {"ec:secp160r1", 1},     {"ec:c2pnb163v1", 1},    {"ec:sect163k1", 1},     {"ec:sect233k1", 4},
    {"ec:sect233r1", 4},     {"ec:secp224r1", 4},
};

TEST(CryptExports, SignaturesAgainstOpenssl) {
  Ctx c;
  const Bytes data = zdtest::bytes("To be signed by the raw signature exports.");
  for (const SignCase& sc : kSignCases) {
    SCOPED_TRACE(std::string(sc.key) + " hash " + std::to_string(sc.hash));
    const zdtest::KeyMaterial& k = opensslKey(sc.key);
    Bin cert(k.cert), spki(k.spki), key(k.pkcs8), tbs(data), sig, sig2, none;
    // The certificate is optional for RSA and EC.
    ASSERT_EQ(TAVO_CRYPT_Sign(c.p, none.p(), key.p(), sc.hash, tbs.p(), sig.p()), 0) << c.err();
    EXPECT_TRUE(opensslVerifies(k, sc.hash, data, sig.bytes()));
    // The forms ending in 2 take a bare public key where the others take a certificate; apart from
    // that, both are held to the same results.
    ASSERT_EQ(TAVO_CRYPT_Sign2(c.p, spki.p(), key.p(), sc.hash, tbs.p(), sig2.p()), 0) << c.err();
    EXPECT_TRUE(opensslVerifies(k, sc.hash, data, sig2.bytes()));
    // openssl's signature verifies here, and a changed octet of data or
    // signature does not.
    const Bytes theirs = opensslSign(k, sc.hash, data);
    Bin s(theirs);
    EXPECT_EQ(TAVO_CRYPT_Verify(c.p, cert.p(), sc.hash, tbs.p(), s.p()), 0) << c.err();
    EXPECT_EQ(TAVO_CRYPT_Verify2(c.p, spki.p(), sc.hash, tbs.p(), s.p()), 0) << c.err();
    Bytes changedData = data, changedSig = theirs;
    changedData[3] ^= 1;
    // For a 2048-bit RSA key this is octet 128 of 256. In an EC signature the middle lies near the
    // point where one encoded number ends and the other begins, so the change may break the
    // encoding and not a value; either way the answer has to be 1810.
    changedSig[changedSig.size() / 2] ^= 1;
    Bin cd(changedData), cs(changedSig);
    EXPECT_TRUE(failedWith(c, TAVO_CRYPT_Verify(c.p, cert.p(), sc.hash, cd.p(), s.p()), 1810, "TAVO_CRYPT_Verify",
                           "서명값을 검증하는데 실패하였습니다."));
    EXPECT_EQ(TAVO_CRYPT_Verify2(c.p, spki.p(), sc.hash, tbs.p(), cs.p()), 1810);
    // Files: our file signature verifies with openssl, openssl's with ours.
    const std::string dataFile = file("data.txt", data), sigFile = path("data.sig");
    ASSERT_EQ(TAVO_CRYPT_Sign_File(c.p, cert.p(), key.p(), sc.hash, dataFile.c_str(), sigFile.c_str()), 0) << c.err();
    EXPECT_TRUE(opensslVerifies(k, sc.hash, data, zdtest::readFile(sigFile)));
    const std::string theirFile = file("their.sig", theirs);
    EXPECT_EQ(TAVO_CRYPT_Verify_File(c.p, cert.p(), sc.hash, dataFile.c_str(), theirFile.c_str()), 0) << c.err();
    const std::string changedFile = file("changed.sig", changedSig);
    EXPECT_EQ(TAVO_CRYPT_Verify_File(c.p, cert.p(), sc.hash, dataFile.c_str(), changedFile.c_str()), 1810);
  }
  // A hash the key's algorithm does not offer, and a PKCS#1 block made
  // over the bare digest, are refused.
  const zdtest::KeyMaterial& rsa = opensslKey("rsa:2048");
  Bin cert(rsa.cert), key(rsa.pkcs8), tbs(data), sig;
  // Two different refusals: 3 is a known hash that RSA signatures here do not offer (1809), while
  // 5 is no hash number at all (1803).
  EXPECT_EQ(TAVO_CRYPT_Sign(c.p, cert.p(), key.p(), 3, tbs.p(), sig.p()), 1809);
  EXPECT_TRUE(failedWith(c, TAVO_CRYPT_Sign(c.p, cert.p(), key.p(), 5, tbs.p(), sig.p()), 1803, "TAVO_CRYPT_Sign",
                         "지원되지 않는 HASH 알고리즘입니다."));
  const std::string in = file("bare.bin", data), dgst = path("bare.dgst"), bare = path("bare.sig");
  zdtest::openssl("dgst -sha256 -binary -out " + shellQuote(dgst) + " " + shellQuote(in));
  // Without a digest option, pkeyutl pads its input as it stands, so the block holds only the 32
  // digest octets. A proper PKCS#1 signature wraps them in a structure naming the hash, 51 octets
  // for SHA-256, and verification has to insist on it although the digest itself is right.
  zdtest::openssl("pkeyutl -sign -inkey " + shellQuote(rsa.keyPem) + " -in " + shellQuote(dgst) + " -out " +
                  shellQuote(bare));
  Bin bareSig(zdtest::readFile(bare));
  EXPECT_EQ(TAVO_CRYPT_Verify(c.p, cert.p(), 4, tbs.p(), bareSig.p()), 1810);
}

// A context decodes a key once: signing and verifying again with the same
// bytes takes the key kept from the first call, and bytes that differ in one
// octet, or another key, are decoded as a key of their own.
TEST(CryptExports, KeysAreDecodedOncePerContext) {
  Ctx c;
  const Bytes data = zdtest::bytes("Signed twice with one key.");
  const zdtest::KeyMaterial& k = opensslKey("rsa:2048");
  const zdtest::KeyMaterial& other = opensslKey("rsa:1024");
  Bin cert(k.cert), spki(k.spki), key(k.pkcs8), otherKey(other.pkcs8), tbs(data), none;
  // Reads the counter inside the context. The memo does not exist until a key has been used, and
  // that counts as none decoded.
  auto decoded = [&] { return c.p->pKeyMemo ? c.p->pKeyMemo->decoded() : 0; };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Bin sig;
    ASSERT_EQ(TAVO_CRYPT_Sign(c.p, none.p(), key.p(), 4, tbs.p(), sig.p()), 0) << c.err();
    EXPECT_TRUE(opensslVerifies(k, 4, data, sig.bytes()));
    EXPECT_EQ(TAVO_CRYPT_Verify2(c.p, spki.p(), 4, tbs.p(), sig.p()), 0) << c.err();
    EXPECT_EQ(TAVO_CRYPT_Verify(c.p, cert.p(), 4, tbs.p(), sig.p()), 0) << c.err();
    // Three in the first round: the private key, the bare public key and the certificate. The last
    // two carry the same public key but differ as bytes, so they count separately. The second
    // round must leave the number at three.
    EXPECT_EQ(decoded(), 3);
  }
  Bin sig;
  ASSERT_EQ(TAVO_CRYPT_Sign(c.p, none.p(), key.p(), 4, tbs.p(), sig.p()), 0) << c.err();
  // One octet of the modulus changed: another key, under which the
  // signature fails; the kept key still verifies it.
  Bytes changed = k.spki;
  // The middle of the encoded key lies within the modulus, so the structure still parses and the
  // change yields a different key and not a decoding error.
  changed[changed.size() / 2] ^= 0x10;
  Bin changedSpki(changed);
  EXPECT_EQ(TAVO_CRYPT_Verify2(c.p, changedSpki.p(), 4, tbs.p(), sig.p()), 1810);
  EXPECT_EQ(decoded(), 4);
  EXPECT_EQ(TAVO_CRYPT_Verify2(c.p, spki.p(), 4, tbs.p(), sig.p()), 0) << c.err();
  // Another private key signs with itself, not with the kept one.
  Bin otherSig;
  ASSERT_EQ(TAVO_CRYPT_Sign(c.p, none.p(), otherKey.p(), 4, tbs.p(), otherSig.p()), 0) << c.err();
  EXPECT_TRUE(opensslVerifies(other, 4, data, otherSig.bytes()));
  EXPECT_EQ(TAVO_CRYPT_Verify2(c.p, spki.p(), 4, tbs.p(), otherSig.p()), 1810);
  // Only the second private key was new. Checking its signature used the public key kept from the
  // first round, which added nothing although the verification failed.
  EXPECT_EQ(decoded(), 5);
  // The public-key encryption exports keep their keys alike.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Bin enc, dec;
    ASSERT_EQ(TAVO_CRYPT_AsymEncrypt(c.p, 2, cert.p(), tbs.p(), enc.p()), 0) << c.err();
    ASSERT_EQ(TAVO_CRYPT_AsymDecrypt(c.p, 1, key.p(), enc.p(), dec.p()), 0) << c.err();
    EXPECT_EQ(dec.bytes(), data);
    // Two more in the first round and none in the second. The certificate and private key had
    // already served for signatures, so the rise from five to seven shows that the encryption
    // exports keep their keys as entries of their own.
    EXPECT_EQ(decoded(), 7);
  }
}

TEST(CryptExports, KcdsaSignatures) {
  Ctx c;
  // The KISA example: HAS-160, 1024-bit p, its R and S.
  auto v = zdtest::readNameValues(zdtest::vectorsDir() + "/kcdsa/kcdsa1024_has160_kisa.txt");
  const Bytes message = zdtest::bytes(v.at("M"));
  const Bytes r = zdtest::hex(v.at("R")), s = zdtest::hex(v.at("S"));
  // The vector lists R and S as bare numbers, while the export expects them encoded: a SEQUENCE of
  // R as a BIT STRING, whose leading zero octet says that no bits are unused, and S as an INTEGER.
  const Bytes kisaSig = zdtest::tlv(0x30, zdtest::cat({zdtest::tlv(0x03, zdtest::cat({{0x00}, r})), zdtest::tlv(0x02, s)}));
  const zdtest::KeyMaterial& k1024 = opensslKey("kcdsa:1024");
  Bin spki(k1024.spki), key(k1024.pkcs8), m(message), sig(kisaSig), none;
  // This also ties the key to the vector: the signature can only verify if opensslKey hands out
  // the example's own key for this kind.
  EXPECT_EQ(TAVO_CRYPT_Verify2(c.p, spki.p(), 3, m.p(), sig.p()), 0) << c.err();
  Bytes changed = message;
  changed.back() ^= 1;
  Bin cm(changed);
  EXPECT_EQ(TAVO_CRYPT_Verify2(c.p, spki.p(), 3, cm.p(), sig.p()), 1810);
  // Our signatures verify with the public part, which signing needs.
  for (auto [kind, hash] : {std::pair<const char*, int>{"kcdsa:1024", 3}, {"kcdsa:1024", 1}, {"kcdsa:2048", 4}}) {
    const zdtest::KeyMaterial& k = opensslKey(kind);
    Bin pub(k.spki), pri(k.pkcs8), out;
    ASSERT_EQ(TAVO_CRYPT_Sign2(c.p, pub.p(), pri.p(), hash, m.p(), out.p()), 0) << c.err();
    // Signing and verifying are both the library's work here, so this shows only that they agree;
    // the vector above is the check from outside.
    EXPECT_EQ(TAVO_CRYPT_Verify2(c.p, pub.p(), hash, m.p(), out.p()), 0) << c.err();
  }
  Bin out;
  // Both forms refuse with 1808, but the text asks for what the form called would take, a
  // certificate or a public key. The function named in the error is TAVO_CRYPT_Sign for both.
  EXPECT_TRUE(failedWith(c, TAVO_CRYPT_Sign(c.p, none.p(), key.p(), 3, m.p(), out.p()), 1808, "TAVO_CRYPT_Sign",
                         "KCDSA 서명을 위해서는 인증서 정보를 지정해야 합니다."));
  EXPECT_TRUE(failedWith(c, TAVO_CRYPT_Sign2(c.p, none.p(), key.p(), 3, m.p(), out.p()), 1808, "TAVO_CRYPT_Sign",
                         "KCDSA 서명을 위해서는 공개키 정보를 지정해야 합니다."));
  // A certificate where a key belongs, a key that is no PrivateKeyInfo.
  const std::string dataFile = file("k.txt", message);
  Bin notKey(zdtest::bytes("not a key"));
  EXPECT_TRUE(failedWith(c, TAVO_CRYPT_Sign(c.p, none.p(), notKey.p(), 1, m.p(), out.p()), 1305, "TAVO_CRYPT_Sign",
                         "복호화된 개인키가 아닙니다."));
  // The place of the bad bytes decides the code: 1245 where a certificate belongs, even with a
  // proper private key beside it, and 1305 where the private key belongs.
  EXPECT_EQ(TAVO_CRYPT_Sign_File(c.p, notKey.p(), key.p(), 1, dataFile.c_str(), path("k.sig").c_str()), 1245);
  EXPECT_EQ(TAVO_CRYPT_Sign_File(c.p, none.p(), notKey.p(), 1, dataFile.c_str(), path("k.sig").c_str()), 1305);
}

// ---- public-key encryption

TEST(CryptExports, PublicKeyEncryptionAgainstPkeyutl) {
  const zdtest::KeyMaterial& k = opensslKey("rsa:2048");
  const std::string pub = file("rsa_pub.der", k.spki);
  // 32 octets, short enough for a single block of a 2048-bit key with either padding.
  const Bytes secret = zdtest::bytes("a content key of some length....");
  // Each padding gets a new context and the matching openssl option, so the same message travels
  // both ways once with PKCS#1 padding and once with OAEP.
  for (int option : {0x21, 0x22}) {
    SCOPED_TRACE(option);
    Ctx c;
    ASSERT_EQ(TAVO_API_SetOption(c.p, option), 0);
    const std::string pad = option == 0x22 ? " -pkeyopt rsa_padding_mode:oaep" : " -pkeyopt rsa_padding_mode:pkcs1";
    Bin cert(k.cert), spki(k.spki), key(k.pkcs8), data(secret);
    for (bool twin : {false, true}) {
      Bin enc;
      // The number before the key tells its kind: 2 goes with a certificate or public key, 1 with
      // the private key. Both paddings are random, so the ciphertext cannot be compared with
      // openssl's; decrypting it there is the test.
      ASSERT_EQ((twin ? TAVO_CRYPT_AsymEncrypt2 : TAVO_CRYPT_AsymEncrypt)(c.p, 2, twin ? spki.p() : cert.p(), data.p(),
                                                                          enc.p()),
                0)
          << c.err();
      const std::string in = file("asym.enc", enc.bytes()), out = path("asym.dec");
      zdtest::openssl("pkeyutl -decrypt -inkey " + shellQuote(k.keyPem) + pad + " -in " + shellQuote(in) + " -out " +
                      shellQuote(out));
      EXPECT_EQ(zdtest::readFile(out), secret);
    }
    // openssl's ciphertext opens here.
    const std::string in = file("asym.plain", secret), out = path("asym.openssl");
    zdtest::openssl("pkeyutl -encrypt -pubin -keyform DER -inkey " + shellQuote(pub) + pad + " -in " + shellQuote(in) +
                    " -out " + shellQuote(out));
    Bin theirs(zdtest::readFile(out));
    for (auto decrypt : {TAVO_CRYPT_AsymDecrypt, TAVO_CRYPT_AsymDecrypt2}) {
      Bin dec;
      ASSERT_EQ(decrypt(c.p, 1, key.p(), theirs.p(), dec.p()), 0) << c.err();
      EXPECT_EQ(dec.bytes(), secret);
    }
    // A key of another pair, and a ciphertext cut by one octet.
    Bin other(opensslKey("rsa:1024").pkcs8), dec;
    EXPECT_TRUE(failedWith(c, TAVO_CRYPT_AsymDecrypt(c.p, 1, other.p(), theirs.p(), dec.p()), 1814,
                           "TAVO_CRYPT_AsymDecrypt", "키쌍이 맞는지 확인하세요."));
    Bytes cut = theirs.bytes();
    cut.pop_back();
    Bin cutBin(cut);
    // Only failure is asked for, not a particular code. dec has now been through two failed calls
    // and must still hold no buffer.
    EXPECT_NE(TAVO_CRYPT_AsymDecrypt(c.p, 1, key.p(), cutBin.p(), dec.p()), 0);
    EXPECT_EQ(dec.b.pData, nullptr);
  }
  // The private-key operation and its recovery, both ways with openssl.
  Ctx c;
  // A context without a padding option set. With the private key on the encrypting side, openssl's
  // counterpart is recovery from a signature, not decryption.
  Bin cert(k.cert), spki(k.spki), key(k.pkcs8), data(secret);
  Bin enc;
  ASSERT_EQ(TAVO_CRYPT_AsymEncrypt(c.p, 1, key.p(), data.p(), enc.p()), 0) << c.err();
  const std::string in = file("priv.enc", enc.bytes()), out = path("priv.rec");
  zdtest::openssl("pkeyutl -verifyrecover -pubin -keyform DER -inkey " + shellQuote(pub) + " -in " + shellQuote(in) +
                  " -out " + shellQuote(out));
  EXPECT_EQ(zdtest::readFile(out), secret);
  const std::string plain = file("priv.plain", secret), signedOut = path("priv.openssl");
  // Signing without a digest option makes openssl pad the raw message, so recovery here gives back
  // the message and not a digest.
  zdtest::openssl("pkeyutl -sign -inkey " + shellQuote(k.keyPem) + " -in " + shellQuote(plain) + " -out " +
                  shellQuote(signedOut));
  Bin theirs(zdtest::readFile(signedOut));
  for (bool twin : {false, true}) {
    Bin rec;
    ASSERT_EQ((twin ? TAVO_CRYPT_AsymDecrypt2 : TAVO_CRYPT_AsymDecrypt)(c.p, 2, twin ? spki.p() : cert.p(), theirs.p(),
                                                                        rec.p()),
              0)
        << c.err();
    EXPECT_EQ(rec.bytes(), secret);
  }
  Bin none;
  // The keys and data are good, so the kind number 3 alone causes the refusal. The form ending in
  // 2 again reports under the name without it.
  EXPECT_TRUE(failedWith(c, TAVO_CRYPT_AsymEncrypt(c.p, 3, key.p(), data.p(), enc.p()), 1817, "TAVO_CRYPT_AsymEncrypt",
                         "지원되지 않는 키 종류 입니다."));
  EXPECT_TRUE(failedWith(c, TAVO_CRYPT_AsymDecrypt2(c.p, 3, key.p(), theirs.p(), none.p()), 1817,
                         "TAVO_CRYPT_AsymDecrypt", "지원되지 않는 키 종류 입니다."));
}

// ---- digests, MACs, random bytes

TEST(CryptExports, DigestsAndMacsAgainstOpenssl) {
  Ctx c;
  // 64 bytes is the block length of all three digests, so that input fills a block exactly and the
  // digest's own padding needs another one; 1 and 1000 end inside a block.
  for (size_t n : {size_t{1}, size_t{64}, size_t{1000}}) {
    const Bytes data = pattern(n, 11);
    const std::string in = file("hash.bin", data);
    Bin d(data);
    for (int api : {1, 2, 4}) {
      SCOPED_TRACE(api);
      Bin digest;
      ASSERT_EQ(TAVO_CRYPT_Hash(c.p, api, d.p(), digest.p()), 0) << c.err();
      const std::string out = path("hash.out");
      zdtest::openssl("dgst -" + dgstName(api) + " -binary -out " + shellQuote(out) + " " + shellQuote(in));
      EXPECT_EQ(digest.bytes(), zdtest::readFile(out));
      for (int mac : {1, 3}) {
        // Leaves the two pairs in which a MAC number and a digest number mean the same hash: MAC 1
        // with digest 1 (SHA-1) and MAC 3 with digest 4 (SHA-256). MD5 is checked as a digest
        // only.
        if (!(mac == 1 && api == 1) && !(mac == 3 && api == 4)) continue;
        Bin m;
        ASSERT_EQ(TAVO_CRYPT_GenMAC(c.p, mac, "the HMAC key", d.p(), m.p()), 0) << c.err();
        zdtest::openssl("dgst -" + dgstName(api) + " -hmac " + shellQuote("the HMAC key") + " -binary -out " +
                        shellQuote(out) + " " + shellQuote(in));
        EXPECT_EQ(m.bytes(), zdtest::readFile(out));
        EXPECT_EQ(TAVO_CRYPT_VerifyMAC(c.p, mac, "the HMAC key", d.p(), m.p()), 0) << c.err();
        Bytes flipped = data;
        flipped[0] ^= 0x80;
        Bin f(flipped);
        EXPECT_TRUE(failedWith(c, TAVO_CRYPT_VerifyMAC(c.p, mac, "the HMAC key", f.p(), m.p()), 1812,
                               "TAVO_CRYPT_VerifyMAC", "MAC값을 검증하는데 실패하였습니다."));
        // Data and MAC belong together here and only the key differs, which must give the same
        // answer as changed data.
        EXPECT_EQ(TAVO_CRYPT_VerifyMAC(c.p, mac, "another key", d.p(), m.p()), 1812);
      }
    }
  }
  // HAS-160 of "abc" (TTAS.KO-12.0011/R2).
  Bin abc(zdtest::bytes("abc")), digest, mac;
  ASSERT_EQ(TAVO_CRYPT_Hash(c.p, 3, abc.p(), digest.p()), 0);
  EXPECT_EQ(zdtest::toHex(digest.bytes()), "975e810488cf2a3d49838478124afce4b1c78804");
  EXPECT_TRUE(failedWith(c, TAVO_CRYPT_Hash(c.p, 5, abc.p(), digest.p()), 1803, "TAVO_CRYPT_Hash",
                         "지원되지 않는 HASH 알고리즘입니다."));
  EXPECT_TRUE(failedWith(c, TAVO_CRYPT_GenMAC(c.p, 2, "k", abc.p(), mac.p()), 1804, "TAVO_CRYPT_GenMAC",
                         "지원되지 않는 MAC 알고리즘입니다."));
}

TEST(CryptExports, RandomBytes) {
  Ctx c;
  // Covers every length up to 4096 so that no internal buffer size can hide a short result; only
  // the length is checked, since the content is random.
  for (int n = 1; n <= 4096; ++n) {
    Bin r;
    ASSERT_EQ(TAVO_CRYPT_GenRandom(c.p, n, r.p()), 0) << n;
    ASSERT_EQ(r.b.nDataLen, n);
  }
  Bin r0;
  EXPECT_TRUE(failedWith(c, TAVO_CRYPT_GenRandom(c.p, 0, r0.p()), 1006, "TAVO_CRYPT_GenRandom",
                         "생성할 랜덤키의 길이를 지정하세요."));
  // Two processes after a fork draw different bytes.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The parent has drawn random bytes by now, so the child starts with a copy of a generator
  // already in use. One that did not notice the fork would give both processes the same next 32
  // bytes.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  Bin mine;
  // The child reports through the pipe and its exit code and leaves with _exit, so that it neither
  // goes on with the remaining tests nor runs the exit handlers it shares with the parent.
  if (pid == 0) {
    Ctx child;
    Bin r;
    if (TAVO_CRYPT_GenRandom(child.p, 32, r.p()) != 0 || write(fds[1], r.b.pData, 32) != 32) _exit(1);
    _exit(0);
  }
  ASSERT_EQ(TAVO_CRYPT_GenRandom(c.p, 32, mine.p()), 0);
  uint8_t theirs[32] = {};
  ASSERT_EQ(read(fds[0], theirs, 32), 32);
  int st = 0;
  // Collects the child so that no zombie stays behind, and brings the status that shows whether it
  // drew and wrote its bytes.
  waitpid(pid, &st, 0);
  close(fds[0]);
  close(fds[1]);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  EXPECT_NE(std::memcmp(theirs, mine.b.pData, 32), 0);
}

// ---- the frame

TEST(CryptExports, FrameOfEveryExport) {
  // The loop calls the exports by index with a null context, which must be answered with 1001. The
  // fixed count makes sure the list is complete, so it changes together with the list.
  ASSERT_EQ(zdKeyServicesExportCount(), 38);
  for (int i = 0; i < zdKeyServicesExportCount(); ++i) {
    EXPECT_EQ(zdKeyServicesNullContext(i), 1001) << zdKeyServicesExportName(i);
  }
  Ctx c;
  // With a session key in place, the encryption rows below cannot fail for want of one (1805) and
  // hide the argument check.
  ASSERT_EQ(setKey(c, 48, pattern(16, 1), pattern(16, 2)), 0);
  const zdtest::KeyMaterial& k = opensslKey("rsa:2048");
  Bin cert(k.cert), key(k.pkcs8), data(pattern(10, 1)), empty, out, out2;
  // A record with a real pointer but no length, which has to count as left out just like a null
  // record. It borrows the certificate's buffer and owns nothing.
  TAVO_BINSTR zeroLength{cert.b.pData, 0};
  int alg = 0;
  const std::string f = file("frame.bin", pattern(10, 1));
  const char* fp = f.c_str();
  // fn is the name expected in the error, so rows that call a form ending in 2 list the name
  // without it. Where two arguments are missing, the text also fixes the order of the checks:
  // TAVO_CRYPT_Decrypt_File with two null paths complains about the plaintext path first. The
  // calls capture by reference and run later, so everything above must outlive the table.
  const struct {
    const char* fn;
    std::function<int()> call;
    const char* text;
  } kRows[] = {
      {"TAVO_CRYPT_GenRandom", [&] { return TAVO_CRYPT_GenRandom(c.p, 4, nullptr); }, "pRandom의 포인터가 NULL입니다."},
      {"TAVO_CRYPT_SetKeyAndIV", [&] { return TAVO_CRYPT_SetKeyAndIV(c.p, 48, &zeroLength, data.p()); },
       "대칭키 암복호화에 사용될 key(pKey)를 지정하세요."},
      {"TAVO_CRYPT_SetKeyAndIV", [&] { return TAVO_CRYPT_SetKeyAndIV(c.p, 48, data.p(), nullptr); },
       "대칭키 암복호화에 사용될 IV(pIV)를 지정하세요."},
      {"TAVO_CRYPT_GetKeyAndIV", [&] { return TAVO_CRYPT_GetKeyAndIV(c.p, nullptr, out.p(), out2.p()); },
       "pSymAlg의 포인터가 NULL입니다."},
      {"TAVO_CRYPT_GetKeyAndIV", [&] { return TAVO_CRYPT_GetKeyAndIV(c.p, &alg, nullptr, out2.p()); },
       "pKey의 포인터가 NULL입니다."},
      {"TAVO_CRYPT_GetKeyAndIV", [&] { return TAVO_CRYPT_GetKeyAndIV(c.p, &alg, out.p(), nullptr); },
       "pIV의 포인터가 NULL입니다."},
      {"TAVO_CRYPT_Encrypt", [&] { return TAVO_CRYPT_Encrypt(c.p, empty.p(), out.p()); },
       "암호화할 데이터(pPlainText)를 지정하세요."},
      {"TAVO_CRYPT_Encrypt", [&] { return TAVO_CRYPT_Encrypt(c.p, data.p(), nullptr); },
       "pCipherText의 포인터가 NULL입니다."},
      {"TAVO_CRYPT_Decrypt", [&] { return TAVO_CRYPT_Decrypt(c.p, nullptr, out.p()); },
       "복호화할 데이터(pCipherText)를 지정하세요."},
      {"TAVO_CRYPT_Decrypt", [&] { return TAVO_CRYPT_Decrypt(c.p, data.p(), nullptr); },
       "pPlainText의 포인터가 NULL입니다."},
      {"TAVO_CRYPT_Encrypt_File", [&] { return TAVO_CRYPT_Encrypt_File(c.p, "", "x"); },
       "파일경로(pszPlainTextFile)를 지정해 주세요."},
      {"TAVO_CRYPT_Encrypt_File", [&] { return TAVO_CRYPT_Encrypt_File(c.p, fp, nullptr); },
       "파일경로(pszCipherTextFile)를 지정해 주세요."},
      {"TAVO_CRYPT_Decrypt_File", [&] { return TAVO_CRYPT_Decrypt_File(c.p, nullptr, nullptr); },
       "파일경로(pszPlainTextFile)를 지정해 주세요."},
      {"TAVO_CRYPT_Decrypt_File", [&] { return TAVO_CRYPT_Decrypt_File(c.p, "", fp); },
       "파일경로(pszCipherTextFile)를 지정해 주세요."},
      {"TAVO_CRYPT_Sign", [&] { return TAVO_CRYPT_Sign(c.p, cert.p(), empty.p(), 1, data.p(), out.p()); },
       "서명에 사용할 개인키(pPriKey)를 지정해 주세요."},
      {"TAVO_CRYPT_Sign", [&] { return TAVO_CRYPT_Sign2(c.p, cert.p(), key.p(), 1, nullptr, out.p()); },
       "서명할 데이터(pTBSData)를 지정해 주세요."},
      {"TAVO_CRYPT_Sign", [&] { return TAVO_CRYPT_Sign(c.p, cert.p(), key.p(), 1, data.p(), nullptr); },
       "pSignature의 포인터가 NULL입니다."},
      {"TAVO_CRYPT_Verify", [&] { return TAVO_CRYPT_Verify2(c.p, empty.p(), 1, data.p(), data.p()); },
       "인증서(pCert)를 지정해 주세요."},
      {"TAVO_CRYPT_Verify", [&] { return TAVO_CRYPT_Verify(c.p, cert.p(), 1, nullptr, data.p()); },
       "서명의 원본 메시지(pData)를 지정해 주세요."},
      {"TAVO_CRYPT_Verify", [&] { return TAVO_CRYPT_Verify(c.p, cert.p(), 1, data.p(), &zeroLength); },
       "서명값(pSignature)를 지정해 주세요."},
      {"TAVO_CRYPT_Sign_File", [&] { return TAVO_CRYPT_Sign_File(c.p, cert.p(), nullptr, 1, fp, fp); },
       "서명에 사용할 개인키(pPriKey)를 지정해 주세요."},
      {"TAVO_CRYPT_Sign_File", [&] { return TAVO_CRYPT_Sign_File(c.p, cert.p(), key.p(), 1, "", fp); },
       "서명할 데이터의 파일경로(pszDataFilePath)를 지정해 주세요."},
      {"TAVO_CRYPT_Sign_File", [&] { return TAVO_CRYPT_Sign_File(c.p, cert.p(), key.p(), 1, fp, nullptr); },
       "서명 데이터를 저장할 경로 (pszSignatureFilePath)를 지정해 주세요."},
      {"TAVO_CRYPT_Verify_File", [&] { return TAVO_CRYPT_Verify_File(c.p, nullptr, 1, fp, fp); },
       "인증서(pCert)를 지정해 주세요."},
      {"TAVO_CRYPT_Verify_File", [&] { return TAVO_CRYPT_Verify_File(c.p, cert.p(), 1, nullptr, fp); },
       "원본데이터의 파일경로(pszDataFilePath)를 지정해주세요."},
      {"TAVO_CRYPT_Verify_File", [&] { return TAVO_CRYPT_Verify_File(c.p, cert.p(), 1, fp, ""); },
       "서명값의 파일경로(pszSignatureFilePath)를 지정해 주세요."},
      {"TAVO_CRYPT_AsymEncrypt", [&] { return TAVO_CRYPT_AsymEncrypt2(c.p, 2, empty.p(), data.p(), out.p()); },
       "암호화에 사용할 키(pKey)를 지정하세요."},
      {"TAVO_CRYPT_AsymEncrypt", [&] { return TAVO_CRYPT_AsymEncrypt(c.p, 2, cert.p(), nullptr, out.p()); },
       "암호화할 데이터를(pTBEData) 지정하세요."},
      {"TAVO_CRYPT_AsymEncrypt", [&] { return TAVO_CRYPT_AsymEncrypt(c.p, 2, cert.p(), data.p(), nullptr); },
       "pEncData의 포인터가 NULL입니다."},
      {"TAVO_CRYPT_AsymDecrypt", [&] { return TAVO_CRYPT_AsymDecrypt(c.p, 1, nullptr, data.p(), out.p()); },
       "복호화에 사용할 키(pKey)를 지정하세요."},
      {"TAVO_CRYPT_AsymDecrypt", [&] { return TAVO_CRYPT_AsymDecrypt2(c.p, 1, key.p(), empty.p(), out.p()); },
       "암호화된 데이터(pEncData)를 지정하세요."},
      {"TAVO_CRYPT_AsymDecrypt", [&] { return TAVO_CRYPT_AsymDecrypt(c.p, 1, key.p(), data.p(), nullptr); },
       "pData의 포인터가 NULL입니다."},
      {"TAVO_CRYPT_Hash", [&] { return TAVO_CRYPT_Hash(c.p, 1, empty.p(), out.p()); },
       "해쉬값을 생성할 데이터(pTBHData)를 지정해 주세요."},
      {"TAVO_CRYPT_Hash", [&] { return TAVO_CRYPT_Hash(c.p, 1, data.p(), nullptr); }, "pDigest의 포인터가 NULL입니다."},
      {"TAVO_CRYPT_GenMAC", [&] { return TAVO_CRYPT_GenMAC(c.p, 1, "", data.p(), out.p()); }, "비밀키 정보를 넣어주세요"},
      {"TAVO_CRYPT_GenMAC", [&] { return TAVO_CRYPT_GenMAC(c.p, 1, "k", nullptr, out.p()); },
       "MAC 값을 생성할 데이터(pTBMData)를 지정해 주세요."},
      {"TAVO_CRYPT_GenMAC", [&] { return TAVO_CRYPT_GenMAC(c.p, 1, "k", data.p(), nullptr); },
       "pMAC의 포인터가 NULL입니다."},
      {"TAVO_CRYPT_VerifyMAC", [&] { return TAVO_CRYPT_VerifyMAC(c.p, 1, nullptr, data.p(), data.p()); },
       "비밀키 정보를 넣어주세요"},
      {"TAVO_CRYPT_VerifyMAC", [&] { return TAVO_CRYPT_VerifyMAC(c.p, 1, "k", empty.p(), data.p()); },
       "MAC 생성 시 사용되었던 원본 데이터(pData)를 지정해 주세요."},
      {"TAVO_CRYPT_VerifyMAC", [&] { return TAVO_CRYPT_VerifyMAC(c.p, 1, "k", data.p(), nullptr); },
       "MAC 값(pMAC)을 지정해 주세요."},
  };
  for (const auto& row : kRows) {
    // Traced by text, because many rows share a function name.
    SCOPED_TRACE(row.text);
    EXPECT_TRUE(failedWith(c, row.call(), 1006, row.fn, row.text));
  }
  // Outputs of a failed call are not written; the next call clears the text.
  EXPECT_EQ(out.b.pData, nullptr);
  EXPECT_EQ(out2.b.pData, nullptr);
  // The last row left an error text behind. A successful call on the same context has to clear it,
  // or a caller would read a stale message.
  ASSERT_EQ(TAVO_CRYPT_Hash(c.p, 1, data.p(), out.p()), 0);
  EXPECT_EQ(c.err(), "");
}

}  // namespace
