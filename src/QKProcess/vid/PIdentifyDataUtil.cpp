/*
 * Checks that an identification number and a random value reproduce a virtual ID. Starting from a
 * certificate, the code walks the extensions to the subjectAltName, takes the first identity-data
 * otherName, extracts the VID and passes it to the same comparison that can be called directly
 * with a VID. The comparison rebuilds the hashed structure from the caller's values and uses the
 * hash algorithm the VID names. The member m_bsResult is scratch space shared by the search and
 * the extraction.
 */
#include "src/QKProcess/vid/PIdentifyDataUtil.h"

#include "base/KscConv.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/RRDNSequence.h"
#include "src/ASN1Pkix/alg/PAlgorithmUtil.h"
#include "src/ASN1Pkix/names/RGeneralName.h"
#include "src/ASN1Pkix/vid/RVID.h"
#include "src/QKCrypto/QKHash.h"

namespace {
constexpr const char* kClass = "PIdentifyDataUtil";
// These three results lie far above the step numbers, so a caller can tell them from a failing
// step by value alone.
constexpr int kAbsent = 4096;
constexpr int kMismatch = 4097;
constexpr int kBadCertificate = 4107;
}  // namespace

int PIdentifyDataUtil::verifyVID(const BinStr& idn, const BinStr& random, const BinStr& vidDer) {
  static const char* kMethod = "verifyVID";
  RVID vid;
  if (vid.fromASN1Object(vidDer) != 0) {
    return ZD_FAIL(kClass, kMethod, "vid", 1, vid.getErrorMessage());
  }
  PAlgorithmUtil algUtil;
  int hashAlg = 0;
  if (algUtil.parseHashAlgID(vid.getHashAlg(), hashAlg) != 0) {
    return ZD_FAIL(kClass, kMethod, "algUtil", 2, algUtil.getErrorMessage());
  }
  BinStr virtualID(vid.getVirtualID());
  RHashContent hashContent;
  if (hashContent.setIdn(idn) != 0) {
    return ZD_FAIL(kClass, kMethod, "hashContent", 3, hashContent.getErrorMessage());
  }
  if (hashContent.setRandomNum(random) != 0) {
    return ZD_FAIL(kClass, kMethod, "hashContent", 4, hashContent.getErrorMessage());
  }
  // The two values are hashed as one DER structure, not as joined bytes, so the encoding marks
  // where each ends.
  BinStr content(hashContent.toASN1Object());
  if (hashContent.getStatus() != 0) {
    return ZD_FAIL(kClass, kMethod, "hashContent", 5, hashContent.getErrorMessage());
  }
  QKHash hash;
  BinStr digest;
  // The last argument asks for two rounds, the H(H(...)) of the VID formula.
  const int rc = hash.DigestData(hashAlg, content, digest, 2);
  // content holds the identification number and the random value; it is dropped before rc is
  // tested so that this happens on failure too.
  content.clear();
  if (rc != 0) {
    return ZD_FAIL(kClass, kMethod, "hash.DigestData", 6, hash.getErrorMsg());
  }
  if (digest != virtualID) {
    return ZD_FAIL(kClass, kMethod, "hash.DigestData", kMismatch, "VID is different.");
  }
  return 0;
}

