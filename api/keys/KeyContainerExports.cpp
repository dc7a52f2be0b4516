// The key-container exports: a PKCS#12 PFX with a signing and a
// key-management pair, password-protected PKCS#8 keys, the key-pair check
// and the short descriptions of a private or public key.  PPKCS12 and
// PPKCS8 build and read the containers; this family owns the pair rules, the
// API cipher numbers of PKCS#8 and the key-information texts.
#include <cstring>

#include "api/ApiContext.h"
#include "platform/platform.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/RKCDSAParameters.h"
#include "src/ASN1Pkix/RPrivateKeyInfo.h"
#include "src/ASN1Pkix/RRSAPrivateKey.h"
#include "src/ASN1Pkix/RRSAPublicKey.h"
#include "src/ASN1Pkix/RSubjectPublicKeyInfo.h"
#include "src/ASN1Pkix/RecpkParameters.h"
#include "src/ASN1Pkix/keys/PCryptUtil.h"
#include "src/ASN1Pkix/pkcs12/PPKCS12.h"
#include "src/ASN1Pkix/pkcs8/PPKCS8.h"
#include "src/ASN1Pkix/wtls/WCertUtil.h"

using namespace zd::api;

namespace {

const char* const kPasswordText = "개인키 비밀번호 정보가 없습니다.";
const char* const kNotPlainKey = "복호화된 개인키가 아닙니다.";
const char* const kBadPfx = "PFX 파일을 처리하는데 실패하였습니다.";
const char* const kWrongPassword = "비밀번호를 확인하세요.";
const char* const kBadEncryptedKey = "잘못된 암호화된 개인키입니다.";
const char* const kEncryptKeyFailed = "개인키를 암호화하는데 실패하였습니다.";

bool isBlank(const char* s) { return !s || !*s; }

// The PPKCS8 scheme of an API cipher number, 0 for none.
int pkcs8Scheme(int api) {
  switch (api) {
    case 16: return 14;  // PBES2 DES-CBC
    case 32: return 15;  // PBES2 triple-DES-CBC
    case 48: return 24;  // PBES2 SEED-CBC
    case 64: return 9;   // NEAT-CBC, the national scheme
    case 80: return 26;  // PBES2 ARIA-CBC
    default: return 0;
  }
}

// ---- PFX

struct Pair {
  TAVO_BINSTR* cert;
  TAVO_BINSTR* key;
};

int addPair(TAVO_CTX* ctx, const char* fn, PPKCS12& pfx, const Pair& p, const char* certText, const char* keyText) {
  if (isEmpty(p.cert)) return badArg(ctx, fn, certText);
  if (isEmpty(p.key)) return badArg(ctx, fn, keyText);
  // The container holds what it is given as certificate: it must be one
  // (X.509, or WTLS by its first octet), or the file carries no pair.
  const BinStr cert = viewBin(p.cert);
  if (cert.data()[0] == 0x01) {
    WCertUtil wtls;
    if (wtls.parseWTLSCertificate(cert) != 0) return failLib(ctx, 1245, fn, "인증서가 아닙니다.", wtls.getErrorMessage().c_str());
  } else {
    RCertificate x509;
    if (x509.fromASN1Object(cert) != 0) return failLib(ctx, 1245, fn, "인증서가 아닙니다.", x509.getErrorMessage().c_str());
  }
  if (pfx.setKeyAndCert(fromBin(p.key), fromBin(p.cert)) != 0) {
    return failLib(ctx, 1300, fn, "잘못된 개인키 입니다.", pfx.getErrorMessage().c_str());
  }
  return 0;
}

// ---- key information

// By the bits of the modulus or prime: a 1023-bit modulus fills 128 octets
// but is no 1024-bit key.
const char* sizeText(const BinStr& magnitude) {
  switch (zd::api::magnitudeBits(magnitude)) {
    case 512: return "512 Bits";
    case 1024: return "1024 Bits";
    case 2048: return "2048 Bits";
    default: return "Unknown";
  }
}

const char* curveText(const BinStr& curve) {
  if (curve == "1 3 132 0 1") return "WTLS 3";
  if (curve == "1 2 840 10045 3 0 1") return "WTLS 5";
  if (curve == "1 3 132 0 8") return "WTLS 7";
  return "Unknown";
}

// Writes text (a few ASCII characters) into a caller's 50-byte buffer.
void put(char* buf, const char* text) {
  std::strncpy(buf, text, 49);
  buf[49] = 0;
}

enum class KeyKind { Rsa, Kcdsa, Ec, Other };

KeyKind kindOf(const BinStr& oid) {
  if (oid == "1 2 840 113549 1 1 1") return KeyKind::Rsa;
  // Both KCDSA key identifiers name the same algorithm, as the key
  // operations read them.
  if (oid == "1 2 410 200004 1 21" || oid == "1 2 410 200004 1 1") return KeyKind::Kcdsa;
  if (oid == "1 2 840 10045 2 1") return KeyKind::Ec;
  return KeyKind::Other;
}

// The size text of a KCDSA or EC key from its algorithm parameters, or
// false with the record's trail in err.
bool parameterSize(KeyKind kind, const BinStr& parameters, const char** text, BinStr& err) {
  if (kind == KeyKind::Kcdsa) {
    RKCDSAParameters kcdsa;
    BinStr p;
    if (kcdsa.fromASN1Object(parameters) == 0) p = kcdsa.getOddPrime();
    if (p.isEmpty() || kcdsa.getStatus() != 0) {
      err = kcdsa.getErrorMessage();
      return false;
    }
    *text = sizeText(p);
    return true;
  }
  RecpkParameters ec;
  const bool decoded = ec.fromASN1Object(parameters) == 0;
  const BinStr curve = decoded ? BinStr(ec.getNamedCurve()) : BinStr();
  if (!decoded || ec.getStatus() != 0) {
    err = ec.getErrorMessage();
    return false;
  }
  *text = curveText(curve);
  return true;
}

// An RSA key's modulus, or false with the record's trail.
template <class RsaKey>
bool modulusOf(const BinStr& der, BinStr& modulus, BinStr& err) {
  RsaKey rsa;
  if (rsa.fromASN1Object(der) == 0) {
    modulus = rsa.getModulus();
    if (rsa.getStatus() == 0) return true;
  }
  err = rsa.getErrorMessage();
  return false;
}

struct KeyInfoRoad {
  const char* fn;
  int badCode;
  const char* badText;
  bool privateKey;  // a PrivateKeyInfo, else a SubjectPublicKeyInfo
};

// The algorithm text is written before the size is worked out, so a key
// whose inner parts do not decode leaves it there.
int keyInfo(TAVO_CTX* ctx, const KeyInfoRoad& road, const TAVO_BINSTR* key, char* algText, char* sizeBuf) {
  const char* fn = road.fn;
  if (!algText) return nullPointer(ctx, fn, "pszAlgorithm");
  if (!sizeBuf) return nullPointer(ctx, fn, "pszKeyLength");
  std::memset(algText, 0, 50);
  std::memset(sizeBuf, 0, 50);
  RPrivateKeyInfo pri;
  RSubjectPublicKeyInfo pub;
  RObject& info = road.privateKey ? static_cast<RObject&>(pri) : static_cast<RObject&>(pub);
  const int decoded = road.privateKey ? pri.fromASN1Object(fromBin(key)) : pub.fromASN1Object(fromBin(key));
  if (decoded != 0) return failLib(ctx, road.badCode, fn, road.badText, info.getErrorMessage().c_str());
  RAlgorithmIdentifier& alg = road.privateKey ? pri.getPrivateKeyAlgorithm() : pub.getAlgorithm();
  const KeyKind kind = kindOf(alg.getAlgorithm());
  static constexpr const char* kNames[] = {"RSA", "KCDSA", "ECC", "Unknown"};
  put(algText, kNames[static_cast<int>(kind)]);
  const char* size = "Unknown";
  BinStr err;
  if (kind == KeyKind::Rsa) {
    // The private key's octets are secret: they stay in wiping strings.
    const BinStr octets(road.privateKey ? pri.getPrivateKey() : pub.getSubjectPublicKey());
    BinStr modulus;
    const bool ok = road.privateKey ? modulusOf<RRSAPrivateKey>(octets, modulus, err)
                                    : modulusOf<RRSAPublicKey>(octets, modulus, err);
    if (!ok) return failLib(ctx, road.badCode, fn, road.badText, err.c_str());
    size = sizeText(modulus);
  } else if (kind != KeyKind::Other && !parameterSize(kind, alg.getParameters(), &size, err)) {
    return failLib(ctx, road.badCode, fn, road.badText, err.c_str());
  }
  put(sizeBuf, size);
  return 0;
}

}  // namespace

