/*
 * Encrypts and decrypts in three ways that share one translation of algorithm and mode. The
 * one-shot calls take a raw key, prepare it and run the cipher at once; the NoGenKey calls take a
 * schedule from GenerateKey and write schedule and IV back, so that chunks chain. Init, Update and
 * Final build on these: they gather input in remainder, let the first call replace key by its
 * schedule, and leave padding to Final. In the RSA modes Update only gathers, and Final runs the
 * one-shot. Failures return a step code and leave their text in the base class.
 */
#include "src/QKCrypto/QKEncrypt.h"

#include <cstring>

#include "base/ErrorTrail.h"
#include "engine/cipher/neat.h"
#include "engine/cipher/nes.h"
#include "engine/core/zeft.h"
#include "platform/platform.h"
#include "src/QKCrypto/WorkArea.h"

namespace {

constexpr const char* kCls = "QKEncrypt";
constexpr int kGenKeyMaxLen = 1200;  // GENKEY_MAX_LEN: every engine schedule fits
constexpr int kIvWork = 32;
// Size of a NEAT schedule as it is passed around. zd::NeatSubkeys is copied into and out of such
// an area, so it must not outgrow it.
constexpr int kNeatSchedule = 256;
constexpr int kNeatKey = 16;
constexpr int kRsaArea = 2048;
// Update puts nothing out below this. It also keeps the amount to process positive, as at most 95
// octets are held back.
constexpr int kStagedThreshold = 1024;

// These are engine numbers, to be compared with e; kAlgRc4 below is a system number, to be
// compared with the caller's algorithm. NEAT is 118 in the one and 18 in the other.
constexpr int kZeftNeat = 118;
constexpr int kZeftNes = 120;
constexpr int kZeftDesEde2 = 11002;
constexpr int kZeftDesEde3 = 11003;
constexpr int kAlgRc4 = 28;

bool isRsa(int algId) { return algId == 36 || algId == 37 || algId == 38 || algId == 40 || algId == 41; }
bool publicKeyMode(int m) { return m == ZEFT_MODE_PUBLIC || m == ZEFT_MODE_PRIVATE; }

// What a staged Update holds back, so that Final always has whole units.
int holdBackUnit(int algId) {
  // Goes by the system number. The unit has to be a multiple of the cipher's block, or Update
  // would cut inside a block; 20, ARIA, gets two of its 16-octet blocks, and 28, the stream cipher
  // RC4, can be cut anywhere.
  switch (algId) {
    case 17:
    case 18: return 16;
    case 20: return 32;
    case 28: return 1;
    default: return 8;
  }
}

// The key the engine schedules for algorithm e.  Two-key triple DES runs as
// three-key triple DES with K1 K2 K1 (e changes to match); false when the key
// is too short to hold K1 K2.
bool engineKey(int& e, const BinStr& key, BinStr& out) {
  if (e != kZeftDesEde2) {
    out = key;
    return true;
  }
  if (key.getLength() < 16) return false;
  // Only the first 16 octets count: K1 K2 becomes the 24 octets K1 K2 K1, whatever follows in key.
  out.setData(key.data(), 16);
  BinStr k1(key.data(), 8);
  out += k1;
  e = kZeftDesEde3;
  return true;
}

// The engine's padding number; public-key modes and RC4 take none (0).
// -1 for a padding the translation does not know.
int enginePadding(int algId, int m, int padding) {
  return publicKeyMode(m) || algId == kAlgRc4 ? 0 : QKCrypto::toZeftPadding(padding);
}

// Fills a local struct and copies its octets, so out needs no alignment. The callers must have
// tested for 16 key octets and provide kNeatSchedule octets of room. The local copy is wiped
// because it holds key material.
void neatScheduleInto(const BinStr& key, unsigned char* out) {
  zd::NeatSubkeys subkeys;
  zd::QK_NeatKeySchedule(&subkeys, key.data());
  std::memcpy(out, &subkeys, sizeof subkeys);
  zd::secureWipe(&subkeys, sizeof subkeys);
}

BinStr engineVar(bool decrypting, int e, int m, int p) {
  return zd::format(decrypting ? "[ZEFT_DecryptData] nAlgID = %d, nEncMode = %d, nPaddintType = %d"
                               : "[ZEFT_EncryptData] nAlgID = %d, nEncMode = %d, nPaddintType = %d",
                    e, m, p);
}

// Returns the engine's result, 0 for success. outLen carries the room in and the length out. key
// and iv are not const, so callers pass working copies.
int engineCrypt(bool decrypting, unsigned char* key, int keyLen, int e, int m, unsigned char* out, int* outLen,
                const BinStr& in, unsigned char* iv, int ivLen, int p) {
  return decrypting ? ZEFT_DecryptData(key, keyLen, e, m, out, outLen, in.data(), in.getLength(), iv, ivLen, p)
                    : ZEFT_EncryptData(key, keyLen, e, m, out, outLen, in.data(), in.getLength(), iv, ivLen, p);
}

// The schedule is read into a local struct, so the caller's area stays as it was. r is kept so
// that the wipe comes before the return on success and failure alike.
int neatCbc(bool decrypting, const unsigned char* schedule, unsigned char* iv, int ivLen, const unsigned char* in,
            int inLen, unsigned char* out, int* outLen, int type) {
  zd::NeatSubkeys subkeys;
  std::memcpy(&subkeys, schedule, sizeof subkeys);
  const int r = decrypting ? zd::QK_DecryptNeatCBC(&subkeys, iv, ivLen, in, inLen, out, outLen, type)
                           : zd::QK_EncryptNeatCBC(&subkeys, iv, ivLen, in, inLen, out, outLen, type);
  zd::secureWipe(&subkeys, sizeof subkeys);
  return r;
}

}  // namespace

