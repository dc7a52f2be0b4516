/*
 * Drives a PKCS#11 token through a module loaded at run time: each C_ function is looked up by
 * name in hModule when needed, and its result becomes a numeric code plus a text in errMsg. A
 * caller lists slots or opens a session, logs in, works on objects through hSession, and closes,
 * which logs out, ends the session and gives back the module. The objects of one key pair share
 * keyId, the SHA-1 of the public key, which writeCertAndPriKey sets before it writes them.
 * Initialisation is counted per module across the whole process, under one mutex.
 */
#include "api/hsm/Cryptoki.h"

#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>

#include "api/ApiContext.h"
#include "base/ErrorTrail.h"
#include "base/WipedBuffer.h"
#include "platform/module.h"
#include "src/ASN1/ASN1Integer.h"
#include "src/ASN1Pkix/RKCDSAParameters.h"
#include "src/ASN1Pkix/RRSAPublicKey.h"
#include "src/ASN1Pkix/keys/PPrivateKey.h"
#include "src/QKCrypto/QKHash.h"
#include "src/QKProcess/cert/PCertUtil.h"

using namespace pkcs11;
using zd::api::ksc;

namespace {

// The vendor-defined key type of KCDSA keys and its signing mechanisms
// (the token hashes the data itself).
constexpr CK_KEY_TYPE kKcdsaKeyType = 0x81000001UL;
constexpr CK_MECHANISM_TYPE kKcdsaHas160 = 0x81000005UL;
constexpr CK_MECHANISM_TYPE kKcdsaSha256 = 0x81000006UL;
// Algorithm identifiers as space-separated text, the form in which the OIDs of the certificate and
// of the private key are compared.
const char* const kRsaOid = "1 2 840 113549 1 1 1";
const char* const kKcdsaOid = "1 2 410 200004 1 21";
const char* const kApplication = "Licensed PKI Application";
// What C_OpenSession hands back to a notify callback: the application's
// name.  Constant, so one for every session.
const char* const kApplicationPointer = kApplication;

// findAll makes one C_FindObjects call with room for this many handles, so matches beyond the
// limit are not returned.
constexpr unsigned long kMaxObjects = 1000;
// These three are capacities in bytes. getAttribute fails with 8013 rather than cut a value that
// does not fit, and sign fails with 1809 for a longer signature.
constexpr unsigned long kIdBuffer = 1000;
constexpr unsigned long kValueBuffer = 10000;
constexpr unsigned long kSignatureBuffer = 2048;

// Attributes store addresses, not values, so flag() needs booleans that outlive every template
// that points at them.
const CK_BBOOL kTrue = CK_TRUE;
const CK_BBOOL kFalse = CK_FALSE;

// The IV of the wrapping step.  The triple-DES key under it is fresh on
// every write and gone right after, so one fixed value serves.
constexpr CK_BYTE kWrapIv[8] = {0x5a, 0x44, 0x2d, 0x57, 0x52, 0x41, 0x50, 0x31};

// DER DigestInfo headers of PKCS#1 v1.5 before the digest.
constexpr CK_BYTE kSha1Info[] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e, 0x03, 0x02, 0x1a, 0x05, 0x00, 0x04, 0x14};
constexpr CK_BYTE kSha256Info[] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                   0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};

// Nothing is copied: p must stay valid until the module call that uses the attribute has returned.
// The const is cast away because PKCS#11 has one structure for both directions; getAttribute uses
// this helper to describe a buffer the module writes to.
CK_ATTRIBUTE attr(CK_ATTRIBUTE_TYPE type, const void* p, size_t n) {
  return {type, const_cast<void*>(p), static_cast<CK_ULONG>(n)};
}
// Points into s, which is why callers keep labels, moduli and the like in named locals until the
// object is created.
CK_ATTRIBUTE attr(CK_ATTRIBUTE_TYPE type, const BinStr& s) {
  return attr(type, s.data(), static_cast<size_t>(s.getLength()));
}
// The terminating zero is not counted, so it does not become part of the stored value.
CK_ATTRIBUTE attr(CK_ATTRIBUTE_TYPE type, const char* text) { return attr(type, text, std::strlen(text)); }
// Takes the address of v. Pass a named variable: a literal would bind to a temporary that is gone
// before the template is used.
CK_ATTRIBUTE attr(CK_ATTRIBUTE_TYPE type, const CK_ULONG& v) { return attr(type, &v, sizeof v); }
CK_ATTRIBUTE flag(CK_ATTRIBUTE_TYPE type, bool on) { return attr(type, on ? &kTrue : &kFalse, 1); }

// Users of each module, so that it is initialised once per process and
// finalised with its last user.  A module that the application had
// initialised itself is never finalised here.  Keyed by the module's
// C_Initialize, which is the same for every handle of one library.
struct ModuleUse {
  // Number of Cryptoki objects that have initialised this module and not yet given it back.
  int users = 0;
  // True only when C_Initialize answered CKR_OK here, not that the module was already initialised;
  // it decides whether C_Finalize is called.
  bool ours = false;
};
std::mutex& usesLock() {
  static std::mutex m;
  return m;
}
// Read and change the map, and the entries taken from it, only while holding usesLock().
std::map<void*, ModuleUse>& uses() {
  static std::map<void*, ModuleUse> m;
  return m;
}

// Only a pure key management pair gets KM_; kBoth is labelled SIGN_, like a signing pair.
const char* prefixOf(int kind) { return kind == Cryptoki::kKeyManagement ? "KM_" : "SIGN_"; }

// Builds the CKA_LABEL text, for example KM_CERT= followed by the hex of the id for a key
// management certificate. It is for display: lookups of keys and certificates go by CKA_ID.
BinStr label(int kind, const char* what, const BinStr& id) {
  BinStr hexId(id);
  const BinStr text = hexId.toHex();
  return zd::format("%s%s=%s", prefixOf(kind), what, text.c_str());
}

// The kind a certificate's keyUsage gives its key pair, or -1 when the
// certificate is for neither signing nor encryption.
int kindOf(PCertUtil& cert) {
  unsigned int unused = 0;
  const BinStr bits = cert.get_KeyUsage_value(&unused);
  // This status is tested before the bits, so whatever was returned for them has no influence on
  // the answer.
  if (cert.getStatus() == 4096) return Cryptoki::kBoth;
  // An empty value counts as no bits set and ends in -1.
  const unsigned first = bits.getLength() > 0 ? bits.data()[0] : 0;
  // The top two bits are digitalSignature and nonRepudiation, the next one keyEncipherment.
  // Signing is tested first, so 0xA0, with both a signing and the encipherment bit, gives
  // kSigning, while 0x30 gives kKeyManagement.
  if (first & 0xC0) return Cryptoki::kSigning;
  if (first & 0x20) return Cryptoki::kKeyManagement;
  return -1;
}

}  // namespace

