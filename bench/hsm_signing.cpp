// Informative: what the token costs.  TAVO_HSM_SignData of 1 KiB with an
// RSA-2048 key held by SoftHSM2 beside TAVO_CMS_MakeSignedData of the same
// content with the same key in memory (SHA-256, content embedded), in
// alternating slices.  The "ours" column is the token, the other the key in
// memory; the ratio shows the share the token's round trips take.  Before
// each signature the key is set for signing (C_SetAttributeValue), which
// SoftHSM2 writes to its file store; a second row opens the session as
// token kind 3, which skips that step.  The
// token is made in a temporary folder by softhsm2-util and the key and
// certificate put on it by pkcs11-tool (Debian softhsm2 and opensc).
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "api/zadadod_ed.h"
#include "common/benchutil.h"
#include "common/openssl_der.h"
#include "common/openssl_signer.h"

using zdbench::Bin;
using zdbench::toBin;

namespace {

const char* const kModule = "/usr/lib/softhsm/libsofthsm2.so";
constexpr int kContentSize = 1024;

bool writeFile(const std::string& path, const BinStr& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data.data(), 1, static_cast<size_t>(data.getLength()), f) == static_cast<size_t>(data.getLength());
  return std::fclose(f) == 0 && ok;
}

bool sh(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace

int main() {
  char folder[] = "/tmp/zdbench-hsm.XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string dir = folder;
  const std::string conf = dir + "/softhsm2.conf";
  FILE* f = std::fopen(conf.c_str(), "w");
  if (!f) return 1;
  std::fprintf(f, "directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n", dir.c_str());
  std::fclose(f);
  setenv("SOFTHSM2_CONF", conf.c_str(), 1);

  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* cert = zdbench::selfSignedSigner(key, "Bench token signer", 9);
  PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(key);
  const BinStr certDer = toBin([&](unsigned char** p) { return i2d_X509(cert, p); });
  const BinStr keyDer = toBin([&](unsigned char** p) { return i2d_PKCS8_PRIV_KEY_INFO(p8, p); });
  PKCS8_PRIV_KEY_INFO_free(p8);
  const std::string tool = std::string("pkcs11-tool --module ") + kModule + " --token-label bench --login --pin 1234 ";
  const bool ready = writeFile(dir + "/key.der", keyDer) && writeFile(dir + "/cert.der", certDer) &&
                     sh("softhsm2-util --init-token --free --label bench --pin 1234 --so-pin 5678") &&
                     sh(tool + "--write-object " + dir + "/key.der --type privkey --id 42") &&
                     sh(tool + "--write-object " + dir + "/cert.der --type cert --id 42");
  if (!ready) {
    std::fprintf(stderr, "softhsm2-util or pkcs11-tool failed\n");
    return 1;
  }
  std::vector<unsigned char> content(kContentSize);
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<unsigned char>(i * 131);
  const BinStr contentBin(content.data(), kContentSize);

  TAVO_CTX* memory = nullptr;
  TAVO_CTX* token = nullptr;
  if (TAVO_API_Init(&memory, "/tmp") != 0 || TAVO_API_Init(&token, "/tmp") != 0) return 1;
  unsigned long slots[5];
  int count = 0;
  TAVO_HSM_TOKENINFO info{};
  unsigned long slot = 0;
  if (TAVO_STORAGE_Load(token, kModule) != 0 || TAVO_HSM_GetSlotList(token, slots, &count) != 0) return 1;
  for (int i = 0; i < count; ++i) {
    if (TAVO_HSM_GetTokenInfo(token, slots[i], &info) == 0 && std::string(info.szLabel, 6) == "bench ") slot = slots[i];
  }
  if (TAVO_HSM_OpenSession(token, slot, 0) != 0 || TAVO_HSM_Login(token, "1234") != 0) return 1;

  Bin c(certDer), k(keyDer), data(contentBin), id(BinStr("\x42", 1));
  auto onToken = [&] {
    Bin msg;
    if (TAVO_HSM_SignData(token, &id.b, &data.b, &msg.b) != 0) std::abort();
  };
  auto inMemory = [&] {
    Bin msg;
    if (TAVO_CMS_MakeSignedData(memory, &c.b, &k.b, &data.b, nullptr, &msg.b) != 0) std::abort();
  };
  std::printf("token (TAVO_HSM_SignData, SoftHSM2) beside the key in memory (TAVO_CMS_MakeSignedData)\n");
  zdbench::compare("SignedData of 1 KiB, RSA-2048 SHA-256", onToken, inMemory, "msg/s");
  // A new session of kind 3 on the same token.
  if (TAVO_HSM_CloseSession(token) != 0 || TAVO_HSM_GetSlotList(token, slots, &count) != 0 ||
      TAVO_HSM_OpenSession(token, slot, 3) != 0 || TAVO_HSM_Login(token, "1234") != 0) {
    return 1;
  }
  zdbench::compare("... session of token kind 3 (no attribute write)", onToken, inMemory, "msg/s");

  TAVO_HSM_CloseSession(token);
  TAVO_STORAGE_Unload(token);
  TAVO_API_Finish(&token);
  TAVO_API_Finish(&memory);
  EVP_PKEY_free(key);
  X509_free(cert);
  sh("rm -rf " + dir);
  return 0;
}