int QKEncrypt::engineAlgMode(const char* method, int a, int md, int& e, int& m) {
  e = toZeftAlgId(a);
  if (e < 0) {
    QK_UNKNOWN_ALG(kCls, method, a, 1);
    return 1;
  }
  m = toZeftMode(md);
  if (m < 0) {
    setErrorInfo(__FILE__, __LINE__, kCls, method, zd::format("The Mode(%d) does not supported.", md).c_str(),
                 2, "");
    return 2;
  }
  return 0;
}

int QKEncrypt::refusePadding(const char* method, int padding, int code) {
  setErrorInfo(__FILE__, __LINE__, kCls, method,
               zd::format("The PaddingType(%d) does not supported.", padding).c_str(), code, "");
  return code;
}

int QKEncrypt::neatFailed(const char* method, bool decrypting, int r) {
  setErrorInfo(__FILE__, __LINE__, kCls, method, "NEAT", 6,
               zd::format(decrypting ? "Failed QK_DecryptNeatCBC : ErrCode = %d."
                                     : "Failed QK_EncryptNeatCBC : ErrCode = %d.",
                          r)
                   .c_str());
  return 6;
}

// ---- One-shot ----

int QKEncrypt::EncryptData(int algId_, int mode_, const BinStr& key_, const BinStr& iv_, const BinStr& in,
                           BinStr& out, int padding) {
  return oneShot(false, algId_, mode_, key_, iv_, in, out, padding);
}

int QKEncrypt::DecryptData(int algId_, int mode_, const BinStr& key_, const BinStr& iv_, const BinStr& in,
                           BinStr& out, int padding) {
  return oneShot(true, algId_, mode_, key_, iv_, in, out, padding);
}

// Room for the result: 100 octets of input ask for 116 with NEAT, 132 with NES, 612 with another
// cipher, and 2048 with RSA whatever the input. An unknown algorithm gets the 512 extra too;
// oneShot refuses it later.
int QKEncrypt::OutputBound(int a, int inLen) {
  if (inLen < 0) inLen = 0;
  if (isRsa(a)) return kRsaArea;
  const int e = toZeftAlgId(a);
  if (e == kZeftNeat) return inLen + 16;
  if (e == kZeftNes) return inLen + 32;
  return inLen + 512;
}

// outLen must hold the size of the caller's area on entry, for which OutputBound gives the figure;
// on success it holds the length of the result.
int QKEncrypt::EncryptInto(int algId_, int mode_, const BinStr& key_, const BinStr& iv_, const BinStr& in,
                           unsigned char* out, int* outLen, int padding) {
  return oneShot(false, algId_, mode_, key_, iv_, in, out, outLen, padding);
}

int QKEncrypt::DecryptInto(int algId_, int mode_, const BinStr& key_, const BinStr& iv_, const BinStr& in,
                           unsigned char* out, int* outLen, int padding) {
  return oneShot(true, algId_, mode_, key_, iv_, in, out, outLen, padding);
}

