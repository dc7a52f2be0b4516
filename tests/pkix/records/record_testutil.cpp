#include "tests/pkix/records/record_testutil.h"

#include "base/Base64.h"

#include <cstdio>
#include <regex>

namespace zdtest {

std::string upperHex(const Bytes& b) {
  std::string s = toHex(b);
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string fnv64(const Bytes& b) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (uint8_t c : b) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

namespace {

// A file of one DER certificate, or of PEM blocks.
void addFile(std::vector<CorpusCert>& out, const std::string& source, const std::string& path, bool pem) {
  Bytes data = readFile(path);
  if (!pem) {
    out.push_back({source, 0, data});
    return;
  }
  int i = 0;
  for (const auto& b : pemBlocks(std::string(data.begin(), data.end())))
    if (b.first == "CERTIFICATE" || b.first == "X509 CERTIFICATE") out.push_back({source, i++, b.second});
}

}  // namespace

std::vector<std::pair<std::string, Bytes>> pemBlocks(const std::string& text) {
  std::vector<std::pair<std::string, Bytes>> out;
  static const std::regex block("-----BEGIN ([A-Z0-9 ]+)-----([^-]*)-----END \\1-----");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), block); it != std::sregex_iterator(); ++it) {
    std::string body;
    for (char c : (*it)[2].str())
      if (c != '\r' && c != '\n' && c != ' ' && c != '\t') body += c;
    BinStr der;
    if (base64Decode(BinStr(body.c_str()), der) == 0) out.emplace_back((*it)[1].str(), bytesOf(der));
  }
  return out;
}

std::vector<CorpusCert> corpusCertificates(const std::string& group) {
  std::vector<CorpusCert> out;
  if (group == "bundle") {
    addFile(out, "bundle", "/etc/ssl/certs/ca-certificates.crt", true);
    return out;
  }
  if (group == "fixtures") {
    for (const std::string& p : listFiles(vectorsDir() + "/pkix/certs", ".der"))
      addFile(out, "fixtures/" + p.substr(p.rfind('/') + 1), p, false);
    return out;
  }
  const std::string root = cryptoVectorsDir() + "/x509/";
  for (const std::string& p : listFiles(root, "")) {
    std::string rel = p.substr(root.size());
    while (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
    std::string base = rel.substr(rel.rfind('/') == std::string::npos ? 0 : rel.rfind('/') + 1);
    bool certFile = base.size() > 4 && (base.compare(base.size() - 4, 4, ".pem") == 0 ||
                                        base.compare(base.size() - 4, 4, ".der") == 0 ||
                                        base.compare(base.size() - 4, 4, ".crt") == 0);
    if (!certFile || base.compare(0, 4, "crl_") == 0) continue;
    if (rel.compare(0, 5, "ocsp/") == 0 || rel.compare(0, 9, "requests/") == 0) continue;
    if (rel.compare(0, 10, "PKITS_data") == 0 && rel.compare(0, 16, "PKITS_data/certs") != 0) continue;
    std::string g = rel.compare(0, 10, "PKITS_data") == 0 ? "vectors/PKITS_data"
                    : rel.compare(0, 7, "custom/") == 0  ? "vectors/custom"
                                                         : "vectors/single";
    if (g == group) addFile(out, "vectors/" + rel, p, base.compare(base.size() - 4, 4, ".pem") == 0);
  }
  return out;
}

}  // namespace zdtest

// ---- decoding by record name ----------------------------------------------

