// Arbitrary bytes into the engine's DER readers, the way the key and
// signature loaders use them: nothing is read past the input, every INTEGER
// accepted fits a BigNum, and what decodes writes back to the same numbers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/bn/bignum.h"
#include "tests/engine/der/der_walk.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

BigNum value(const DerString* s) {
  BigNum b;
  require(BN_FromBytes(&b, s->data, s->length) == 1);
  b.sign = s->type == DER_NEG_INTEGER && !BN_IsZero(&b) ? 1 : 0;
  return b;
}

template <class Read>
void single(const uint8_t* data, int len, Read read) {
  const uint8_t* p = data;
  DerString* s = read(&p);
  require(s ? (p > data && p <= data + len) : p == data);
  DerString_Free(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  int len = static_cast<int>(size);

  dertest::Strings ints;
  if (dertest::decodeIntegers(data, len, &ints)) {
    std::vector<uint8_t> again = dertest::encodeIntegers(ints);
    dertest::Strings back;
    require(dertest::decodeIntegers(again.data(), static_cast<int>(again.size()), &back));
    require(back.v.size() == ints.v.size());
    for (size_t i = 0; i < ints.v.size(); ++i) {
      BigNum a = value(ints.at(i)), b = value(back.at(i));
      require(BN_Equal(&a, &b) == 1);
    }
  }
  dertest::Strings ec;
  dertest::decodeEcPrivateKey(data, len, &ec);

  single(data, len, [len](const uint8_t** p) { return DER_ReadOctetString(nullptr, p, len); });
  single(data, len, [len](const uint8_t** p) { return DER_ReadBitString(nullptr, p, len); });
  single(data, len, [len](const uint8_t** p) {
    DerString* s = nullptr;
    return DER_ReadInteger(&s, p, len) == 1 ? s : nullptr;
  });
  return 0;
}