// The one-shot into an area of its own, which the result is copied out of.
int QKEncrypt::oneShot(bool decrypting, int a, int md, const BinStr& k, const BinStr& v, const BinStr& in,
                       BinStr& out, int padding) {
  const char* method = decrypting ? "DecryptData" : "EncryptData";
  WorkArea area(OutputBound(a, in.getLength()));
  // The area is made before the algorithm is checked, so a failed allocation picks its code here
  // by kind: 24 for RSA, 19 for NEAT and NES, 26 for the rest.
  if (!area) {
    const int e = toZeftAlgId(a);
    if (isRsa(a)) {
      setErrorInfo(__FILE__, __LINE__, kCls, method, "pKey", 24, "Memory(pKey) allocation is failed.");
      return 24;
    }
    if (e == kZeftNeat || e == kZeftNes) {
      setErrorInfo(__FILE__, __LINE__, kCls, method, "ucOut", 19, "Momory allocation is failed.");
      return 19;
    }
    setErrorInfo(__FILE__, __LINE__, kCls, method, "Momory allocation is failed.", 26, "");
    return 26;
  }
  int len = area.size();
  if (const int code = oneShot(decrypting, a, md, k, v, in, area.get(), &len, padding)) return code;
  out.setData(area.get(), len);
  return 0;
}

