// The cryptography exports: random bytes, the session key and IV kept in the
// context, symmetric encryption of buffers and of files, raw signatures over
// buffers and files, public-key encryption, digests and HMACs.  The work is
// the providers' and the key classes'; this family maps the API's algorithm
// numbers onto theirs and stages files in 8192-byte chunks.
#include <cstdlib>
#include <cstring>
#include <utility>

#include "api/ApiContext.h"
#include "base/FileUtil.h"
#include "base/WipedBuffer.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "src/ASN1Pkix/keys/KeyMemo.h"
#include "src/ASN1Pkix/keys/PPrivateKey.h"
#include "src/ASN1Pkix/keys/PPublicKey.h"
#include "src/QKCrypto/QKEncrypt.h"
#include "src/QKCrypto/QKHash.h"
#include "src/QKCrypto/QKMac.h"
#include "src/QKCrypto/QKRandom.h"
#include "src/QKCrypto/QKSign.h"
#include "src/QKProcess/cert/PCertUtil2.h"

using namespace zd::api;

namespace {

// Generator number handed to QKRandom by both draws in this family, the plain random export and
// the session key export.
constexpr int kRandomAlg = 13;
// The one mode number GenKeyAndIV and SetKeyAndIV store; callers choose the cipher but not the
// mode.
constexpr int kCbc = 4;
// A provider cipher number with no row in kSymCiphers, so the key exports below do not store it;
// cryptFile tests for it in case the context holds it anyway.
constexpr int kNes = 19;
// Bits of ctx->nOptions. This one matters only when encrypting with a public key or decrypting
// with a private key.
constexpr unsigned kOptOaep = 0x2;
// Turns padding() from 2 to 0 for symmetric encryption and decryption, buffers and files alike.
constexpr unsigned kOptNoPadding = 0x10;
// Size of one file read. A read that returns less than this is taken as the end of the file, so
// the constant is also the loop's stop condition.
constexpr int kChunk = 8192;

// Ties an API cipher number to the providers' number and to the exact key and IV lengths in bytes,
// with the message to store when the caller's length differs.
struct SymCipher {
  int api, alg, keyLen, ivLen;
  const char* keyText;
  const char* ivText;
};

// Both lookups and all length checks draw on this table, so a row added here is at once accepted
// by GenKeyAndIV, SetKeyAndIV and GetKeyAndIV. Both numbers must stay unique, since the first
// match wins.
constexpr SymCipher kSymCiphers[] = {
    {16, 14, 8, 8, "DES 알고리즘은 Key가 8바이트 필요합니다.", "DES 알고리즘은 IV가 8바이트 필요합니다."},
    {32, 16, 24, 8, "3DES 알고리즘은 Key가 24바이트 필요합니다.", "3DES 알고리즘은 IV가 8바이트 필요합니다."},
    {48, 17, 16, 16, "SEED 알고리즘은 Key가 16바이트 필요합니다.", "SEED 알고리즘은 IV가 16바이트 필요합니다."},
    {64, 18, 16, 16, "NEAT 알고리즘은 Key가 16바이트 필요합니다.", "NEAT 알고리즘은 IV가 16바이트 필요합니다."},
    {80, 20, 16, 16, "ARIA 알고리즘은 Key가 16바이트 필요합니다.", "ARIA 알고리즘은 IV가 16바이트 필요합니다."},
};

// Way in: the caller's number to a row, e.g. 32 gives the row with provider number 16 and a
// 24-byte key. Note that 16 is also an API number, that of DES, so the two numberings must not be
// mixed.
const SymCipher* cipherByApi(int api) {
  for (const SymCipher& c : kSymCiphers)
    if (c.api == api) return &c;
  // Null means an unknown number; callers must test it before they read a row.
  return nullptr;
}

// Way back: the provider number kept in the context to the row, so that GetKeyAndIV can report the
// API's number.
const SymCipher* cipherByAlg(int alg) {
  for (const SymCipher& c : kSymCiphers)
    if (c.alg == alg) return &c;
  return nullptr;
}

// Goes with 1800 for a number not in the table and with 1816 for a cipher that files do not
// support.
const char* const kUnknownCipher = "지원되지 않는 대칭키 알고리즘입니다.";
const char* const kNoSessionKey = "대칭키 알고리즘의 Key와 IV가 설정되지 않았습니다.";
const char* const kEncryptFailed = "데이터를 암호화하는데 실패하였습니다.";
// A message text, not to be confused with the status PPrivateKey::kDecryptFailed that
// asymDecryptCore tests.
const char* const kDecryptFailed = "데이터를 복호화하는데 실패하였습니다.";
const char* const kSignFailed = "서명값을 생성하는데 실패하였습니다.";
const char* const kVerifyFailed = "서명값을 검증하는데 실패하였습니다.";
// Stored with 1305 wherever a private key cannot be decoded; keys must be handed in already
// decrypted.
const char* const kNotPlainKey = "복호화된 개인키가 아닙니다.";
// This and the next text hold a %s for the path, so they go through failf with the path as last
// argument, not through fail.
const char* const kReadFailed = "\"%s\" 위치의 파일을 읽는데 실패하였습니다.";
const char* const kWriteFailed = "\"%s\" 위치에 파일을 저장하는데 실패하였습니다.";
const char* const kUnknownKeyType = "지원되지 않는 키 종류 입니다.";
const char* const kCertText = "인증서(pCert)를 지정해 주세요.";
const char* const kPriKeyText = "서명에 사용할 개인키(pPriKey)를 지정해 주세요.";

// The providers' hash number of an API hash number (1 SHA-1, 2 MD5,
// 3 HAS-160, 4 SHA-256), or 1803 stored.
int hashAlg(TAVO_CTX* ctx, const char* fn, int api, int* alg) {
  // Indexed by the API number less one: 1 gives 5, 2 gives 3, 3 gives 9, 4 gives 6. The range
  // check that follows keeps the index within these four entries.
  static constexpr int kHashes[] = {5, 3, 9, 6};
  if (api < 1 || api > 4) return fail(ctx, 1803, fn, "지원되지 않는 HASH 알고리즘입니다.");
  *alg = kHashes[api - 1];
  return 0;
}

// The same service for MACs: 1 becomes 44 and 3 becomes 45. The numbers follow no run, and 2 is
// refused with 1804 like any other. On refusal *alg is left as it was.
int macAlg(TAVO_CTX* ctx, const char* fn, int api, int* alg) {
  if (api == 1) {
    *alg = 44;
  } else if (api == 3) {
    *alg = 45;
  } else {
    return fail(ctx, 1804, fn, "지원되지 않는 MAC 알고리즘입니다.");
  }
  return 0;
}

// All four parts must be set before a session key counts as present. The functions that
// dereference pSessionKey and pSessionIv rely on this test having passed.
bool hasSessionKey(const TAVO_CTX* ctx) {
  return ctx->nSessionAlg != 0 && ctx->nSessionMode != 0 && ctx->pSessionKey && ctx->pSessionIv;
}

// The padding argument for the provider, read from the options at the time of the call. Encryption
// and decryption of the same data therefore need the same option bit.
int padding(const TAVO_CTX* ctx) { return (ctx->nOptions & kOptNoPadding) ? 0 : 2; }

// For paths and secret texts: null and the empty string are treated alike.
bool isBlank(const char* s) { return !s || !*s; }

// ---- symmetric encryption

// The caller's input is read where it lies, and the result is written once,
// into the buffer the caller's record then takes.
int cryptBuffer(TAVO_CTX* ctx, const char* fn, bool decrypting, const TAVO_BINSTR* in, TAVO_BINSTR* out) {
  // The exports have already refused empty input and a null output record; only the session key is
  // still open here.
  if (!hasSessionKey(ctx)) return fail(ctx, 1805, fn, kNoSessionKey);
  const BinStr input = viewBin(in);
  // The output size is fixed before the cipher runs, from the cipher and the input length, so that
  // the result needs only one allocation.
  const int bound = QKEncrypt::OutputBound(ctx->nSessionAlg, input.getLength());
  // The extra byte keeps the request above zero even for a bound of 0. Both wipes below count it
  // in.
  auto* buf = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bound) + 1));
  if (!buf) return fail(ctx, 1003, fn, "memory alloc fail");
  QKEncrypt cipher;
  // Goes in as the room in buf and comes back as the length of the result.
  int len = bound;
  const int rc = decrypting ? cipher.DecryptInto(ctx->nSessionAlg, ctx->nSessionMode, *ctx->pSessionKey,
                                                 *ctx->pSessionIv, input, buf, &len, padding(ctx))
                            : cipher.EncryptInto(ctx->nSessionAlg, ctx->nSessionMode, *ctx->pSessionKey,
                                                 *ctx->pSessionIv, input, buf, &len, padding(ctx));
  // Two cases share this branch: a provider error, and success with nothing to give. In both the
  // buffer is wiped over its full bound + 1 bytes and freed here, since it will not reach the
  // caller.
  if (rc != 0 || len < 1) {
    // What a failed decryption left may be plaintext.
    zd::secureWipe(buf, static_cast<size_t>(bound) + 1);
    std::free(buf);
    // An empty result is no error: a ciphertext that held only padding decrypts to nothing, and
    // the caller gets an empty record through setOut.
    if (rc == 0) return setOut(ctx, fn, decrypting ? "plainText" : "cipherText", BinStr(), out);
    // On this path the caller's output record has not been touched.
    return failLib(ctx, decrypting ? 1807 : 1806, fn, decrypting ? kDecryptFailed : kEncryptFailed,
                   cipher.getErrorMsg().c_str());
  }
  // Past the result: at most the padding just removed, and bytes never written.
  zd::secureWipe(buf + len, static_cast<size_t>(bound - len) + 1);
  // The record's old content goes only now, after the cipher has run. The input is a view, so if
  // the caller passes one record as both input and output, deleting earlier would take the bytes
  // away before they were read. The wipe above covers the tail: with a bound of 32 and a length of
  // 20 it clears 13 bytes, from 20 to 32.
  TAVO_BINSTR_Delete(out);
  // Ownership of buf moves to the caller's record here, so nothing after this may free it.
  out->pData = buf;
  out->nDataLen = len;
  return 0;
}


