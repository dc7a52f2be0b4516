// The certificate inspection exports: one certificate loaded into the
// context and read field by field, days before expiry, certificate lists.
#include <cstring>
#include <new>

#include "api/ApiContext.h"
#include "base/DateTime.h"
#include "base/Format.h"
#include "platform/platform.h"
#include "src/ASN1/BerCheck.h"
#include "src/ASN1Pkix/RRSAPublicKey.h"
#include "src/ASN1Pkix/keys/PPublicKey.h"
#include "src/QKProcess/cert/PCertUtil.h"
#include "src/QKProcess/cert/PCertUtil2.h"
#include "src/QKProcess/cert/PCertificates.h"
#include "src/QKProcess/render/PAuthKeyIdentUtil.h"
#include "src/QKProcess/render/PAuthorityInfoAccess.h"
#include "src/QKProcess/render/PCRLDistPointsUtil.h"
#include "src/QKProcess/render/PPolicyUtil.h"
#include "src/QKProcess/render/PSubAltNameUtil.h"

using namespace zd::api;

namespace {

// The two library codes the exports tell apart from other failures. Under kAbsent deliver()
// answers 1202 when the getter supplies a text for a missing field; under kNotCertificate
// parseFailure() and TAVO_CERT_GetRemainDays answer 1245. Any other nonzero code ends as 1200 with
// kBadCert.
constexpr int kAbsent = 4096;
constexpr int kNotCertificate = 4107;
const char* const kBadCert = "잘못된 인증서 입니다.";

// The loaded certificate, or null with 1201 stored.
PCertUtil* loaded(TAVO_CTX* ctx, const char* fn) {
  // The failure is only stored here; the caller sees a null pointer and has to return 1201 itself.
  if (!ctx->pLoadedCert) fail(ctx, 1201, fn, "인증서가 로드되어있지 않습니다.");
  return ctx->pLoadedCert;
}

// What a getter's value step gives: the value, and 0, kAbsent or another
// failing code with the failing object's trail.
struct Value {
  int code = 0;
  BinStr text;
  BinStr trail;
};

// The getter call is written as the argument, so it has run before the body starts and getStatus()
// tells how that call went. Keep other calls on cert out of the gap between a getter and this
// function, or the status may belong to them.
Value fromInspector(PCertUtil& cert, const BinStr& result) {
  Value v;
  v.code = cert.getStatus();
  if (v.code == 0) {
    v.text = result;
  } else {
    // The text stays empty on failure; only the code and the trail go on to deliver().
    v.trail = cert.getErrorMessage();
  }
  return v;
}

// Steps 3 and 4 of every getter: the failure of the value, then the copy.
int deliver(TAVO_CTX* ctx, const char* fn, const char* param, const Value& v, const char* absentText, int n,
            char* buf) {
  // A getter that passes no absentText treats a missing field as a broken certificate: 4096 then
  // falls through to the next line and becomes 1200.
  if (v.code == kAbsent && absentText) return fail(ctx, 1202, fn, absentText);
  if (v.code != 0) return failLib(ctx, 1200, fn, kBadCert, v.trail.c_str());
  return copyOut(ctx, fn, param, v.text, n, buf);
}

// A text getter: 1201, 1006 for the output, then the value.
template <typename F>
int textGetter(TAVO_CTX* ctx, const char* fn, const char* param, int n, char* buf, const char* absentText, F value) {
  TAVO_ENTER(ctx);
  PCertUtil* cert = loaded(ctx, fn);
  if (!cert) return 1201;
  // A null buffer is reported before the state of the certificate, so a call with both problems
  // gets the null pointer failure and not 1200.
  if (!buf) return nullPointer(ctx, fn, param);
  // A certificate that failed to parse is still loaded, so the pointer test above does not catch
  // it. The stored status does, and it keeps the value step from reading fields of a half-parsed
  // object.
  if (ctx->nLoadedCertStatus != 0) return failLib(ctx, 1200, fn, kBadCert, cert->getErrorMessage().c_str());
  return deliver(ctx, fn, param, value(*cert), absentText, n, buf);
}

// An extension rendered as text by one of the renderers over its value.
template <typename Renderer>
Value rendered(PCertUtil& cert, BinStr& (PCertUtil::*extension)(),
               int (Renderer::*render)(const BinStr&, BinStr&)) {
  // The extension getter is called through its member pointer; a missing extension comes back as a
  // failing code and returns before any renderer is made.
  Value v = fromInspector(cert, (cert.*extension)());
  if (v.code != 0) return v;
  Renderer r;
  // v.text is the renderer's input and then its output. The extension value is copied out first,
  // because clearing v.text would otherwise empty the input too.
  BinStr extnValue = v.text;
  v.text.clear();
  if ((r.*render)(extnValue, v.text) != 0) {
    // The renderer's own code is replaced by 1, so it can never equal kAbsent and be reported as a
    // missing field; deliver() turns it into 1200 with the renderer's trail.
    v.code = 1;
    v.trail = r.getErrorMessage();
  }
  return v;
}

BinStr hexOf(const BinStr& b) {
  // The conversion runs on a copy, so the caller's bytes stay as they are.
  BinStr copy(b);
  return copy.toHex();
}

// The key usage bits by name, from the top bit of the first octet down.
BinStr keyUsageText(const BinStr& bits) {
  // The order is the bit order: entry i belongs to mask 0x80 >> i. Moving a name changes what is
  // reported for a certificate.
  static const char* const kNames[] = {"digitalSignature", "nonRepudiation", "keyEncipherment", "dataEncipherment",
                                       "keyAgreement",     "keyCertSign",    "crlSign",         "encipherOnly"};
  BinStr text;
  if (bits.getLength() >= 1) {
    for (int i = 0; i < 8; ++i) {
      // For example 0x06 matches at i = 5 (0x04) and i = 6 (0x02), which gives "keyCertSign,
      // crlSign, " before the tail is cut.
      if (bits.data()[0] & (0x80 >> i)) {
        text += kNames[i];
        text += ", ";
      }
    }
  }
  // The ninth usage bit is the top bit of a second octet, so it is looked at only when the value
  // has exactly two octets.
  if (bits.getLength() == 2 && (bits.data()[1] & 0x80)) text += "decipherOnly, ";
  // Each name was added with ", " after it, so the last two characters go. With no bit set the
  // text is empty and the test keeps the length from going negative.
  if (text.getLength() >= 2) text = BinStr(text.c_str(), text.getLength() - 2);
  return text;
}

// The key size class of a provider algorithm number.
const char* keySizeClass(int alg) {
  // The texts are part of the result and also a key: TAVO_CERT_GetPubKeyLen compares the returned
  // text with "2048 Bits", so a change of wording here must be made there too.
  switch (alg) {
    case 37: case 47: case 61: case 65: return "1024 Bits";
    case 38: case 48: case 62: case 66: return "2048 Bits";
    case 72: return "WTLS 3";
    case 73: return "WTLS 5";
    case 74: return "WTLS 7";
    default: return "UNKNOWN";
  }
}

// The size in bits of an RSAPublicKey's modulus; 0 when the key bits are
// no RSAPublicKey.
int rsaModulusBits(const BinStr& keyBits) {
  RRSAPublicKey key;
  // A key of another kind ends here with 0, which is below every size the caller tests for, so its
  // class text is kept.
  if (key.fromASN1Object(keyBits) != 0) return 0;
  const BinStr modulus(key.getModulus());
  // getModulus() reports through the status, so the status is read after the call and before the
  // bytes are used.
  if (key.getStatus() != 0) return 0;
  return zd::api::magnitudeBits(modulus);
}

// The time getters: 1201 under the name of TAVO_CERT_GetValidity.
int timeOf(TAVO_CTX* ctx, const char* fn, time_t* out, bool notAfter) {
  // This does not enter the context itself; each export does so first, and TAVO_CERT_GetValidity
  // enters once and then calls this twice. On every failure *out is left unwritten.
  PCertUtil* cert = loaded(ctx, "TAVO_CERT_GetValidity");
  if (!cert) return 1201;
  if (!out) return nullPointer(ctx, fn, notAfter ? "pNotAfter" : "pNotBefore");
  if (ctx->nLoadedCertStatus != 0) return failLib(ctx, 1200, fn, kBadCert, cert->getErrorMessage().c_str());
  *out = notAfter ? cert->getNotAfter() : cert->getNotBefore();
  return 0;
}

// A certificate list from a caller's buffer, or 1247 stored.  Every entry
// must at least be a SEQUENCE, so a single certificate (whose signature is
// a BIT STRING) is not taken for a list of its own parts.
int readList(TAVO_CTX* ctx, const char* fn, const TAVO_BINSTR* in, PCertificates& list) {
  // The list is one value, as a certificate is.
  bool ok = zd::ber::nothingAfter(zd::ByteReader(in->pData, static_cast<size_t>(in->nDataLen))) &&
            list.setCerts(fromBin(in)) == 0;
  // The loop stops at the first bad entry. A list with no entries passes, with a count of 0.
  for (int i = 0; ok && i < list.getCount(); ++i) {
    BinStr entry;
    // 0x30 is the DER tag of a SEQUENCE, and the length is tested first so that an empty entry is
    // not indexed. A single certificate read as a list gives three entries, tagged 0x30, 0x30 and
    // 0x03, and fails at the third.
    ok = list.getCert(i, entry) == 0 && entry.getLength() > 0 && entry.data()[0] == 0x30;
  }
  // Trailing bytes, a list that does not parse and a wrong entry all end in the same 1247; the
  // list object's own message is not passed on.
  if (!ok) return fail(ctx, 1247, fn, "인증서 목록이 아닙니다.");
  return 0;
}

// parseCertificate's failure as the exports report it.
int parseFailure(TAVO_CTX* ctx, const char* fn, int rc, PCertUtil& cert) {
  // To be called only with a nonzero rc, since any value but 4107 is reported as 1200, 0 included.
  if (rc == kNotCertificate) return fail(ctx, 1245, fn, "인증서가 아닙니다.");
  return failLib(ctx, 1200, fn, kBadCert, cert.getErrorMessage().c_str());
}

}  // namespace