// m_bInitialized is tested beside hSession because getSlotList initialises the module without
// opening a session; closeSession then has only the module's use to give back.
Cryptoki::~Cryptoki() {
  // Ends what is open; the outcome has no one to go to.
  if (hModule && (hSession != 0 || m_bInitialized)) closeSession();
}

// Looks the symbol up afresh on each call and writes *out only on success. Returns 1406 when no
// module is loaded and 1410 when the module lacks the function. Fn must be the exact type of the
// named function, as the cast checks nothing.
template <class Fn>
int Cryptoki::function(const char* name, Fn* out) {
  if (!hModule) return failText(1406, "우선 동적 라이브러리를 로드하세요.");
  const char* why = nullptr;
  void* p = zd::moduleSymbol(hModule, name, &why);
  if (!p) {
    errMsg = zd::format(ksc("함수 %s()의 포인터 획득 실패 (fnc=dlsym,errcode=%s)").c_str(), name, why);
    return 1410;
  }
  *out = reinterpret_cast<Fn>(p);
  return 0;
}

// Sets the text and hands the code back, so that a caller can fail in a single return statement.
int Cryptoki::failText(int code, const char* utf8Message) {
  errMsg = ksc(utf8Message);
  return code;
}

int Cryptoki::reportCkr(int code, const char* fnName, const char* utf8Message, CK_RV rv) {
  return reportText(code, fnName, ksc(utf8Message), rv);
}

// The format must hold exactly one %s, which takes word. Only the format goes through ksc; word is
// inserted as it is.
int Cryptoki::reportCkr(int code, const char* fnName, const char* utf8Format, const char* word, CK_RV rv) {
  return reportText(code, fnName, zd::format(ksc(utf8Format).c_str(), word), rv);
}

// All failed module calls are reported through here. A wrong PIN overrides the caller's code and
// text, so login gives 8025 and not 8006, and changePIN gives 8025 and not 8010.
int Cryptoki::reportText(int code, const char* fnName, const BinStr& message, CK_RV rv) {
  if (rv == CKR_PIN_INCORRECT) return failText(8025, "PIN 번호가 틀렸습니다.");
  errMsg = zd::format("fnc=%s, err=%s (%s[0x%lx])", fnName, message.c_str(), resultName(rv), rv);
  return code;
}

// The code 8019 has a meaning to other methods: replaceOlder and deleteCertAndPriKey read it as
// "not there" and carry on. No other failure may use it.
int Cryptoki::absent(const char* word) {
  errMsg = zd::format(ksc("획득하고자 하는 %s 객체가 토큰에 없습니다.").c_str(), word);
  return 8019;
}

// Takes one use of the module for this object; repeated calls do nothing until the use is given
// back. The lock is held across C_Initialize, so that two objects cannot both find a count of zero
// and initialise twice.
int Cryptoki::initialize() {
  if (m_bInitialized) return 0;
  C_Initialize_t init = nullptr;
  int rc = function("C_Initialize", &init);
  if (rc != 0) return rc;
  std::lock_guard<std::mutex> hold(usesLock());
  // Creates the entry when there is none, which is why the failure branch below has to erase it
  // again.
  ModuleUse& use = uses()[reinterpret_cast<void*>(init)];
  if (use.users == 0) {
    // The module may be called from any thread of the application: it
    // takes the system's locks.
    CK_C_INITIALIZE_ARGS args{};
    args.flags = CKF_OS_LOCKING_OK;
    const CK_RV rv = init(&args);
    if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED) {
      uses().erase(reinterpret_cast<void*>(init));
      return reportCkr(8002, "C_Initialize", "Cryptoki 초기화에 실패하였습니다.", rv);
    }
    // CKR_CRYPTOKI_ALREADY_INITIALIZED is accepted as success, but leaves ours false, so the last
    // user here will not finalise what the application started.
    use.ours = rv == CKR_OK;
  }
  ++use.users;
  m_bInitialized = true;
  return 0;
}

// 0, or 8009 with the text.  Failures to find the functions leave the
// count alone: the module is not this object's to end then.
int Cryptoki::finalizeUse() {
  // Giving back a use that was never taken must not touch the count, since that would end the
  // module under another object.
  if (!m_bInitialized) return 0;
  C_Initialize_t init = nullptr;
  C_Finalize_t fin = nullptr;
  int rc = function("C_Initialize", &init);
  if (rc == 0) rc = function("C_Finalize", &fin);
  if (rc != 0) return rc;
  // Cleared before the count goes down, so a second call cannot subtract this object twice, even
  // when C_Finalize fails below.
  m_bInitialized = false;
  std::lock_guard<std::mutex> hold(usesLock());
  auto it = uses().find(reinterpret_cast<void*>(init));
  // With two users the first caller brings the count from 2 to 1 and stops here; the second brings
  // it to 0 and goes on to finalise.
  if (it == uses().end() || --it->second.users > 0) return 0;
  const bool ours = it->second.ours;
  // The entry goes whatever C_Finalize answers, so the next initialize() starts from zero users.
  // The copy in ours is needed because the iterator is invalid from here on.
  uses().erase(it);
  if (!ours) return 0;
  const CK_RV rv = fin(nullptr);
  if (rv != CKR_OK) return reportCkr(8009, "C_Finalize", "Cryptoki 종료를 실패하였습니다.", rv);
  return 0;
}

// Used on error paths after the real failure has been put into errMsg; finalizeUse may overwrite
// that text, so it is saved and restored.
void Cryptoki::finalize() {
  // Only the first failure is reported; the finalisation is a clean-up.
  const BinStr kept(errMsg);
  finalizeUse();
  errMsg = kept;
}

