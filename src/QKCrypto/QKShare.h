// Secret sharing: a secret (a private key, say) split into n shares of which
// any t rebuild it, Shamir's scheme over GF(2^8).  A share is twice as long
// as the secret.
#pragma once
#include "src/QKCrypto/QKCrypto.h"

class QKShare : public QKCrypto {
 public:
  // Fills shares[0 .. n-1]; 1 <= t <= n <= 64.  0, 1 (no memory) or 2.
  int Encode(const BinStr& secret, BinStr shares[], int n, int t);
  // Combines all count shares (1 <= count <= 64).  0, 1 (no memory) or 2.
  int Decode(const BinStr shares[], int count, BinStr& secret);
};