ZD_EXPORT int TAVO_PFX_Export(TAVO_CTX* ctx, const char* pszPassword, TAVO_BINSTR* pSignCert,
                              TAVO_BINSTR* pSignPriKey, TAVO_BINSTR* pKmCert, TAVO_BINSTR* pKmPriKey,
                              TAVO_BINSTR* pPFX) {
  const char* fn = "TAVO_PFX_Export";
  TAVO_ENTER(ctx);
  if (isBlank(pszPassword)) return badArg(ctx, fn, "비밀번호를 지정해 주세요");
  const bool sign = pSignCert || pSignPriKey;
  const bool km = pKmCert || pKmPriKey;
  if (sign && !(pSignCert && pSignPriKey)) return badArg(ctx, fn, "서명용 인증서와 개인키 모두를 설정해야 합니다.");
  if (!sign && !km) return badArg(ctx, fn, "서명용 또는 키분배용 중 하나는 설정해야 합니다.");
  if (km && !(pKmCert && pKmPriKey)) return badArg(ctx, fn, "키분배용 인증서와 개인키 모두를 설정해야 합니다.");
  if (!pPFX) return badArg(ctx, fn, "pPFX의 포인터가 NULL 입니다.");
  PPKCS12 pfx;
  pfx.setPassword(pszPassword);
  if (sign) {
    if (int rc = addPair(ctx, fn, pfx, {pSignCert, pSignPriKey}, "서명용 인증서가 비어있습니다.",
                         "서명용 개인키가 비어있습니다.")) {
      return rc;
    }
  }
  if (km) {
    if (int rc = addPair(ctx, fn, pfx, {pKmCert, pKmPriKey}, "암호용 인증서가 비어있습니다.",
                         "암호용 개인키가 비어있습니다.")) {
      return rc;
    }
  }
  BinStr der;
  if (pfx.makePKCS12Data(der) != 0) {
    return failLib(ctx, 2200, fn, "PFX 파일을 만드는데 실패하였습니다.", pfx.getErrorMessage().c_str());
  }
  return setOut(ctx, fn, "pPFX", der, pPFX);
}