// Asks for the number of slots first, then for the slots. On success the module stays initialised
// for the session that follows; a failure after initialize() gives this object's use back. On
// failure *count is 0.
int Cryptoki::getSlotList(CK_SLOT_ID slots[kMaxSlots], int* count) {
  for (int i = 0; i < kMaxSlots; ++i) slots[i] = 0;
  *count = 0;
  // Looked up before initialize(), so that a module without this function leaves nothing to undo.
  C_GetSlotList_t getSlots = nullptr;
  int rc = function("C_GetSlotList", &getSlots);
  if (rc != 0) return rc;
  rc = initialize();
  if (rc != 0) return rc;
  CK_ULONG n = 0;
  // CK_TRUE restricts the answer to slots with a token in them; the null list asks only for their
  // number.
  CK_RV rv = getSlots(CK_TRUE, nullptr, &n);
  if (rv != CKR_OK) {
    rc = reportCkr(8001, "C_GetSlotList", "슬롯 리스트 획득에 실패하였습니다.", rv);
    finalize();
    return rc;
  }
  if (n == 0) {
    rc = failText(1414, "Check the existance of Token.");
    finalize();
    return rc;
  }
  // Must come before the second call, which writes n entries into an array of kMaxSlots.
  if (n > static_cast<CK_ULONG>(kMaxSlots)) {
    errMsg = zd::format("slot(%d) is more than %d.", static_cast<int>(n), kMaxSlots);
    finalize();
    return 8001;
  }
  // n goes in as the room available and comes back as the number written. It is checked again
  // because the slots may have changed between the two calls.
  rv = getSlots(CK_TRUE, slots, &n);
  if (rv != CKR_OK || n > static_cast<CK_ULONG>(kMaxSlots)) {
    rc = reportCkr(8001, "C_GetSlotList", "슬롯 리스트 획득에 실패하였습니다.", rv);
    finalize();
    return rc;
  }
  *count = static_cast<int>(n);
  return 0;
}

// Does not initialise the module itself, so it belongs after getSlotList or openSession. info is
// written only on success.
int Cryptoki::getTokenInfo(CK_SLOT_ID slot, TAVO_HSM_TOKENINFO* info) {
  C_GetTokenInfo_t getInfo = nullptr;
  int rc = function("C_GetTokenInfo", &getInfo);
  if (rc != 0) return rc;
  CK_TOKEN_INFO token{};
  const CK_RV rv = getInfo(slot, &token);
  if (rv != CKR_OK) return reportCkr(8028, "C_GetTokenInfo", "토큰 정보를 획득하는데 실패하였습니다.", rv);
  std::memset(info, 0, sizeof *info);
  // PKCS#11 pads these fields with blanks to a fixed width and does not end them with a zero. The
  // whole structure is zeroed first, so anything beyond the copied bytes reads as zero.
  std::memcpy(info->szLabel, token.label, sizeof token.label);
  std::memcpy(info->szModel, token.model, sizeof token.model);
  info->ulTotalPublicMemory = token.ulTotalPublicMemory;
  info->ulFreePublicMemory = token.ulFreePublicMemory;
  info->ulTotalPrivateMemory = token.ulTotalPrivateMemory;
  info->ulFreePrivateMemory = token.ulFreePrivateMemory;
  return 0;
}

// Opens a read-write session, which the write methods need. The open is tried first and
// initialize() runs only if the module says it is not initialised; the open is then repeated once.
int Cryptoki::openSession(CK_SLOT_ID slot) {
  C_OpenSession_t open = nullptr;
  int rc = function("C_OpenSession", &open);
  if (rc != 0) return rc;
  void* application = const_cast<char**>(&kApplicationPointer);
  CK_RV rv = open(slot, CKF_SERIAL_SESSION | CKF_RW_SESSION, application, nullptr, &hSession);
  if (rv == CKR_CRYPTOKI_NOT_INITIALIZED) {
    rc = initialize();
    if (rc != 0) return rc;
    rv = open(slot, CKF_SERIAL_SESSION | CKF_RW_SESSION, application, nullptr, &hSession);
  }
  if (rv != CKR_OK) {
    // Zero means "no session" to closeSession and the destructor, so whatever a failed open left
    // in the handle is dropped.
    hSession = 0;
    rc = reportCkr(8003, "C_OpenSession", "세션을 여는데 실패하였습니다.", rv);
    finalize();
    return rc;
  }
  return 0;
}

// Needs an open session. pin must be a zero-terminated, non-null string, since its length comes
// from strlen.
int Cryptoki::login(const char* pin) {
  C_Login_t doLogin = nullptr;
  int rc = function("C_Login", &doLogin);
  if (rc != 0) return rc;
  const CK_RV rv = doLogin(hSession, CKU_USER, reinterpret_cast<const CK_BYTE*>(pin), std::strlen(pin));
  if (rv != CKR_OK) return reportCkr(8006, "C_Login", "사용자의 토큰 로그인을 실패하였습니다.", rv);
  // Makes closeSession log out before it closes the session.
  bLoggedIn = 1;
  return 0;
}

int Cryptoki::logout() {
  C_Logout_t doLogout = nullptr;
  int rc = function("C_Logout", &doLogout);
  if (rc != 0) return rc;
  const CK_RV rv = doLogout(hSession);
  if (rv != CKR_OK) return reportCkr(8008, "C_Logout", "로그 아웃하는데 실패하였습니다.", rv);
  bLoggedIn = 0;
  return 0;
}

// Undoes the steps in reverse order: login, session, module use. A failed step returns at once and
// leaves its state as it was, so after a failed logout or close the call can be repeated and
// resumes at that step.
int Cryptoki::closeSession() {
  if (bLoggedIn) {
    const int rc = logout();
    if (rc != 0) return rc;
  }
  if (hSession != 0) {
    C_CloseSession_t close = nullptr;
    int rc = function("C_CloseSession", &close);
    if (rc != 0) return rc;
    const CK_RV rv = close(hSession);
    if (rv != CKR_OK) return reportCkr(8004, "C_CloseSession", "세션을 닫는데 실패하였습니다.", rv);
  }
  hSession = 0;
  // Reached without a module only when there was neither a login nor a session; otherwise the
  // lookups above have already returned 1406.
  if (!hModule) return failText(1406, "우선 동적 라이브러리를 로드하세요.");
  return finalizeUse();
}

// Works on the open session and leaves the login state alone. Both PINs must be zero-terminated.
int Cryptoki::changePIN(const char* oldPin, const char* newPin) {
  C_SetPIN_t setPin = nullptr;
  int rc = function("C_SetPIN", &setPin);
  if (rc != 0) return rc;
  const CK_RV rv = setPin(hSession, reinterpret_cast<const CK_BYTE*>(oldPin), std::strlen(oldPin),
                          reinterpret_cast<const CK_BYTE*>(newPin), std::strlen(newPin));
  if (rv != CKR_OK) return reportCkr(8010, "C_SetPIN", "PIN값을 변경하는데 실패하였습니다.", rv);
  return 0;
}

