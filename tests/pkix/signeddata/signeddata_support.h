// What the SignedData tests share: signing through PSignedData in one call,
// verifying through PSignedDataProcess, handing messages to the openssl
// command line, and rebuilding a message with changed members.
#pragma once
#include <ctime>
#include <string>

#include "common/binstr.h"
#include "pkix/keys/key_material.h"
#include "src/ASN1Pkix/cms/RSignedData.h"

namespace sdtest {

using zdtest::Bytes;

struct SignOptions {
  int hashAlg = 6;             // SHA-256
  uint8_t option = 0;          // PSignedData::setOption bits
  bool attrs = true;           // setSigningTime
  time_t signingTime = 0;      // 0: now
  bool essCert = false;        // setSigningCertificateAttr
  const char* contentType = nullptr;
};

// One signer: certDER with privateKeyInfo, over content.
Bytes sign(const zdtest::KeyMaterial& key, const Bytes& content, const SignOptions& o = SignOptions());

// One more signer on an existing message (content for a detached one).
Bytes addSigner(const Bytes& message, const zdtest::KeyMaterial& key, int hashAlg, const Bytes* content = nullptr);

struct Verified {
  int rc = -1;
  int signers = 0;
  std::string notice;
  std::string error;
};
// Parses and verifies der; content for a detached message, extraCert for
// a message that does not carry its signer's certificate.
Verified verify(const Bytes& der, const Bytes* content = nullptr, const Bytes* extraCert = nullptr);

// `openssl cms -verify` (or `smime -verify` when pkcs7) of der against
// caPem as the trusted root; contentPath for a detached message.  The exit
// status, with the output in out.
int opensslVerify(const Bytes& der, const std::string& caPem, bool pkcs7 = false, const std::string& contentPath = "",
                  std::string* out = nullptr);

// der as a ContentInfo (openssl reads nothing else).
Bytes wrapped(const Bytes& der);

// A scratch file holding data.
std::string file(const std::string& name, const Bytes& data);
std::string file(const std::string& name, const std::string& text);

// The SignedData inside der (which may be wrapped in a ContentInfo).
RSignedData signedData(const Bytes& der);
// The bare SignedData's DER.
Bytes encode(RSignedData& sd);

// A key and certificate made by openssl with a chosen subject and serial
// (self-signed), for impostor certificates.
zdtest::KeyMaterial namedKey(const std::string& name, const std::string& keySpec, const std::string& subject,
                             const std::string& serial);

}  // namespace sdtest