ZD_EXPORT int TAVO_PFX_Import(TAVO_CTX* ctx, const char* pszPassword, TAVO_BINSTR* pPFX, TAVO_BINSTR* pSignCert,
                              TAVO_BINSTR* pSignPriKey, TAVO_BINSTR* pKmCert, TAVO_BINSTR* pKmPriKey) {
  const char* fn = "TAVO_PFX_Import";
  TAVO_ENTER(ctx);
  if (isBlank(pszPassword)) return badArg(ctx, fn, "비밀번호를 지정해 주세요.");
  if (isEmpty(pPFX)) return badArg(ctx, fn, "PFX 데이터를 지정해 주세요.");
  if (!pSignCert) return badArg(ctx, fn, "pSignCert의 포인터가 NULL 입니다.");
  if (!pSignPriKey) return badArg(ctx, fn, "pSignPriKey의 포인터가 NULL 입니다.");
  if (!pKmCert) return badArg(ctx, fn, "pKmCert의 포인터가 NULL 입니다.");
  if (!pKmPriKey) return badArg(ctx, fn, "pKmPriKey의 포인터가 NULL 입니다.");
  PPKCS12 pfx;
  pfx.setPassword(pszPassword);
  const int rc = pfx.setPKCS12Data(fromBin(pPFX));
  if (rc == 4122) return fail(ctx, 1301, fn, kWrongPassword);
  if (rc != 0) return failLib(ctx, 2201, fn, kBadPfx, pfx.getErrorMessage().c_str());
  const int count = pfx.getKeyCount();
  if (count > 2) return fail(ctx, 2201, fn, "인증서와 개인키 쌍이 2개를 초과하는 PFX는 처리할 수 없습니다.");
  // A PFX without a pair gives the caller nothing it asked for.
  if (count < 1) return fail(ctx, 2201, fn, "PFX 파일에 인증서와 개인키 쌍이 없습니다.");
  // Every pair is read and sorted before any output is written, so that a
  // failure leaves the caller's buffers as they were.
  BinStr signCert, signKey, kmCert, kmKey;
  bool haveSign = false, haveKm = false;
  for (int i = 0; i < count; ++i) {
    BinStr key, cert;
    if (pfx.getKeyAndCert(i, key, cert) != 0) return failLib(ctx, 2201, fn, kBadPfx, pfx.getErrorMessage().c_str());
    if (apiCheckCertUsage(ctx, fn, 1, cert) == 0) {
      signCert = cert;
      signKey = key;
      haveSign = true;
      continue;
    }
    if (apiCheckCertUsage(ctx, fn, 2, cert) == 0) {
      kmCert = cert;
      kmKey = key;
      haveKm = true;
      continue;
    }
    if (ctx->nErrCode != 1511) return ctx->nErrCode;
    return fail(ctx, 2201, fn, "서명용 또는 키분배용이 아닌 인증서가 포함되어있습니다.");
  }
  ClearApiError(ctx);
  struct Out {
    bool have;
    const BinStr& value;
    const char* name;
    TAVO_BINSTR* out;
  } outs[] = {{haveSign, signCert, "pSignCert", pSignCert},
              {haveSign, signKey, "pSignPriKey", pSignPriKey},
              {haveKm, kmCert, "pKmCert", pKmCert},
              {haveKm, kmKey, "pKmPriKey", pKmPriKey}};
  for (size_t i = 0; i < sizeof outs / sizeof outs[0]; ++i) {
    if (!outs[i].have) continue;
    if (int r = setOut(ctx, fn, outs[i].name, outs[i].value, outs[i].out)) {
      // Nothing half given: what was copied before goes again.
      for (size_t j = 0; j < i; ++j) {
        if (outs[j].have) TAVO_BINSTR_Delete(outs[j].out);
      }
      return r;
    }
  }
  return 0;
}

