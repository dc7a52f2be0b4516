// The binder lists of the selectors.  A new family adds its row here.
#include "engine/core/zeft_binding.h"

namespace {
const ZeftBinder kCipher[] = {ZEFT_BindSymmetric, ZEFT_BindRsaCipher};
const ZeftBinder kSignature[] = {ZEFT_BindRsaSignature, ZEFT_BindKcdsa, ZEFT_BindEcdsa};
const ZeftBinder kMac[] = {ZEFT_BindHmac, ZEFT_BindDesMac};

template <std::size_t N>
ZeftBinderList list(const ZeftBinder (&b)[N]) {
  return {b, static_cast<int>(N)};
}
}  // namespace

ZeftBinderList ZEFT_CipherBinders() { return list(kCipher); }
ZeftBinderList ZEFT_SignatureBinders() { return list(kSignature); }
ZeftBinderList ZEFT_MacBinders() { return list(kMac); }