// Reads the input in chunks, hands each to the provider and writes what it
// returns at once; the output takes the place of its path only when the
// whole input went through, so a failure leaves no partial output.
int cryptFile(TAVO_CTX* ctx, const char* fn, bool decrypting, const char* inPath, const char* outPath) {
  const int failCode = decrypting ? 1807 : 1806;
  const char* failText = decrypting ? kDecryptFailed : kEncryptFailed;
  if (!hasSessionKey(ctx)) return fail(ctx, 1805, fn, kNoSessionKey);
  // Tested before any file is opened, so a refusal leaves both paths alone.
  if (ctx->nSessionAlg == kNes) return fail(ctx, 1816, fn, kUnknownCipher);
  zd::File in = zd::openForRead(inPath);
  if (!in.isOpen()) return failf(ctx, 1402, fn, kReadFailed, inPath);
  // Holds the output until commit. Each early return below drops it uncommitted, and whatever lay
  // at outPath stays.
  ReplacingFile out;
  if (out.open(outPath) != 0) return failf(ctx, 1403, fn, kWriteFailed, outPath);
  // 8192 bytes of data and a terminating zero; plaintext passes through it.
  zd::WipedBuffer buf(kChunk + 1);
  if (!buf.ok()) return fail(ctx, 1003, fn, "memory alloc fail");
  QKEncrypt cipher;
  // Key, IV and mode are set once for the whole file; the cipher object carries the chaining state
  // from chunk to chunk, so one object must serve all calls in order.
  if (cipher.Init(ctx->nSessionAlg, ctx->nSessionMode, *ctx->pSessionKey, *ctx->pSessionIv) != 0) {
    return failLib(ctx, failCode, fn, failText, cipher.getErrorMsg().c_str());
  }
  BinStr chunk, result;
  // For 20000 bytes the reads give 8192, 8192 and 3616, and the short one ends the loop. For
  // exactly 16384 bytes both reads are full, and a third returning 0 ends it. An empty file goes
  // straight to the final step.
  for (;;) {
    const long long got = in.readAll(buf.data(), kChunk);
    if (got < 0) return failf(ctx, 1402, fn, kReadFailed, inPath);
    if (got == 0) break;
    // The cast cannot overflow, as got is at most 8192.
    chunk.setData(buf.data(), static_cast<int>(got));
    const int rc = decrypting ? cipher.DecryptData_Update(chunk, &result) : cipher.EncryptData_Update(chunk, &result);
    if (rc != 0) return failLib(ctx, failCode, fn, failText, cipher.getErrorMsg().c_str());
    // The length is taken from result, not from the chunk: a block cipher may hold bytes back
    // until the next update or the final step.
    if (!out.write(result.data(), static_cast<size_t>(result.getLength()))) {
      return failf(ctx, 1403, fn, kWriteFailed, outPath);
    }
    if (got < kChunk) break;
  }
  // Padding is settled only here, when the last block is known, which is why the updates do not
  // take it.
  const int rc = decrypting ? cipher.DecryptData_Final(&result, padding(ctx))
                            : cipher.EncryptData_Final(&result, padding(ctx));
  if (rc != 0) return failLib(ctx, failCode, fn, failText, cipher.getErrorMsg().c_str());
  // The last bytes must be written before commit, and commit must come last of all: it is the step
  // that puts the output in place.
  if (!out.write(result.data(), static_cast<size_t>(result.getLength())) || out.commit() != 0) {
    return failf(ctx, 1403, fn, kWriteFailed, outPath);
  }
  return 0;
}

