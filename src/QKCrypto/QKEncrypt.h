// Symmetric and RSA encryption over byte strings, one-shot or staged.
// DES, triple DES, SEED, ARIA, RC2, RC4 and RSA run through the engine; NEAT
// and NES through their own CBC functions.
#pragma once
#include <cstdint>

#include "src/QKCrypto/QKCrypto.h"
#include "src/QKCrypto/QKKey.h"

class QKEncrypt : public QKCrypto {
 public:
  // One-shot; the caller's key and iv are not changed.
  int EncryptData(QKAlgID algId, int mode, const BinStr& key, const BinStr& iv, const BinStr& in, BinStr& out,
                  int padding);
  int DecryptData(QKAlgID algId, int mode, const BinStr& key, const BinStr& iv, const BinStr& in, BinStr& out,
                  int padding);
  // The same into the caller's out, which holds *outLen octets on entry (at
  // least OutputBound) and the result's length on return; on failure what
  // out holds is no result (the caller wipes it).
  int EncryptInto(QKAlgID algId, int mode, const BinStr& key, const BinStr& iv, const BinStr& in,
                  unsigned char* out, int* outLen, int padding);
  int DecryptInto(QKAlgID algId, int mode, const BinStr& key, const BinStr& iv, const BinStr& in,
                  unsigned char* out, int* outLen, int padding);
  // RSA with a loaded key (its encryption number; mode 1 or 2 as for the
  // blob), with the codes of the one-shot.
  int EncryptWithKey(QKKey& key, int mode, const BinStr& in, BinStr& out);
  int DecryptWithKey(QKKey& key, int mode, const BinStr& in, BinStr& out);
  // The room a one-shot result of inLen input octets may take.
  static int OutputBound(QKAlgID algId, int inLen);

  // Staged: Init, Update per chunk, Final.  One Init serves either direction.
  int Init(QKAlgID algId, int mode, const BinStr& key, const BinStr& iv);
  int EncryptData_Update(const BinStr& in, BinStr* out);
  int DecryptData_Update(const BinStr& in, BinStr* out);
  int EncryptData_Final(BinStr* out, int padding);
  int DecryptData_Final(BinStr* out, int padding);

  // The raw key's schedule (the engine's key blob, or the NEAT schedule).
  int GenerateKey(QKAlgID algId, const BinStr& key, BinStr& schedule);
  // One chunk with a ready schedule; schedule and iv are written back.
  int EncryptData_NoGenKey(QKAlgID algId, int mode, BinStr& schedule, BinStr& iv, const unsigned char* in, int inLen,
                           BinStr& out, int padding);
  int DecryptData_NoGenKey(QKAlgID algId, int mode, BinStr& schedule, BinStr& iv, const unsigned char* in, int inLen,
                           BinStr& out, int padding);
  int EncryptData_NoGenKey(QKAlgID algId, int mode, BinStr& schedule, BinStr& iv, const BinStr& in, BinStr& out,
                           int padding);
  int DecryptData_NoGenKey(QKAlgID algId, int mode, BinStr& schedule, BinStr& iv, const BinStr& in, BinStr& out,
                           int padding);

 private:
  int oneShot(bool decrypting, QKAlgID algId, int mode, const BinStr& key, const BinStr& iv, const BinStr& in,
              BinStr& out, int padding);
  int oneShot(bool decrypting, QKAlgID algId, int mode, const BinStr& key, const BinStr& iv, const BinStr& in,
              unsigned char* out, int* outLen, int padding);
  int noGenKey(bool decrypting, QKAlgID algId, int mode, BinStr& schedule, BinStr& iv, const unsigned char* in,
               int inLen, BinStr& out, int padding);
  int withKey(bool decrypting, QKKey& key, int mode, const BinStr& in, BinStr& out);
  int update(bool decrypting, const BinStr& in, BinStr* out);
  int final(bool decrypting, BinStr* out, int padding);
  int makeSchedule(const char* method);
  // The engine's algorithm and mode numbers: 0, or the code reported.
  int engineAlgMode(const char* method, QKAlgID algId, int mode, int& e, int& m);
  // These report and return the code given (neatFailed: 6).
  int refusePadding(const char* method, int padding, int code);
  int neatFailed(const char* method, bool decrypting, int r);

  uint8_t firstCall = 0;
  QKAlgID algId = 0;
  int mode = 0;
  BinStr key;
  BinStr iv;
  BinStr remainder;
};
