/*
 * Runs a small certificate authority through the openssl command line and returns its certificates
 * and CRLs as DER. The constructor creates a directory holding the CA key, certificate and request
 * configuration, and both issuing methods read those files, so they depend on it having succeeded.
 * Results pass through files in that directory, where a repeated name overwrites the earlier
 * output.
 */
#include "crl_ca.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zdtest {

namespace {

// The stream is closed on return, so the text is on disk before the next openssl command reads it.
void writeText(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

}  // namespace

CrlCa::CrlCa(const std::string& name, const std::string& caExt) : m_dir(scratchDir() + "/" + name) {
  run("mkdir -p " + shellQuote(m_dir));
  writeText(m_dir + "/ca.ext", "[req]\ndistinguished_name = dn\n[dn]\n[ext]\n" + caExt + "\n");
  const std::string d = shellQuote(m_dir);
  openssl("req -x509 -newkey rsa:2048 -nodes -keyout " + d + "/ca.key -out " + d + "/ca.pem -days 3650 -subj " +
          shellQuote("/C=KR/O=Test CRL CA/CN=" + name) + " -config " + d + "/ca.ext -extensions ext -sha256");
  openssl("x509 -in " + d + "/ca.pem -outform DER -out " + d + "/ca.der");
  m_cert = readFile(m_dir + "/ca.der");
}

Bytes CrlCa::issue(const std::string& name, const std::string& ext) {
  const std::string d = shellQuote(m_dir);
  const std::string base = m_dir + "/" + name;
  writeText(base + ".ext", "[ext]\n" + ext + "\n");
  openssl("req -newkey rsa:1024 -nodes -keyout " + shellQuote(base + ".key") + " -out " + shellQuote(base + ".csr") +
          " -subj " + shellQuote("/C=KR/O=Test/CN=" + name) + " -config " + d + "/ca.ext");
  // The counter is raised before use, so no two certificates of one CA share a serial. Serials are
  // decimal here but hexadecimal in the CRL index: 1001 is 03E9.
  openssl("x509 -req -in " + shellQuote(base + ".csr") + " -CA " + d + "/ca.pem -CAkey " + d +
          "/ca.key -set_serial " + std::to_string(1000 + ++m_n) + " -days 365 -extfile " + shellQuote(base + ".ext") +
          " -extensions ext -outform DER -out " + shellQuote(base + ".der"));
  return readFile(base + ".der");
}

Bytes CrlCa::crl(const std::vector<Revoked>& revoked, const std::string& crlExt, int crlDays, bool crlNumber,
                 const std::string& md) {
  std::string index;
  for (const Revoked& r : revoked) {
    // One tab-separated line of the openssl CA database: status R, expiry, revocation date with an
    // optional ",reason", serial, file name and subject.
    index += "R\t301231235959Z\t" + r.date + (r.reason.empty() ? "" : "," + r.reason) + "\t" + r.serialHex +
             "\tunknown\t/CN=revoked" + r.serialHex + "\n";
  }
  // The database is replaced on each call, so a CRL lists only the entries passed to that call.
  writeText(m_dir + "/index.txt", index);
  writeText(m_dir + "/index.txt.attr", "unique_subject = no\n");
  // Written afresh each time, because openssl advances the file after use; every numbered CRL
  // therefore carries number 5.
  if (crlNumber) writeText(m_dir + "/crlnumber", "05\n");
  std::string cnf = "[ca]\ndefault_ca = CA_default\n[CA_default]\ndir = " + m_dir +
                    "\ndatabase = $dir/index.txt\ncertificate = $dir/ca.pem\nprivate_key = $dir/ca.key\n"
                    "default_md = " + md + "\n";
  if (crlNumber) cnf += "crlnumber = $dir/crlnumber\n";
  if (!crlExt.empty()) cnf += "crl_extensions = crl_ext\n[crl_ext]\n" + crlExt + "\n";
  writeText(m_dir + "/ca.cnf", cnf);
  const std::string d = shellQuote(m_dir);
  openssl("ca -batch -gencrl -config " + d + "/ca.cnf -crldays " + std::to_string(crlDays) + " -out " + d +
          "/crl.pem");
  openssl("crl -in " + d + "/crl.pem -outform DER -out " + d + "/crl.der");
  return readFile(m_dir + "/crl.der");
}

std::string crlText(const Bytes& der) {
  const std::string path = scratchDir() + "/text.crl";
  writeFile(path, der);
  return openssl("crl -inform DER -in " + shellQuote(path) + " -text -noout");
}

}  // namespace zdtest