// Collects the handles of all objects matching the template, up to kMaxObjects. No match is
// success with an empty vector; a failure also leaves it empty.
int Cryptoki::findAll(CK_ATTRIBUTE* tmpl, unsigned long count, const char* word, std::vector<CK_OBJECT_HANDLE>& handles) {
  handles.clear();
  C_FindObjectsInit_t init = nullptr;
  C_FindObjects_t find = nullptr;
  C_FindObjectsFinal_t final = nullptr;
  // All three functions are looked up before the search starts, so a missing C_FindObjectsFinal
  // cannot leave a search open.
  int rc = function("C_FindObjectsInit", &init);
  if (rc == 0) rc = function("C_FindObjects", &find);
  if (rc == 0) rc = function("C_FindObjectsFinal", &final);
  if (rc != 0) return rc;
  CK_RV rv = init(hSession, tmpl, count);
  if (rv != CKR_OK) return reportCkr(8011, "C_FindObjectsInit", "객체를 찾기 위한 초기화를 실패하였습니다.", rv);
  handles.resize(kMaxObjects);
  CK_ULONG found = 0;
  rv = find(hSession, handles.data(), kMaxObjects, &found);
  // Ends the search before the result is judged. A session allows one active search at a time, so
  // leaving it open after a failure would make the next C_FindObjectsInit fail.
  final(hSession);
  if (rv != CKR_OK) {
    handles.clear();
    return reportCkr(8012, "C_FindObjects", "%s 객체를 찾는데 실패하였습니다.", word, rv);
  }
  // Shrinks to the number found, capped at the room that was given in case the module reports
  // more.
  handles.resize(found > kMaxObjects ? kMaxObjects : found);
  return 0;
}

// The order of these handles is what the index of getCertInfo refers to.
int Cryptoki::findCertificates(std::vector<CK_OBJECT_HANDLE>& handles) {
  const CK_ULONG cls = CKO_CERTIFICATE, type = CKC_X_509;
  CK_ATTRIBUTE tmpl[] = {attr(CKA_CLASS, cls), attr(CKA_CERTIFICATE_TYPE, type)};
  return findAll(tmpl, 2, "certificate", handles);
}

// Reads one attribute in a single call with a buffer of fixed capacity, without asking for the
// length first. value is changed only on success.
int Cryptoki::getAttribute(CK_OBJECT_HANDLE handle, CK_ATTRIBUTE_TYPE type, unsigned long capacity, const char* word,
                           BinStr& value) {
  C_GetAttributeValue_t get = nullptr;
  int rc = function("C_GetAttributeValue", &get);
  if (rc != 0) return rc;
  // Values may be secret (the VID random): the buffer is wiped when it goes.
  zd::WipedBuffer buffer(capacity);
  if (!buffer.ok()) return failText(1003, "메모리 할당 실패");
  CK_ATTRIBUTE a = attr(type, buffer.data(), buffer.size());
  const CK_RV rv = get(hSession, handle, &a, 1);
  // A length beyond the buffer given is the module's fault, never read.
  if (rv != CKR_OK || a.ulValueLen > capacity) {
    return reportCkr(8013, "C_GetAttributeValue", "%s 객체 값을 획득하는데 실패하였습니다.", word, rv);
  }
  // Copies the value out before the buffer is wiped. The length is at most capacity, 10000 in the
  // largest call here, so it fits an int.
  value.setData(buffer.data(), static_cast<int>(a.ulValueLen));
  return 0;
}

int Cryptoki::getCertCount(int* count) {
  *count = 0;
  std::vector<CK_OBJECT_HANDLE> handles;
  const int rc = findCertificates(handles);
  if (rc != 0) return rc;
  *count = static_cast<int>(handles.size());
  return 0;
}

// Searches anew on each call, so an index from getCertCount holds only while the token's
// certificates stay the same. *kind is kKeyManagement or kSigning: a certificate for both uses, or
// for neither, is reported as kSigning.
int Cryptoki::getCertInfo(int index, int* kind, BinStr& dn, BinStr& id) {
  std::vector<CK_OBJECT_HANDLE> handles;
  int rc = findCertificates(handles);
  if (rc != 0) return rc;
  if (handles.empty()) return failText(8012, "No stored certificate object on token.");
  if (index < 0 || static_cast<size_t>(index) >= handles.size()) return absent("certificate");
  BinStr der;
  rc = getAttribute(handles[static_cast<size_t>(index)], CKA_VALUE, kValueBuffer, "certificate", der);
  if (rc != 0) return rc;
  PCertUtil cert;
  if (cert.parseCertificate(der) != 0) {
    errMsg = zd::format("%s <radavude> %s", ksc("잘못된 인증서 입니다.").c_str(), cert.getErrorMessage().c_str());
    return 1200;
  }
  *kind = kindOf(cert) == kKeyManagement ? kKeyManagement : kSigning;
  dn = cert.getSubjectDN();
  return getAttribute(handles[static_cast<size_t>(index)], CKA_ID, kIdBuffer, "KeyID", id);
}

// Not finding the object is no error: the result is 0 with *handle 0, and callers must test the
// handle. Private keys are matched by the token through CKA_ID in the template; other types are
// listed and compared here one by one.
int Cryptoki::findObject(int type, const BinStr& key, CK_OBJECT_HANDLE* handle) {
  *handle = 0;
  // Indexed by the object type, so the order must follow the type constants from kData to
  // kCertificate. The words below and those in destroyObject depend on the same order.
  static const CK_ULONG classes[] = {CKO_DATA, CKO_PRIVATE_KEY, CKO_PUBLIC_KEY, CKO_CERTIFICATE};
  static const char* const words[] = {"data", "private key", "public key", "certificate"};
  if (type < kData || type > kCertificate) return failText(8012, "unknown object type.");
  const CK_ULONG certType = CKC_X_509;
  // n counts the entries in use: 1 for data and public keys, 2 for certificates and private keys,
  // whose second entry is filled in below.
  CK_ATTRIBUTE tmpl[2] = {attr(CKA_CLASS, classes[type])};
  unsigned long n = 1;
  if (type == kCertificate) tmpl[n++] = attr(CKA_CERTIFICATE_TYPE, certType);
  if (type == kPrivateKey) tmpl[n++] = attr(CKA_ID, key);
  std::vector<CK_OBJECT_HANDLE> handles;
  int rc = findAll(tmpl, n, words[type], handles);
  if (rc != 0) return rc;
  if (type == kPrivateKey) {
    if (!handles.empty()) *handle = handles[0];
    return 0;
  }
  // Data objects are identified by their label, so for kData the key is the text from randomLabel,
  // not the raw id.
  const CK_ATTRIBUTE_TYPE compared = type == kData ? CKA_LABEL : CKA_ID;
  for (CK_OBJECT_HANDLE h : handles) {
    BinStr value;
    rc = getAttribute(h, compared, kIdBuffer, words[type], value);
    // One candidate that cannot be read ends the search with an error, even if a later one would
    // have matched.
    if (rc != 0) return rc;
    if (value == key) {
      *handle = h;
      return 0;
    }
  }
  return 0;
}