// ---- signatures

// isCert: pCert is a certificate (Sign), else a SubjectPublicKeyInfo (Sign2).
int signCore(TAVO_CTX* ctx, bool isCert, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey, int nHashAlg,
             TAVO_BINSTR* pTBSData, TAVO_BINSTR* pSignature) {
  // Sign and Sign2 both report under this name.
  const char* fn = "TAVO_CRYPT_Sign";
  TAVO_ENTER(ctx);
  if (isEmpty(pPriKey)) return badArg(ctx, fn, kPriKeyText);
  if (isEmpty(pTBSData)) return badArg(ctx, fn, "서명할 데이터(pTBSData)를 지정해 주세요.");
  if (!pSignature) return nullPointer(ctx, fn, "pSignature");
  // Nothing is signed until the hash number has been mapped; the provider is given its own number,
  // not the API's.
  int hash = 0;
  if (int rc = hashAlg(ctx, fn, nHashAlg, &hash)) return rc;
  const BinStr publicPart = viewBin(pCert);
  // A certificate, when given, must match the private key before anything is signed. A bare public
  // key given to Sign2 does not go through this check.
  if (isCert && !isEmpty(pCert)) {
    if (int rc = apiCheckKeyPair(ctx, fn, publicPart, viewBin(pPriKey))) return rc;
  }
  PPrivateKey key;
  BinStr signature;
  // The public part is optional and passed as null when absent. Whether it is needed depends on
  // the key's algorithm, which genSignature finds out, so its absence is reported afterwards
  // rather than checked up front.
  const int rc = key.genSignature(viewBin(pPriKey), hash, viewBin(pTBSData), signature,
                                  isEmpty(pCert) ? nullptr : &publicPart, isCert, 0, apiKeyMemo(ctx));
  // The caller can cure this one by supplying pCert, so it gets its own code 1808, with a text
  // naming the form this export expects.
  if (rc == PPrivateKey::kNeedPublicKey) {
    return fail(ctx, 1808, fn,
                isCert ? "KCDSA 서명을 위해서는 인증서 정보를 지정해야 합니다."
                       : "KCDSA 서명을 위해서는 공개키 정보를 지정해야 합니다.");
  }
  if (rc == PPrivateKey::kKeyUndecodable) return fail(ctx, 1305, fn, kNotPlainKey);
  if (rc != 0) return failLib(ctx, 1809, fn, kSignFailed, key.getErrorMessage().c_str());
  return setOut(ctx, fn, "signature", std::move(signature), pSignature);
}

// Counterpart of signCore. isCert again says whether pCert is a certificate or a bare
// SubjectPublicKeyInfo, but here it is required, and nHashAlg must be the number used for signing.
int verifyCore(TAVO_CTX* ctx, bool isCert, TAVO_BINSTR* pCert, int nHashAlg, TAVO_BINSTR* pData,
               TAVO_BINSTR* pSignature) {
  const char* fn = "TAVO_CRYPT_Verify";
  TAVO_ENTER(ctx);
  if (isEmpty(pCert)) return badArg(ctx, fn, kCertText);
  if (isEmpty(pData)) return badArg(ctx, fn, "서명의 원본 메시지(pData)를 지정해 주세요.");
  if (isEmpty(pSignature)) return badArg(ctx, fn, "서명값(pSignature)를 지정해 주세요.");
  int hash = 0;
  if (int rc = hashAlg(ctx, fn, nHashAlg, &hash)) return rc;
  PPublicKey key;
  KeyMemo* memo = apiKeyMemo(ctx);
  const int rc = isCert ? key.verifySignatureWithCert(viewBin(pCert), viewBin(pData), viewBin(pSignature), hash, memo)
                        : key.verifySignature(viewBin(pCert), viewBin(pData), viewBin(pSignature), hash, memo);
  // A signature that does not match and a key or signature that cannot be processed both end as
  // 1810; only the key object's message tells them apart. Zero is the sole sign of a valid
  // signature.
  if (rc != 0) return failLib(ctx, 1810, fn, kVerifyFailed, key.getErrorMessage().c_str());
  return 0;
}