int PIdentifyDataUtil::verifyVIDWithCert(const BinStr& idn, const BinStr& random, const BinStr& certDer) {
  static const char* kMethod = "verifyVIDWithCert";
  RCertificate cert;
  if (cert.fromASN1Object(certDer) != 0) {
    return ZD_FAIL(kClass, kMethod, "cert", kBadCertificate, cert.getErrorMessage());
  }
  RTBSCertificate& tbs = cert.getTBSCertificate();
  BinStr vidDer;
  bool found = false;
  if (tbs.getBitMask() & RTBSCertificate::kExtensions) {
    RExtensions& exts = tbs.getExtensions();
    // Both loops stop at the first identifyData. An extension or name that does not decode ends
    // the call if it comes before that one, while those after it are not looked at.
    for (int e = 0; e < exts.getCount() && !found; ++e) {
      RExtension extension;
      if (extension.fromASN1Object(BinStr(exts.get(e))) != 0) {
        return ZD_FAIL(kClass, kMethod, "extension", 2, extension.getErrorMessage());
      }
      BinStr oid(extension.getExtensionID());
      if (extension.getStatus() > 0) {
        return ZD_FAIL(kClass, kMethod, "extension", 3, extension.getErrorMessage());
      }
      // 2 5 29 17 is subjectAltName; other extensions are passed over.
      if (oid != "2 5 29 17") continue;
      RGeneralNames generalNames;
      if (generalNames.fromASN1Object(extension.getExtensionValue()) != 0) {
        return ZD_FAIL(kClass, kMethod, "generalNames", 4, generalNames.getErrorMessage());
      }
      for (int g = 0; g < generalNames.getCount() && !found; ++g) {
        RGeneralName generalName;
        if (generalName.fromASN1Object(BinStr(generalNames.get(g))) != 0) {
          return ZD_FAIL(kClass, kMethod, "generalName", 5, generalName.getErrorMessage());
        }
        if (generalName.getBitMask() != RGeneralName::kOtherName) continue;
        BinStr typeId;
        m_bsResult = generalName.getOtherName(typeId);
        if (generalName.getStatus() > 0) {
          return ZD_FAIL(kClass, kMethod, "generalName", 6, generalName.getErrorMessage());
        }
        if (typeId != kIdentifyDataOid) continue;
        BinStr realName;
        // parseIdentifyData overwrites m_bsResult with the userInfo element, so it gets a copy
        // instead of a reference to that member.
        if (parseIdentifyData(BinStr(m_bsResult), realName, vidDer) != 0) {
          return ZD_FAIL(kClass, kMethod, "this", 7, BinStr(m_bsErrorText));
        }
        found = true;
      }
    }
  }
  if (!found) {
    return ZD_FAIL(kClass, kMethod, "identifyData", kAbsent, "The certificate's SubjectAltName does not have identifyData.");
  }
  // The code of verifyVID is passed through: 4097 still means a mismatch, while its 2 to 6 also
  // occur as steps of this method, and only the error text tells those apart.
  if (int rc = verifyVID(idn, random, vidDer)) {
    return ZD_FAIL(kClass, kMethod, "this", rc, BinStr(m_bsErrorText));
  }
  return 0;
}

int PIdentifyDataUtil::parseIdentifyData(const BinStr& identifyDataDer, BinStr& realName, BinStr& vidDer) {
  static const char* kMethod = "parseIdentifyData";
  RIdentifyData identifyData;
  if (identifyData.fromASN1Object(identifyDataDer) != 0) {
    return ZD_FAIL(kClass, kMethod, "identifyData", 1, identifyData.getErrorMessage());
  }
  BinStr ucs2(identifyData.getRealName());
  if (identifyData.getStatus() > 0) {
    return ZD_FAIL(kClass, kMethod, "identifyData", 2, identifyData.getErrorMessage());
  }
  BinStr name;
  if (Ucs2ToKsc(ucs2, name) != 0) {
    return ZD_FAIL(kClass, kMethod, "UUnicode::Unicode2KSC", 3, "Unicode2KSC is failed.");
  }
  // Set before the userInfo is read: codes 4 to 7 leave realName filled and vidDer as it was.
  realName = name;
  m_bsResult = identifyData.getUserInfo(0);
  if (identifyData.getStatus() > 0) {
    return ZD_FAIL(kClass, kMethod, "identifyData", 4, identifyData.getErrorMessage());
  }
  RAttributeTypeAndValue attrTypeAndValue;
  if (attrTypeAndValue.fromASN1Object(m_bsResult) != 0) {
    return ZD_FAIL(kClass, kMethod, "attrTypeAndValue", 5, attrTypeAndValue.getErrorMessage());
  }
  BinStr bsType(attrTypeAndValue.getType());
  if (attrTypeAndValue.getStatus() > 0) {
    return ZD_FAIL(kClass, kMethod, "attrTypeAndValue", 6, attrTypeAndValue.getErrorMessage());
  }
  if (bsType != kVidTypeOid) {
    return ZD_FAIL(kClass, kMethod, "bsType", 7, "AttrType is not OID_id_VID");
  }
  vidDer = attrTypeAndValue.getValue();
  return 0;
}