// Deletes the first object that matches and returns 8019 when there is none. words is indexed only
// after findObject has accepted the type.
int Cryptoki::destroyObject(int type, const BinStr& key) {
  static const char* const words[] = {"data", "private key", "public key", "certificate"};
  CK_OBJECT_HANDLE handle = 0;
  int rc = findObject(type, key, &handle);
  if (rc != 0) return rc;
  if (handle == 0) return absent(words[type]);
  C_DestroyObject_t destroy = nullptr;
  rc = function("C_DestroyObject", &destroy);
  if (rc != 0) return rc;
  const CK_RV rv = destroy(hSession, handle);
  if (rv != CKR_OK) return reportCkr(8016, "C_DestroyObject", "%s 객체를 삭제하는데 실패하였습니다.", words[type], rv);
  return 0;
}

// Makes room for a new object: having nothing to replace is success, while any other failure stops
// the write before a second object with the same key appears.
int Cryptoki::replaceOlder(int type, const BinStr& key) {
  const int rc = destroyObject(type, key);
  return rc == 8019 ? 0 : rc;
}

// The only link between a key pair and its stored random. Writing, reading and deleting all build
// the label here, so a changed format would hide the randoms already on tokens.
BinStr Cryptoki::randomLabel(const BinStr& id) const {
  BinStr hexId(id);
  const BinStr text = hexId.toHex();
  return zd::format("R4VID=%s", text.c_str());
}

int Cryptoki::readCert(const BinStr& id, BinStr& cert) {
  CK_OBJECT_HANDLE handle = 0;
  int rc = findObject(kCertificate, id, &handle);
  if (rc != 0) return rc;
  if (handle == 0) return absent("certificate");
  return getAttribute(handle, CKA_VALUE, kValueBuffer, "certificate", cert);
}

// The random is stored as a private object, so the token shows it only after login; before that
// the answer is 8019, as if it did not exist.
int Cryptoki::readRandom(const BinStr& id, BinStr& random) {
  CK_OBJECT_HANDLE handle = 0;
  int rc = findObject(kData, randomLabel(id), &handle);
  if (rc != 0) return rc;
  if (handle == 0) return absent("random");
  return getAttribute(handle, CKA_VALUE, kValueBuffer, "random", random);
}

// The new handle is not kept: later calls find the object again by its id or label.
int Cryptoki::createObject(CK_ATTRIBUTE* tmpl, unsigned long count, const char* word) {
  C_CreateObject_t create = nullptr;
  int rc = function("C_CreateObject", &create);
  if (rc != 0) return rc;
  CK_OBJECT_HANDLE handle = 0;
  const CK_RV rv = create(hSession, tmpl, count, &handle);
  if (rv != CKR_OK) return reportCkr(8018, "C_CreateObject", "%s를(을) 저장하는데 실패하였습니다.", word, rv);
  return 0;
}

// Stores the key as separate numbers, not as the encoded structure: modulus and exponent for RSA,
// or p, q, g and the public value for KCDSA. keyId must be set beforehand. Returns 1818 for a key
// that cannot be parsed and 1821 for another algorithm.
int Cryptoki::writePublicKey(int kind, const BinStr& algOid, const BinStr& parameters, const BinStr& publicKey,
                             const BinStr& subject) {
  if (keyId.isEmpty()) return failText(1421, "Set CKA_ID.");
  int rc = replaceOlder(kPublicKey, keyId);
  if (rc != 0) return rc;
  const CK_ULONG cls = CKO_PUBLIC_KEY;
  const BinStr name = label(kind, "PUB_KEY", keyId);
  // kSigning gives verify only, kKeyManagement encrypt and wrap only, and kBoth all three.
  const bool verify = kind != kKeyManagement;
  const bool encrypt = kind != kSigning;
  if (algOid == kRsaOid) {
    RRSAPublicKey rsa;
    if (rsa.fromASN1Object(publicKey) != 0) {
      errMsg = zd::format("%s <radavude> %s", ksc("잘못된 공개키입니다.").c_str(), rsa.getErrorMessage().c_str());
      return 1818;
    }
    const BinStr modulus(rsa.getModulus());
    const BinStr exponent(rsa.getPublicExponent());
    const CK_ULONG type = CKK_RSA;
    CK_ATTRIBUTE tmpl[] = {attr(CKA_CLASS, cls),         attr(CKA_KEY_TYPE, type),     flag(CKA_TOKEN, true),
                           flag(CKA_PRIVATE, false),     flag(CKA_VERIFY, verify),     flag(CKA_ENCRYPT, encrypt),
                           flag(CKA_WRAP, encrypt),      attr(CKA_ID, keyId),          attr(CKA_LABEL, name),
                           attr(CKA_SUBJECT, subject),   attr(CKA_MODULUS, modulus),   attr(CKA_PUBLIC_EXPONENT, exponent)};
    return createObject(tmpl, sizeof tmpl / sizeof tmpl[0], "public key");
  }
  if (algOid == kKcdsaOid) {
    ASN1Integer y;
    RKCDSAParameters domain;
    BinStr value;
    if (y.fromASN1Object(publicKey) != 0 || y.getBigInteger(value, false) != 0) {
      errMsg = zd::format("%s <radavude> %s", ksc("잘못된 공개키입니다.").c_str(), y.getErrorMessage().c_str());
      return 1818;
    }
    if (domain.fromASN1Object(parameters) != 0) {
      errMsg = zd::format("%s <radavude> %s", ksc("잘못된 공개키입니다.").c_str(), domain.getErrorMessage().c_str());
      return 1818;
    }
    // The domain values come from the algorithm parameters, not from the key. They are held in
    // locals because the template only points at them.
    const BinStr p(domain.getOddPrime()), q(domain.getOddPrimeQ()), g(domain.getGenerator());
    const CK_ULONG type = kKcdsaKeyType;
    CK_ATTRIBUTE tmpl[] = {attr(CKA_CLASS, cls),       attr(CKA_KEY_TYPE, type), flag(CKA_TOKEN, true),
                           flag(CKA_PRIVATE, false),   flag(CKA_VERIFY, verify), flag(CKA_ENCRYPT, encrypt),
                           flag(CKA_WRAP, encrypt),    attr(CKA_ID, keyId),      attr(CKA_LABEL, name),
                           attr(CKA_SUBJECT, subject), attr(CKA_PRIME, p),       attr(CKA_SUBPRIME, q),
                           attr(CKA_BASE, g),          attr(CKA_VALUE, value)};
    return createObject(tmpl, sizeof tmpl / sizeof tmpl[0], "public key");
  }
  return failText(1821, "지원하지 않는 비대칭키 알고리즘입니다.");
}

// Ignores the outcome, since the caller already has its own result to report. Besides the wrapping
// key it also removes a stored private key that keepKeyOnToken gives up.
void Cryptoki::destroyTemporary(CK_OBJECT_HANDLE key) {
  C_DestroyObject_t destroy = nullptr;
  if (function("C_DestroyObject", &destroy) == 0) destroy(hSession, key);
}

