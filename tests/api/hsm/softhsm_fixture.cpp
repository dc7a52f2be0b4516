/*
 * Creates SoftHSM2 tokens with softhsm2-util and opens library sessions on the first of them.
 * freshTokens has to run before a Session is built, because it sets the configuration that the
 * module finds when it is initialised. Session and p11 both pick the token by its label, not by a
 * slot number.
 */
#include "softhsm_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace hsmtest {

const char* const kModule = "/usr/lib/softhsm/libsofthsm2.so";
const char* const kPin = "1234";
const char* const kSoPin = "5678";
const char* const kLabel = "zd-token";

using zdtest::shellQuote;

std::string dir() {
  static const std::string d = [] {
    const std::string path = zdtest::scratchDir() + "/hsm";
    zdtest::run("mkdir -p " + shellQuote(path));
    return path;
  }();
  return d;
}

void freshTokens(int tokens) {
  // Counts the calls in this process, so the first works in t1, the second in t2, and no call
  // meets the tokens of an earlier one.
  static int generation = 0;
  const std::string base = dir() + "/t" + std::to_string(++generation);
  const std::string tokenDir = base + "/tokens";
  zdtest::run("mkdir -p " + shellQuote(tokenDir));
  const std::string conf = base + "/softhsm2.conf";
  zdtest::writeFile(conf, zdtest::bytes("directories.tokendir = " + tokenDir +
                                        "\nobjectstore.backend = file\nlog.level = ERROR\n"));
  // Set before the loop, as softhsm2-util runs in a child process and takes the configuration from
  // the environment it inherits.
  setenv("SOFTHSM2_CONF", conf.c_str(), 1);
  for (int i = 0; i < tokens; ++i) {
    const std::string label = i == 0 ? std::string(kLabel) : std::string(kLabel) + std::to_string(i + 1);
    std::string out;
    const int rc = zdtest::run("softhsm2-util --init-token --free --label " + shellQuote(label) + " --pin " + kPin +
                                   " --so-pin " + kSoPin + " 2>&1",
                               &out);
    ASSERT_EQ(rc, 0) << out;
  }
}

int p11(const std::string& args, std::string* out) {
  return zdtest::run(std::string("pkcs11-tool --module ") + kModule + " --token-label " + kLabel + " " + args + " 2>&1",
                     out);
}

int p11Login(const std::string& args, std::string* out, const std::string& pin) {
  return p11("--login --pin " + shellQuote(pin) + " " + args, out);
}

Session::Session(bool login) {
  EXPECT_EQ(TAVO_API_Init(&ctx, "/tmp/work/"), 0);
  EXPECT_EQ(TAVO_STORAGE_Load(ctx, kModule), 0) << err();
  unsigned long slots[5] = {0};
  int count = 0;
  EXPECT_EQ(TAVO_HSM_GetSlotList(ctx, slots, &count), 0) << err();
  for (int i = 0; i < count; ++i) {
    TAVO_HSM_TOKENINFO info{};
    // The blank after the label matters: strncmp alone would also accept "zd-token2", while a
    // label padded with blanks has ' ' right after "zd-token".
    if (TAVO_HSM_GetTokenInfo(ctx, slots[i], &info) == 0 &&
        std::strncmp(info.szLabel, kLabel, std::strlen(kLabel)) == 0 && info.szLabel[std::strlen(kLabel)] == ' ') {
      slot = slots[i];
    }
  }
  EXPECT_EQ(TAVO_HSM_OpenSession(ctx, slot, 0), 0) << err();
  if (login) {
    EXPECT_EQ(TAVO_HSM_Login(ctx, kPin), 0) << err();
  }
}

Session::~Session() {
  // The session ends before its module is unloaded, and the context goes last because err() still
  // reads from it.
  EXPECT_EQ(TAVO_HSM_CloseSession(ctx), 0) << err();
  EXPECT_EQ(TAVO_STORAGE_Unload(ctx), 0) << err();
  TAVO_API_Finish(&ctx);
}

std::string Session::err() const {
  char buf[8192];
  return TAVO_API_GetErrInfo(ctx, sizeof buf, buf) == 0 ? std::string(buf) : std::string();
}

}  // namespace hsmtest
