// What the key operations may keep from one call to the next because it
// depends only on bytes: the keys the engine decoded (an RSA key with its
// modulus's Montgomery constants), each by the full bytes it came from (a
// certificate, a SubjectPublicKeyInfo, or a PrivateKeyInfo with whatever
// was given beside it for its public part), the form those bytes came in,
// the hash and the option.  Other bytes, a changed byte too, are decoded
// afresh.  Bounded; a private key, and the bytes it came from, are wiped
// when they are dropped or the memo goes.  The owner keeps one per
// context; it is not shared between threads.
#pragma once
#include <memory>

#include "base/BinStr.h"
#include "base/BoundedList.h"
#include "src/QKCrypto/QKKey.h"

class KeyMemo {
 public:
  enum Form : int {
    kCert = 1,
    kPublicKeyInfo = 2,
    kPrivateWithCert = 3,
    kPrivateWithPublicKeyInfo = 4,
    kPrivateKeyInfo = 5,  // alone
  };

  std::shared_ptr<QKKey> find(int form, int hashAlg, int option, const BinStr& input, const BinStr& beside) const {
    auto match = [&](const Entry& e) {
      return e.form == form && e.hashAlg == hashAlg && e.option == option && same(e.input, input) &&
             same(e.beside, beside);
    };
    const Entry* e = isPrivate(form) ? m_private.find(match) : m_public.find(match);
    return e ? e->key : nullptr;
  }
  void keep(int form, int hashAlg, int option, const BinStr& input, const BinStr& beside,
            std::shared_ptr<QKKey> key) {
    ++m_decoded;
    Entry e{form, hashAlg, option, input, beside, std::move(key)};
    if (isPrivate(form)) {
      m_private.keep(std::move(e));
    } else {
      m_public.keep(std::move(e));
    }
  }
  // The key of blob (algorithm number alg) loaded and kept for the bytes it
  // came from; null where the engine does not keep it decoded.
  std::shared_ptr<QKKey> loadAndKeep(int form, int hashAlg, int option, const BinStr& input, const BinStr& beside,
                                     int alg, const BinStr& blob) {
    auto key = std::make_shared<QKKey>();
    if (key->Load(alg, blob, isPrivate(form)) != 0) return nullptr;
    keep(form, hashAlg, option, input, beside, key);
    return key;
  }
  // How many keys were decoded for this memo.
  int decoded() const { return m_decoded; }

 private:
  struct Entry {
    int form;
    int hashAlg;
    int option;
    BinStr input;
    BinStr beside;
    std::shared_ptr<QKKey> key;
  };
  static bool isPrivate(int form) {
    return form == kPrivateWithCert || form == kPrivateWithPublicKeyInfo || form == kPrivateKeyInfo;
  }
  // Private-key bytes are compared in a time that does not depend on where
  // they differ.
  static bool same(const BinStr& a, const BinStr& b) { return QKCrypto::sameKey(a, b); }

  static constexpr size_t kMaxPrivate = 4;
  static constexpr size_t kMaxPublic = 8;
  BoundedList<Entry, kMaxPrivate> m_private;
  BoundedList<Entry, kMaxPublic> m_public;
  int m_decoded = 0;
};
