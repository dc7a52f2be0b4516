// Random byte strings from the engine's generators.
#pragma once
#include "src/QKCrypto/QKCrypto.h"

class QKRandom : public QKCrypto {
 public:
  int GenerateRandom(QKAlgID algId, int length, BinStr& out);
};