int QKEncrypt::oneShot(bool decrypting, int a, int md, const BinStr& k, const BinStr& v, const BinStr& in,
                       unsigned char* out, int* outLen, int padding) {
  const char* method = decrypting ? "DecryptData" : "EncryptData";
  int e = 0, m = 0;
  if (const int code = engineAlgMode(method, a, md, e, m)) return code;
  const int p = enginePadding(a, m, padding);
  if (p < 0) return refusePadding(method, padding, 3);

  if (isRsa(a)) {
    // RSA takes the key octets as they are, with no schedule. The engine gets copies, as its key
    // and IV parameters are not const while k and v belong to the caller.
    WorkArea keyCopy(k.getLength());
    WorkArea ivCopy(v.getLength());
    if (!keyCopy || !ivCopy) {
      setErrorInfo(__FILE__, __LINE__, kCls, method, "pKey", 24, "Memory(pKey) allocation is failed.");
      return 24;
    }
    std::memcpy(keyCopy.get(), k.data(), k.getLength());
    std::memcpy(ivCopy.get(), v.data(), v.getLength());
    const int r = engineCrypt(decrypting, keyCopy.get(), k.getLength(), e, m, out, outLen, in, ivCopy.get(),
                              v.getLength(), p);
    if (r != 0) {
      const int code = decrypting ? 9 : 16;
      QK_ENGINE_FAIL(kCls, method, engineVar(decrypting, e, m, p).c_str(), code, r);
      return code;
    }
    return 0;
  }

  if (e == kZeftNeat || e == kZeftNes) {
    const bool neat = e == kZeftNeat;
    if (m != ZEFT_MODE_CBC) {
      setErrorInfo(__FILE__, __LINE__, kCls, method, "Mode", 18,
                   neat ? "The NEAT algorithm only support CBC mode." : "The NES algorithm only support CBC mode.");
      return 18;
    }
    // The system's padding number is tested here, not the translated p: 2 is PKCS#5, 3 the SSL
    // form, which becomes the flag ssl below.
    if (!neat && padding != 2 && padding != 3) {
      setErrorInfo(__FILE__, __LINE__, kCls, method, "ucOut", 23,
                   "The NES Algorithm only PKCS5 and SSL padding supported.");
      return 23;
    }
    // The cipher reads its IV size from here whatever the caller gave.
    WorkArea ivCopy(v.getLength() + kIvWork);
    if (!ivCopy) {
      setErrorInfo(__FILE__, __LINE__, kCls, method, "ucOut", 19, "Momory allocation is failed.");
      return 19;
    }
    std::memcpy(ivCopy.get(), v.data(), v.getLength());
    if (neat) {
      // The schedule reads 16 key octets: a shorter key is refused, not read past.
      if (k.getLength() < kNeatKey) {
        setErrorInfo(__FILE__, __LINE__, kCls, method, "NEAT", 6,
                     zd::format("The NEAT key(%d) must be %d bytes.", k.getLength(), kNeatKey).c_str());
        return 6;
      }
      WorkArea schedule(kNeatSchedule);
      if (!schedule) {
        setErrorInfo(__FILE__, __LINE__, kCls, method, "calloc", 2, "The memory allocation is failed");
        return 2;
      }
      neatScheduleInto(k, schedule.get());
      // padding goes in untranslated: enginePadding has already refused numbers outside 0 to 4,
      // and NEAT takes those as they are.
      const int r = neatCbc(decrypting, schedule.get(), ivCopy.get(), v.getLength(), in.data(), in.getLength(), out, outLen, padding);
      if (r != 0) return neatFailed(method, decrypting, r);
    } else {
      const int ssl = padding == 3 ? 1 : 0;
      unsigned char* ivp = ivCopy.get();
      const int r = decrypting ? zd::DecryptNesCBC(k.data(), k.getLength(), ivp, v.getLength(), in.data(),
                                               in.getLength(), out, outLen, ssl)
                               : zd::EncryptNesCBC(k.data(), k.getLength(), ivp, v.getLength(), in.data(),
                                               in.getLength(), out, outLen, ssl);
      if (r != 0) {
        setErrorInfo(__FILE__, __LINE__, kCls, method, "NES", 20,
                     zd::format(decrypting ? "Failed DecryptNesCBC : ErrCode = %d."
                                           : "Failed EncryptNesCBC : ErrCode = %d.",
                                r)
                         .c_str());
        return 20;
      }
    }
    return 0;
  }

  // Engine ciphers.  The IV and the key are checked before they are copied.
  const BinStr var = engineVar(decrypting, e, m, p);
  // ivWork holds 32 octets, so a longer IV must be refused before the copy. The report uses the
  // engine's own error number, though the engine has not been called with it.
  if (v.getLength() > kIvWork) {
    QK_ENGINE_FAIL(kCls, method, var.c_str(), 27, ZEFT_STAGE_INIT + ZEFT_INVALID_INIT_VECTOR);
    return 27;
  }
  // A short IV is followed by zeros here, but the engine is told its real length.
  unsigned char ivWork[kIvWork] = {};
  std::memcpy(ivWork, v.data(), v.getLength());
  BinStr rawKey;
  // e can change from 11002 to 11003 here. var was made before and still names the caller's
  // algorithm in reports.
  if (!engineKey(e, k, rawKey)) {
    QK_ENGINE_FAIL(kCls, method, decrypting ? "ZEFT_GenerateKey" : "ZEFT_GenerateKey error", 25, ZEFT_INVALID_DATA);
    return 25;
  }
  if (rawKey.getStatus() != 0) {
    setErrorInfo(__FILE__, __LINE__, kCls, method, "pKey", 24, "Memory(pKey) allocation is failed.");
    return 24;
  }
  // A schedule of the largest size on the stack, wiped when it goes.
  unsigned char schedule[kGenKeyMaxLen];
  zd::ScopedWipe wipe;
  wipe.add(schedule, sizeof schedule);
  int scheduleLen = kGenKeyMaxLen;
  if (publicKeyMode(m)) {
    std::memset(schedule, 0, sizeof schedule);
  } else {
    const int r = ZEFT_GenerateKey(schedule, &scheduleLen, e, rawKey.data(), rawKey.getLength());
    if (r != 0) {
      QK_ENGINE_FAIL(kCls, method, decrypting ? "ZEFT_GenerateKey" : "ZEFT_GenerateKey error", 25, r);
      return 25;
    }
  }
  const int r = engineCrypt(decrypting, schedule, scheduleLen, e, m, out, outLen, in, ivWork, v.getLength(), p);
  // The wipe comes before the test of r so that both ways out have it; the schedule is wiped by
  // the scope guard.
  zd::secureWipe(ivWork, sizeof ivWork);
  if (r != 0) {
    QK_ENGINE_FAIL(kCls, method, var.c_str(), 27, r);
    return 27;
  }
  return 0;
}

// ---- RSA with a loaded key ----

int QKEncrypt::EncryptWithKey(QKKey& k, int md, const BinStr& in, BinStr& out) { return withKey(false, k, md, in, out); }
int QKEncrypt::DecryptWithKey(QKKey& k, int md, const BinStr& in, BinStr& out) { return withKey(true, k, md, in, out); }

