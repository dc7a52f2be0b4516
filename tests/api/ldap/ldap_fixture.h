// A directory for the directory-client tests: slapd on loopback with a
// small PKI made by openssl (root and sub CA, signing and encryption
// certificates, a CRL and an ARL) loaded as entries under o=Test,c=KR.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/zadadod_ed.h"
#include "common/slapd.h"
#include "common/testutil.h"
#include "tests/api/api_ctx.h"

namespace zdtest {

struct Pki {
  std::string dir;
  Bytes root, sub, signer, encrypter, bothCrlPoints, crl, arl;
  // On the Sub CA's CRL: revoked for key compromise, on hold, revoked
  // without a reason.
  Bytes revoked, held, noReason;
};

// A certificate to put on a CRL (by its name in makeCert) and how
// (openssl ca's -crl_reason or -crl_hold argument, or nothing).
struct Revoked {
  std::string name;
  std::string how;
};

// A CA-signed (issuer: the name of an earlier certificate) or self-signed
// certificate with the extension lines given.
Bytes makeCert(const std::string& dir, const std::string& name, const std::string& subj, const std::string& ext,
               const std::string& issuer);
// The CRL of the CA of that name, listing the certificates given.
Bytes makeCrl(const std::string& dir, const std::string& ca, const std::vector<Revoked>& revoked);
// A crlDistributionPoints line of full names ([6] URI or [4] directory name
// DER), one point each.
std::string crlPoints(const std::vector<Bytes>& names);
Bytes uriName(const std::string& uri);
Bytes subjectOf(const Bytes& cert);

class LdapPki : public ::testing::Test {
 protected:
  // A settings file naming the directory entries of the Sub CA and the
  // root (and more sections, appended as they stand).
  static void writeSettings(const std::string& path, const std::string& more = "");
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  static int fetch(TAVO_CTX* ctx, int type, const std::string& dn, Bytes* out);

  static Slapd* ldap_;
  static Pki* pki_;
};

}  // namespace zdtest
