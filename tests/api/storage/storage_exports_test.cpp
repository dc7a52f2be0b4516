// The external-storage exports on both media: files (written whole, the
// keys encrypted as openssl reads them) and a storage module built by the
// tests (tests/modules/storage_module.c) whose items are files of a folder,
// so what the exports hand it is seen byte for byte, with its fault
// switches for no card, wrong PIN, over-long lengths and unterminated
// texts.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "api/zadadod_ed.h"
#include "common/binstr.h"
#include "src/ASN1Pkix/keys/PPrivateKey.h"
#include "tests/api/api_bin.h"
#include "tests/api/api_ctx.h"
#include "tests/api/cms/cms_fixture.h"

namespace {

using zdtest::Bin;
using zdtest::Bytes;
using zdtest::cp949;
using zdtest::shellQuote;

// The PIN the test module accepts; the fault test uses "9999" as the wrong one.
const char* const kPin = "1234";
const char* const kPassword = "storage-pw";

// Removes what an earlier run left and makes the folder again, so a test can compare the whole
// listing. Two tests using the same name would erase each other's files.
std::string newDir(const std::string& name) {
  const std::string dir = zdtest::scratchDir() + "/storage/" + name;
  zdtest::run("rm -rf " + shellQuote(dir) + " && mkdir -p " + shellQuote(dir));
  return dir;
}

// Looks for the bytes at any offset without parsing the DER, which is enough to tell whether an
// algorithm identifier occurs in a stored key.
bool contains(const Bytes& hay, const Bytes& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// With -A hidden names are listed too, so a leftover temporary file would show. ls sorts the names
// and, not writing to a terminal, puts one on each line, hence expectations such as
// "empty\nplain\nzero\n".
std::string listing(const std::string& dir) {
  std::string out;
  zdtest::run("ls -A " + shellQuote(dir), &out);
  return out;
}

// signer1's key with a VID random attribute.
Bytes keyWithRandom(const Bytes& random) {
  // A copy, because setRandomNumber changes the key it is given and the fixture's key is shared by
  // the other tests.
  BinStr key = zdtest::bin(cmstest::fixture().signer1.pkcs8);
  PPrivateKey util;
  EXPECT_EQ(util.setRandomNumber(key, zdtest::bin(random)), 0);
  return zdtest::bytesOf(key);
}

// Twenty bytes. The first is not 0, since a random item starting with 0 is taken as empty; the 00
// in sixteenth place shows that the value is handled by length and not as text.
const Bytes kRandom = zdtest::hex("11 22 33 44 55 66 77 88 99 aa bb cc dd ee ff 00 12 34 56 78");
// 1.2.410.200004.1.15, the SEED scheme of module items; PBES2 and
// SEED-CBC of files.
const Bytes kSeedSchemeOid = zdtest::hex("06 08 2a 83 1a 8c 9a 44 01 0f");
// The needles include tag and length (06 09, then nine bytes), so a match is a complete
// identifier. The two SEED ones differ only in their last byte, 0f against 04.
const Bytes kPbes2Oid = zdtest::hex("06 09 2a 86 48 86 f7 0d 01 05 0d");
const Bytes kSeedCbcOid = zdtest::hex("06 08 2a 83 1a 8c 9a 44 01 04");

// ---- files ----

TEST(StorageFiles, CertificateAndKeyWrittenAndReadBack) {
  const auto& fx = cmstest::fixture();
  const std::string dir = newDir("files");
  Ctx ctx;
  const std::string certPath = dir + "/sub/dir/cert.der";  // parents are made
  Bin cert(fx.signer1.cert);
  // For medium 1 the third argument is a file path, for medium 2 it is the PIN. The data type
  // after it selects items on a module; the file tests mostly pass 0.
  ASSERT_EQ(TAVO_STORAGE_WriteCert(ctx.p, 1, certPath.c_str(), 0, cert.p()), 0) << ctx.err();
  EXPECT_EQ(zdtest::readFile(certPath), fx.signer1.cert);
  Bin back;
  ASSERT_EQ(TAVO_STORAGE_ReadCert(ctx.p, 1, certPath.c_str(), 0, back.p()), 0) << ctx.err();
  EXPECT_EQ(back.bytes(), fx.signer1.cert);

  // The key with its random, under SEED (48): PBES2 with SEED-CBC in the
  // file, the random kept inside the encrypted key.
  const std::string keyPath = dir + "/key.der";
  const Bytes plain = keyWithRandom(kRandom);
  Bin key(plain);
  // Data type 16 would move the random to an item of its own on a module. In a file it has to stay
  // in the key: the read below passes type 0 and still gets the key with its random.
  ASSERT_EQ(TAVO_STORAGE_WritePriKey(ctx.p, 1, keyPath.c_str(), kPassword, 16, 48, key.p()), 0) << ctx.err();
  const Bytes stored = zdtest::readFile(keyPath);
  EXPECT_TRUE(contains(stored, kPbes2Oid));
  EXPECT_TRUE(contains(stored, kSeedCbcOid));
  Bin opened;
  ASSERT_EQ(TAVO_STORAGE_ReadPriKey(ctx.p, 1, keyPath.c_str(), kPassword, 0, opened.p()), 0) << ctx.err();
  EXPECT_EQ(opened.bytes(), plain);
  Bin asStored;
  // Without a password the read does not decrypt: it returns the file's bytes, still encrypted.
  ASSERT_EQ(TAVO_STORAGE_ReadPriKey(ctx.p, 1, keyPath.c_str(), nullptr, 0, asStored.p()), 0) << ctx.err();
  EXPECT_EQ(asStored.bytes(), stored);

  // An encrypted key goes to the file as given.
  const std::string copyPath = dir + "/copy.der";
  Bin encrypted(fx.encryptedKey);
  // The empty password and cipher number 0 are accepted here because the key is already encrypted
  // and neither is needed.
  ASSERT_EQ(TAVO_STORAGE_WritePriKey(ctx.p, 1, copyPath.c_str(), "", 0, 0, encrypted.p()), 0) << ctx.err();
  EXPECT_EQ(zdtest::readFile(copyPath), fx.encryptedKey);
  Bin plainAsGiven(fx.signer1.pkcs8);
  // A plain key without a password cannot be encrypted, so it is refused with 1306 instead of
  // being written in the clear.
  EXPECT_EQ(TAVO_STORAGE_WritePriKey(ctx.p, 1, copyPath.c_str(), nullptr, 0, 0, plainAsGiven.p()), 1306);

  // Whole files.
  const std::string dataPath = dir + "/data.bin";
  // Zero bytes at both ends: any step that treated the data as text would lose them.
  const Bytes data = zdtest::hex("00 01 02 03 00");
  Bin in(data);
  ASSERT_EQ(TAVO_STORAGE_WriteFile(ctx.p, dataPath.c_str(), in.p()), 0) << ctx.err();
  Bin out;
  ASSERT_EQ(TAVO_STORAGE_ReadFile(ctx.p, dataPath.c_str(), out.p()), 0) << ctx.err();
  EXPECT_EQ(out.bytes(), data);
}

// Each API cipher number: openssl opens what we wrote (its PBES2 ciphers;
// it gives the key back as RSAPrivateKey), and so do we.
TEST(StorageFiles, KeyCiphersAsOpensslReadsThem) {
  const auto& fx = cmstest::fixture();
  const std::string dir = newDir("ciphers");
  Ctx ctx;
  const std::string traditional = dir + "/signer1.rsa.der";
  // Prepares the expected value. openssl's output below is a bare RSAPrivateKey, not the PKCS#8
  // form in signer1.pkcs8, so the two could not be compared directly.
  zdtest::openssl("rsa -traditional -in " + shellQuote(fx.signer1.keyPem) + " -outform DER -out " + shellQuote(traditional));
  struct Case {
    int symAlg;
    // False for ciphers checked only by our own write and read; the openssl step is then skipped.
    bool opensslReads;
  };
  for (const Case c : {Case{16, true}, Case{32, true}, Case{48, false}, Case{64, false}, Case{80, false}}) {
    SCOPED_TRACE(c.symAlg);
    const std::string path = dir + "/key" + std::to_string(c.symAlg) + ".der";
    Bin key(fx.signer1.pkcs8);
    ASSERT_EQ(TAVO_STORAGE_WritePriKey(ctx.p, 1, path.c_str(), kPassword, 0, c.symAlg, key.p()), 0) << ctx.err();
    Bin back;
    ASSERT_EQ(TAVO_STORAGE_ReadPriKey(ctx.p, 1, path.c_str(), kPassword, 0, back.p()), 0) << ctx.err();
    EXPECT_EQ(back.bytes(), fx.signer1.pkcs8);
    if (c.opensslReads) {
      // Naming a provider on the command line stops openssl from loading the default one by
      // itself, so both have to be named.
      zdtest::openssl("pkcs8 -provider legacy -provider default -inform DER -in " + shellQuote(path) +
                      " -passin pass:" + kPassword + " -outform DER -out " + shellQuote(path + ".plain"));
      EXPECT_EQ(zdtest::readFile(path + ".plain"), zdtest::readFile(traditional));
    }
  }
  Bin key(fx.signer1.pkcs8);
  // 7 is not among the cipher numbers above. The call must fail with 1800 and leave no file
  // behind.
  EXPECT_EQ(TAVO_STORAGE_WritePriKey(ctx.p, 1, (dir + "/bad.der").c_str(), kPassword, 0, 7, key.p()), 1800);
  EXPECT_FALSE(zdtest::fileExists(dir + "/bad.der"));
}

TEST(StorageFiles, PasswordsAndDeletion) {
  const auto& fx = cmstest::fixture();
  const std::string dir = newDir("delete");
  Ctx ctx;
  const std::string path = dir + "/key.der";
  Bin key(fx.signer1.pkcs8);
  ASSERT_EQ(TAVO_STORAGE_WritePriKey(ctx.p, 1, path.c_str(), kPassword, 0, 48, key.p()), 0) << ctx.err();
  Bin out;
  // The password is checked by opening the key. Deletion asks for it as well, and a wrong one must
  // leave the file in place.
  EXPECT_EQ(TAVO_STORAGE_ReadPriKey(ctx.p, 1, path.c_str(), "wrong", 0, out.p()), 1301);
  EXPECT_EQ(TAVO_STORAGE_DeletePriKey(ctx.p, 1, path.c_str(), "wrong", 0), 1301);
  EXPECT_TRUE(zdtest::fileExists(path));
  // Reading accepts a null password and returns the encrypted bytes, but deletion treats it as a
  // missing argument. The file survives this call, as the successful deletion after it shows.
  EXPECT_EQ(TAVO_STORAGE_DeletePriKey(ctx.p, 1, path.c_str(), nullptr, 0), 1006);
  EXPECT_EQ(TAVO_STORAGE_DeletePriKey(ctx.p, 1, path.c_str(), kPassword, 0), 0) << ctx.err();
  EXPECT_FALSE(zdtest::fileExists(path));
  // Deleting what is not there is no success.
  EXPECT_EQ(TAVO_STORAGE_DeletePriKey(ctx.p, 1, path.c_str(), kPassword, 0), 1401);

  const std::string certPath = dir + "/cert.der";
  Bin cert(fx.signer1.cert);
  ASSERT_EQ(TAVO_STORAGE_WriteCert(ctx.p, 1, certPath.c_str(), 0, cert.p()), 0);
  EXPECT_EQ(TAVO_STORAGE_DeleteCert(ctx.p, 1, certPath.c_str(), 0), 0);
  EXPECT_FALSE(zdtest::fileExists(certPath));
  // A missing certificate gives the deletion code 1411, while the missing key above gave 1401, the
  // code ReadPriKey also gives for a missing file.
  EXPECT_EQ(TAVO_STORAGE_DeleteCert(ctx.p, 1, certPath.c_str(), 0), 1411);
  EXPECT_NE(ctx.err().find(certPath), std::string::npos);

  // Only files the storage could have written go: a folder, empty or not,
  // and a link (to a file that stays) are refused and stay.
  const std::string emptyDir = dir + "/empty", fullDir = dir + "/full", link = dir + "/link";
  const std::string kept = dir + "/kept.der";
  zdtest::writeFile(kept, fx.signer1.cert);
  // The full folder gets a file inside, because an empty folder and a filled one fail differently
  // when removed and both have to be covered. The link points to a regular file, so a check that
  // follows links would take it for one.
  zdtest::run("mkdir -p " + zdtest::shellQuote(emptyDir) + " " + zdtest::shellQuote(fullDir) + " && touch " +
              zdtest::shellQuote(fullDir + "/x") + " && ln -sf " + zdtest::shellQuote(kept) + " " +
              zdtest::shellQuote(link));
  for (const std::string& p : {emptyDir, fullDir, link}) {
    SCOPED_TRACE(p);
    EXPECT_TRUE(apitest::failedWith(ctx, TAVO_STORAGE_DeleteCert(ctx.p, 1, p.c_str(), 0), 1411,
                                    "TAVO_STORAGE_DeleteCert", "\"" + p + "\" 위치의 파일을 삭제하는데 실패하였습니다."));
    EXPECT_TRUE(zdtest::fileExists(p));
  }
  // test -L looks at the link itself, which an existence check following links cannot tell from
  // its target. The second test makes sure the target was not deleted through the link.
  EXPECT_EQ(zdtest::run("test -L " + zdtest::shellQuote(link) + " && test -f " + zdtest::shellQuote(kept)), 0);
}

TEST(StorageFiles, MissingEmptyAndUnwritableGiveTheirCodesAndNoFile) {
  const auto& fx = cmstest::fixture();
  const std::string dir = newDir("faults");
  Ctx ctx;
  Bin out;
  const std::string missing = dir + "/missing.der";
  // The three reads of one missing path differ only in their code: 1400 for a certificate, 1401
  // for a key, 1402 for a plain file.
  EXPECT_EQ(TAVO_STORAGE_ReadCert(ctx.p, 1, missing.c_str(), 0, out.p()), 1400);
  EXPECT_EQ(ctx.err(), cp949("[TAVO_STORAGE_ReadCert] \"" + missing + "\" 경로의 인증서 파일을 읽는데 실패하였습니다."));
  EXPECT_EQ(TAVO_STORAGE_ReadPriKey(ctx.p, 1, missing.c_str(), kPassword, 0, out.p()), 1401);
  EXPECT_EQ(TAVO_STORAGE_ReadFile(ctx.p, missing.c_str(), out.p()), 1402);
  zdtest::writeFile(dir + "/empty", {});
  // An empty file is told apart from a missing one: 1404 here, 1402 above.
  EXPECT_EQ(TAVO_STORAGE_ReadFile(ctx.p, (dir + "/empty").c_str(), out.p()), 1404);
  // For a certificate a first byte of 0 counts as empty, although the file has two bytes. ReadFile
  // has no such rule: data.bin in the first test starts with 00 and is read back whole.
  zdtest::writeFile(dir + "/zero", {0x00, 0x30});
  EXPECT_EQ(TAVO_STORAGE_ReadCert(ctx.p, 1, (dir + "/zero").c_str(), 0, out.p()), 1404);
  // One output served all the failed reads, so this shows that none of them left data in it.
  EXPECT_EQ(out.b.pData, nullptr);

  // A folder that cannot be made: its parent is a file.
  zdtest::writeFile(dir + "/plain", zdtest::bytes("x"));
  const std::string blocked = dir + "/plain/sub/file.der";
  Bin cert(fx.signer1.cert);
  Bin key(fx.signer1.pkcs8);
  EXPECT_EQ(TAVO_STORAGE_WriteCert(ctx.p, 1, blocked.c_str(), 0, cert.p()), 1412);
  EXPECT_EQ(TAVO_STORAGE_WritePriKey(ctx.p, 1, blocked.c_str(), kPassword, 0, 48, key.p()), 1413);
  EXPECT_EQ(TAVO_STORAGE_WriteFile(ctx.p, blocked.c_str(), cert.p()), 1403);
  // Only the three files the test wrote itself remain, so neither the failed reads nor the blocked
  // writes created anything.
  EXPECT_EQ(listing(dir), "empty\nplain\nzero\n");

  // A full disk: the process may write no more than 100 bytes to a file.
  const std::string full = newDir("full");
  const std::string target = full + "/big.bin";
  zdtest::writeFile(target, zdtest::bytes("old content"));
  // 65536 bytes against a limit of 100, so the write must break off partway.
  Bin big(Bytes(64 * 1024, 0x5a));
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. Once it is
  // ignored, the write fails with an error that the export can report.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be
  // restored without privileges.
  rlimit small = old;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The results are kept and checked only after the limit is lifted. It applies to the whole
  // process, so a failure message going to a log file could be cut off too.
  const int rc = TAVO_STORAGE_WriteFile(ctx.p, target.c_str(), big.p());
  const int rcCert = TAVO_STORAGE_WriteCert(ctx.p, 1, target.c_str(), 0, cert.p());
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(rc, 1403);
  EXPECT_EQ(rcCert, 1412);
  // The old content must survive, so the target may not be truncated before the new content has
  // been written completely. The listing after it shows that no partial file stays beside it.
  EXPECT_EQ(zdtest::readFile(target), zdtest::bytes("old content"));
  EXPECT_EQ(listing(full), "big.bin\n");
}

// ---- the module ----

class StorageModule : public ::testing::Test {
 protected:
  // The folder is named in the environment before the load, so it is already set whenever the
  // module looks for it. Each test starts with an empty folder: no items and no fault switches.
  void SetUp() override {
    dir_ = newDir("module");
    setenv("ZD_TEST_STORAGE_DIR", dir_.c_str(), 1);
    ASSERT_EQ(TAVO_STORAGE_Load(ctx.p, ZD_STORAGE_MODULE), 0) << ctx.err();
  }
  // Unload also returns 0 when nothing is loaded, so this check alone does not prove that a module
  // was still there.
  void TearDown() override { EXPECT_EQ(TAVO_STORAGE_Unload(ctx.p), 0); }
  Bytes item(int n) const { return zdtest::readFile(dir_ + "/item" + std::to_string(n)); }
  bool hasItem(int n) const { return zdtest::fileExists(dir_ + "/item" + std::to_string(n)); }
  // Writes an item behind the exports' back, for contents that they would not store themselves.
  void putItem(int n, const Bytes& b) const { zdtest::writeFile(dir_ + "/item" + std::to_string(n), b); }
  // Turns a fault on by creating a file of that name. It stays on until the file is removed or the
  // next test clears the folder.
  void sw(const char* name) const { zdtest::writeFile(dir_ + "/" + name, zdtest::bytes("on")); }

  Ctx ctx;
  std::string dir_;
};

TEST_F(StorageModule, EveryDataTypeUsesItsItems) {
  const auto& fx = cmstest::fixture();
  struct Case {
    // The item numbers where the module must find the certificate and the key for this data type.
    int dataType, certItem, keyItem;
  };
  // The key carries a VID random: type 16 keeps it in item 48, the others
  // inside the encrypted key.
  const Bytes plain = keyWithRandom(kRandom);
  // Each row is data type, certificate item, key item: type 16 puts the certificate in item 16 and
  // the key in item 32. The items of the last round are deleted before the next begins, so a stray
  // item 48 would be noticed.
  for (const Case c : {Case{1, 1, 2}, Case{2, 4, 5}, Case{16, 16, 32}, Case{32, 64, 80}}) {
    SCOPED_TRACE(c.dataType);
    Bin cert(fx.signer1.cert);
    ASSERT_EQ(TAVO_STORAGE_WriteCert(ctx.p, 2, kPin, c.dataType, cert.p()), 0) << ctx.err();
    EXPECT_EQ(item(c.certItem), fx.signer1.cert);
    Bin certBack;
    ASSERT_EQ(TAVO_STORAGE_ReadCert(ctx.p, 2, kPin, c.dataType, certBack.p()), 0) << ctx.err();
    EXPECT_EQ(certBack.bytes(), fx.signer1.cert);

    Bin key(plain);
    ASSERT_EQ(TAVO_STORAGE_WritePriKey(ctx.p, 2, kPin, kPassword, c.dataType, 48, key.p()), 0) << ctx.err();
    EXPECT_EQ(hasItem(48), c.dataType == 16);
    // SEED on a module: the national scheme for types 16 and 32.
    const bool national = c.dataType == 16 || c.dataType == 32;
    EXPECT_EQ(contains(item(c.keyItem), kSeedSchemeOid), national);
    EXPECT_EQ(contains(item(c.keyItem), kPbes2Oid), !national);
    Bin keyBack;
    // All types must give back the same key, whether the random was inside the encrypted key or
    // had to be joined again from item 48.
    ASSERT_EQ(TAVO_STORAGE_ReadPriKey(ctx.p, 2, kPin, kPassword, c.dataType, keyBack.p()), 0) << ctx.err();
    EXPECT_EQ(keyBack.bytes(), plain);
    Bin stored;
    ASSERT_EQ(TAVO_STORAGE_ReadPriKey(ctx.p, 2, kPin, nullptr, c.dataType, stored.p()), 0) << ctx.err();
    // Without a password the key item comes back exactly as the module holds it, as with files.
    EXPECT_EQ(stored.bytes(), item(c.keyItem));

    EXPECT_EQ(TAVO_STORAGE_DeleteCert(ctx.p, 2, kPin, c.dataType), 0) << ctx.err();
    EXPECT_EQ(TAVO_STORAGE_DeletePriKey(ctx.p, 2, kPin, kPassword, c.dataType), 0) << ctx.err();
    EXPECT_FALSE(hasItem(c.certItem));
    EXPECT_FALSE(hasItem(c.keyItem));
    EXPECT_FALSE(hasItem(48));
  }
  Bin cert(fx.signer1.cert);
  // Type 3 has no items assigned and is refused with 2003. The texts differ for certificate and
  // key, so both exports are tried.
  EXPECT_EQ(TAVO_STORAGE_WriteCert(ctx.p, 2, kPin, 3, cert.p()), 2003);
  EXPECT_EQ(ctx.err(), cp949("[TAVO_STORAGE_WriteCert] 지원되지 않는 인증서 데이터 타입입니다."));
  Bin key(fx.signer1.pkcs8);
  EXPECT_EQ(TAVO_STORAGE_WritePriKey(ctx.p, 2, kPin, kPassword, 3, 48, key.p()), 2003);
  EXPECT_EQ(ctx.err(), cp949("[TAVO_STORAGE_WritePriKey] 지원되지 않는 개인키 데이터 타입입니다."));
}

TEST_F(StorageModule, TheVidRandomTravelsAsItsOwnItem) {
  const Bytes plain = keyWithRandom(kRandom);
  Bin key(plain);
  ASSERT_EQ(TAVO_STORAGE_WritePriKey(ctx.p, 2, kPin, kPassword, 16, 48, key.p()), 0) << ctx.err();
  ASSERT_TRUE(hasItem(48));
  // The item holds the bare twenty bytes, with no encoding around them and no encryption.
  EXPECT_EQ(item(48), kRandom);
  // Item 32 holds the key without its random: opened alone, it has none.
  Bin stored;
  ASSERT_EQ(TAVO_STORAGE_ReadPriKey(ctx.p, 2, kPin, nullptr, 16, stored.p()), 0);
  // Reading item 32 as an ordinary file keeps the export from joining item 48. The result equals
  // the original key byte for byte, so taking the random out leaves no trace in the key.
  Ctx other;
  zdtest::writeFile(dir_ + "/k32.der", stored.bytes());
  Bin alone;
  ASSERT_EQ(TAVO_STORAGE_ReadPriKey(other.p, 1, (dir_ + "/k32.der").c_str(), kPassword, 0, alone.p()), 0);
  EXPECT_EQ(alone.bytes(), cmstest::fixture().signer1.pkcs8);
  // Read with the password, the random from item 48 is put back.
  Bin back;
  ASSERT_EQ(TAVO_STORAGE_ReadPriKey(ctx.p, 2, kPin, kPassword, 16, back.p()), 0) << ctx.err();
  EXPECT_EQ(back.bytes(), plain);
  // A random item starting with 0 counts as empty: no random is added.
  putItem(48, zdtest::hex("00 11 22"));
  // The key still opens without an error; it merely comes back without a random, equal to the
  // fixture's key.
  Bin noRandom;
  ASSERT_EQ(TAVO_STORAGE_ReadPriKey(ctx.p, 2, kPin, kPassword, 16, noRandom.p()), 0) << ctx.err();
  EXPECT_EQ(noRandom.bytes(), cmstest::fixture().signer1.pkcs8);
  // Deleting the key takes the random with it.
  putItem(48, kRandom);
  ASSERT_EQ(TAVO_STORAGE_DeletePriKey(ctx.p, 2, kPin, kPassword, 16), 0) << ctx.err();
  EXPECT_FALSE(hasItem(32));
  EXPECT_FALSE(hasItem(48));
  // Nothing stored: nothing deleted, and said so.
  EXPECT_EQ(TAVO_STORAGE_DeletePriKey(ctx.p, 2, kPin, kPassword, 16), 1404);

  // The key item stays written when its random then fails.
  sw("failwrite48");
  Bin again(plain);
  // The key goes to item 32 first and the random to item 48 second, with no rollback. After this
  // 1413 the module holds a key without its random, so a caller must not read the failure as
  // "nothing was stored".
  EXPECT_EQ(TAVO_STORAGE_WritePriKey(ctx.p, 2, kPin, kPassword, 16, 48, again.p()), 1413);
  EXPECT_NE(ctx.err().find("item 48 is full"), std::string::npos);
  EXPECT_TRUE(hasItem(32));
}

TEST_F(StorageModule, ModuleFaultsGiveTheirCodes) {
  const auto& fx = cmstest::fixture();
  Bin cert(fx.signer1.cert);
  Bin out;
  // Stored first so that the reads below fail because of the PIN or a switch, and not because the
  // item is missing.
  ASSERT_EQ(TAVO_STORAGE_WriteCert(ctx.p, 2, kPin, 1, cert.p()), 0);
  EXPECT_EQ(TAVO_STORAGE_ReadCert(ctx.p, 2, "9999", 1, out.p()), 1415);
  // The message has two parts: the export's own text in CP949, then the module's function, its
  // error code in hex and its message.
  EXPECT_EQ(ctx.err(), cp949("[TAVO_STORAGE_ReadCert] PIN 번호를 확인하세요.") +
                           " <dynamiclib> fnc=PKI_STORAGE_Read,errcode=0x101,msg=wrong pin");
  EXPECT_EQ(TAVO_STORAGE_WriteCert(ctx.p, 2, "9999", 1, cert.p()), 1415);
  EXPECT_EQ(TAVO_STORAGE_DeleteCert(ctx.p, 2, "9999", 1), 1415);
  // Type 2 uses item 4, which this test never wrote; the certificate above went to item 1.
  EXPECT_EQ(TAVO_STORAGE_DeleteCert(ctx.p, 2, kPin, 2), 1411);  // nothing there
  EXPECT_NE(ctx.err().find("msg=no such item"), std::string::npos);

  // An item reported longer than its buffer is refused, never copied.
  sw("overlong");
  // 2049 is just one byte more than the buffer holds, the smallest length that must be refused.
  EXPECT_EQ(TAVO_STORAGE_ReadCert(ctx.p, 2, kPin, 1, out.p()), 1400);
  EXPECT_NE(ctx.err().find("returned length 2049 outside the buffer of 2048 bytes"), std::string::npos);
  EXPECT_EQ(out.b.pData, nullptr);
  // The switch is removed so that the next read meets only the missing card.
  zdtest::run("rm " + shellQuote(dir_ + "/overlong"));

  sw("nocard");
  EXPECT_EQ(TAVO_STORAGE_ReadCert(ctx.p, 2, kPin, 1, out.p()), 1414);
  EXPECT_EQ(ctx.err(), cp949("[TAVO_STORAGE_ReadCert] 스마트카드가 꽂혀있는지 확인하세요.") +
                           " <dynamiclib> fnc=PKI_STORAGE_Read,errcode=0x100,msg=no card in the reader");
  Bin key(fx.signer1.pkcs8);
  EXPECT_EQ(TAVO_STORAGE_WritePriKey(ctx.p, 2, kPin, kPassword, 1, 48, key.p()), 1414);
  // A text without its end stops at the message buffer's end.
  sw("unterminated");
  // The nocard switch is still on, so the code remains 1414 and only the message text changes.
  EXPECT_EQ(TAVO_STORAGE_ReadCert(ctx.p, 2, kPin, 1, out.p()), 1414);
  const std::string err = ctx.err();
  // 511 characters must be there and 512 must not, which together fix the length exactly: a buffer
  // of 512 with its last byte kept for the terminator.
  EXPECT_NE(err.find("msg=" + std::string(511, 'X')), std::string::npos);
  EXPECT_EQ(err.find(std::string(512, 'X')), std::string::npos);
}

TEST_F(StorageModule, LoadingAndUnloading) {
  // SetUp has already loaded a module. A second load is refused even for a different library and
  // does not replace the first, as the write and the deletion below show: this second module could
  // not have deleted.
  EXPECT_EQ(TAVO_STORAGE_Load(ctx.p, ZD_STORAGE_MODULE_NODELETE), 1407);
  EXPECT_EQ(ctx.err(), cp949("[TAVO_STORAGE_Load] 이미 로드되어있습니다."));
  // The first module stays.
  Bin cert(cmstest::fixture().signer1.cert);
  EXPECT_EQ(TAVO_STORAGE_WriteCert(ctx.p, 2, kPin, 1, cert.p()), 0);
  EXPECT_EQ(TAVO_STORAGE_DeleteCert(ctx.p, 2, kPin, 1), 0);
  EXPECT_EQ(TAVO_STORAGE_Unload(ctx.p), 0);
  Bin out;
  EXPECT_EQ(TAVO_STORAGE_ReadCert(ctx.p, 2, kPin, 1, out.p()), 1406);
  EXPECT_EQ(ctx.err(), cp949("[TAVO_STORAGE_ReadCert] 우선 동적 라이브러리를 로드하세요."));
  EXPECT_EQ(TAVO_STORAGE_Unload(ctx.p), 0);  // none loaded

  // Not a library: the loader's own text.
  const std::string notLib = dir_ + "/not-a-library.so";
  zdtest::writeFile(notLib, zdtest::bytes("plain text, no ELF"));
  // A failed load leaves nothing loaded; otherwise the later load of the other module would give
  // 1407.
  EXPECT_EQ(TAVO_STORAGE_Load(ctx.p, notLib.c_str()), 1408);
  const std::string err = ctx.err();
  EXPECT_NE(err.find(notLib), std::string::npos);
  EXPECT_NE(err.find("fnc=dlopen,errcode="), std::string::npos);
  // The loader picks its wording by how far it gets with so short a file, so either text is
  // accepted.
  EXPECT_TRUE(err.find("file too short") != std::string::npos || err.find("invalid ELF header") != std::string::npos)
      << err;
  // An empty path is an argument error and does not reach the loader.
  EXPECT_EQ(TAVO_STORAGE_Load(ctx.p, ""), 1006);

  // A module without the delete function: only the delete exports miss it.
  ASSERT_EQ(TAVO_STORAGE_Load(ctx.p, ZD_STORAGE_MODULE_NODELETE), 0);
  Bin key(cmstest::fixture().signer1.pkcs8);
  ASSERT_EQ(TAVO_STORAGE_WriteCert(ctx.p, 2, kPin, 1, cert.p()), 0);
  ASSERT_EQ(TAVO_STORAGE_WritePriKey(ctx.p, 2, kPin, kPassword, 1, 48, key.p()), 0);
  EXPECT_EQ(TAVO_STORAGE_ReadCert(ctx.p, 2, kPin, 1, out.p()), 0);
  // The load succeeded although a function is missing: that is reported by the export needing it,
  // with 1410, and names the function.
  EXPECT_EQ(TAVO_STORAGE_DeleteCert(ctx.p, 2, kPin, 1), 1410);
  EXPECT_NE(ctx.err().find(cp949("함수 PKI_STORAGE_Delete()의 포인터 획득 실패")), std::string::npos);
  EXPECT_EQ(TAVO_STORAGE_DeletePriKey(ctx.p, 2, kPin, kPassword, 1), 1410);
  // A library without any of the functions.
  EXPECT_EQ(TAVO_STORAGE_Unload(ctx.p), 0);
  // A real library found through the loader's search path, so the load works and the lack of the
  // functions shows only in the calls.
  ASSERT_EQ(TAVO_STORAGE_Load(ctx.p, "libz.so.1"), 0) << ctx.err();
  EXPECT_EQ(TAVO_STORAGE_ReadCert(ctx.p, 2, kPin, 1, out.p()), 1410);
  EXPECT_EQ(TAVO_STORAGE_WriteCert(ctx.p, 2, kPin, 1, cert.p()), 1410);
  EXPECT_EQ(TAVO_STORAGE_Unload(ctx.p), 0);
  ASSERT_EQ(TAVO_STORAGE_Load(ctx.p, ZD_STORAGE_MODULE), 0);  // for TearDown
}

// The frame: argument texts and the media checked before anything else.
TEST(StorageFrame, ArgumentsAndMedia) {
  const auto& fx = cmstest::fixture();
  // The context is checked before the other arguments: several of these calls also pass null
  // outputs or inputs and still give 1001, not 1006.
  EXPECT_EQ(TAVO_STORAGE_Load(nullptr, "x"), 1001);
  EXPECT_EQ(TAVO_STORAGE_Unload(nullptr), 1001);
  EXPECT_EQ(TAVO_STORAGE_ReadCert(nullptr, 1, "x", 0, nullptr), 1001);
  EXPECT_EQ(TAVO_STORAGE_ReadPriKey(nullptr, 1, "x", nullptr, 0, nullptr), 1001);
  EXPECT_EQ(TAVO_STORAGE_WriteCert(nullptr, 1, "x", 0, nullptr), 1001);
  EXPECT_EQ(TAVO_STORAGE_WritePriKey(nullptr, 1, "x", nullptr, 0, 0, nullptr), 1001);
  EXPECT_EQ(TAVO_STORAGE_DeleteCert(nullptr, 1, "x", 0), 1001);
  EXPECT_EQ(TAVO_STORAGE_DeletePriKey(nullptr, 1, "x", "p", 0), 1001);
  EXPECT_EQ(TAVO_STORAGE_ReadFile(nullptr, "x", nullptr), 1001);
  EXPECT_EQ(TAVO_STORAGE_WriteFile(nullptr, "x", nullptr), 1001);

  Ctx ctx;
  Bin out;
  Bin cert(fx.signer1.cert);
  // An empty string counts as missing, just like null.
  EXPECT_EQ(TAVO_STORAGE_ReadCert(ctx.p, 1, "", 0, out.p()), 1006);
  EXPECT_EQ(ctx.err(), cp949("[TAVO_STORAGE_ReadCert] 파일경로(pszInfo)를 지정해 주세요."));
  // No module is loaded yet, but the missing PIN is reported first: 1006, not 1406. The text
  // follows the medium, asking for a path on medium 1 and for a PIN on medium 2.
  EXPECT_EQ(TAVO_STORAGE_ReadCert(ctx.p, 2, nullptr, 1, out.p()), 1006);
  EXPECT_EQ(ctx.err(), cp949("[TAVO_STORAGE_ReadCert] 핀 번호(pszInfo)를 지정해 주세요."));
  EXPECT_EQ(TAVO_STORAGE_ReadCert(ctx.p, 1, "x", 0, nullptr), 1006);
  EXPECT_EQ(TAVO_STORAGE_WriteCert(ctx.p, 1, "x", 0, nullptr), 1006);
  EXPECT_EQ(TAVO_STORAGE_WritePriKey(ctx.p, 1, "x", "p", 0, 48, nullptr), 1006);
  EXPECT_EQ(TAVO_STORAGE_ReadFile(ctx.p, nullptr, out.p()), 1006);
  EXPECT_EQ(TAVO_STORAGE_WriteFile(ctx.p, "x", nullptr), 1006);
  // Medium 3 and medium 2 before any load.
  EXPECT_EQ(TAVO_STORAGE_ReadCert(ctx.p, 3, "x", 1, out.p()), 1405);
  EXPECT_EQ(ctx.err(), cp949("[TAVO_STORAGE_ReadCert] 지원하지 않는 저장매체 종류입니다."));
  EXPECT_EQ(TAVO_STORAGE_WriteCert(ctx.p, 3, "x", 1, cert.p()), 1405);
  EXPECT_EQ(TAVO_STORAGE_DeleteCert(ctx.p, 3, "x", 1), 1405);
  Bin key(fx.signer1.pkcs8);
  EXPECT_EQ(TAVO_STORAGE_WritePriKey(ctx.p, 3, "x", kPassword, 1, 48, key.p()), 1405);
  // The arguments and the medium are valid from here on, so the missing module is the only thing
  // left to report, in each of the six certificate and key exports.
  EXPECT_EQ(TAVO_STORAGE_ReadCert(ctx.p, 2, kPin, 1, out.p()), 1406);
  EXPECT_EQ(TAVO_STORAGE_WriteCert(ctx.p, 2, kPin, 1, cert.p()), 1406);
  EXPECT_EQ(TAVO_STORAGE_WritePriKey(ctx.p, 2, kPin, kPassword, 1, 48, key.p()), 1406);
  EXPECT_EQ(TAVO_STORAGE_DeleteCert(ctx.p, 2, kPin, 1), 1406);
  EXPECT_EQ(TAVO_STORAGE_DeletePriKey(ctx.p, 2, kPin, kPassword, 1), 1406);
  EXPECT_EQ(TAVO_STORAGE_ReadPriKey(ctx.p, 2, kPin, kPassword, 1, out.p()), 1406);
}

}  // namespace