// The algorithm comes from the loaded key, so the caller gives only the mode. No padding is chosen
// here, and the report shows 0 for it.
int QKEncrypt::withKey(bool decrypting, QKKey& k, int md, const BinStr& in, BinStr& out) {
  const char* method = decrypting ? "DecryptData" : "EncryptData";
  int e = 0, m = 0;
  if (const int code = engineAlgMode(method, k.algId(), md, e, m)) return code;
  unsigned char area[kRsaArea];
  int len = kRsaArea;
  const int r = decrypting ? ZEFT_DecryptDataWithKey(k.engineKey(), e, m, area, &len, in.data(), in.getLength())
                           : ZEFT_EncryptDataWithKey(k.engineKey(), e, m, area, &len, in.data(), in.getLength());
  if (r != 0) {
    // The area can hold message data, so it is wiped on failure too.
    zd::secureWipe(area, sizeof area);
    const int code = decrypting ? 9 : 16;
    QK_ENGINE_FAIL(kCls, method, engineVar(decrypting, e, m, 0).c_str(), code, r);
    return code;
  }
  out.setData(area, len);
  zd::secureWipe(area, sizeof area);
  return 0;
}

// ---- Key schedules and chunks ----

int QKEncrypt::GenerateKey(int a, const BinStr& k, BinStr& schedule) {
  // A schedule belongs to its algorithm: it has to go to the NoGenKey calls with the same number.
  // schedule is set only on success, so a failure leaves it unchanged.
  int e = toZeftAlgId(a);
  if (e < 0) {
    QK_UNKNOWN_ALG(kCls, "GenerateKey", a, 1);
    return 1;
  }
  if (e == kZeftNeat) {
    if (k.getLength() < kNeatKey) {
      setErrorInfo(__FILE__, __LINE__, kCls, "GenerateKey", "QK_NeatKeySchedule", 3,
                   zd::format("The NEAT key(%d) must be %d bytes.", k.getLength(), kNeatKey).c_str());
      return 3;
    }
    WorkArea area(kNeatSchedule);
    if (!area) {
      setErrorInfo(__FILE__, __LINE__, kCls, "GenerateKey", "calloc", 2, "The memory allocation is failed");
      return 2;
    }
    neatScheduleInto(k, area.get());
    // All 256 octets are stored, since noGenKey knows a NEAT schedule by this exact length.
    schedule.setData(area.get(), kNeatSchedule);
    return 0;
  }
  // The staged path runs two-key triple DES too, as the one-shot path does.
  BinStr rawKey;
  if (!engineKey(e, k, rawKey)) {
    QK_ENGINE_FAIL(kCls, "GenerateKey", "ZEFT_GenerateKey", 3, ZEFT_INVALID_DATA);
    return 3;
  }
  WorkArea area(kGenKeyMaxLen);
  int len = kGenKeyMaxLen;
  // A failed allocation is turned into the engine's memory error, so that one report serves both
  // cases.
  const int r = area ? ZEFT_GenerateKey(area.get(), &len, e, rawKey.data(), rawKey.getLength()) : ZEFT_MEMORY_ERROR;
  if (r != 0) {
    QK_ENGINE_FAIL(kCls, "GenerateKey", "ZEFT_GenerateKey", 3, r);
    return 3;
  }
  schedule.setData(area.get(), len);
  return 0;
}

// schedule and v are both input and output: passing the same two strings to the next call
// continues the message. To start over, the caller needs the schedule and IV it began with.
int QKEncrypt::EncryptData_NoGenKey(int a, int md, BinStr& schedule, BinStr& v, const unsigned char* in, int inLen,
                                    BinStr& out, int padding) {
  return noGenKey(false, a, md, schedule, v, in, inLen, out, padding);
}

int QKEncrypt::DecryptData_NoGenKey(int a, int md, BinStr& schedule, BinStr& v, const unsigned char* in, int inLen,
                                    BinStr& out, int padding) {
  return noGenKey(true, a, md, schedule, v, in, inLen, out, padding);
}

int QKEncrypt::EncryptData_NoGenKey(int a, int md, BinStr& schedule, BinStr& v, const BinStr& in, BinStr& out,
                                    int padding) {
  return noGenKey(false, a, md, schedule, v, in.data(), in.getLength(), out, padding);
}

