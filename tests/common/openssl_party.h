// A key and certificate made by the openssl command line for the tests: a
// self-signed root (60 days, so that it outlives what it issues) or a
// certificate issued by another party (30 days), with the extensions of one
// section of the folder's ext.cnf, and the forms the tests need.
#pragma once
#include <string>

#include "testutil.h"

namespace zdtest {

struct Party {
  std::string certPem, keyPem, certDerPath;
  Bytes cert;   // DER
  Bytes pkcs8;  // decrypted PrivateKeyInfo, DER
  Bytes ski;    // subjectKeyIdentifier octets (empty when none)
};

// keyArgs: what `openssl genpkey` takes ("-algorithm RSA -pkeyopt
// rsa_keygen_bits:2048"); subject: "/C=KR/O=...", to which "/CN=<name>" is
// added; the files are dir/<name>.*.
Party makeParty(const std::string& dir, const std::string& name, const std::string& keyArgs, const std::string& ext,
                const std::string& subject, const Party* issuer, int serial);

// The folder of a test PKI, <scratch>/<name>, with its ext.cnf: the request
// sections and the root's section "ca" every PKI shares, then sections of
// its own.
std::string makePkiDir(const std::string& name, const std::string& sections);
// data written as dir/name; the path.
std::string writeAt(const std::string& dir, const std::string& name, const Bytes& data);

}  // namespace zdtest