// ---- public-key encryption

// isCert: a public key is given as a certificate (the plain functions),
// else as a SubjectPublicKeyInfo (the twins).
int asymEncryptCore(TAVO_CTX* ctx, bool isCert, int nKeyType, TAVO_BINSTR* pKey, TAVO_BINSTR* pTBEData,
                    TAVO_BINSTR* pEncData) {
  const char* fn = "TAVO_CRYPT_AsymEncrypt";
  TAVO_ENTER(ctx);
  if (isEmpty(pKey)) return badArg(ctx, fn, "암호화에 사용할 키(pKey)를 지정하세요.");
  if (isEmpty(pTBEData)) return badArg(ctx, fn, "암호화할 데이터를(pTBEData) 지정하세요.");
  if (!pEncData) return nullPointer(ctx, fn, "pEncData");
  // Views on the caller's bytes, so pKey and pTBEData must stay unchanged until the result has
  // been set.
  const BinStr key = viewBin(pKey);
  const BinStr data = viewBin(pTBEData);
  KeyMemo* memo = apiKeyMemo(ctx);
  BinStr out;
  // Type 1 takes pKey as a private key, and isCert plays no part; type 2 takes it as a public key
  // in the form isCert names. Other numbers end in 1817.
  if (nKeyType == 1) {
    PPrivateKey pri;
    const int rc = pri.encrypt(key, data, out, memo);
    if (rc == PPrivateKey::kKeyUndecodable) return fail(ctx, 1305, fn, kNotPlainKey);
    if (rc != 0) return failLib(ctx, 1806, fn, kEncryptFailed, pri.getErrorMessage().c_str());
  } else if (nKeyType == 2) {
    PPublicKey pub;
    // OAEP is offered only on this branch; the private-key call above has no such argument.
    const int oaep = (ctx->nOptions & kOptOaep) ? 1 : 0;
    const int rc = isCert ? pub.encryptWithCert(key, data, out, oaep, memo) : pub.encrypt(key, data, out, oaep, memo);
    if (rc != 0) return failLib(ctx, 1806, fn, kEncryptFailed, pub.getErrorMessage().c_str());
  } else {
    return fail(ctx, 1817, fn, kUnknownKeyType);
  }
  return setOut(ctx, fn, "encData", std::move(out), pEncData);
}

// Reverses asymEncryptCore with the other half of the pair: data encrypted under type 2 is
// decrypted here under type 1, and the other way round.
int asymDecryptCore(TAVO_CTX* ctx, bool isCert, int nKeyType, TAVO_BINSTR* pKey, TAVO_BINSTR* pEncData,
                    TAVO_BINSTR* pData) {
  const char* fn = "TAVO_CRYPT_AsymDecrypt";
  TAVO_ENTER(ctx);
  if (isEmpty(pKey)) return badArg(ctx, fn, "복호화에 사용할 키(pKey)를 지정하세요.");
  if (isEmpty(pEncData)) return badArg(ctx, fn, "암호화된 데이터(pEncData)를 지정하세요.");
  if (!pData) return nullPointer(ctx, fn, "pData");
  const BinStr key = viewBin(pKey);
  const BinStr enc = viewBin(pEncData);
  KeyMemo* memo = apiKeyMemo(ctx);
  BinStr out;
  if (nKeyType == 1) {
    PPrivateKey pri;
    // The OAEP option must be as it was when the data was encrypted, since the flag is read from
    // the context and not from the data.
    const int rc = pri.decrypt(key, enc, out, (ctx->nOptions & kOptOaep) ? 1 : 0, memo);
    if (rc == PPrivateKey::kKeyUndecodable) return fail(ctx, 1305, fn, kNotPlainKey);
    // Kept apart from the general 1807 because the key itself was readable: 1814 asks the caller
    // to check that the two keys belong together.
    if (rc == PPrivateKey::kDecryptFailed) {
      return failLib(ctx, 1814, fn, "키쌍이 맞는지 확인하세요.", pri.getErrorMessage().c_str());
    }
    if (rc != 0) return failLib(ctx, 1807, fn, kDecryptFailed, pri.getErrorMessage().c_str());
  } else if (nKeyType == 2) {
    PPublicKey pub;
    // No OAEP flag here, matching the private-key branch of asymEncryptCore.
    const int rc = isCert ? pub.decryptWithCert(key, enc, out, memo) : pub.decrypt(key, enc, out, memo);
    if (rc != 0) return failLib(ctx, 1807, fn, kDecryptFailed, pub.getErrorMessage().c_str());
  } else {
    return fail(ctx, 1817, fn, kUnknownKeyType);
  }
  return setOut(ctx, fn, "data", std::move(out), pData);
}

// ---- staged signing and verification of files

