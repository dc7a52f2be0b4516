// The token exports against openCryptoki's software token, the token that
// unwraps a private key under CKM_DES3_CBC (SoftHSM2 does not) and so runs
// the pair write to its end: written here, listed and read back, signed
// with (the message verifies under `openssl cms -verify`), deleted, with
// OpenSC's pkcs11-tool as the independent reader.  The token keeps an
// unwrapped key extractable whatever the template asked; the write makes
// it sensitive and unextractable afterwards, which pkcs11-tool sees.
//
// The slot daemon is started when it is not running and stopped by its
// pid at the end; the token is initialised afresh with fixed PINs.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "api/zadadod_ed.h"
#include "common/testutil.h"
#include "tests/api/api_ctx.h"
#include "tests/api/cms/cms_fixture.h"

// openCryptoki's software token keeps some of what it allocates (digest
// contexts, object skeletons) past C_Finalize; a sanitizer build's leak
// check at exit passes over what it allocated, and only that.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:/opencryptoki/stdll/\nleak:libopencryptoki.so\n";
}

namespace {

using zdtest::Bin;
using zdtest::Bytes;
using zdtest::shellQuote;

const char* const kModule = "/usr/lib/x86_64-linux-gnu/pkcs11/libopencryptoki.so";
const char* const kTokenLibs = "/usr/lib/x86_64-linux-gnu/opencryptoki/stdll";
const char* const kDaemon = "/usr/sbin/pkcsslotd";
const char* const kPidFile = "/var/run/pkcsslotd.pid";
const char* const kTmpFiles = "/usr/lib/tmpfiles.d/opencryptoki.conf";
// Debian's configuration puts the software token (libpkcs11_sw) in slot 3.
const char* const kSlot = "3";
const char* const kTokenDir = "/var/lib/opencryptoki/swtok";
const char* const kTokenShm = "/dev/shm/var.lib.opencryptoki.swtok";
const char* const kDefaultSoPin = "87654321";
const char* const kSoPin = "11223344";
const char* const kPin = "1234";
const char* const kLabel = "zd-ock";

// Running, not only not yet reaped: the daemon detaches from the test, and
// what reaps it once stopped is not the test.
bool alive(pid_t pid) {
  if (pid <= 0 || kill(pid, 0) != 0) return false;
  const Bytes stat = zdtest::readFile("/proc/" + std::to_string(pid) + "/stat");
  const std::string text(stat.begin(), stat.end());
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

pid_t daemonPid() {
  const Bytes text = zdtest::fileExists(kPidFile) ? zdtest::readFile(kPidFile) : Bytes();
  return text.empty() ? 0 : static_cast<pid_t>(std::atol(std::string(text.begin(), text.end()).c_str()));
}

int pkcsconf(const std::string& args, std::string* out = nullptr) {
  return zdtest::run("timeout 60 pkcsconf " + args + " 2>&1", out);
}

int p11(const std::string& args, std::string* out = nullptr) {
  return zdtest::run(std::string("timeout 60 pkcs11-tool --module ") + kModule + " --slot " + kSlot +
                         " --login --pin " + kPin + " " + args + " 2>&1",
                     out);
}

class OpenCryptoki : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kDaemon, X_OK) != 0 || access(kModule, R_OK) != 0) {
      GTEST_SKIP() << "openCryptoki is not installed (tools/deps.sh --test installs it)";
    }
    // The library and its token stay mapped until the process ends, so that
    // a leak check at exit can name what they keep (they free not all of
    // it at C_Finalize) instead of addresses of unloaded code.
    // Every token library: the module loads those of all its slots.
    std::string libs;
    zdtest::run(std::string("ls ") + kTokenLibs + "/*.so", &libs);
    libs = std::string(kModule) + "\n" + libs;
    for (size_t at = 0, end; (end = libs.find('\n', at)) != std::string::npos; at = end + 1) {
      dlopen(libs.substr(at, end - at).c_str(), RTLD_LAZY | RTLD_GLOBAL | RTLD_NODELETE);
    }
    std::string out;
    if (!alive(daemonPid())) {
      // The lock folders live under /run, which a restart empties.
      zdtest::run("systemd-tmpfiles --create " + std::string(kTmpFiles) +
                  " >/dev/null 2>&1 || mkdir -p /var/lock/opencryptoki/swtok");
      ASSERT_EQ(zdtest::run(std::string(kDaemon) + " 2>&1", &out), 0) << out;
      for (int i = 0; i < 100 && !alive(daemonPid()); ++i) usleep(50000);
      started_ = daemonPid();
      ASSERT_TRUE(alive(started_)) << "the slot daemon did not start";
    }
    // The software token is wiped below: only one that is not yet
    // initialised, or that this test initialised before, is taken; a token
    // someone set up for other work is left alone.
    pkcsconf(std::string("-t -c ") + kSlot, &out);
    if (out.find("TOKEN_INITIALIZED") != std::string::npos &&
        out.find(std::string("Label: ") + kLabel) == std::string::npos) {
      GTEST_SKIP() << "the software token of slot " << kSlot << " holds another label: not this test's to wipe";
    }
    // A fresh token.  Initialising one already initialised leaves its SO
    // PIN unusable on this version, so the token's files go first (the
    // software token is this test's own), and it starts from the default
    // SO PIN: initialised, the SO PIN changed, the user's PIN set.
    ASSERT_EQ(zdtest::run(std::string("rm -f ") + kTokenDir + "/MK_SO " + kTokenDir + "/MK_USER " + kTokenDir +
                          "/NVTOK.DAT " + kTokenDir + "/TOK_OBJ/* " + kTokenShm),
              0);
    ASSERT_EQ(zdtest::run("echo " + std::string(kLabel) + " | timeout 60 pkcsconf -I -c " + kSlot + " -S " +
                              kDefaultSoPin + " 2>&1",
                          &out),
              0)
        << out;
    ASSERT_EQ(pkcsconf(std::string("-P -c ") + kSlot + " -S " + kDefaultSoPin + " -n " + kSoPin, &out), 0) << out;
    ASSERT_EQ(pkcsconf(std::string("-u -c ") + kSlot + " -S " + kSoPin + " -n " + kPin, &out), 0) << out;
  }
  void TearDown() override {
    if (started_ > 0 && alive(started_)) {
      kill(started_, SIGTERM);
      for (int i = 0; i < 100 && alive(started_); ++i) usleep(50000);
    }
  }
  pid_t started_ = 0;
};

