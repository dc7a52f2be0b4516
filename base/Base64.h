// Base64 (RFC 4648 alphabet, "=" padding, no line breaks) and the PEM armour
// around it.  All functions return 0 on success and leave their output as it
// was on failure.
#pragma once
#include "base/BinStr.h"

// 1 when out of memory.
int base64Encode(const BinStr& in, BinStr& out);
// 1 when the text is not Base64: a length that is not a multiple of 4, or any
// character outside the alphabet (blanks and line breaks included), "=" being
// allowed only in the last two places.
int base64Decode(const BinStr& in, BinStr& out);

// PEM types: the label put between the markers.  Types 7 and 9 are both
// "PKCS7"; any other type means a body without markers.
enum PemType {
  PEM_CERTIFICATE = 1,
  PEM_WTLS_CERTIFICATE = 2,
  PEM_RSA_PRIVATE_KEY = 3,
  PEM_PRIVATE_KEY = 4,
  PEM_ENCRYPTED_PRIVATE_KEY = 5,
  PEM_X509_CRL = 6,
  PEM_PKCS7 = 7,
  PEM_CERTIFICATE_REQUEST = 8,
  PEM_PKCS7_SIGNED = 9,
};

// The label of a PEM type, or null when it has none.
const char* pemLabel(int type);

// "-----BEGIN label-----", 64-character Base64 lines, "-----END label-----",
// separated by CR LF, no CR LF after the END line.  1 when out of memory.
int pemEncode(int type, const BinStr& der, BinStr& out);

// Decoding codes: 2 the body is not Base64; 3 BEGIN marker missing; 4 END
// marker missing; 6 out of memory.  CR, LF and blanks inside the body are
// dropped; text before the BEGIN and after the END line is ignored.
int pemDecodeTyped(int type, const BinStr& pem, BinStr& der);
// The body between the first marker line and the next, whatever its label;
// text without any "-----" is taken as a bare body.
int pemDecode(const BinStr& pem, BinStr& der);