// Generates a session key on the token, encrypts the PrivateKeyInfo under it, and has the token
// unwrap the result into a permanent key object. From C_GenerateKey on, each way out must destroy
// the wrapping key.
int Cryptoki::writePrivateKey(int kind, const BinStr& subject, const BinStr& privateKeyInfo) {
  if (keyId.isEmpty()) return failText(1413, "Set CKA_ID.");
  int rc = replaceOlder(kPrivateKey, keyId);
  if (rc != 0) return rc;
  C_GenerateKey_t generate = nullptr;
  C_EncryptInit_t encryptInit = nullptr;
  C_Encrypt_t encrypt = nullptr;
  C_UnwrapKey_t unwrap = nullptr;
  // Everything is looked up before the wrapping key exists, so a missing function needs no
  // clean-up.
  rc = function("C_GenerateKey", &generate);
  if (rc == 0) rc = function("C_EncryptInit", &encryptInit);
  if (rc == 0) rc = function("C_Encrypt", &encrypt);
  if (rc == 0) rc = function("C_UnwrapKey", &unwrap);
  if (rc != 0) return rc;

  // A private key enters the token only wrapped, under a triple-DES key
  // that lives in this session alone.
  const CK_ULONG secret = CKO_SECRET_KEY, des3 = CKK_DES3;
  CK_ATTRIBUTE keyTmpl[] = {attr(CKA_CLASS, secret),  attr(CKA_KEY_TYPE, des3),  flag(CKA_TOKEN, false),
                            flag(CKA_SENSITIVE, true), flag(CKA_PRIVATE, true),   flag(CKA_ENCRYPT, true),
                            flag(CKA_DECRYPT, true),   flag(CKA_SIGN, true),      flag(CKA_VERIFY, true),
                            flag(CKA_WRAP, true),      flag(CKA_UNWRAP, true),    flag(CKA_DERIVE, true),
                            attr(CKA_LABEL, "bsDES3Label")};
  CK_MECHANISM keyGen = {CKM_DES3_KEY_GEN, nullptr, 0};
  CK_OBJECT_HANDLE wrapKey = 0;
  CK_RV rv = generate(hSession, &keyGen, keyTmpl, sizeof keyTmpl / sizeof keyTmpl[0], &wrapKey);
  if (rv != CKR_OK) return reportCkr(1820, "C_GenerateKey", "키를 생성하는데 실패하였습니다.", rv);

  // Zeros up to the next multiple of 8, a whole block when aligned.
  BinStr padded(privateKeyInfo);
  // CKM_DES3_CBC accepts only whole 8-byte blocks. A length of 635 leaves 3, so 5 zeros make 640;
  // a length of 640 gets 8 and becomes 648. The encoded structure carries its own length, so the
  // zeros do not alter it.
  const int pad = 8 - padded.getLength() % 8;
  for (int i = 0; i < pad; ++i) padded += '\0';
  // The mechanism takes a non-const pointer, so it gets a local copy of the constant.
  CK_BYTE iv[8];
  std::memcpy(iv, kWrapIv, sizeof iv);
  CK_MECHANISM cbc = {CKM_DES3_CBC, iv, sizeof iv};
  // CBC without padding gives as many bytes as it takes: the buffer fits
  // every key size.
  BinStr wrapped(padded);
  // Holds the room available before C_Encrypt and the bytes written after it.
  CK_ULONG wrappedLen = static_cast<CK_ULONG>(wrapped.getLength());
  rv = encryptInit(hSession, &cbc, wrapKey);
  if (rv == CKR_OK) {
    rv = encrypt(hSession, padded.data(), static_cast<CK_ULONG>(padded.getLength()),
                 const_cast<CK_BYTE*>(wrapped.data()), &wrappedLen);
  }
  if (rv != CKR_OK || wrappedLen > static_cast<CK_ULONG>(wrapped.getLength())) {
    destroyTemporary(wrapKey);
    return reportCkr(1806, "C_Encrypt", "데이터를 암호화하는데 실패하였습니다.", rv);
  }

  PPrivateKeyUtil util;
  BinStr oid, parameters;
  // The plain structure is parsed only to learn the algorithm, because the unwrap template must
  // name the key type.
  if (util.parsePriKeyInfo(privateKeyInfo) != 0) {
    destroyTemporary(wrapKey);
    errMsg = zd::format("%s <radavude> %s", ksc("잘못된 개인키 입니다.").c_str(), util.getErrorMessage().c_str());
    return 1300;
  }
  util.getPrivateKeyAlgorithm(oid, parameters);
  CK_ULONG keyType = 0;
  if (oid == kRsaOid) {
    keyType = CKK_RSA;
  } else if (oid == kKcdsaOid) {
    keyType = kKcdsaKeyType;
  } else {
    destroyTemporary(wrapKey);
    return failText(1821, "지원하지 않는 비대칭키 알고리즘입니다.");
  }
  const CK_ULONG cls = CKO_PRIVATE_KEY;
  const BinStr name = label(kind, "PRI_KEY", keyId);
  // Decrypting and unwrapping are granted unless the pair is for signing only; CKA_SIGN is set for
  // every kind.
  const bool forKm = kind != kSigning;
  // The key stays on the token: sensitive, never extractable.
  CK_ATTRIBUTE tmpl[] = {attr(CKA_CLASS, cls),          attr(CKA_KEY_TYPE, keyType),  flag(CKA_TOKEN, true),
                         flag(CKA_PRIVATE, true),       flag(CKA_SENSITIVE, true),    flag(CKA_EXTRACTABLE, false),
                         flag(CKA_SIGN, true),          flag(CKA_DECRYPT, forKm),     flag(CKA_UNWRAP, forKm),
                         attr(CKA_ID, keyId),           attr(CKA_LABEL, name),        attr(CKA_SUBJECT, subject)};
  CK_OBJECT_HANDLE key = 0;
  // cbc still points at iv, which the module was free to change while encrypting; unwrapping needs
  // the same start value.
  std::memcpy(iv, kWrapIv, sizeof iv);
  rv = unwrap(hSession, &cbc, wrapKey, wrapped.data(), wrappedLen, tmpl, sizeof tmpl / sizeof tmpl[0], &key);
  // Done before rv is examined, so the wrapping key goes on success and on failure alike.
  destroyTemporary(wrapKey);
  if (rv != CKR_OK) return reportCkr(8017, "C_UnwrapKey", "개인키를 저장하는데 실패하였습니다.", rv);
  return keepKeyOnToken(key);
}

