// What the enveloping builders and processors share about the content key:
// the object identifiers of the enveloped formats, drawing a content-
// encryption key (CEK) and IV for a cipher, the sizes a cipher takes, and
// the content-encryption AlgorithmIdentifier read back into cipher number,
// mode and IV.  The file-streamed messages draw and read their keys through
// the same functions.
#pragma once
#include "base/BinStr.h"
#include "src/ASN1/PObject.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"
#include "src/QKCrypto/QKCrypto.h"

namespace zd::env {

inline constexpr char kIdData[] = "1 2 840 113549 1 7 1";
inline constexpr char kEnvelopedDataOid[] = "1 2 840 113549 1 7 3";
inline constexpr char kSignedAndEnvelopedDataOid[] = "1 2 840 113549 1 7 4";
inline constexpr char kEncryptedDataOid[] = "1 2 840 113549 1 7 6";
inline constexpr char kRsaEncryption[] = "1 2 840 113549 1 1 1";
inline constexpr char kRsaOaep[] = "1 2 840 113549 1 1 7";
inline constexpr char kDsa[] = "1 2 840 10040 4 1";
inline constexpr char kKcdsa[] = "1 2 410 200004 1 1";
inline constexpr char kTripleDesWrap[] = "1 2 840 113549 1 9 16 3 6";
inline constexpr char kRc2Wrap[] = "1 2 840 113549 1 9 16 3 7";
inline constexpr char kNeatOid[] = "1 2 410 100001 1 3";
inline constexpr char kRc2Oid[] = "1 2 840 113549 3 2";

// Cipher numbers (QKAlgID) and the modes of the providers.
enum : int {
  kDes = 14, kDesEde2 = 15, kTripleDes = 16, kSeed = 17, kNeat = 18, kNes = 19, kAria = 20,
  kRc2_40 = 23, kRc2_64 = 24, kRc2_128 = 25, kRc2_256 = 27, kRc4 = 28,
};
enum : int { kModeECB = 3, kModeCBC = 4, kModeOFB = 6 };
// PKCS#5 padding, the only padding of the enveloped formats.
inline constexpr int kPkcs5Padding = QKCrypto::padding_PKCS5();

// How a NEAT IV is drawn: the enveloped-data builder writes the zero IV its
// peers expect, the signed-and-enveloped builder a random one.
enum class NeatIv { kZero, kRandom };

// A random CEK and IV for alg (RC4 has no IV).  0; 1 alg has no drawn key
// (err names it: "Unknown symmetric algoritm."); 2 the pool failed (err).
// withStreamCiphers: two-key triple DES and RC4 are drawn too (the
// enveloped-data table has them; no message can then be made with them).
int drawContentKey(int alg, NeatIv neatIv, bool withStreamCiphers, BinStr& key, BinStr& iv, BinStr& err);

// The IV octets of a cipher in a chaining mode (0 for an unknown cipher).
int ivLength(int alg);
// Whether a key of keyLength octets fits alg.  Keys recovered from a
// message are checked with this before they are used.
bool keyFits(int alg, int keyLength);

// The content-encryption AlgorithmIdentifier of a message read back.
struct ContentAlgorithm {
  int alg = 0;
  int mode = 0;
  BinStr iv;
};
// The step numbers a processor reports reading it under.
struct AlgCodes {
  int rc2Params;    // RC2 parameters that do not decode
  int rc2Iv;        // an RC2 IV that cannot be read
  int ivNotOctets;  // parameters that are no OCTET STRING
  int noIv;         // no parameters, and not NEAT
  int ivLength;     // an IV that does not fit the mode
  int unknownOid;   // an identifier of no cipher known here
  int keyLength;    // a key the cipher does not take
};
// The RC2 parameters give version and IV (an absent version reads 0); any
// other cipher's parameters are one OCTET STRING, the IV; without
// parameters only NEAT has an IV, 16 zero octets.  Identifiers of the
// providers' table, the OFB ones written by the builders, and ARIA-128-CBC
// by its RFC 5794 identifier are known.  An IV whose length does not fit a
// chaining mode is refused, and so is a key (when given: the one recovered
// or set for the message) that the cipher does not take.  0, or the code of
// codes for the failing step, reported on reporter as cls::method with the
// failing member's trail.
int readContentAlgorithm(RAlgorithmIdentifier& algId, const BinStr* key, ContentAlgorithm& out,
                         const AlgCodes& codes, PObject& reporter, const char* cls, const char* method);

}  // namespace zd::env
