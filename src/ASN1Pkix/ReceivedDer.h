// What a signed record keeps of the DER it was decoded from.  Signatures are
// checked over the bytes as received and lists store certificates as
// received, so re-encoding an unchanged record must give those bytes back,
// also where they were BER rather than DER (long-form lengths, a BOOLEAN
// TRUE written 01) or carried components the record does not know.
//
// At decoding the record keeps the input and its own re-encoding of the
// members; a later encoding that still equals that re-encoding means nothing
// was changed, and the input is returned instead.  Records decoded far more
// often than written (certificates) keep the input alone and make the
// re-encoding only when a later encoding differs from the input.
#pragma once
#include <utility>

#include "base/BinStr.h"

class ReceivedDer {
 public:
  void keep(const BinStr& received, const BinStr& reencoded) {
    m_received = received;
    m_reencoded = reencoded;
    m_held = true;
  }
  // keep() without the re-encoding, which reencode(received) makes when
  // first needed: it gives what the record's encoding was right after it
  // decoded received.
  void keepReceived(BinStr received) {
    m_received = std::move(received);
    m_reencoded.clear();
    m_held = true;
    m_pending = true;
  }
  void forget() {
    m_received.clear();
    m_reencoded.clear();
    m_held = false;
    m_pending = false;
  }
  // encoding: the members' encoding just made; the bytes to hand out.
  const BinStr& choose(const BinStr& encoding) const {
    return m_held && !encoding.isEmpty() && encoding == m_reencoded ? m_received : encoding;
  }
  // The same for keepReceived: an encoding equal to the input is the input.
  template <class Reencode>
  const BinStr& choose(const BinStr& encoding, Reencode reencode) {
    if (!m_held || encoding.isEmpty()) return encoding;
    if (encoding == m_received) return m_received;
    if (m_pending) {
      m_reencoded = reencode(m_received);
      m_pending = false;
    }
    return encoding == m_reencoded ? m_received : encoding;
  }
  bool isHeld() const { return m_held; }
  // The first TLV of der as it stands (octets after it are not part of the
  // value); der itself when its extent cannot be read.
  static BinStr firstValue(const BinStr& der);
  const BinStr& received() const { return m_received; }

 private:
  BinStr m_received;
  BinStr m_reencoded;
  bool m_held = false;
  bool m_pending = false;  // m_reencoded not made yet
};
