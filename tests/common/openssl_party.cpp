/*
 * Builds small certificate hierarchies by running openssl in a test folder. makePkiDir comes
 * first, since makeParty reads the ext.cnf it writes. Each party gets a key and a certificate,
 * self-signed or signed with the files of an issuer made earlier, and the results are read back
 * into memory.
 */
#include "openssl_party.h"

namespace zdtest {

Party makeParty(const std::string& dir, const std::string& name, const std::string& keyArgs, const std::string& ext,
                const std::string& subject, const Party* issuer, int serial) {
  Party p;
  const std::string base = dir + "/" + name;
  p.keyPem = base + ".key";
  p.certPem = base + ".pem";
  p.certDerPath = base + ".der";
  const std::string cfg = dir + "/ext.cnf";
  openssl("genpkey " + keyArgs + " -out " + shellQuote(p.keyPem));
  const std::string subj = shellQuote(subject + "/CN=" + name);
  // Without an issuer the serial argument is not used, and openssl picks the number itself.
  if (!issuer) {
    // The root outlives what it issues, as path validation requires.
    openssl("req -x509 -new -key " + shellQuote(p.keyPem) + " -config " + shellQuote(cfg) + " -extensions " + ext +
            " -subj " + subj + " -days 60 -sha256 -out " + shellQuote(p.certPem));
  } else {
    openssl("req -new -key " + shellQuote(p.keyPem) + " -config " + shellQuote(cfg) + " -subj " + subj + " -out " +
            shellQuote(base + ".csr"));
    // The extensions come from the ext.cnf section named by ext, since x509 -req does not copy
    // those of a request by default.
    openssl("x509 -req -in " + shellQuote(base + ".csr") + " -CA " + shellQuote(issuer->certPem) + " -CAkey " +
            shellQuote(issuer->keyPem) + " -set_serial " + std::to_string(serial) + " -extfile " + shellQuote(cfg) +
            " -extensions " + ext + " -days 30 -sha256 -out " + shellQuote(p.certPem));
  }
  openssl("x509 -in " + shellQuote(p.certPem) + " -outform DER -out " + shellQuote(p.certDerPath));
  openssl("pkcs8 -topk8 -nocrypt -in " + shellQuote(p.keyPem) + " -outform DER -out " + shellQuote(base + ".p8"));
  p.cert = readFile(p.certDerPath);
  p.pkcs8 = readFile(base + ".p8");
  std::string text;
  run("openssl x509 -in " + shellQuote(p.certPem) + " -noout -ext subjectKeyIdentifier 2>/dev/null", &text);
  const size_t nl = text.find('\n');
  // The first output line is the extension's title and the value follows it. Without the extension
  // there is no title, and ski stays empty.
  if (nl != std::string::npos && text.find("Identifier") != std::string::npos) p.ski = hex(text.substr(nl + 1));
  return p;
}

std::string makePkiDir(const std::string& name, const std::string& sections) {
  static const char* const kShared = R"(
[req]
distinguished_name = dn
[dn]
[ca]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
)";
  const std::string dir = scratchDir() + "/" + name;
  run("mkdir -p " + shellQuote(dir));
  // The extra sections are appended directly after [ca], so they must start with a section header
  // of their own, or their first lines would become part of [ca].
  writeFile(dir + "/ext.cnf", bytes(kShared + sections));
  return dir;
}

std::string writeAt(const std::string& dir, const std::string& name, const Bytes& data) {
  const std::string path = dir + "/" + name;
  writeFile(path, data);
  return path;
}

}  // namespace zdtest
