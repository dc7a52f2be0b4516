// A throw-away OpenLDAP directory for one test program: slapd started on a
// free loopback port over an mdb database in a scratch folder, loaded with
// ldapadd, and stopped by its pid when the object goes.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "common/peer.h"
#include "common/testutil.h"

namespace zdtest {

class Slapd {
 public:
  // suffix: the database's root ("c=KR"); schemas: extra schema files
  // beside core and cosine.
  Slapd(const std::string& suffix, const std::vector<std::string>& schemas);
  ~Slapd();

  bool running() const { return port_ > 0 && peer_ && peer_->running(); }
  int port() const { return port_; }
  std::string url() const { return "ldap://127.0.0.1:" + std::to_string(port_); }
  // Adds the entries of an LDIF text as the directory's manager; the
  // ldapadd output on failure.
  bool add(const std::string& ldif, std::string* out = nullptr);
  // Stops the server (the tests of an unreachable directory).
  void stop();

 private:
  std::string dir_;
  int port_ = -1;
  std::unique_ptr<PeerProcess> peer_;
  std::string manager_;
};

// An LDIF attribute line of binary data: "name:: base64".
std::string ldifBinary(const std::string& name, const Bytes& data);

}  // namespace zdtest
