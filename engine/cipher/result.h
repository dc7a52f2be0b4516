// Result values shared by the cipher functions: 1 for success, small
// negative numbers for the few refusals the ciphers make.  The engine's
// bindings turn each refusal into one of their own result codes.
#pragma once

namespace zd {

enum CipherResult : int {
  kCipherOk = 1,
  kCipherBadLength = -1,    // a decryption given a trailing partial block
  kCipherWeakKey = -2,      // a DES key of the weak or semi-weak list
  kCipherBadFeedback = -3,  // a CFB/OFB feedback size of 0 or larger than the block
  kCipherBadKey = -4,       // a key length the cipher does not have
};

}  // namespace zd
