// Fuzz target: any input verified as a signed message by the processor,
// with two fixed certificates given as trusted signer candidates (the
// record fixtures rsa_v3 and ec_2049, whose keys sign the seeds): parsing,
// every signer's verification with its attributes and counter-signatures,
// and every getter fail with a code or succeed, never read outside the
// input.  The same input is also added to as an existing message.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "src/ASN1Pkix/signeddata/PSignedData.h"
#include "src/ASN1Pkix/signeddata/PSignedDataProcess.h"
#include "tests/fuzz/roundtrip.h"

namespace {

BinStr readFixture(const char* name) {
  std::ifstream in(std::string(ZD_SOURCE_DIR) + "/tests/vectors/pkix/certs/" + name, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return BinStr(bytes.data(), static_cast<int>(bytes.size()));
}

const BinStr& trusted(int i) {
  static const BinStr certs[2] = {readFixture("rsa_v3.der"), readFixture("ec_2049.der")};
  return certs[i];
}

void readBack(PSignedDataProcess& p) {
  BinStr out, type, value;
  p.getContent(out);
  p.getContentType(out);
  p.getNotice();
  p.getSignerCount();
  p.getCaPubs(out);
  for (int i = 0; i < p.getCRLCount(); ++i) p.getCRL(i);
  for (int i = 0; i <= p.getSignerInfoCount(); ++i) {
    p.getSignerCert(i);
    time_t t = 0;
    p.getSigningTime(i, t);
    p.getSignerInfo_DigestAlg(i, out);
    p.getSignerInfo_Signature(i, out);
    int n = 0;
    if (p.getSignerAttributeCount(i, n) != 0) continue;
    for (int j = 0; j <= n; ++j) p.getSignerAttributeAt(i, j, type, value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const BinStr der(data, static_cast<int>(size));
  {
    PSignedDataProcess p;
    p.addSignerCert(trusted(0));
    p.addSignerCert(trusted(1));
    p.parseSignedData(der, true);
    readBack(p);
  }
  {
    // Detached reading with a given digest.
    PSignedDataProcess p;
    p.addSignerCert(trusted(0));
    if (p.parseSignedData(der, false) == 0) {
      zdfuzz::acceptedIsOneValue(der);
      p.setContentDigest(BinStr("01234567890123456789", 20));
      p.processSignerInfos();
      readBack(p);
    }
  }
  {
    // The message as one to add a time-stamp token to; it is never signed.
    PSignedData sd;
    sd.setTimeStampToken(der, 0, BinStr("\x30\x00", 2));
    PSignedData loader;
    const BinStr content("content");
    if (loader.setSignedData(der, &content) == 0) loader.addCaPubs(BinStr("\x30\x00", 2));
  }
  return 0;
}