// Feeds the open data file to update in chunks.  0, or the code stored.
int feedFile(TAVO_CTX* ctx, const char* fn, zd::File& in, int failCode, const char* failText, QKSign& sign,
             int (QKSign::*update)(const BinStr&)) {
  // Holds the file's bytes in passing; the result stays in sign, which the caller must have
  // initialised and must finish itself.
  zd::WipedBuffer buf(kChunk + 1);
  if (!buf.ok()) {
    // The member pointer also tells signing from verifying, and here selects the wording; the code
    // is 1003 either way.
    return update == &QKSign::SignData_Update ? fail(ctx, 1003, fn, "memory alloc fail")
                                              : failf(ctx, 1003, fn, "메모리를(%s) 할당하는데 실패하였습니다.", "pBuf");
  }
  BinStr chunk;
  for (;;) {
    const long long got = in.readAll(buf.data(), kChunk);
    // Reading trouble midway has its own code 1418, while a file that cannot be opened is reported
    // as 1402 by the callers.
    if (got < 0) return fail(ctx, 1418, fn, "파일 사이즈 만큼 데이터를 읽는데 실패하였습니다.");
    if (got == 0) break;
    chunk.setData(buf.data(), static_cast<int>(got));
    // Calls whichever update was passed in, SignData_Update or VerifyData_Update, on the same
    // object, so chunks reach it in file order.
    if ((sign.*update)(chunk) != 0) return failLib(ctx, failCode, fn, failText, sign.getErrorMsg().c_str());
    if (got < kChunk) break;
  }
  return 0;
}

}  // namespace

ZD_EXPORT int TAVO_CRYPT_GenRandom(TAVO_CTX* ctx, int nLen, TAVO_BINSTR* pRandom) {
  const char* fn = "TAVO_CRYPT_GenRandom";
  TAVO_ENTER(ctx);
  if (nLen < 1) return badArg(ctx, fn, "생성할 랜덤키의 길이를 지정하세요.");
  if (!pRandom) return nullPointer(ctx, fn, "pRandom");
  QKRandom random;
  BinStr out;
  // A draw of the wrong length counts as failure too, so the caller never gets fewer random bytes
  // than asked for.
  if (random.GenerateRandom(kRandomAlg, nLen, out) != 0 || out.getLength() != nLen) {
    return failLib(ctx, 1815, fn, "랜덤값을 생성하는데 실패하였습니다.", random.getErrorMsg().c_str());
  }
  return setOut(ctx, fn, "pRandom", out, pRandom);
}

ZD_EXPORT int TAVO_CRYPT_GenKeyAndIV(TAVO_CTX* ctx, int nSymAlg) {
  const char* fn = "TAVO_CRYPT_GenKeyAndIV";
  TAVO_ENTER(ctx);
  const SymCipher* c = cipherByApi(nSymAlg);
  if (!c) return fail(ctx, 1800, fn, kUnknownCipher);
  QKRandom random;
  BinStr material;
  // Key and IV come from a single draw that is then cut in two. For 3DES that is 24 + 8 = 32
  // bytes: 0 to 23 become the key, 24 to 31 the IV.
  if (random.GenerateRandom(kRandomAlg, c->keyLen + c->ivLen, material) != 0 ||
      material.getLength() != c->keyLen + c->ivLen) {
    return failLib(ctx, 1815, fn, "랜덤값을 생성하는데 실패하였습니다.", random.getErrorMsg().c_str());
  }
  const BinStr key(material.data(), c->keyLen);
  const BinStr iv(material.data() + c->keyLen, c->ivLen);
  // The context receives the provider's number, not the caller's, which is why GetKeyAndIV has to
  // translate back.
  return apiSetSessionKey(ctx, fn, c->alg, kCbc, key, iv);
}

ZD_EXPORT int TAVO_CRYPT_SetKeyAndIV(TAVO_CTX* ctx, int nSymAlg, TAVO_BINSTR* pKey, TAVO_BINSTR* pIV) {
  const char* fn = "TAVO_CRYPT_SetKeyAndIV";
  TAVO_ENTER(ctx);
  // The emptiness tests must come first, because the length checks below dereference both records.
  if (isEmpty(pKey)) return badArg(ctx, fn, "대칭키 암복호화에 사용될 key(pKey)를 지정하세요.");
  if (isEmpty(pIV)) return badArg(ctx, fn, "대칭키 암복호화에 사용될 IV(pIV)를 지정하세요.");
  const SymCipher* c = cipherByApi(nSymAlg);
  if (!c) return fail(ctx, 1800, fn, kUnknownCipher);
  // Lengths must match exactly; a longer key is refused, not cut. The cipher is looked up first
  // since the row supplies both the length and the message.
  if (pKey->nDataLen != c->keyLen) return fail(ctx, 1801, fn, c->keyText);
  if (pIV->nDataLen != c->ivLen) return fail(ctx, 1802, fn, c->ivText);
  return apiSetSessionKey(ctx, fn, c->alg, kCbc, fromBin(pKey), fromBin(pIV));
}

ZD_EXPORT int TAVO_CRYPT_GetKeyAndIV(TAVO_CTX* ctx, int* pSymAlg, TAVO_BINSTR* pKey, TAVO_BINSTR* pIV) {
  const char* fn = "TAVO_CRYPT_GetKeyAndIV";
  TAVO_ENTER(ctx);
  if (!pSymAlg) return nullPointer(ctx, fn, "pSymAlg");
  if (!pKey) return nullPointer(ctx, fn, "pKey");
  if (!pIV) return nullPointer(ctx, fn, "pIV");
  if (!hasSessionKey(ctx)) return fail(ctx, 1805, fn, kNoSessionKey);
  // A session key may be present under a provider number the table lacks; then there is no API
  // number to report, and 1800 is returned before any key byte is copied out.
  const SymCipher* c = cipherByAlg(ctx->nSessionAlg);
  if (!c) return fail(ctx, 1800, fn, kUnknownCipher);
  if (int rc = setOut(ctx, fn, "key", *ctx->pSessionKey, pKey)) return rc;
  if (int rc = setOut(ctx, fn, "iv", *ctx->pSessionIv, pIV)) {
    // Nothing half given: the key copied a moment ago goes again.
    TAVO_BINSTR_Delete(pKey);
    // *pSymAlg is written only after both copies succeeded, so on failure the caller's number
    // keeps its old value.
    return rc;
  }
  *pSymAlg = c->api;
  return 0;
}