// Reports through *stays whether the token holds the key as sensitive and not extractable. A
// failed read is no error but leaves *stays false; only a missing C_GetAttributeValue gives a
// nonzero result.
int Cryptoki::keyStaysOnToken(CK_OBJECT_HANDLE key, bool* stays) {
  C_GetAttributeValue_t get = nullptr;
  int rc = function("C_GetAttributeValue", &get);
  if (rc != 0) return rc;
  // Start from the unprotected values, so an attribute that the module leaves unwritten counts as
  // missing protection.
  CK_BBOOL sensitive = CK_FALSE, extractable = CK_TRUE;
  CK_ATTRIBUTE read[] = {attr(CKA_SENSITIVE, &sensitive, 1), attr(CKA_EXTRACTABLE, &extractable, 1)};
  const CK_RV rv = get(hSession, key, read, 2);
  *stays = rv == CKR_OK && read[0].ulValueLen == 1 && read[1].ulValueLen == 1 && sensitive == CK_TRUE &&
           extractable == CK_FALSE;
  return 0;
}

// Ends in one of two ways: 0 with the protection confirmed by reading it back, or an error with
// the key destroyed.
int Cryptoki::keepKeyOnToken(CK_OBJECT_HANDLE key) {
  // A token may create the key without the template's protection (sensitive,
  // not extractable), and its value could then be read out.  What it did
  // not keep is asked for once more; a token that refuses keeps no key.
  bool stays = false;
  int rc = keyStaysOnToken(key, &stays);
  // A key whose state cannot be checked is treated like an unprotected one and removed; a
  // protected one needs nothing more.
  if (rc != 0 || stays) {
    if (rc != 0) destroyTemporary(key);
    return rc;
  }
  C_SetAttributeValue_t set = nullptr;
  rc = function("C_SetAttributeValue", &set);
  if (rc != 0) {
    destroyTemporary(key);
    return rc;
  }
  CK_ATTRIBUTE protect[] = {flag(CKA_SENSITIVE, true), flag(CKA_EXTRACTABLE, false)};
  const CK_RV rv = set(hSession, key, protect, 2);
  if (rv != CKR_OK) {
    destroyTemporary(key);
    return reportCkr(8017, "C_SetAttributeValue", "개인키를 추출할 수 없게 저장하지 못하였습니다.", rv);
  }
  // Reads the attributes back instead of relying on the CKR_OK of the call that set them.
  rc = keyStaysOnToken(key, &stays);
  if (rc == 0 && stays) return 0;
  destroyTemporary(key);
  if (rc != 0) return rc;
  // Accepted, yet still not kept.
  return reportCkr(8017, "C_GetAttributeValue", "개인키를 추출할 수 없게 저장하지 못하였습니다.", rv);
}

// The certificate gets the same CKA_ID as its keys, which is how readCert, sign and
// deleteCertAndPriKey reach all of them with one id. keyId must be set beforehand.
int Cryptoki::writeCertificate(int kind, const BinStr& subject, const BinStr& cert) {
  if (keyId.isEmpty()) return failText(1412, "set CKA_ID.");
  int rc = replaceOlder(kCertificate, keyId);
  if (rc != 0) return rc;
  const CK_ULONG cls = CKO_CERTIFICATE, type = CKC_X_509;
  const BinStr name = label(kind, "CERT", keyId);
  CK_ATTRIBUTE tmpl[] = {attr(CKA_CLASS, cls), attr(CKA_CERTIFICATE_TYPE, type), flag(CKA_TOKEN, true),
                         attr(CKA_LABEL, name), attr(CKA_VALUE, cert),           attr(CKA_ID, keyId),
                         attr(CKA_SUBJECT, subject)};
  return createObject(tmpl, sizeof tmpl / sizeof tmpl[0], "certificate");
}

// A data object is found by label, so no CKA_ID is stored. CKA_PRIVATE keeps it hidden until
// login.
int Cryptoki::writeRandom(const BinStr& random) {
  if (keyId.isEmpty()) return failText(1422, "Set CKA_ID.");
  const BinStr name = randomLabel(keyId);
  int rc = replaceOlder(kData, name);
  if (rc != 0) return rc;
  const CK_ULONG cls = CKO_DATA;
  CK_ATTRIBUTE tmpl[] = {attr(CKA_CLASS, cls),     flag(CKA_TOKEN, true),           flag(CKA_PRIVATE, true),
                         flag(CKA_MODIFIABLE, true), attr(CKA_LABEL, name),         attr(CKA_APPLICATION, kApplication),
                         attr(CKA_VALUE, random)};
  return createObject(tmpl, sizeof tmpl / sizeof tmpl[0], "random");
}

// Checks everything it can before the first write: the certificate, its usage, the key id,
// duplicates and the private key. Then it writes public key, private key, certificate and random
// in that order. Needs a logged-in session.
int Cryptoki::writeCertAndPriKey(const BinStr& cert, const BinStr& privateKeyInfo) {
  PCertUtil parsed;
  if (parsed.parseCertificate(cert) != 0) {
    errMsg = zd::format("%s <radavude> %s", ksc("잘못된 인증서 입니다.").c_str(), parsed.getErrorMessage().c_str());
    return 1200;
  }
  const int kind = kindOf(parsed);
  if (kind < 0) return failText(1200, "This certificate is not for the signing or the encryption.");
  BinStr oid, parameters;
  parsed.getSubjectPublicKeyAlgorithm(&oid, &parameters);
  const BinStr publicKey(parsed.getSubjectPublicKey());
  const BinStr subject(parsed.getSubject());
  QKHash sha1;
  BinStr id;
  // The id depends on the public key alone, so a renewed certificate for the same key pair gets
  // the same id.
  if (parsed.getStatus() != 0 || sha1.DigestData(QKCrypto::algId_SHA1(), publicKey, id) != 0) {
    return failText(1200, "키 식별자를 생성하는데 실패하였습니다.");
  }
  // The write methods below take the id from this member, and it stays set after the call returns.
  keyId = id;

  // Has to come before any write: the write methods replace objects with the same id, which would
  // destroy an existing pair instead of refusing with 8020.
  int count = 0;
  int rc = getCertCount(&count);
  if (rc != 0) return rc;
  for (int i = 0; i < count; ++i) {
    int otherKind = 0;
    BinStr dn, otherId;
    rc = getCertInfo(i, &otherKind, dn, otherId);
    if (rc != 0) return rc;
    if (otherId == keyId) return failText(8020, "이미 존재하는 KeyID입니다.");
  }

  PPrivateKey key;
  BinStr random;
  // Works on a copy, because writePrivateKey still needs the caller's bytes unchanged.
  BinStr keyCopy(privateKeyInfo);
  rc = key.getRandomNumber(keyCopy, random, true);
  // A key without a random is acceptable: random stays empty and the last write is skipped. Any
  // other failure means the key is unusable.
  if (rc != 0 && rc != PPrivateKey::kAbsent) {
    errMsg = zd::format("%s <radavude> %s", ksc("잘못된 개인키 입니다.").c_str(), key.getErrorMessage().c_str());
    return 1300;
  }

  rc = writePublicKey(kind, oid, parameters, publicKey, subject);
  if (rc != 0) return rc;
  // A failed step takes back what the earlier ones wrote; its own text is
  // what the caller reads.
  const auto undo = [&](std::initializer_list<int> types) {
    const BinStr kept(errMsg);
    // Results are ignored, so one object that cannot be deleted does not keep the others from
    // being tried.
    for (int type : types) destroyObject(type, keyId);
    errMsg = kept;
  };
  rc = writePrivateKey(kind, subject, privateKeyInfo);
  if (rc != 0) {
    // Each list names only what the finished steps wrote; the failed step has left no object of
    // its own to name.
    undo({kPublicKey});
    return rc;
  }
  rc = writeCertificate(kind, subject, cert);
  if (rc != 0) {
    undo({kPrivateKey, kPublicKey});
    return rc;
  }
  // The random is stored for signing pairs and for pairs with both uses, not for pure key
  // management pairs.
  if (kind != kKeyManagement && !random.isEmpty()) {
    rc = writeRandom(random);
    if (rc != 0) {
      undo({kPrivateKey, kPublicKey, kCertificate});
      return rc;
    }
  }
  return 0;
}

