// What the checks of a signer's or recipient's certificate found, kept per
// context by the bytes they read: that a certificate may sign or encrypt,
// the hash its own signature names, and that a private key is the
// certificate's.  Each depends on those bytes alone, so a caller that signs
// or envelopes again with the same certificate and key decodes neither
// again; other bytes, a changed byte too, are checked afresh.  Only checks
// that passed are kept, so every failure is found and reported as before.
// Bounded; the private-key bytes are compared in a time that does not
// depend on where they differ, and wiped when dropped.  Not shared between
// threads.
#pragma once
#include "base/BinStr.h"
#include "base/BoundedList.h"
#include "src/QKCrypto/QKCrypto.h"

class CheckMemo {
 public:
  enum Kind : int {
    kUsage = 1,     // arg: the usage asked for (1 signing, 2 encryption)
    kSignHash = 2,  // value: the hash of the certificate's signature algorithm
    kKeyPair = 3,   // key: the PrivateKeyInfo found to be the certificate's
  };

  // The value kept for a check that passed on these bytes, or null.
  const int* find(int kind, int arg, const BinStr& cert, const BinStr& key) const {
    auto match = [&](const Entry& e) {
      return e.kind == kind && e.arg == arg && same(e.cert, cert) && same(e.key, key);
    };
    const Entry* e = kind == kKeyPair ? m_pairs.find(match) : m_certs.find(match);
    return e ? &e->value : nullptr;
  }
  void keep(int kind, int arg, const BinStr& cert, const BinStr& key, int value) {
    ++m_checked;
    Entry e{kind, arg, value, cert, key};
    if (kind == kKeyPair) {
      m_pairs.keep(std::move(e));
    } else {
      m_certs.keep(std::move(e));
    }
  }
  // How many checks passed and were kept.
  int checked() const { return m_checked; }

 private:
  struct Entry {
    int kind;
    int arg;
    int value;
    BinStr cert;
    BinStr key;
  };
  static bool same(const BinStr& a, const BinStr& b) { return QKCrypto::sameKey(a, b); }

  BoundedList<Entry, 4> m_pairs;
  BoundedList<Entry, 8> m_certs;
  int m_checked = 0;
};