int QKEncrypt::DecryptData_NoGenKey(int a, int md, BinStr& schedule, BinStr& v, const BinStr& in, BinStr& out,
                                    int padding) {
  return noGenKey(true, a, md, schedule, v, in.data(), in.getLength(), out, padding);
}

int QKEncrypt::noGenKey(bool decrypting, int a, int md, BinStr& schedule, BinStr& v, const unsigned char* in,
                        int inLen, BinStr& out, int padding) {
  const char* method = decrypting ? "DecryptData_NoGenKey" : "EncryptData_NoGenKey";
  int e = 0, m = 0;
  if (const int code = engineAlgMode(method, a, md, e, m)) return code;
  const int scheduleLen = schedule.getLength();
  if (scheduleLen > kGenKeyMaxLen) {
    setErrorInfo(__FILE__, __LINE__, kCls, method,
                 zd::format("The key(%d) is longer than GENKEY_MAX_LEN(%d).", scheduleLen, kGenKeyMaxLen).c_str(),
                 3, "");
    return 3;
  }
  // A null input counts as empty rather than as an error, so the cipher still runs and an empty
  // last chunk can be padded.
  if (!in || inLen < 0) inLen = 0;
  const int capacity = inLen + 512;
  WorkArea area(capacity);
  if (!area) {
    setErrorInfo(__FILE__, __LINE__, kCls, method, "Momory allocation is failed.", 5, "");
    return 5;
  }
  if (v.getLength() > kIvWork) {
    QK_ENGINE_FAIL(kCls, method, engineVar(decrypting, e, m, 0).c_str(), 6, ZEFT_STAGE_INIT + ZEFT_INVALID_INIT_VECTOR);
    return 6;
  }
  unsigned char ivWork[kIvWork] = {};
  std::memcpy(ivWork, v.data(), v.getLength());
  int len = capacity;

  if (e == kZeftNeat) {
    const int type = toNeatPadding(padding);
    if (type < 0) return refusePadding(method, padding, 4);
    // Only a whole NEAT schedule is used as one.
    if (scheduleLen != kNeatSchedule) {
      setErrorInfo(__FILE__, __LINE__, kCls, method,
                   zd::format("The key(%d) is not a NEAT schedule(%d).", scheduleLen, kNeatSchedule).c_str(), 3,
                   "");
      return 3;
    }
    WorkArea neatArea(kNeatSchedule);
    if (!neatArea) {
      setErrorInfo(__FILE__, __LINE__, kCls, method, "calloc", 5, "The memory allocation is failed");
      return 5;
    }
    std::memcpy(neatArea.get(), schedule.data(), kNeatSchedule);
    const int r = neatCbc(decrypting, neatArea.get(), ivWork, v.getLength(), in, inLen, area.get(), &len, type);
    if (r != 0) return neatFailed(method, decrypting, r);
    schedule.setData(neatArea.get(), kNeatSchedule);
  } else {
    // GenerateKey made this schedule as three-key triple DES, so the cipher number has to follow
    // or the two would not match.
    if (e == kZeftDesEde2) e = kZeftDesEde3;
    const int p = enginePadding(a, m, padding);
    if (p < 0) return refusePadding(method, padding, 4);
    WorkArea keyArea(kGenKeyMaxLen);
    if (!keyArea) {
      setErrorInfo(__FILE__, __LINE__, kCls, method, "Momory allocation is failed.", 5, "");
      return 5;
    }
    std::memcpy(keyArea.get(), schedule.data(), scheduleLen);
    const BinStr data(in, inLen);
    const int r = engineCrypt(decrypting, keyArea.get(), scheduleLen, e, m, area.get(), &len, data, ivWork,
                              v.getLength(), p);
    if (r != 0) {
      QK_ENGINE_FAIL(kCls, method, engineVar(decrypting, e, m, p).c_str(), 6, r);
      return 6;
    }
    // Carries whatever the engine changed in its copy over to the next chunk. This matters for a
    // cipher such as RC4, whose state moves on with each octet.
    schedule.setData(keyArea.get(), scheduleLen);
  }
  out.setData(area.get(), len);
  // v keeps its length and takes the IV as the cipher left it, from which the next chunk goes on.
  // A failure returns before any write-back, so out, schedule and v are then unchanged.
  v.setData(ivWork, v.getLength());
  zd::secureWipe(ivWork, sizeof ivWork);
  return 0;
}