ZD_EXPORT int TAVO_PRIKEY_GetKeyInfo(TAVO_CTX* ctx, TAVO_BINSTR* pPriKey, char* pszAlgorithm, char* pszKeyLength) {
  const char* fn = "TAVO_PRIKEY_GetKeyInfo";
  TAVO_ENTER(ctx);
  if (isEmpty(pPriKey)) return badArg(ctx, fn, "개인키(pPriKey)를 지정해 주세요.");
  return keyInfo(ctx, {fn, 1300, "잘못된 개인키 입니다.", true}, pPriKey, pszAlgorithm, pszKeyLength);
}

ZD_EXPORT int TAVO_PUBKEY_GetKeyInfo(TAVO_CTX* ctx, TAVO_BINSTR* pPubKey, char* pszAlgorithm, char* pszKeyLength) {
  const char* fn = "TAVO_PUBKEY_GetKeyInfo";
  TAVO_ENTER(ctx);
  if (isEmpty(pPubKey)) return badArg(ctx, fn, "공개키(pPubKey)를 지정해 주세요.");
  return keyInfo(ctx, {fn, 1818, "잘못된 공개키입니다.", false}, pPubKey, pszAlgorithm, pszKeyLength);
}

ZD_EXPORT int TAVO_PRIKEY_Encrypt(TAVO_CTX* ctx, int nSymAlg, const char* pszPassword, TAVO_BINSTR* pPriKey,
                                  TAVO_BINSTR* pEncPriKey) {
  const char* fn = "TAVO_PRIKEY_Encrypt";
  TAVO_ENTER(ctx);
  if (isBlank(pszPassword)) return badArg(ctx, fn, kPasswordText);
  if (isEmpty(pPriKey)) return badArg(ctx, fn, "암호화할 개인키(pPriKey)를 지정해 주세요.");
  if (!pEncPriKey) return badArg(ctx, fn, "pEncPriKey의 포인터가 NULL 입니다.");
  const int scheme = pkcs8Scheme(nSymAlg);
  if (scheme == 0) return fail(ctx, 1800, fn, "지원되지 않는 대칭키 알고리즘입니다.");
  PPKCS8 p8;
  p8.setAlgorithm(scheme);
  p8.setPassword(pszPassword);
  if (p8.setPrivateKeyInfo(fromBin(pPriKey)) != 0) return fail(ctx, 1305, fn, kNotPlainKey);
  BinStr out;
  if (p8.getPKCS8Data(out) != 0) return failLib(ctx, 1302, fn, kEncryptKeyFailed, p8.getErrorMessage().c_str());
  return setOut(ctx, fn, "priKey", out, pEncPriKey);
}

