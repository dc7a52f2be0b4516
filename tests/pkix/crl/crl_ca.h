// A small CA made with the openssl command line in the test's scratch
// directory, and CRLs it issues with `openssl ca -gencrl` from an index of
// revoked serials written by the test.
#pragma once
#include <string>
#include <vector>

#include "common/testutil.h"

namespace zdtest {

struct Revoked {
  std::string serialHex;  // as index.txt holds it
  std::string date;       // YYMMDDHHMMSSZ
  std::string reason;     // "" or the index form: "keyCompromise,250101000000Z", ...
};

class CrlCa {
 public:
  // name: a directory of its own under the scratch directory; caExt: the
  // extensions of the CA certificate (an openssl config section body).
  CrlCa(const std::string& name, const std::string& caExt);

  // A certificate issued by this CA (ext: config section body).
  Bytes issue(const std::string& name, const std::string& ext);
  // The CRL DER.  crlExt: the crl_extensions section body ("" for none);
  // crlNumber: write the crlnumber file.
  Bytes crl(const std::vector<Revoked>& revoked, const std::string& crlExt, int crlDays, bool crlNumber,
            const std::string& md = "sha256");
  const Bytes& certificate() const { return m_cert; }
  const std::string& dir() const { return m_dir; }

 private:
  std::string m_dir;
  Bytes m_cert;
  int m_n = 0;
};

// `openssl crl -text -noout` of a CRL DER.
std::string crlText(const Bytes& der);

}  // namespace zdtest