ZD_EXPORT int TAVO_CRYPT_ClearKeyAndIV(TAVO_CTX* ctx) {
  // Works just as well when no key is set: deleting null does nothing, and the zeros are written
  // again.
  TAVO_ENTER(ctx);
  ctx->nSessionAlg = 0;
  ctx->nSessionMode = 0;
  // BinStr wipes its bytes when it goes.
  delete ctx->pSessionKey;
  delete ctx->pSessionIv;
  // Without these two resets a second call would delete the same objects again, and hasSessionKey
  // would depend on the numbers alone.
  ctx->pSessionKey = nullptr;
  ctx->pSessionIv = nullptr;
  return 0;
}

ZD_EXPORT int TAVO_CRYPT_Encrypt(TAVO_CTX* ctx, TAVO_BINSTR* pPlainText, TAVO_BINSTR* pCipherText) {
  const char* fn = "TAVO_CRYPT_Encrypt";
  TAVO_ENTER(ctx);
  if (isEmpty(pPlainText)) return badArg(ctx, fn, "암호화할 데이터(pPlainText)를 지정하세요.");
  if (!pCipherText) return nullPointer(ctx, fn, "pCipherText");
  return cryptBuffer(ctx, fn, false, pPlainText, pCipherText);
}

ZD_EXPORT int TAVO_CRYPT_Decrypt(TAVO_CTX* ctx, TAVO_BINSTR* pCipherText, TAVO_BINSTR* pPlainText) {
  const char* fn = "TAVO_CRYPT_Decrypt";
  TAVO_ENTER(ctx);
  if (isEmpty(pCipherText)) return badArg(ctx, fn, "복호화할 데이터(pCipherText)를 지정하세요.");
  if (!pPlainText) return nullPointer(ctx, fn, "pPlainText");
  return cryptBuffer(ctx, fn, true, pCipherText, pPlainText);
}

ZD_EXPORT int TAVO_CRYPT_Encrypt_File(TAVO_CTX* ctx, const char* pszPlainTextFile, const char* pszCipherTextFile) {
  const char* fn = "TAVO_CRYPT_Encrypt_File";
  TAVO_ENTER(ctx);
  if (isBlank(pszPlainTextFile)) return badArg(ctx, fn, "파일경로(pszPlainTextFile)를 지정해 주세요.");
  if (isBlank(pszCipherTextFile)) return badArg(ctx, fn, "파일경로(pszCipherTextFile)를 지정해 주세요.");
  // Checked before either file is opened, because the output will in the end replace whatever lies
  // at its path.
  if (int rc = apiDistinctOutputs(ctx, fn, {pszPlainTextFile}, {pszCipherTextFile})) return rc;
  return cryptFile(ctx, fn, false, pszPlainTextFile, pszCipherTextFile);
}

ZD_EXPORT int TAVO_CRYPT_Decrypt_File(TAVO_CTX* ctx, const char* pszCipherTextFile, const char* pszPlainTextFile) {
  const char* fn = "TAVO_CRYPT_Decrypt_File";
  TAVO_ENTER(ctx);
  if (isBlank(pszPlainTextFile)) return badArg(ctx, fn, "파일경로(pszPlainTextFile)를 지정해 주세요.");
  if (isBlank(pszCipherTextFile)) return badArg(ctx, fn, "파일경로(pszCipherTextFile)를 지정해 주세요.");
  if (int rc = apiDistinctOutputs(ctx, fn, {pszCipherTextFile}, {pszPlainTextFile})) return rc;
  // The ciphertext is the input here, so the paths go in the reverse of their roles in
  // Encrypt_File.
  return cryptFile(ctx, fn, true, pszCipherTextFile, pszPlainTextFile);
}

ZD_EXPORT int TAVO_CRYPT_Sign(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey, int nHashAlg,
                              TAVO_BINSTR* pTBSData, TAVO_BINSTR* pSignature) {
  return signCore(ctx, true, pCert, pPriKey, nHashAlg, pTBSData, pSignature);
}

ZD_EXPORT int TAVO_CRYPT_Sign2(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey, int nHashAlg,
                               TAVO_BINSTR* pTBSData, TAVO_BINSTR* pSignature) {
  // Same path as Sign, with pCert read as a bare public key: no key pair check, and another text
  // for 1808.
  return signCore(ctx, false, pCert, pPriKey, nHashAlg, pTBSData, pSignature);
}

ZD_EXPORT int TAVO_CRYPT_Verify(TAVO_CTX* ctx, TAVO_BINSTR* pCert, int nHashAlg, TAVO_BINSTR* pData,
                                TAVO_BINSTR* pSignature) {
  return verifyCore(ctx, true, pCert, nHashAlg, pData, pSignature);
}

ZD_EXPORT int TAVO_CRYPT_Verify2(TAVO_CTX* ctx, TAVO_BINSTR* pCert, int nHashAlg, TAVO_BINSTR* pData,
                                 TAVO_BINSTR* pSignature) {
  return verifyCore(ctx, false, pCert, nHashAlg, pData, pSignature);
}

