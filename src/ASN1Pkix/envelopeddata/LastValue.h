// The ciphertext of an enveloped or encrypted message is the last value of
// the last value of each enclosing structure (ContentInfo, [0], the message,
// its EncryptedContentInfo), so it can be written and read in place: the
// records build and read the small rest of the message, and the large value
// is copied once on its way in or out instead of once per level.
#pragma once
#include <cstdint>

#include "base/BinStr.h"
#include "base/ByteReader.h"

namespace zd::env {

// out := der with a TLV of identifier tag and contents value appended as
// the last value inside the structure depth levels down its chain of last
// values (depth 0: inside der itself); every enclosing length grows.  false
// when der is not definite-length DER of that shape.
bool appendToLast(const BinStr& der, int depth, uint8_t tag, const BinStr& value, BinStr& out);

// The inverse: when the last value depth levels down is a primitive TLV of
// identifier tag, head := der without it (the enclosing lengths shrunk) and
// value := a view of its contents in der; else false.
bool splitLast(const BinStr& der, int depth, uint8_t tag, BinStr& head, ByteReader& value);

}  // namespace zd::env
