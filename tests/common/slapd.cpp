/*
 * Writes a slapd.conf, starts the server on it as a child process and feeds it LDIF through the
 * ldapadd command. The constructor lays out the folders and the configuration before the process
 * starts, and leaves the folder, port and manager's name from which add() builds its command. A
 * server that does not answer in time raises no exception but makes running() false.
 */
#include "common/slapd.h"

#include <sys/stat.h>

#include "base/Base64.h"
#include "base/BinStr.h"

namespace zdtest {

namespace {
// The manager's password of a throw-away test directory.
constexpr char kManagerPassword[] = "test-only";
}

Slapd::Slapd(const std::string& suffix, const std::vector<std::string>& schemas) {
  static int counter = 0;
  // The running number gives each object a folder of its own inside the program's one scratch
  // directory.
  dir_ = scratchDir() + "/slapd" + std::to_string(counter++);
  mkdir(dir_.c_str(), 0700);
  mkdir((dir_ + "/db").c_str(), 0700);
  std::string conf = "include /etc/ldap/schema/core.schema\ninclude /etc/ldap/schema/cosine.schema\n";
  for (const auto& s : schemas) conf += "include " + s + "\n";
  conf += "pidfile " + dir_ + "/slapd.pid\n"
          "modulepath /usr/lib/ldap\nmoduleload back_mdb\n"
          "database mdb\nmaxsize 104857600\n"
          "suffix \"" + suffix + "\"\nrootdn \"cn=manager," + suffix + "\"\nrootpw " + kManagerPassword + "\n"
          "directory " + dir_ + "/db\n";
  writeFile(dir_ + "/slapd.conf", bytes(conf));
  port_ = freePort();
  peer_ = std::make_unique<PeerProcess>(std::vector<std::string>{
      "slapd", "-d", "0", "-h", "ldap://127.0.0.1:" + std::to_string(port_) + "/", "-f", dir_ + "/slapd.conf"});
  // running() asks for a port above 0, so -1 marks the failed start.
  if (!waitForPort(port_, 20)) port_ = -1;
  manager_ = "cn=manager," + suffix;
}

Slapd::~Slapd() { stop(); }

void Slapd::stop() {
  if (peer_) peer_->stop();
}

bool Slapd::add(const std::string& ldif, std::string* out) {
  const std::string file = dir_ + "/add.ldif";
  writeFile(file, bytes(ldif));
  std::string text;
  int rc = run("ldapadd -x -H " + url() + " -D " + shellQuote(manager_) + " -w " + kManagerPassword + " -f " + file +
                   " 2>&1",
               &text);
  // Filled on success too, with the error stream merged in by 2>&1.
  if (out) *out = text;
  return rc == 0;
}

std::string ldifBinary(const std::string& name, const Bytes& data) {
  BinStr b64;
  base64Encode(BinStr(data.data(), static_cast<int>(data.size())), b64);
  return name + ":: " + std::string(b64.c_str(), static_cast<size_t>(b64.getLength())) + "\n";
}

}  // namespace zdtest