extern "C" {

ZD_EXPORT int TAVO_CERT_Load(TAVO_CTX* ctx, TAVO_BINSTR* pCert) {
  static const char* fn = "TAVO_CERT_Load";
  TAVO_ENTER(ctx);
  // Tested before the old certificate is dropped, so a call with an empty argument leaves the
  // loaded one in place.
  if (isEmpty(pCert)) return badArg(ctx, fn, "인증서(pCert)를 지정해 주세요.");
  // The context owns the loaded certificate, and it goes before the new one is parsed: a Load that
  // fails from here on does not bring the old one back.
  delete ctx->pLoadedCert;
  // With nothrow a failed allocation gives null, which also overwrites the pointer just deleted;
  // later getters then answer 1201.
  ctx->pLoadedCert = new (std::nothrow) PCertUtil();
  ctx->nLoadedCertStatus = 0;
  if (!ctx->pLoadedCert) return failf(ctx, 1003, fn, "메모리를(%s) 할당하는데 실패하였습니다.", "pCtx->pLoadedCert");
  // A certificate that does not parse stays loaded in its failed state, so
  // the getters report it too.
  int rc = ctx->pLoadedCert->parseCertificate(fromBin(pCert));
  // The library's code is kept, not the export's. For input that is no certificate Load returns
  // 1245, while the getters called afterwards see a nonzero status and return 1200.
  ctx->nLoadedCertStatus = rc;
  return rc == 0 ? 0 : parseFailure(ctx, fn, rc, *ctx->pLoadedCert);
}

ZD_EXPORT int TAVO_CERT_Unload(TAVO_CTX* ctx) {
  TAVO_ENTER(ctx);
  // Deleting null does nothing, so unloading twice, or without a load, also returns 0.
  delete ctx->pLoadedCert;
  // loaded() tests this pointer and the next Load deletes it, so it must not keep the old address.
  ctx->pLoadedCert = nullptr;
  ctx->nLoadedCertStatus = 0;
  return 0;
}

ZD_EXPORT int TAVO_CERT_GetUID(TAVO_CTX* ctx, int nBufLen, char* pszUID) {
  return textGetter(ctx, "TAVO_CERT_GetUID", "pszUID", nBufLen, pszUID, nullptr, [](PCertUtil& c) {
    Value v = fromInspector(c, c.getSubjectDN());
    if (v.code != 0) return v;
    // The value of the first RDN shown: after the first "=", up to the first ",".
    const char* dn = v.text.c_str();
    const char* eq = std::strchr(dn, '=');
    // Without any "=" the start is put at the end of the name, which makes the result empty.
    const char* from = eq ? eq + 1 : dn + v.text.getLength();
    // The comma is searched from the start of the name, not from the "=". For "cn=web01,ou=dev"
    // the range is "web01"; for "a,b=c" the comma lies before the value and the test below gives
    // an empty text.
    const char* comma = std::strchr(dn, ',');
    const char* to = comma ? comma : dn + v.text.getLength();
    // from and to point into v.text, so the new string is built as a temporary before the
    // assignment replaces what they point to.
    v.text = to > from ? BinStr(from, static_cast<int>(to - from)) : BinStr();
    return v;
  });
}

// X.509 encodes the version counted from 0, so one is added: an encoded 2 is given out as version
// 3.
ZD_EXPORT int TAVO_CERT_GetVersion(TAVO_CTX* ctx, int* pVersion) {
  static const char* fn = "TAVO_CERT_GetVersion";
  TAVO_ENTER(ctx);
  PCertUtil* cert = loaded(ctx, fn);
  if (!cert) return 1201;
  if (!pVersion) return nullPointer(ctx, fn, "pVersion");
  if (ctx->nLoadedCertStatus != 0) return failLib(ctx, 1200, fn, kBadCert, cert->getErrorMessage().c_str());
  *pVersion = cert->getVersion() + 1;
  return 0;
}

ZD_EXPORT int TAVO_CERT_GetSerialNum2(TAVO_CTX* ctx, TAVO_BINSTR* pSerialNum) {
  static const char* fn = "TAVO_CERT_GetSerialNum";
  TAVO_ENTER(ctx);
  PCertUtil* cert = loaded(ctx, fn);
  if (!cert) return 1201;
  if (!pSerialNum) return nullPointer(ctx, fn, "pSerialNum");
  if (ctx->nLoadedCertStatus != 0) return failLib(ctx, 1200, fn, kBadCert, cert->getErrorMessage().c_str());
  // The serial number goes out as the octets the inspector returns, leading zero included; only
  // the text form in TAVO_CERT_GetSerialNum drops it.
  Value v = fromInspector(*cert, cert->getSerialNumber(true));
  if (v.code != 0) return failLib(ctx, 1200, fn, kBadCert, v.trail.c_str());
  return setOut(ctx, fn, "SerialNum", v.text, pSerialNum);
}

ZD_EXPORT int TAVO_CERT_GetSerialNum(TAVO_CTX* ctx, int nBufLen, char* pszSerialNum) {
  return textGetter(ctx, "TAVO_CERT_GetSerialNum", "pszSerialNum", nBufLen, pszSerialNum, nullptr, [](PCertUtil& c) {
    BinStr raw = c.getSerialNumber(true);
    Value v = fromInspector(c, raw);
    // Without one leading zero octet, as lower-case hexadecimal.
    if (v.code == 0) {
      // DER puts a zero octet before a positive number whose top bit is set. 00 9A 3F becomes
      // "9a3f", while a serial of the single octet 00 is kept and gives "00".
      if (raw.getLength() > 1 && raw.data()[0] == 0) raw = BinStr(raw.data() + 1, raw.getLength() - 1);
      v.text = hexOf(raw);
    }
    return v;
  });
}

ZD_EXPORT int TAVO_CERT_GetSignatureAlgorithm(TAVO_CTX* ctx, int nBufLen, char* pszSignAlg) {
  return textGetter(ctx, "TAVO_CERT_GetSignatureAlgorithm", "pszSignAlg", nBufLen, pszSignAlg, nullptr,
                    [](PCertUtil& c) {
                      BinStr name;
                      // The name arrives through the out parameter. The returned value is passed
                      // on only so that the status is read after the call, and name replaces it
                      // below.
                      Value v = fromInspector(c, c.getCertSignatureAlgorithmValue(name));
                      if (v.code == 0) v.text = name;
                      return v;
                    });
}

ZD_EXPORT int TAVO_CERT_GetIssuerName(TAVO_CTX* ctx, int nBufLen, char* pszIssuerName) {
  return textGetter(ctx, "TAVO_CERT_GetIssuerName", "pszIssuerName", nBufLen, pszIssuerName, nullptr,
                    [](PCertUtil& c) { return fromInspector(c, c.getIssuerDN()); });
}

ZD_EXPORT int TAVO_CERT_GetSubjectName(TAVO_CTX* ctx, int nBufLen, char* pszSubjectName) {
  return textGetter(ctx, "TAVO_CERT_GetSubjectName", "pszSubjectName", nBufLen, pszSubjectName, nullptr,
                    [](PCertUtil& c) { return fromInspector(c, c.getSubjectDN()); });
}

ZD_EXPORT int TAVO_CERT_GetNotBefore(TAVO_CTX* ctx, time_t* pTime) {
  TAVO_ENTER(ctx);
  return timeOf(ctx, "TAVO_CERT_GetNotBefore", pTime, false);
}

ZD_EXPORT int TAVO_CERT_GetNotAfter(TAVO_CTX* ctx, time_t* pTime) {
  TAVO_ENTER(ctx);
  return timeOf(ctx, "TAVO_CERT_GetNotAfter", pTime, true);
}

ZD_EXPORT int TAVO_CERT_GetValidity(TAVO_CTX* ctx, int nBufLen, char* pszValidity) {
  static const char* fn = "TAVO_CERT_GetValidity";
  TAVO_ENTER(ctx);
  // The output is tested before the loaded certificate here, so with neither present the caller
  // gets the null pointer failure and not 1201.
  if (!pszValidity) return nullPointer(ctx, fn, "pszValidity");
  time_t from = 0, to = 0;
  int rc = timeOf(ctx, "TAVO_CERT_GetNotBefore", &from, false);
  // The second read runs only after the first succeeded, so the stored failure and the returned
  // code belong to the same call.
  if (rc == 0) rc = timeOf(ctx, "TAVO_CERT_GetNotAfter", &to, true);
  if (rc != 0) return rc;
  DateTime dt;
  dt.setTime(from, true);
  BinStr text = dt.format("%Y-%m-%d %H:%M:%S");
  text += " ~ ";
  // dt is reused for the end date, which works because the start was already formatted into text.
  // With four-digit years the result is 19 + 3 + 19 = 41 characters.
  dt.setTime(to, true);
  text += dt.format("%Y-%m-%d %H:%M:%S");
  return copyOut(ctx, fn, "pszValidity", text, nBufLen, pszValidity);
}

ZD_EXPORT int TAVO_CERT_GetPubKeyAlg(TAVO_CTX* ctx, int nBufLen, char* pszAlg) {
  return textGetter(ctx, "TAVO_CERT_GetPubKeyAlg", "pszAlg", nBufLen, pszAlg, nullptr, [](PCertUtil& c) {
    return fromInspector(c, c.getSubjectPublicKeyAlgorithm(nullptr, nullptr));
  });
}

ZD_EXPORT int TAVO_CERT_GetPubKeyLen(TAVO_CTX* ctx, int nBufLen, char* pszLen) {
  return textGetter(ctx, "TAVO_CERT_GetPubKeyLen", "pszLen", nBufLen, pszLen, nullptr, [](PCertUtil& c) {
    BinStr oid, params;
    // The algorithm name is dropped; this call is made for the OID and the parameters, which the
    // provider lookup below needs together with the key bits.
    Value v = fromInspector(c, c.getSubjectPublicKeyAlgorithm(&oid, &params));
    if (v.code != 0) return v;
    BinStr bits = c.getSubjectPublicKey();
    v = fromInspector(c, bits);
    if (v.code != 0) return v;
    PPublicKey key;
    int alg = 0;
    BinStr blob;
    // This turns the OID, key bits and parameters into the provider algorithm number that
    // keySizeClass() reads. A failure takes its trail from key, not from the certificate, and gets
    // code 1 so that it ends as 1200.
    if (key.GetPublicKeyAlgorithm(alg, oid, bits, params, blob, 0) != 0) {
      v.code = 1;
      v.trail = key.getErrorMessage();
      return v;
    }
    v.text = keySizeClass(alg);
    // The 2048-bit class holds every RSA modulus from 2048 to 4096 bits;
    // the text names the key's own size.
    const int modulusBits = rsaModulusBits(bits);
    // Only a larger modulus in this class changes the text: 3072 bits gives "3072 Bits", 2048
    // keeps the class text, and a key that is no RSAPublicKey has 0 bits and keeps it too.
    if (std::strcmp(keySizeClass(alg), "2048 Bits") == 0 && modulusBits > 2048) {
      v.text = zd::format("%d Bits", modulusBits);
    }
    return v;
  });
}

ZD_EXPORT int TAVO_CERT_GetSubjectPubKeyInfo(TAVO_CTX* ctx, char* pszAlg, TAVO_BINSTR* pPubKeyInfo) {
  static const char* fn = "TAVO_CERT_GetSubjectPubKeyInfo";
  TAVO_ENTER(ctx);
  PCertUtil* cert = loaded(ctx, fn);
  if (!cert) return 1201;
  if (!pszAlg) return nullPointer(ctx, fn, "pszAlg");
  if (!pPubKeyInfo) return nullPointer(ctx, fn, "pPubKeyInfo");
  if (ctx->nLoadedCertStatus != 0) return failLib(ctx, 1200, fn, kBadCert, cert->getErrorMessage().c_str());
  // Both fields are read before either output is touched, so a certificate that fails here leaves
  // pszAlg and pPubKeyInfo as the caller had them.
  Value name = fromInspector(*cert, cert->getSubjectPublicKeyAlgorithm(nullptr, nullptr));
  if (name.code != 0) return failLib(ctx, 1200, fn, kBadCert, name.trail.c_str());
  Value spki = fromInspector(*cert, cert->getSubjectPublicKeyInfo());
  if (spki.code != 0) return failLib(ctx, 1200, fn, kBadCert, spki.trail.c_str());
  // pszAlg is a caller array of 50 bytes: a longer name is cut to 49.
  std::memset(pszAlg, 0, 50);
  // The function gets no length for pszAlg, so the caller must really provide 50 bytes; all of
  // them are cleared first, whatever the length of the name.
  copyCut(pszAlg, 50, name.text);
  return setOut(ctx, fn, "PubKeyInfo", spki.text, pPubKeyInfo);
}

ZD_EXPORT int TAVO_CERT_GetPubKey(TAVO_CTX* ctx, int nBufLen, char* pszPubKey) {
  return textGetter(ctx, "TAVO_CERT_GetPubKey", "pszPubKey", nBufLen, pszPubKey, nullptr, [](PCertUtil& c) {
    Value v = fromInspector(c, c.getSubjectPublicKey());
    if (v.code == 0) v.text = hexOf(v.text);
    return v;
  });
}

ZD_EXPORT int TAVO_CERT_GetSignature(TAVO_CTX* ctx, int nBufLen, char* pszSignature) {
  return textGetter(ctx, "TAVO_CERT_GetSignature", "pszSignature", nBufLen, pszSignature, nullptr, [](PCertUtil& c) {
    Value v = fromInspector(c, c.getCertSignatureValue());
    if (v.code == 0) v.text = hexOf(v.text);
    return v;
  });
}

ZD_EXPORT int TAVO_CERT_GetKeyUsage(TAVO_CTX* ctx, int nBufLen, char* pszKeyUsage) {
  return textGetter(ctx, "TAVO_CERT_GetKeyUsage", "pszKeyUsage", nBufLen, pszKeyUsage, "키 용도 필드가 없습니다.",
                    [](PCertUtil& c) {
                      unsigned int unused = 0;
                      // A certificate without the extension leaves here with kAbsent as its code
                      // and is reported as 1202; one with no usage bit set succeeds with an empty
                      // text.
                      Value v = fromInspector(c, c.get_KeyUsage_value(&unused));
                      if (v.code == 0) v.text = keyUsageText(v.text);
                      return v;
                    });
}

ZD_EXPORT int TAVO_CERT_GetBasicConstraints(TAVO_CTX* ctx, int nBufLen, char* pszBasicConstraints) {
  return textGetter(ctx, "TAVO_CERT_GetBasicConstraints", "pszBasicConstraints", nBufLen, pszBasicConstraints,
                    "기본 제한 필드가 없습니다.", [](PCertUtil& c) {
                      Value v;
                      bool ca = false;
                      // This getter returns its code directly, so v.code is set from the result
                      // instead of going through fromInspector().
                      v.code = c.getBasicConstraints_cA(&ca);
                      if (v.code != 0) {
                        v.trail = c.getErrorMessage();
                        return v;
                      }
                      int len = 0;
                      // This result stays out of v.code, because a certificate without a path
                      // length is still a success. A length of 0 is a real limit and is shown: "CA
                      // : TRUE, PathLenConstraint : 0".
                      int rc = c.getBasicConstraints_pathLenConstraint(&len);
                      const char* flag = ca ? "CA : TRUE" : "CA : FALSE";
                      if (rc == 0) {
                        v.text.format("%s, PathLenConstraint : %d", flag, len);
                      } else {
                        v.text = flag;  // no pathLenConstraint
                      }
                      return v;
                    });
}

ZD_EXPORT int TAVO_CERT_GetCertPolicy(TAVO_CTX* ctx, int nBufLen, char* pszCertPolicy) {
  return textGetter(ctx, "TAVO_CERT_GetCertPolicy", "pszCertPolicy", nBufLen, pszCertPolicy,
                    "인증서 정책 필드가 없습니다.", [](PCertUtil& c) {
                      Value v = fromInspector(c, c.getCertPolicy());
                      if (v.code != 0) return v;
                      PPolicyUtil policies;
                      if (policies.parseCertificatePolicies(v.text) != 0) {
                        v.code = 1;
                        v.trail = policies.getErrorMessage();
                        return v;
                      }
                      v.text = policies.getMessage();
                      // getMessage() reports through the status, so it is checked after the text
                      // was taken. The text already in v.text does no harm, as deliver() does not
                      // copy it when the code is nonzero.
                      if (policies.getStatus() != 0) {
                        v.code = 1;
                        v.trail = policies.getErrorMessage();
                      }
                      return v;
                    });
}

ZD_EXPORT int TAVO_CERT_GetCertPolicyID(TAVO_CTX* ctx, int nBufLen, char* pszCertPolicyID) {
  return textGetter(ctx, "TAVO_CERT_GetCertPolicyID", "pszCertPolicyID", nBufLen, pszCertPolicyID,
                    "인증서 정책 필드가 없습니다.", [](PCertUtil& c) {
                      Value v;
                      int count = 0;
                      // The count comes first and bounds the loop; a count of 0 gives an empty
                      // text and success.
                      v.code = c.getcertPolicyCNT(&count);
                      if (v.code != 0) {
                        v.trail = c.getErrorMessage();
                        return v;
                      }
                      for (int i = 0; i < count; ++i) {
                        BinStr oid = c.getPolicyIdentifier(i);
                        // The status is checked after each identifier, and one failure ends the
                        // whole call: the identifiers gathered so far are not delivered.
                        if (c.getStatus() != 0) {
                          v.code = c.getStatus();
                          v.trail = c.getErrorMessage();
                          return v;
                        }
                        // The separator goes before every identifier but the first, so nothing has
                        // to be cut off at the end.
                        if (i) v.text += ", ";
                        v.text += oid;
                      }
                      return v;
                    });
}

ZD_EXPORT int TAVO_CERT_GetExtKeyUsage(TAVO_CTX* ctx, int nBufLen, char* pszExtKeyUsage) {
  return textGetter(ctx, "TAVO_CERT_GetExtKeyUsage", "pszExtKeyUsage", nBufLen, pszExtKeyUsage,
                    "확장 키 용도 필드가 없습니다.", [](PCertUtil& c) {
                      // The getter and the renderer are handed over as member pointers, and the
                      // renderer's type follows from the second one. To show another extension
                      // this way, both must have the signatures rendered() declares.
                      return rendered(c, &PCertUtil::getExtendedKeyUsage, &PExtKeyUsageUtil::parseExtKeyUsage);
                    });
}

ZD_EXPORT int TAVO_CERT_GetSubjectAltName(TAVO_CTX* ctx, int nBufLen, char* pszSubAltName) {
  return textGetter(ctx, "TAVO_CERT_GetSubjectAltName", "pszSubAltName", nBufLen, pszSubAltName,
                    "주체 대체 이름 필드가 없습니다.", [](PCertUtil& c) {
                      return rendered(c, &PCertUtil::getSubjectAltNames, &PSubAltNameUtil::parseSubjectAlternativeName);
                    });
}

ZD_EXPORT int TAVO_CERT_GetAuthKeyID(TAVO_CTX* ctx, int nBufLen, char* pszAKI) {
  return textGetter(ctx, "TAVO_CERT_GetAuthKeyID", "pszAKI", nBufLen, pszAKI, "기관키 식별자 필드가 없습니다.",
                    [](PCertUtil& c) {
                      return rendered(c, &PCertUtil::getAuthorityKeyIdentifier,
                                      &PAuthKeyIdentUtil::parseAuthorityKeyIdentifer);
                    });
}

ZD_EXPORT int TAVO_CERT_GetSubKeyID(TAVO_CTX* ctx, int nBufLen, char* pszSKI) {
  return textGetter(ctx, "TAVO_CERT_GetSubKeyID", "pszSKI", nBufLen, pszSKI, "주체키 식별자 필드가 없습니다.",
                    [](PCertUtil& c) {
                      Value v = fromInspector(c, c.get_SubjectKeyIdentifier_value());
                      // The identifier is shown as plain hexadecimal of its octets; no renderer is
                      // involved, unlike the authority key identifier.
                      if (v.code == 0) v.text = hexOf(v.text);
                      return v;
                    });
}

ZD_EXPORT int TAVO_CERT_GetCRLDP(TAVO_CTX* ctx, int nBufLen, char* pszCRLDP) {
  return textGetter(ctx, "TAVO_CERT_GetCRLDP", "pszCRLDP", nBufLen, pszCRLDP, "CRL 배포 지점 필드가 없습니다.",
                    [](PCertUtil& c) {
                      return rendered(c, &PCertUtil::getCRLDistributionPoints,
                                      &PCRLDistPointsUtil::parseCRLDistributionPoint);
                    });
}

ZD_EXPORT int TAVO_CERT_GetAIA(TAVO_CTX* ctx, int nBufLen, char* pszAIA) {
  return textGetter(ctx, "TAVO_CERT_GetAIA", "pszAIA", nBufLen, pszAIA, "기관 정보 액세스(AIA) 필드가 없습니다.",
                    [](PCertUtil& c) {
                      return rendered(c, &PCertUtil::getAuthorityInformationAccess,
                                      &PAuthorityInfoAccess::parseAuthorityInfoAccess);
                    });
}

ZD_EXPORT int TAVO_CERT_GetRemainDays(TAVO_CTX* ctx, TAVO_BINSTR* pCert, int* pRemainDays) {
  static const char* fn = "TAVO_CERT_GetRemainDays";
  TAVO_ENTER(ctx);
  if (isEmpty(pCert)) return badArg(ctx, fn, "인증서(pCert)를 지정해 주세요.");
  if (!pRemainDays) return nullPointer(ctx, fn, "pRemainDays");
  // pRemainDays is read as well as written: on entry it holds the number of days below which the
  // caller wants a warning, so it must be set before the call.
  if (*pRemainDays < 0) return badArg(ctx, fn, "pRemainDays의 값이 0보다 작습니다.");
  // The certificate is the one passed in; the one loaded in the context is neither used nor
  // changed.
  PCertUtil2 util;
  time_t notAfter = 0;
  int rc = util.getValidityNotAfter_value(fromBin(pCert), notAfter);
  if (rc == kNotCertificate) return fail(ctx, 1245, fn, "인증서가 아닙니다.");
  if (rc != 0) return failLib(ctx, 1200, fn, kBadCert, util.getErrorMessage().c_str());
  // Both times are widened first, so the difference is taken in 64 bits even where time_t is
  // narrower.
  const int64_t d = static_cast<int64_t>(notAfter) - static_cast<int64_t>(zd::api::now());
  // The very second of expiry already counts as expired, and the caller's threshold is then left
  // in *pRemainDays.
  if (d <= 0) return fail(ctx, 1203, fn, "유효기간이 만료된 인증서 입니다.");
  // A started day counts as a whole one: 1 second left gives 1, 86400 gives 1 and 86401 gives 2.
  // As d is positive here, the result is at least 1.
  const int64_t days64 = d / 86400 + (d % 86400 ? 1 : 0);
  const int days = days64 > 0x7fffffff ? 0x7fffffff : static_cast<int>(days64);
  // Taken before the next line overwrites it with the result.
  const int threshold = *pRemainDays;
  *pRemainDays = days;
  // With a threshold of 30, 30 days left returns 0 and 29 returns 1248. *pRemainDays holds the
  // days left in both cases, and a threshold of 0 never warns.
  if (days >= threshold) return 0;
  DateTime end;
  end.setTime(notAfter, true);
  return failf(ctx, 1248, nullptr,
               "인증서 유효기간 만료일이 %d년 %d월 %d일입니다. 유효기간이 %d일이 남았으므로 만료일 이전에 갱신하도록 "
               "하십시오.",
               end.getYear(), end.getMonth(), end.getDay(), days);
}

ZD_EXPORT int TAVO_CERT_AddCert(TAVO_CTX* ctx, TAVO_BINSTR* pCert, TAVO_BINSTR* pCerts) {
  static const char* fn = "TAVO_CERT_AddCert";
  TAVO_ENTER(ctx);
  if (isEmpty(pCert)) return badArg(ctx, fn, "인증서(pCert)를 지정해 주세요.");
  if (!pCerts) return nullPointer(ctx, fn, "pCerts");
  PCertificates list;
  // pCerts is input and output. An empty one starts a new list; otherwise readList() has already
  // stored the failure and only its code is returned.
  if (!isEmpty(pCerts) && readList(ctx, fn, pCerts, list) != 0) return 1247;
  PCertUtil cert;
  // The parse is only a check that the new entry is a certificate; what is added to the list is
  // the caller's own bytes.
  int rc = cert.parseCertificate(fromBin(pCert));
  if (rc != 0) return parseFailure(ctx, fn, rc, cert);
  if (list.addCert(fromBin(pCert)) != 0) {
    return failLib(ctx, 1003, fn, "인증서를 목록에 추가하는데 실패하였습니다.", list.getErrorMessage().c_str());
  }
  BinStr der;
  if (list.getCerts(der) != 0) {
    return failLib(ctx, 1204, fn, "인증서 목록 처리 중 실패하였습니다.", list.getErrorMessage().c_str());
  }
  // pCerts is written only here, after the whole new list was encoded, so the earlier failures
  // leave the caller's list as it was.
  return setOut(ctx, fn, "certs", der, pCerts);
}

ZD_EXPORT int TAVO_CERT_GetCertCount(TAVO_CTX* ctx, TAVO_BINSTR* pCerts, int* pCnt) {
  static const char* fn = "TAVO_CERT_GetCertCount";
  TAVO_ENTER(ctx);
  if (isEmpty(pCerts)) return badArg(ctx, fn, "인증서 목록(pCerts)을 지정해 주세요.");
  if (!pCnt) return nullPointer(ctx, fn, "pCnt");
  PCertificates list;
  // Entries are checked for their outer tag only, so the count is of SEQUENCE entries and not of
  // certificates that were parsed.
  if (readList(ctx, fn, pCerts, list) != 0) return 1247;
  *pCnt = list.getCount();
  return 0;
}

ZD_EXPORT int TAVO_CERT_GetCert(TAVO_CTX* ctx, TAVO_BINSTR* pCerts, int nIndex, TAVO_BINSTR* pCert) {
  static const char* fn = "TAVO_CERT_GetCert";
  TAVO_ENTER(ctx);
  if (isEmpty(pCerts)) return badArg(ctx, fn, "인증서 목록(pCerts)을 지정해 주세요.");
  if (!pCert) return nullPointer(ctx, fn, "pCert");
  if (nIndex < 0) return badArg(ctx, fn, "nIndex가 0보다 작습니다.");
  PCertificates list;
  if (readList(ctx, fn, pCerts, list) != 0) return 1247;
  // The index counts from 0: a list of 3 accepts 0 to 2, and 3 gives 1205. Negative values were
  // refused before the list was read.
  if (nIndex >= list.getCount()) {
    return failf(ctx, 1205, fn,
                 "인증서 목록에는 %d개의 인증서를 포함하고 있으므로 %d번째(0-base) 인증서는 획득할 수 없습니다.",
                 list.getCount(), nIndex);
  }
  BinStr der;
  if (list.getCert(nIndex, der) != 0) {
    return failLib(ctx, 1204, fn, "인증서 목록 처리 중 실패하였습니다.", list.getErrorMessage().c_str());
  }
  return setOut(ctx, fn, "cert", der, pCert);
}

}  // extern "C"
