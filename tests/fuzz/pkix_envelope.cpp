// Fuzz target: any input given to the PKCS#12 import and to the records of
// encrypted messages (EnvelopedData, EncryptedData, SignedAndEnvelopedData,
// their recipient infos) and the key unwraps.  Each decodes or fails with a
// code; what decodes re-encodes; nothing reads outside the input.  (A work
// factor near the bound in a PFX makes one input slow, not wrong.)
#include <cstddef>
#include <cstdint>

#include "src/ASN1Pkix/cms/RContentInfo.h"
#include "src/ASN1Pkix/cms/REnvelopedData.h"
#include "src/ASN1Pkix/cms/RKeyAgreeRecipientInfo.h"
#include "src/ASN1Pkix/cms/RRecipientInfo.h"
#include "src/ASN1Pkix/cms/RSignedAndEnvelopedData.h"
#include "src/ASN1Pkix/keywrap/PKEKAlgorithm.h"
#include "src/ASN1Pkix/pkcs12/PPKCS12.h"
#include "tests/fuzz/roundtrip.h"

namespace {

void recipients(RRecipientInfos& list) {
  for (int i = 0; i <= list.getCount(); ++i) {
    RRecipientInfo ri(BinStr(list.getRecipientInfo(i)));
    if (ri.getStatus() != 0) continue;
    ri.toASN1Object();
    RKeyTransRecipientInfo ktri(ri.getEncoded());
    if (ktri.getStatus() == 0) {
      ktri.toASN1Object();
      ktri.getEncryptedKey();
      RRSAES_OAEP_params oaep;
      if (oaep.fromASN1Object(ktri.getKeyEncryptionAlgorithm().getParameters()) == 0) oaep.toASN1Object();
    }
    RKEKRecipientInfo kekri;
    if (kekri.fromASN1Object(ri.getEncoded()) == 0) {
      kekri.toASN1Object();
      PKEKAlgorithm kek;
      kek.setKEK(BinStr("0123456789abcdef01234567"));
      BinStr cek;
      kek.unwrapTripleDESKey(kekri.getencryptedKey(), cek);
      kek.unwrapRC2Key(kekri.getencryptedKey(), 25, cek);
    }
    RKeyAgreeRecipientInfo kari;
    kari.fromASN1Object(ri.getEncoded());
  }
}

void encryptedContent(REncryptedContentInfo& eci) {
  eci.getContentType();
  eci.getEncryptedContent();
  eci.toASN1Object();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const BinStr der(data, static_cast<int>(size));

  PPKCS12 p12;
  p12.setPassword("pw");
  if (p12.setPKCS12Data(der) == 0) {
    BinStr key, cert, again;
    for (int i = 0; i <= p12.getKeyCount(); ++i) p12.getKeyAndCert(i, key, cert);
    p12.makePKCS12Data(again);
  }

  RContentInfo ci;
  const BinStr content = ci.fromASN1Object(der) == 0 ? ci.getContent() : der;
  REnvelopedData env(content);
  if (env.getStatus() == 0) {
    env.toASN1Object();
    recipients(env.getRecipientInfos());
    encryptedContent(env.getEncryptedContentInfo());
    env.getOriginatorInfo().getCerts().getCount();
  }
  REncryptedData ed;
  if (ed.fromASN1Object(content) == 0) {
    ed.toASN1Object();
    encryptedContent(ed.getEncryptedContentInfo());
  }
  RSignedAndEnvelopedData sed;
  if (sed.fromASN1Object(content) == 0) {
    zdfuzz::acceptedIsOneValue(content);
    sed.toASN1Object();
    recipients(sed.getRecipientInfos());
    for (int i = 0; i <= sed.getCertificates().getCount(); ++i) {
      RExtendedCertificateOrCertificate c;
      if (c.fromASN1Object(BinStr(sed.getCertificates().getExtendedCertificateOrCertificate(i))) == 0) c.toASN1Object();
    }
  }
  return 0;
}
