// A SoftHSM2 token for the token tests: a fresh token directory and
// configuration per test (SOFTHSM2_CONF points at it), initialised by
// softhsm2-util, and OpenSC's pkcs11-tool as the independent reader and
// writer of its objects.
#pragma once
#include <string>

#include "api/zadadod_ed.h"
#include "common/testutil.h"

namespace hsmtest {

extern const char* const kModule;
extern const char* const kPin;
extern const char* const kSoPin;
extern const char* const kLabel;

// Makes `tokens` fresh tokens labelled kLabel, kLabel + "2", ... in a new
// directory and points SOFTHSM2_CONF at it.  Call with no session of the
// module open in this process (a new configuration is read when the
// module is next initialised).
void freshTokens(int tokens = 1);

// pkcs11-tool --module kModule ARGS; its exit status, its output in *out.
int p11(const std::string& args, std::string* out = nullptr);
// The same logged in with pin.
int p11Login(const std::string& args, std::string* out = nullptr, const std::string& pin = kPin);

// A context with the module loaded, a session on the token labelled kLabel
// and the user logged in (when login); all ended when it goes.
struct Session {
  TAVO_CTX* ctx = nullptr;
  unsigned long slot = 0;
  explicit Session(bool login = true);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  std::string err() const;
};

// The scratch folder of the token tests.
std::string dir();

}  // namespace hsmtest