// ---- Staged ----

int QKEncrypt::Init(int a, int md, const BinStr& k, const BinStr& v) {
  // Drops what an unfinished message left behind. Nothing is checked here: a bad algorithm, mode
  // or key shows at the first Update or Final that uses it. key holds the raw key until
  // makeSchedule runs.
  remainder.clear();
  algId = a;
  mode = md;
  key = k;
  iv = v;
  firstCall = 1;
  return 0;
}

// Replaces the raw key by its schedule. Clearing firstCall stops a second run, which would
// schedule the schedule; after a failure key and firstCall stay as they were, so the next call
// tries again.
int QKEncrypt::makeSchedule(const char* method) {
  BinStr schedule;
  if (GenerateKey(algId, key, schedule) != 0) {
    setErrorInfo(__FILE__, __LINE__, kCls, method, "this", 1, getErrorMsg().c_str());
    return 1;
  }
  key = schedule;
  firstCall = 0;
  return 0;
}

int QKEncrypt::EncryptData_Update(const BinStr& in, BinStr* out) { return update(false, in, out); }
int QKEncrypt::DecryptData_Update(const BinStr& in, BinStr* out) { return update(true, in, out); }
int QKEncrypt::EncryptData_Final(BinStr* out, int padding) { return final(false, out, padding); }
int QKEncrypt::DecryptData_Final(BinStr* out, int padding) { return final(true, out, padding); }

int QKEncrypt::update(bool decrypting, const BinStr& in, BinStr* out) {
  const char* method = decrypting ? "DecryptData_Update" : "EncryptData_Update";
  // The input joins remainder before any test, so it is kept even when the call fails.
  remainder += in;
  if (out) out->clear();
  if (mode == 1 || mode == 2) return 0;  // RSA: everything waits for Final
  if (firstCall && makeSchedule(method)) return 1;
  const int length = remainder.getLength();
  // Success with an empty out is normal: short inputs are gathered until 1024 octets are there.
  if (length < kStagedThreshold) return 0;
  if (!out) {
    setErrorInfo(__FILE__, __LINE__, kCls, method, "pOutput is NULL", 2, "");
    return 2;
  }
  const int b = holdBackUnit(algId);
  // Leaves the odd octets and two whole units behind. With 1030 octets and a unit of 16 that is
  // 1030 - 6 - 32 = 992 to process, and 38 stay. The part processed is a whole number of units, as
  // padding 0 needs, and when decrypting the padded last block stays for Final.
  const int n = length - length % b - 2 * b;
  if (noGenKey(decrypting, algId, mode, key, iv, remainder.data(), n, *out, 0) != 0) {
    setErrorInfo(__FILE__, __LINE__, kCls, method, "this", 3, getErrorMsg().c_str());
    return 3;
  }
  // rest is a copy made first, because its source lies inside remainder, which the assignment
  // overwrites.
  const BinStr rest(remainder.data() + n, length - n);
  remainder = rest;
  return 0;
}

// Runs what is left, with the padding chosen by the caller. The next message has to begin with
// Init, which empties remainder and sets key and IV afresh.
int QKEncrypt::final(bool decrypting, BinStr* out, int padding) {
  const char* method = decrypting ? "DecryptData_Final" : "EncryptData_Final";
  if (!out) {
    setErrorInfo(__FILE__, __LINE__, kCls, method, "pOutput is NULL", 2, "");
    return 2;
  }
  if (mode == 1 || mode == 2) {
    // In these modes key was not replaced by a schedule, so the one-shot gets the raw key it
    // expects.
    if (oneShot(decrypting, algId, mode, key, iv, remainder, *out, padding) != 0) {
      setErrorInfo(__FILE__, __LINE__, kCls, method, "this", 1, getErrorMsg().c_str());
      return 1;
    }
    return 0;
  }
  // Needed when Final comes with no Update before it.
  if (firstCall && makeSchedule(method)) return 1;
  if (noGenKey(decrypting, algId, mode, key, iv, remainder.data(), remainder.getLength(), *out, padding) != 0) {
    setErrorInfo(__FILE__, __LINE__, kCls, method, "this", 2, getErrorMsg().c_str());
    return 2;
  }
  return 0;
}