// The private key's line of access flags in pkcs11-tool's listing.
std::string privateKeyAccess(const std::string& listing) {
  const size_t key = listing.find("Private Key Object");
  if (key == std::string::npos) return "";
  const size_t access = listing.find("Access:", key);
  if (access == std::string::npos) return "";
  return listing.substr(access, listing.find('\n', access) - access);
}

TEST_F(OpenCryptoki, PairWrittenReadSignedAndDeletedStaysOnTheToken) {
  const auto& fx = cmstest::fixture();
  Ctx ctx;
  ASSERT_EQ(TAVO_STORAGE_Load(ctx.p, kModule), 0) << ctx.err();
  unsigned long slots[5];
  int count = 0;
  ASSERT_EQ(TAVO_HSM_GetSlotList(ctx.p, slots, &count), 0) << ctx.err();
  unsigned long slot = 0;
  bool found = false;
  for (int i = 0; i < count; ++i) {
    TAVO_HSM_TOKENINFO info{};
    if (TAVO_HSM_GetTokenInfo(ctx.p, slots[i], &info) == 0 && std::strncmp(info.szLabel, kLabel, std::strlen(kLabel)) == 0) {
      slot = slots[i];
      found = true;
    }
  }
  ASSERT_TRUE(found) << "no token labelled " << kLabel;
  ASSERT_EQ(TAVO_HSM_OpenSession(ctx.p, slot, 0), 0) << ctx.err();
  ASSERT_EQ(TAVO_HSM_Login(ctx.p, kPin), 0) << ctx.err();

  // A stranger's key is refused before anything is written.
  Bin cert(fx.signer1.cert), key(fx.signer1.pkcs8), otherKey(fx.signer2.pkcs8);
  EXPECT_EQ(TAVO_HSM_WriteCertAndPriKey(ctx.p, cert.p(), otherKey.p()), 1303);
  ASSERT_EQ(TAVO_HSM_WriteCertAndPriKey(ctx.p, cert.p(), key.p()), 0) << ctx.err();
  std::string listing;
  ASSERT_EQ(p11("--list-objects", &listing), 0) << listing;
  const std::string access = privateKeyAccess(listing);
  EXPECT_NE(access.find("sensitive"), std::string::npos) << listing;
  std::string rest = access;
  const size_t never = rest.find("never extractable");
  if (never != std::string::npos) rest.erase(never, std::strlen("never extractable"));
  EXPECT_EQ(rest.find("extractable"), std::string::npos) << access;
  EXPECT_NE(listing.find("Certificate Object"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Public Key Object"), std::string::npos) << listing;

  int certs = 0;
  ASSERT_EQ(TAVO_HSM_GetCertCnt(ctx.p, &certs), 0) << ctx.err();
  ASSERT_EQ(certs, 1);
  int kind = 0;
  Bin dn, id, read;
  ASSERT_EQ(TAVO_HSM_GetCertInfo(ctx.p, 0, &kind, dn.p(), id.p()), 0) << ctx.err();
  EXPECT_EQ(kind, 1);
  ASSERT_EQ(TAVO_HSM_ReadCert(ctx.p, id.p(), read.p()), 0) << ctx.err();
  EXPECT_EQ(read.bytes(), fx.signer1.cert);

  // Signed on the token: openssl verifies the message against the CA.
  const Bytes content = zdtest::bytes("Signed on openCryptoki's token.\r\n");
  Bin data(content), signedData;
  ASSERT_EQ(TAVO_HSM_SignData(ctx.p, id.p(), data.p(), signedData.p()), 0) << ctx.err();
  const std::string msg = cmstest::file("ock-signed.der", signedData.bytes()), out = msg + ".out";
  std::string log;
  EXPECT_EQ(zdtest::run("openssl cms -verify -inform DER -in " + shellQuote(msg) + " -CAfile " +
                            shellQuote(fx.ca.certPem) + " -out " + shellQuote(out) + " 2>&1",
                        &log),
            0)
      << log;
  EXPECT_EQ(zdtest::readFile(out), content);

  ASSERT_EQ(TAVO_HSM_DeleteCertAndPriKey(ctx.p, id.p()), 0) << ctx.err();
  ASSERT_EQ(p11("--list-objects", &listing), 0) << listing;
  EXPECT_EQ(listing.find("Object"), std::string::npos) << listing;
  EXPECT_EQ(TAVO_HSM_CloseSession(ctx.p), 0) << ctx.err();
  EXPECT_EQ(TAVO_STORAGE_Unload(ctx.p), 0);
}

}  // namespace
