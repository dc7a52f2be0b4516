// Fuzz target: any input read as a certificate by the inspector and the
// one-shot getters, with every getter called on what parses, and read as the
// value of every extension the renderers show; each decodes or fails with a
// code, and no rendering reads outside the input or emits a control
// character taken from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "src/QKProcess/cert/PCertUtil.h"
#include "src/QKProcess/cert/PCertUtil2.h"
#include "src/QKProcess/cert/PCertificates.h"
#include "src/QKProcess/render/PAuthKeyIdentUtil.h"
#include "src/QKProcess/render/PAuthorityInfoAccess.h"
#include "src/QKProcess/render/PCRLDistPointsUtil.h"
#include "src/QKProcess/render/PGeneralNameUtil.h"
#include "src/QKProcess/render/PPolicyUtil.h"
#include "src/QKProcess/render/PSubAltNameUtil.h"
#include "src/QKProcess/vid/PIdentifyDataUtil.h"

namespace {

// A rendered text holds no CR or LF but those the renderer writes itself,
// which always come as a pair.
void checkLines(const BinStr& text) {
  const unsigned char* p = text.data();
  for (int i = 0; i < text.getLength(); ++i) {
    if (p[i] == '\r' && (i + 1 >= text.getLength() || p[i + 1] != '\n')) abort();
    if (p[i] == '\n' && (i == 0 || p[i - 1] != '\r')) abort();
  }
}

void renderAll(const BinStr& value) {
  BinStr text;
  PPolicyUtil policies;
  if (policies.parseCertificatePolicies(value) == 0) checkLines(policies.getMessage());
  PExtKeyUsageUtil eku;
  eku.parseExtKeyUsage(value, text);
  PSubAltNameUtil san;
  if (san.parseSubjectAlternativeName(value, text) == 0) checkLines(text);
  PAuthKeyIdentUtil aki;
  aki.parseAuthorityKeyIdentifer(value, text);
  aki.getKeyIdentifier();
  PCRLDistPointsUtil cdp;
  cdp.parseCRLDistributionPoint(value, text);
  for (int i = -1; i <= cdp.getDistPointCount(); ++i) cdp.getDistPoint(i);
  PAuthorityInfoAccess aia;
  if (aia.parseAuthorityInfoAccess(value, text) == 0) checkLines(text);
  PGeneralNameUtil gn;
  unsigned char choice = 0;
  BinStr label;
  gn.parseGeneralName(value, &choice, label, text);
  gn.parseX400Address(value, text);
  gn.parseEDIPartyName(value, text);
  PIdentifyDataUtil vid;
  BinStr name, vidDer;
  if (vid.parseIdentifyData(value, name, vidDer) == 0) vid.verifyVID("123", BinStr("\x00\x01", 2), vidDer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const BinStr der(data, static_cast<int>(size));

  // The getters run also after a parse that failed part-way.
  PCertUtil u;
  u.parseCertificate(der);
  {
    BinStr name, oid, params;
    u.getSerialNumber(false);
    u.getCertSignatureAlgorithmValue(name);
    u.getCertSignatureValue();
    u.getIssuerDN();
    u.getSubjectDN();
    u.getSubjectPublicKeyAlgorithm(&oid, &params);
    u.getSubjectPublicKey();
    u.getSubjectPublicKeyInfo();
    u.get_SubjectKeyIdentifier_value();
    unsigned int unused = 0;
    u.get_KeyUsage_value(&unused);
    int count = 0, len = 0;
    bool ca = false;
    if (u.getcertPolicyCNT(&count) == 0)
      for (int i = 0; i <= count && i < 8; ++i) u.getPolicyIdentifier(i);
    u.getBasicConstraints_cA(&ca);
    u.getBasicConstraints_pathLenConstraint(&len);
    // Every extension value the inspector hands out goes through the
    // renderers.
    using Getter = BinStr& (PCertUtil::*)();
    static const Getter values[] = {&PCertUtil::getCertPolicy,           &PCertUtil::getExtendedKeyUsage,
                                    &PCertUtil::getSubjectAltNames,      &PCertUtil::getAuthorityKeyIdentifier,
                                    &PCertUtil::getCRLDistributionPoints, &PCertUtil::getAuthorityInformationAccess};
    for (Getter g : values) {
      BinStr value((u.*g)());
      if (u.getStatus() == 0) renderAll(value);
    }
  }
  renderAll(der);

  PCertUtil2 u2;
  time_t t = 0;
  u2.getSerialNo(der);
  u2.getSubjectKeyId(der);
  u2.getIssuerDN(der);
  u2.getValidityNotAfter_value(der, t);
  if (u2.setCertificate(der) == 0) {
    u2.getSubjectDN();
    u2.getExtensionValue("2 5 29 35");
  }
  PIdentifyDataUtil vid;
  vid.verifyVIDWithCert("8001011234567", BinStr("\x00", 1), der);
  PCertificates list;
  BinStr out;
  if (list.setCerts(der) == 0)
    for (int i = 0; i < list.getCount() && i < 4; ++i) list.getCert(i, out);
  return 0;
}
