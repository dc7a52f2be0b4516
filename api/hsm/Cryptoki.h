// The session with a PKCS#11 token through which the token exports work:
// slots, token information, a session on one slot, the user's login and
// PIN, the token objects of a key pair (certificate, private key, public
// key and the key's VID random as a data object, all under the key id =
// SHA-1 of the certificate's subjectPublicKey), and signing with a private
// key that never leaves the token.
//
// The module is the library the context loaded; this object only looks up
// its C_ functions by name at each use and never loads or frees it.  The
// module is initialised once per process and finalised when its last user
// closes (see Cryptoki.cpp), so one context's close leaves the sessions of
// another open.
//
// Every operation returns 0 or a result code and leaves the failure text
// (CP949) in getErrMsg().  Codes: 1406 no module, 1410 a C_ function
// missing, 80xx the token's failures (8025 whenever the token says the PIN
// is wrong), 12xx/13xx/18xx bad certificates, keys and algorithms.
#pragma once
#include <cstdint>
#include <vector>

#include "api/hsm/Pkcs11.h"
#include "api/zadadod_ed.h"
#include "base/BinStr.h"

class Cryptoki {
 public:
  // Object types of findObject and destroyObject.
  enum : int { kData = 0, kPrivateKey = 1, kPublicKey = 2, kCertificate = 3 };
  // Key-pair kinds: signing, key management, and a certificate without
  // keyUsage (both).
  enum : int { kSigning = 0, kKeyManagement = 1, kBoth = 2 };
  static constexpr int kMaxSlots = 5;

  explicit Cryptoki(void* module) : hModule(module) {}
  virtual ~Cryptoki();
  Cryptoki(const Cryptoki&) = delete;
  Cryptoki& operator=(const Cryptoki&) = delete;

  int getSlotList(pkcs11::CK_SLOT_ID slots[kMaxSlots], int* count);
  int getTokenInfo(pkcs11::CK_SLOT_ID slot, TAVO_HSM_TOKENINFO* info);
  int openSession(pkcs11::CK_SLOT_ID slot);
  void setTokenKind(int kind) { nTokenKind = kind; }
  void setModule(void* module) { hModule = module; }
  int login(const char* pin);
  int logout();
  bool isLoggedIn() const { return bLoggedIn != 0; }
  // Whether openSession gave a session (the module's handles are never 0).
  bool hasSession() const { return hSession != 0; }
  int closeSession();
  int changePIN(const char* oldPin, const char* newPin);

  int getCertCount(int* count);
  // kind := kSigning or kKeyManagement; dn := the subject as text; keyId
  // := the object's CKA_ID.
  int getCertInfo(int index, int* kind, BinStr& dn, BinStr& keyId);
  // For kData, key is the object's label; otherwise its key id.  *handle
  // is 0 when there is none (which is no failure here).
  int findObject(int type, const BinStr& key, pkcs11::CK_OBJECT_HANDLE* handle);
  int destroyObject(int type, const BinStr& key);
  int readCert(const BinStr& keyId, BinStr& cert);
  int readRandom(const BinStr& keyId, BinStr& random);

  // The key id of writes is set by writeCertAndPriKey (or here, for the
  // single writes).
  void setKeyId(const BinStr& id) { keyId = id; }
  int writePublicKey(int kind, const BinStr& algOid, const BinStr& parameters, const BinStr& publicKey,
                     const BinStr& subject);
  // privateKeyInfo: the decrypted PKCS#8 PrivateKeyInfo.
  int writePrivateKey(int kind, const BinStr& subject, const BinStr& privateKeyInfo);
  int writeCertificate(int kind, const BinStr& subject, const BinStr& cert);
  int writeRandom(const BinStr& random);
  int writeCertAndPriKey(const BinStr& cert, const BinStr& privateKeyInfo);
  int deleteCertAndPriKey(const BinStr& keyId);

  // hashAlg: the providers' number (5 SHA-1, 6 SHA-256, 9 HAS-160).
  int sign(const BinStr& keyId, int hashAlg, const BinStr& data, BinStr& signature);

  const BinStr& getErrMsg() const { return errMsg; }

 private:
  template <class Fn>
  int function(const char* name, Fn* out);
  // "fnc=<name>, err=<message> (<CKR name>[0x<rv>])" and code; a wrong PIN
  // is always 8025.
  int reportCkr(int code, const char* fnName, const char* utf8Message, pkcs11::CK_RV rv);
  // The same with an object word put into the message's "%s".
  int reportCkr(int code, const char* fnName, const char* utf8Format, const char* word, pkcs11::CK_RV rv);
  int reportText(int code, const char* fnName, const BinStr& message, pkcs11::CK_RV rv);
  // 8019: no such object ("certificate", "private key", ...) on the token.
  int absent(const char* word);
  int failText(int code, const char* utf8Message);
  // This object among the module's users: the first initialises it.
  int initialize();
  // Leaves their number (the last finalises it): 0, 1406, 1410 or 8009.
  int finalizeUse();
  // The same on a failure path, keeping that failure's text.
  void finalize();
  // Every handle of the template's objects, up to 1000.
  int findAll(pkcs11::CK_ATTRIBUTE* tmpl, unsigned long count, const char* word,
              std::vector<pkcs11::CK_OBJECT_HANDLE>& handles);
  int findCertificates(std::vector<pkcs11::CK_OBJECT_HANDLE>& handles);
  // One attribute of at most capacity bytes.
  int getAttribute(pkcs11::CK_OBJECT_HANDLE handle, pkcs11::CK_ATTRIBUTE_TYPE type, unsigned long capacity,
                   const char* word, BinStr& value);
  int createObject(pkcs11::CK_ATTRIBUTE* tmpl, unsigned long count, const char* word);
  // Destroys an object of that type and key already on the token.
  int replaceOlder(int type, const BinStr& key);
  BinStr randomLabel(const BinStr& id) const;
  void destroyTemporary(pkcs11::CK_OBJECT_HANDLE key);
  // *stays: the private key reads back sensitive and not extractable.
  int keyStaysOnToken(pkcs11::CK_OBJECT_HANDLE key, bool* stays);
  // After the key is written: what the token did not keep of its
  // protection is set; a token that refuses has the key destroyed (8017).
  int keepKeyOnToken(pkcs11::CK_OBJECT_HANDLE key);

  int nTokenKind = 0;
  pkcs11::CK_SESSION_HANDLE hSession = 0;
  void* hModule = nullptr;
  BinStr errMsg;
  BinStr keyId;
  uint8_t bLoggedIn = 0;
  // Whether this object counts among the module's users (see initialize).
  bool m_bInitialized = false;
};