ZD_EXPORT int TAVO_PRIKEY_Decrypt(TAVO_CTX* ctx, const char* pszPassword, TAVO_BINSTR* pEncPriKey,
                                  TAVO_BINSTR* pPriKey) {
  const char* fn = "TAVO_PRIKEY_Decrypt";
  TAVO_ENTER(ctx);
  if (isBlank(pszPassword)) return badArg(ctx, fn, kPasswordText);
  if (isEmpty(pEncPriKey)) return badArg(ctx, fn, "복호화할 개인키(pEncPriKey)를 지정해 주세요.");
  if (!pPriKey) return badArg(ctx, fn, "pPriKey의 포인터가 NULL 입니다.");
  PPKCS8 p8;
  p8.setPassword(pszPassword);
  BinStr key;
  const int rc = p8.getPrivateKeyInfo(fromBin(pEncPriKey), key);
  if (rc == PPKCS8::kNotEncryptedPrivateKeyInfo) return fail(ctx, 1306, fn, "암호화된 개인키가 아닙니다.");
  if (rc == PPKCS8::kWrongPassword) return fail(ctx, 1301, fn, kWrongPassword);
  if (rc != 0) return failLib(ctx, 1304, fn, kBadEncryptedKey, p8.getErrorMessage().c_str());
  return setOut(ctx, fn, "priKey", key, pPriKey);
}

ZD_EXPORT int TAVO_PRIKEY_ChangePasswd(TAVO_CTX* ctx, const char* pszOldPassword, const char* pszNewPassword,
                                       TAVO_BINSTR* pEncPriKey, TAVO_BINSTR* pNewPriKey) {
  const char* fn = "TAVO_PRIKEY_ChangePasswd";
  TAVO_ENTER(ctx);
  if (isBlank(pszOldPassword)) return badArg(ctx, fn, "기존 개인키 비밀번호 정보가 없습니다.");
  if (isBlank(pszNewPassword)) return badArg(ctx, fn, "새 개인키 비밀번호 정보가 없습니다.");
  if (isEmpty(pEncPriKey)) return badArg(ctx, fn, "비밀번호를 변경할 개인키(pEncPriKey)를 지정해 주세요.");
  if (!pNewPriKey) return badArg(ctx, fn, "pNewPriKey의 포인터가 NULL 입니다.");
  // Decrypting leaves the key's scheme in the object, so the same object
  // encrypts again under that scheme (with a fresh salt).
  PPKCS8 p8;
  p8.setPassword(pszOldPassword);
  BinStr key;
  const int rc = p8.getPrivateKeyInfo(fromBin(pEncPriKey), key);
  if (rc == PPKCS8::kNotEncryptedPrivateKeyInfo) return fail(ctx, 1304, fn, kBadEncryptedKey);
  if (rc == PPKCS8::kWrongPassword) return fail(ctx, 1301, fn, kWrongPassword);
  if (rc != 0) return failLib(ctx, 1304, fn, kBadEncryptedKey, p8.getErrorMessage().c_str());
  p8.setPassword(pszNewPassword);
  if (p8.setPrivateKeyInfo(key) != 0) return fail(ctx, 1305, fn, kNotPlainKey);
  BinStr out;
  if (p8.getPKCS8Data(out) != 0) return failLib(ctx, 1302, fn, kEncryptKeyFailed, p8.getErrorMessage().c_str());
  return setOut(ctx, fn, "priKey", out, pNewPriKey);
}

ZD_EXPORT int TAVO_PRIKEY_CheckKeyPair(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pPriKey) {
  const char* fn = "TAVO_PRIKEY_CheckKeyPair";
  TAVO_ENTER(ctx);
  if (isEmpty(pCert)) return badArg(ctx, fn, "인증서(pCert)를 지정해 주세요.");
  if (isEmpty(pPriKey)) return badArg(ctx, fn, "개인키(pPriKey)를 지정해 주세요.");
  PCryptUtil util;
  if (util.verifySignatureWithCert(fromBin(pCert), fromBin(pPriKey)) != 0) {
    return failLib(ctx, 1303, fn, "키쌍이 맞지 않습니다.", util.getErrorMessage().c_str());
  }
  return 0;
}