ZD_EXPORT int TAVO_CRYPT_Sign_File(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey, int nHashAlg,
                                   const char* pszDataFilePath, const char* pszSignatureFilePath) {
  const char* fn = "TAVO_CRYPT_Sign_File";
  TAVO_ENTER(ctx);
  if (isEmpty(pPriKey)) return badArg(ctx, fn, kPriKeyText);
  if (isBlank(pszDataFilePath)) return badArg(ctx, fn, "서명할 데이터의 파일경로(pszDataFilePath)를 지정해 주세요.");
  if (isBlank(pszSignatureFilePath)) {
    return badArg(ctx, fn, "서명 데이터를 저장할 경로 (pszSignatureFilePath)를 지정해 주세요.");
  }
  // As for file encryption, the paths are compared before the data is read or the signature
  // written.
  if (int rc = apiDistinctOutputs(ctx, fn, {pszDataFilePath}, {pszSignatureFilePath})) return rc;
  int hash = 0;
  if (int rc = hashAlg(ctx, fn, nHashAlg, &hash)) return rc;
  const BinStr cert = fromBin(pCert);
  // Same rule as in signCore: the certificate may be left out, but if given it must belong to the
  // private key.
  if (!isEmpty(pCert)) {
    if (int rc = apiCheckKeyPair(ctx, fn, cert, viewBin(pPriKey))) return rc;
  }
  PPrivateKey key;
  int alg = 0;
  BinStr blob, oid;
  // Signing a file cannot use genSignature, which wants all the data at once. This call instead
  // turns key and hash into what the staged signer needs: alg, its algorithm number, and blob, its
  // key.
  const int rc =
      key.GetPrivateKeyAlgorithm(fromBin(pPriKey), alg, blob, oid, 0, hash, isEmpty(pCert) ? nullptr : &cert, true);
  if (rc == PPrivateKey::kKeyUndecodable) return fail(ctx, 1305, fn, kNotPlainKey);
  if (rc == PPrivateKey::kCertUndecodable) return fail(ctx, 1245, fn, "인증서가 아닙니다.");
  if (rc != 0) return failLib(ctx, 1809, fn, kSignFailed, key.getErrorMessage().c_str());
  // The data file is opened only after the key has been accepted, so a bad key is reported without
  // touching it.
  zd::File in = zd::openForRead(pszDataFilePath);
  if (!in.isOpen()) return failf(ctx, 1402, fn, kReadFailed, pszDataFilePath);
  QKSign sign;
  if (sign.SignData_Init(alg, blob) != 0) return failLib(ctx, 1809, fn, kSignFailed, sign.getErrorMsg().c_str());
  if (int r = feedFile(ctx, fn, in, 1809, kSignFailed, sign, &QKSign::SignData_Update)) return r;
  // The order init, updates, final is fixed: the signature exists only after the last chunk has
  // been fed.
  BinStr signature;
  if (sign.SignData_Final(signature) != 0) return failLib(ctx, 1809, fn, kSignFailed, sign.getErrorMsg().c_str());
  // Written last, so a failure in signing leaves an existing signature file as it was.
  if (writeWholeFile(pszSignatureFilePath, signature) != 0) {
    return failf(ctx, 1403, fn, kWriteFailed, pszSignatureFilePath);
  }
  return 0;
}

ZD_EXPORT int TAVO_CRYPT_Verify_File(TAVO_CTX* ctx, TAVO_BINSTR* pCert, int nHashAlg, const char* pszDataFilePath,
                                     const char* pszSignatureFilePath) {
  const char* fn = "TAVO_CRYPT_Verify_File";
  TAVO_ENTER(ctx);
  if (isEmpty(pCert)) return badArg(ctx, fn, kCertText);
  if (isBlank(pszDataFilePath)) return badArg(ctx, fn, "원본데이터의 파일경로(pszDataFilePath)를 지정해주세요.");
  if (isBlank(pszSignatureFilePath)) return badArg(ctx, fn, "서명값의 파일경로(pszSignatureFilePath)를 지정해 주세요.");
  PCertUtil2 certUtil;
  const BinStr spki(certUtil.getSubjectPublicKeyInfo(fromBin(pCert)));
  // getSubjectPublicKeyInfo returns the key bytes, not a status, so success has to be asked for
  // separately before spki is used.
  if (certUtil.getStatus() != 0) return failLib(ctx, 1200, fn, "잘못된 인증서 입니다.", certUtil.getErrorMessage().c_str());
  int hash = 0;
  if (int rc = hashAlg(ctx, fn, nHashAlg, &hash)) return rc;
  PPublicKey key;
  int alg = 0;
  BinStr blob, oid;
  // Gives the staged verifier its algorithm number and key, as GetPrivateKeyAlgorithm does for the
  // signer.
  if (key.GetPublicKeyAlgorithm(spki, alg, blob, oid, hash, 0) != 0) {
    return failLib(ctx, 1810, fn, kVerifyFailed, key.getErrorMessage().c_str());
  }
  BinStr signature;
  // Read before the data, so a missing signature is reported without first running through a large
  // file.
  if (readWholeFile(pszSignatureFilePath, signature) != 0) {
    return failf(ctx, 1402, fn, kReadFailed, pszSignatureFilePath);
  }
  zd::File in = zd::openForRead(pszDataFilePath);
  if (!in.isOpen()) return failf(ctx, 1402, fn, kReadFailed, pszDataFilePath);
  QKSign sign;
  if (sign.VerifyData_Init(alg, blob) != 0) return failLib(ctx, 1810, fn, kVerifyFailed, sign.getErrorMsg().c_str());
  if (int r = feedFile(ctx, fn, in, 1810, kVerifyFailed, sign, &QKSign::VerifyData_Update)) return r;
  // The comparison takes place only here; the earlier steps merely collect the data, and their
  // success says nothing about the signature.
  if (sign.VerifyData_Final(signature) != 0) return failLib(ctx, 1810, fn, kVerifyFailed, sign.getErrorMsg().c_str());
  return 0;
}