#include "src/ASN1Pkix/RAlgorithmIdentifier.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/RCertificates.h"
#include "src/ASN1Pkix/RDSAPublicKey.h"
#include "src/ASN1Pkix/RECDSA_Sig_Value.h"
#include "src/ASN1Pkix/RECParameters.h"
#include "src/ASN1Pkix/RECPrivateKey.h"
#include "src/ASN1Pkix/REncryptedPrivateKeyInfo.h"
#include "src/ASN1Pkix/RExtension.h"
#include "src/ASN1Pkix/RKCDSAParameters.h"
#include "src/ASN1Pkix/RPCaPubs.h"
#include "src/ASN1Pkix/RPKCS12Attributes.h"
#include "src/ASN1Pkix/RPlainText.h"
#include "src/ASN1Pkix/RPrivateKeyInfo.h"
#include "src/ASN1Pkix/RRDNSequence.h"
#include "src/ASN1Pkix/RRSAPrivateKey.h"
#include "src/ASN1Pkix/RRSAPublicKey.h"
#include "src/ASN1Pkix/RRevokedCertificate.h"
#include "src/ASN1Pkix/RSubjectPublicKeyInfo.h"
#include "src/ASN1Pkix/RecpkParameters.h"

#include <functional>
#include <map>

namespace zdtest {

namespace {

template <class R, class Enc>
Decoded run(const BinStr& der, Enc enc) {
  R r;
  Decoded d;
  d.code = r.fromASN1Object(der);
  d.error = r.getErrorMessage().c_str();
  d.encodes = true;
  if (d.code == 0) d.reencoded = hexOf(enc(r));
  return d;
}

template <class R>
Decoded decodeOnly(const BinStr& der) {
  R r;
  Decoded d;
  d.code = r.fromASN1Object(der);
  d.error = r.getErrorMessage().c_str();
  return d;
}

template <class R>
Decoded plain(const BinStr& der) {
  return run<R>(der, [](R& r) -> BinStr { return r.toASN1Object(); });
}

}  // namespace

Decoded decodeAs(const std::string& record, const BinStr& der) {
  static const std::map<std::string, std::function<Decoded(const BinStr&)>> table = {
      {"RCertificate", [](const BinStr& d) { return run<RCertificate>(d, [](RCertificate& r) -> BinStr { return r.toASN1Object(false); }); }},
      {"RTBSCertificate", plain<RTBSCertificate>},
      {"RValidity", plain<RValidity>},
      {"RTime", plain<RTime>},
      {"RRDNSequence", plain<RRDNSequence>},
      {"RRelativeDistinguishedName", decodeOnly<RRelativeDistinguishedName>},
      {"RAttributeTypeAndValue", decodeOnly<RAttributeTypeAndValue>},
      {"RExtension", plain<RExtension>},
      {"RExtensions", plain<RExtensions>},
      {"RAlgorithmIdentifier", plain<RAlgorithmIdentifier>},
      {"RSubjectPublicKeyInfo", plain<RSubjectPublicKeyInfo>},
      {"RRSAPublicKey", plain<RRSAPublicKey>},
      {"RRSAPrivateKey", [](const BinStr& d) { return run<RRSAPrivateKey>(d, [](RRSAPrivateKey& r) -> BinStr { return r.toASN1Object(false); }); }},
      {"RKCDSAParameters", plain<RKCDSAParameters>},
      {"RDSAPublicKey", plain<RDSAPublicKey>},
      {"RPrivateKeyInfo", plain<RPrivateKeyInfo>},
      {"REncryptedPrivateKeyInfo", plain<REncryptedPrivateKeyInfo>},
      {"RPKCS12Attributes", plain<RPKCS12Attributes>},
      {"RecpkParameters", plain<RecpkParameters>},
      {"RECParameters", plain<RECParameters>},
      {"RFieldID", plain<RFieldID>},
      {"RCurve", plain<RCurve>},
      {"RECPrivateKey", plain<RECPrivateKey>},
      {"RECDSA_Sig_Value", plain<RECDSA_Sig_Value>},
      {"RPCaPubs", plain<RPCaPubs>},
      {"RCertificates", decodeOnly<RCertificates>},
      {"RPlainText", plain<RPlainText>},
      {"RRevokedCertificate", decodeOnly<RRevokedCertificate>},
  };
  auto it = table.find(record);
  if (it == table.end()) {
    Decoded d;
    d.error = "no such record in the test table: " + record;
    return d;
  }
  return it->second(der);
}

}  // namespace zdtest