// Removes the pair's four objects. Missing ones are passed over, since a key management pair, for
// example, has no random. Any other failure stops at once, and the types later in the list then
// stay on the token.
int Cryptoki::deleteCertAndPriKey(const BinStr& id) {
  const int types[] = {kPrivateKey, kPublicKey, kCertificate, kData};
  int found = 0;
  for (int type : types) {
    const int rc = destroyObject(type, type == kData ? randomLabel(id) : id);
    if (rc == 8019) continue;
    if (rc != 0) return rc;
    ++found;
  }
  // Nothing of that key id on the token: nothing was deleted, and the
  // caller hears so.
  if (found == 0) return absent("certificate");
  return 0;
}

// Signs with the private key whose CKA_ID is id, and needs a login for the token to show that key.
// RSA takes SHA-1 or SHA-256, KCDSA takes SHA-256 or HAS-160; other pairings give 1803. signature
// is written only on success.
int Cryptoki::sign(const BinStr& id, int hashAlg, const BinStr& data, BinStr& signature) {
  CK_OBJECT_HANDLE key = 0;
  int rc = findObject(kPrivateKey, id, &key);
  if (rc != 0) return rc;
  if (key == 0) return absent("private key");
  C_SignInit_t signInit = nullptr;
  C_Sign_t doSign = nullptr;
  rc = function("C_SignInit", &signInit);
  if (rc == 0) rc = function("C_Sign", &doSign);
  if (rc != 0) return rc;
  // Unless nTokenKind is 3, the key's CKA_SIGN is switched on before each signature, and a token
  // that refuses ends the call with 1809.
  if (nTokenKind != 3) {
    C_SetAttributeValue_t set = nullptr;
    rc = function("C_SetAttributeValue", &set);
    if (rc != 0) return rc;
    CK_ATTRIBUTE on = flag(CKA_SIGN, true);
    const CK_RV rv = set(hSession, key, &on, 1);
    if (rv != CKR_OK) return reportCkr(1809, "C_SetAttributeValue", "서명값을 생성하는데 실패하였습니다.", rv);
  }
  BinStr typeBytes;
  rc = getAttribute(key, CKA_KEY_TYPE, sizeof(CK_KEY_TYPE), "CK_KEY_TYPE", typeBytes);
  if (rc != 0) return rc;
  CK_KEY_TYPE keyType = 0;
  // The value is copied bytewise into a CK_KEY_TYPE, so a shorter one would leave part of keyType
  // unset.
  if (typeBytes.getLength() != static_cast<int>(sizeof keyType)) {
    errMsg = zd::format(ksc("%s 객체 값을 획득하는데 실패하였습니다.").c_str(), "CK_KEY_TYPE");
    return 8013;
  }
  std::memcpy(&keyType, typeBytes.data(), sizeof keyType);

  // This mechanism pads and signs but does not hash, so for RSA the digest and its header are
  // prepared here. For KCDSA the mechanism is replaced below.
  CK_MECHANISM mechanism = {CKM_RSA_PKCS, nullptr, 0};
  BinStr input;
  if (keyType == CKK_RSA) {
    const CK_BYTE* header = nullptr;
    int headerLen = 0;
    if (hashAlg == QKCrypto::algId_SHA1()) {
      header = kSha1Info;
      headerLen = sizeof kSha1Info;
    } else if (hashAlg == QKCrypto::algId_SHA256()) {
      header = kSha256Info;
      headerLen = sizeof kSha256Info;
    } else {
      return failText(1803, "지원되지 않는 HASH 알고리즘입니다.");
    }
    QKHash hash;
    BinStr digest;
    if (hash.DigestData(hashAlg, data, digest) != 0) return failText(1811, "메시지 다이제스트를 생성하는데 실패하였습니다.");
    // The input is header plus digest: 15 + 20 = 35 bytes for SHA-1, 19 + 32 = 51 for SHA-256.
    input.setData(header, headerLen);
    input += digest;
  } else if (keyType == kKcdsaKeyType) {
    if (hashAlg == QKCrypto::algId_SHA256()) {
      mechanism.mechanism = kKcdsaSha256;
    } else if (hashAlg == QKCrypto::algId_HAS160()) {
      mechanism.mechanism = kKcdsaHas160;
    } else {
      return failText(1803, "지원되지 않는 HASH 알고리즘입니다.");
    }
    // The whole message goes to the token; hashing it here as well would sign the digest of a
    // digest.
    input = data;
  } else {
    return failText(1821, "지원하지 않는 비대칭키 알고리즘입니다.");
  }
  CK_RV rv = signInit(hSession, &mechanism, key);
  if (rv != CKR_OK) return reportCkr(1809, "C_SignInit", "서명값을 생성하는데 실패하였습니다.", rv);
  std::vector<CK_BYTE> buffer(kSignatureBuffer);
  // Tells the module how much room there is and comes back as the signature's length, which is
  // checked before the buffer is read.
  CK_ULONG len = kSignatureBuffer;
  rv = doSign(hSession, input.data(), static_cast<CK_ULONG>(input.getLength()), buffer.data(), &len);
  if (rv != CKR_OK || len > kSignatureBuffer) return reportCkr(1809, "C_Sign", "서명값을 생성하는데 실패하였습니다.", rv);
  signature.setData(buffer.data(), static_cast<int>(len));
  return 0;
}
