// The CMS key wraps of RFC 3217: a content-encryption key (CEK) wrapped
// under a key-encryption key (KEK) shared with a recipient, for the
// KEKRecipientInfo of an enveloped message.
//   Triple-DES key wrap  id-alg-CMS3DESwrap  1 2 840 113549 1 9 16 3 6
//   RC2 key wrap         id-alg-CMSRC2wrap   1 2 840 113549 1 9 16 3 7
// Both encrypt twice in CBC mode: under a random IV, then, reversed, under
// the fixed IV 4ADDA22C79E82105.  The KEK must be set before any wrap or
// unwrap: a key drawn here would be lost with the object.
#pragma once
#include "src/ASN1/PObject.h"

class PKEKAlgorithm : public PObject {
 public:
  // An empty kek leaves no KEK.
  void setKEK(const BinStr& kek);

  // cek: 24 octets, wrapped with each octet set to odd parity; out: 40 octets.
  int wrapTripleDESKey(const BinStr& cek, BinStr& out);
  // wrapped: 40 octets; out: the 24-octet CEK, its checksum and parity checked.
  int unwrapTripleDESKey(const BinStr& wrapped, BinStr& out);
  // rc2: the provider's RC2 number, 23 to 27 (40, 64, 128, 192, 256 bits),
  // for both passes.  A CEK of up to 255 octets.
  int wrapRC2Key(const BinStr& cek, int rc2, BinStr& out);
  int unwrapRC2Key(const BinStr& wrapped, int rc2, BinStr& out);

  // out += the 24 octets of key, each with bit 0 chosen for odd parity.
  static void setOddParity(const BinStr& key, BinStr& out);
  // 0 when all 24 octets have odd parity, else 1.
  static int checkOddParity(const BinStr& key);

 private:
  // 1 (reported) unless a KEK is set.
  int needKEK(const char* method, int code);
  int checkRC2(const char* method, int rc2);
  // icv := the first 8 octets of SHA-1 of data.
  int checksum(const char* method, const BinStr& data, BinStr& icv, int code);
  // TEMP3 = reverse(IV || TEMP1), encrypted under the fixed IV: the second pass.
  int secondPass(const char* method, int cipher, const BinStr& iv, const BinStr& temp1, BinStr& out, int code);
  // The inverse: IV and TEMP1 from the wrapped key.
  int firstUndo(const char* method, int cipher, const BinStr& wrapped, BinStr& iv, BinStr& temp1, int code);

  BinStr m_bsKEK;
};
