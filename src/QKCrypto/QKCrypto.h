// Base of the provider classes, the only door into the crypto engine.  It
// keeps the error text of the last failure and translates the system's
// algorithm, mode and padding numbers into the engine's.
#pragma once
#include <cstdint>

#include "base/BinStr.h"

// The system's algorithm numbers, which every provider method takes, and
// the engine's, which they are translated into (as engine/core/zeft.h
// declares it).
using QKAlgID = int32_t;
using ZeftAlgId = int32_t;

class QKCrypto {
 public:
  QKCrypto() = default;
  virtual ~QKCrypto() = default;

  void setErrorInfo(const char* srcPath, int line, const char* cls, const char* method, const char* var, int code,
                    const char* message);
  BinStr& getErrorMsg() { return m_errorMsg; }

  // -1 for a number the translation does not know.
  static ZeftAlgId toZeftAlgId(QKAlgID algId);
  static int toZeftMode(int apiMode);
  static int toZeftPadding(int apiPadding);
  static int toNeatPadding(int apiPadding);

  static constexpr QKAlgID algId_MD5() { return 3; }
  static constexpr QKAlgID algId_SHA1() { return 5; }
  static constexpr QKAlgID algId_SHA256() { return 6; }
  static constexpr QKAlgID algId_HAS160() { return 9; }
  static constexpr QKAlgID algId_RANDOM() { return 13; }
  static constexpr QKAlgID algId_DES() { return 14; }
  static constexpr QKAlgID algId_DES_EDE2() { return 15; }
  static constexpr QKAlgID algId_3DES() { return 16; }
  static constexpr QKAlgID algId_SEED() { return 17; }
  static constexpr QKAlgID algId_NEAT() { return 18; }
  static constexpr QKAlgID algId_NES() { return 19; }
  static constexpr QKAlgID algId_ARIA() { return 20; }
  static constexpr QKAlgID algId_RC2_40() { return 23; }
  static constexpr QKAlgID algId_RC2_64() { return 24; }
  static constexpr QKAlgID algId_RC2_128() { return 25; }
  static constexpr QKAlgID algId_RC2_256() { return 27; }
  static constexpr QKAlgID algId_RC4() { return 28; }
  static constexpr QKAlgID algId_RSA512() { return 36; }
  static constexpr QKAlgID algId_RSA1024() { return 37; }
  static constexpr QKAlgID algId_RSA2048() { return 38; }
  static constexpr QKAlgID algId_RSAOAEP1024() { return 40; }
  static constexpr QKAlgID algId_RSAOAEP2048() { return 41; }
  static constexpr QKAlgID algId_HMAC_SHA1() { return 44; }
  static constexpr QKAlgID algId_HMAC_SHA256() { return 45; }
  static constexpr QKAlgID algId_KCDSA1024_SHA1() { return 65; }
  static constexpr QKAlgID algId_KCDSA2048_SHA1() { return 66; }
  static constexpr QKAlgID algId_KCDSA2048_SHA256() { return 68; }
  static constexpr QKAlgID algId_KCDSA1024_HAS160() { return 70; }
  static constexpr QKAlgID algId_KCDSA2048_HAS160() { return 71; }
  static constexpr QKAlgID algId_ECDSA_K163_SHA1() { return 72; }
  static constexpr QKAlgID algId_ECDSA_C2PNB163V1_SHA1() { return 73; }
  static constexpr QKAlgID algId_ECDSA_SECP160R1_SHA1() { return 74; }
  static constexpr QKAlgID algId_ECDSA_K233_SHA256() { return 75; }
  static constexpr QKAlgID algId_ECDSA_B233_SHA256() { return 76; }
  static constexpr QKAlgID algId_ECDSA_P224_SHA256() { return 77; }

  // The mode numbers: the RSA numbers run with the private or the public
  // key, the symmetric ciphers in one of the block modes.
  static constexpr int mode_PRIVATE_KEY() { return 1; }
  static constexpr int mode_PUBLIC_KEY() { return 2; }
  static constexpr int mode_ECB() { return 3; }
  static constexpr int mode_CBC() { return 4; }
  static constexpr int mode_CFB() { return 5; }
  static constexpr int mode_OFB() { return 6; }
  // The padding numbers: none (the input a whole number of blocks), or
  // PKCS#5 (a whole block added to an aligned input); the RSA numbers take
  // PKCS#5's number and pad as their scheme does.
  static constexpr int padding_NONE() { return 0; }
  static constexpr int padding_PKCS5() { return 2; }

  // Whether two keys are the same bytes, in a time that does not depend on
  // where they differ.
  static bool sameKey(const BinStr& a, const BinStr& b);

 protected:
  // The unknown-algorithm report shared by every provider method.
  void reportUnknownAlg(const char* srcPath, int line, const char* cls, const char* method, QKAlgID algId, int code);
  // The engine-failure report: the engine function's name and its result text.
  void reportEngine(const char* srcPath, int line, const char* cls, const char* method, const char* function,
                    int code, int engineResult);

 private:
  BinStr m_errorMsg;
};

// Report helpers for use inside provider methods: they capture the site.
#define QK_UNKNOWN_ALG(cls, method, algId, code) reportUnknownAlg(__FILE__, __LINE__, (cls), (method), (algId), (code))
#define QK_ENGINE_FAIL(cls, method, function, code, r) \
  reportEngine(__FILE__, __LINE__, (cls), (method), (function), (code), (r))