ZD_EXPORT int TAVO_CRYPT_AsymEncrypt(TAVO_CTX* ctx, int nKeyType, TAVO_BINSTR* pKey, TAVO_BINSTR* pTBEData,
                                     TAVO_BINSTR* pEncData) {
  return asymEncryptCore(ctx, true, nKeyType, pKey, pTBEData, pEncData);
}

ZD_EXPORT int TAVO_CRYPT_AsymEncrypt2(TAVO_CTX* ctx, int nKeyType, TAVO_BINSTR* pKey, TAVO_BINSTR* pTBEData,
                                      TAVO_BINSTR* pEncData) {
  return asymEncryptCore(ctx, false, nKeyType, pKey, pTBEData, pEncData);
}

ZD_EXPORT int TAVO_CRYPT_AsymDecrypt(TAVO_CTX* ctx, int nKeyType, TAVO_BINSTR* pKey, TAVO_BINSTR* pEncData,
                                     TAVO_BINSTR* pData) {
  return asymDecryptCore(ctx, true, nKeyType, pKey, pEncData, pData);
}

ZD_EXPORT int TAVO_CRYPT_AsymDecrypt2(TAVO_CTX* ctx, int nKeyType, TAVO_BINSTR* pKey, TAVO_BINSTR* pEncData,
                                      TAVO_BINSTR* pData) {
  return asymDecryptCore(ctx, false, nKeyType, pKey, pEncData, pData);
}

ZD_EXPORT int TAVO_CRYPT_Hash(TAVO_CTX* ctx, int nHashAlg, TAVO_BINSTR* pTBHData, TAVO_BINSTR* pDigest) {
  const char* fn = "TAVO_CRYPT_Hash";
  TAVO_ENTER(ctx);
  if (isEmpty(pTBHData)) return badArg(ctx, fn, "해쉬값을 생성할 데이터(pTBHData)를 지정해 주세요.");
  if (!pDigest) return nullPointer(ctx, fn, "pDigest");
  int hash = 0;
  // The same numbering as for signatures, so a digest made here can match the hash step of a
  // signature with the same nHashAlg.
  if (int rc = hashAlg(ctx, fn, nHashAlg, &hash)) return rc;
  QKHash digest;
  BinStr out;
  if (digest.DigestData(hash, viewBin(pTBHData), out, 1) != 0) {
    return failLib(ctx, 1811, fn, "메시지 다이제스트를 생성하는데 실패하였습니다.", digest.getErrorMsg().c_str());
  }
  return setOut(ctx, fn, "digest", std::move(out), pDigest);
}

ZD_EXPORT int TAVO_CRYPT_GenMAC(TAVO_CTX* ctx, int nMacAlg, const char* pszSecretKey, TAVO_BINSTR* pTBMData,
                                TAVO_BINSTR* pMAC) {
  const char* fn = "TAVO_CRYPT_GenMAC";
  TAVO_ENTER(ctx);
  if (isBlank(pszSecretKey)) return badArg(ctx, fn, "비밀키 정보를 넣어주세요");
  if (isEmpty(pTBMData)) return badArg(ctx, fn, "MAC 값을 생성할 데이터(pTBMData)를 지정해 주세요.");
  if (!pMAC) return nullPointer(ctx, fn, "pMAC");
  int alg = 0;
  if (int rc = macAlg(ctx, fn, nMacAlg, &alg)) return rc;
  QKMac own;
  // Uses the MAC object that belongs to the context when there is one, and the local one
  // otherwise. It is held by reference, so the context's object is worked on directly, not a copy.
  QKMac& mac = apiMac(ctx) ? *apiMac(ctx) : own;
  BinStr out;
  // The key text is read where it lies; what the provider keeps of it, it copies.
  const BinStr key = BinStr::viewOfForeign(pszSecretKey, static_cast<int>(std::strlen(pszSecretKey)));
  // The key length came from strlen, so the secret is text that ends at its first zero byte;
  // binary keys containing zeros cannot be passed whole.
  if (mac.GenerateMAC(alg, key, viewBin(pTBMData), out) != 0) {
    return failLib(ctx, 1813, fn, "MAC값을 생성하는데 실패하였습니다.", mac.getErrorMsg().c_str());
  }
  return setOut(ctx, fn, "mac", std::move(out), pMAC);
}

ZD_EXPORT int TAVO_CRYPT_VerifyMAC(TAVO_CTX* ctx, int nMacAlg, const char* pszSecretKey, TAVO_BINSTR* pData,
                                   TAVO_BINSTR* pMAC) {
  const char* fn = "TAVO_CRYPT_VerifyMAC";
  TAVO_ENTER(ctx);
  if (isBlank(pszSecretKey)) return badArg(ctx, fn, "비밀키 정보를 넣어주세요");
  if (isEmpty(pData)) return badArg(ctx, fn, "MAC 생성 시 사용되었던 원본 데이터(pData)를 지정해 주세요.");
  if (isEmpty(pMAC)) return badArg(ctx, fn, "MAC 값(pMAC)을 지정해 주세요.");
  int alg = 0;
  if (int rc = macAlg(ctx, fn, nMacAlg, &alg)) return rc;
  // Always a local object, unlike GenMAC, so verification leaves the context's MAC object alone.
  QKMac mac;
  // A MAC that differs and a provider error both return 1812; only 0 means the MAC matches.
  if (mac.VerifyMAC(alg, BinStr(pszSecretKey), viewBin(pData), viewBin(pMAC)) != 0) {
    return failLib(ctx, 1812, fn, "MAC값을 검증하는데 실패하였습니다.", mac.getErrorMsg().c_str());
  }
  return 0;
}
