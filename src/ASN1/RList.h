// List records (SEQUENCE OF and SET OF): one ASN1Sequence or ASN1Set whose
// components are the elements' encodings, in the order added or met.
// Elements are not decoded with the list: get(i) gives element i's DER and
// the caller decodes it.
//
//   class RExtensions : public zd::rec::RList<ASN1Sequence> {
//    public:
//     RExtensions() : RList("RExtensions", "m_SEQ") {}
//   };
//   ...
//   RExtensions list;
//   list.add(extension);            // 1 when the element does not encode
//   list.get(0);                    // status 1 when out of range
#pragma once
#include <type_traits>

#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/BerLength.h"
#include "src/ASN1/RObject.h"

namespace zd::rec {

// The list member: m_SEQ for a SEQUENCE OF, m_SET for a SET OF.
template <class Container>
struct ListMember {
  Container m_SEQ;
  Container& list() { return m_SEQ; }
  const Container& list() const { return m_SEQ; }
};
template <>
struct ListMember<ASN1Set> {
  ASN1Set m_SET;
  ASN1Set& list() { return m_SET; }
  const ASN1Set& list() const { return m_SET; }
};

template <class Container>
class RList : public RObject, protected ListMember<Container> {
 protected:
  using ListMember<Container>::list;

 public:
  RList(const char* cls, const char* memberName) : m_cls(cls), m_member(memberName) {}

  // Appends the element's encoding; an element that does not encode (or
  // encodes to nothing) is not appended.
  template <class Element, class = std::enable_if_t<!std::is_same_v<std::decay_t<Element>, BinStr>>>
  int add(Element& element) {
    return append(element, "add");
  }
  // Appends an element's DER as it stands, unchecked; only an empty one
  // is refused, so no list ever holds an element of no bytes.
  int add(const BinStr& der) {
    if (der.isEmpty()) {
      return ZD_FAIL(m_cls, "add", "data", 1, "The data is empty.");
    }
    if (list().addComponent(der, -1) != 0) {
      return ZD_FAIL(m_cls, "add", m_member, 2, list().getErrorMessage());
    }
    return 0;
  }
  BinStr& get(int i) { return element(i, "get"); }
  // Element i's DER in place (no copy, no report); empty when out of range.
  zd::ByteReader view(int i) const { return list().viewComponent(i); }
  int getCount() const { return list().getComponentCount(); }

  // Takes off the tagging the list carries as a field of another record
  // (as read, or as last written), so it encodes as its own universal SET
  // OF / SEQUENCE OF again.
  void dropTagging() {
    m_ucTaggedType = ASN1Object::kUntagged;
    Container plain;
    for (int i = 0; i < list().getComponentCount(); ++i) plain.addComponent(BinStr(list().getComponent(i)), -1);
    list() = plain;
  }

  const BinStr& toASN1Object() {
    m_nStatus = 0;
    giveTagging(list());
    m_bsResult = list().toASN1Object();
    if (list().getStatus() != 0) {
      ZD_REPORT(m_cls, "toASN1Object", m_member, 1, list().getErrorMessage());
      m_nStatus = 1;
      m_bsResult.clear();
    }
    return m_bsResult;
  }
  int fromASN1Object(const BinStr& der) {
    if (!outerAllowed(der)) {
      return ZD_FAIL(m_cls, "fromASN1Object", m_member, 1, "The identifier is not the list's own.");
    }
    if (list().fromASN1Object(der) != 0) {
      return ZD_FAIL(m_cls, "fromASN1Object", m_member, 1, list().getErrorMessage());
    }
    if (m_ucTaggedType == ASN1Object::kExplicit && !ownInsideWrapper(der)) {
      return ZD_FAIL(m_cls, "fromASN1Object", m_member, 1, "The list inside the tag is not the list's own identifier.");
    }
    takeTagging(list());
    return 0;
  }

 protected:
  // Under an EXPLICIT tag the wrapper holds the list itself, which carries
  // its own universal identifier (30, or 31 for a SET OF) and no other.
  static bool ownInsideWrapper(const BinStr& der) {
    zd::ByteReader r(der);
    uint8_t b = 0;
    if (!r.readByte(b)) return false;
    if ((b & 0x1F) == 0x1F) {
      do {
        if (!r.readByte(b)) return false;
      } while (b & 0x80);
    }
    zd::ber::Length len;
    if (zd::ber::readLength(r, len) != zd::ber::LengthFault::None) return false;
    const uint8_t own = std::is_same_v<Container, ASN1Set> ? 0x31 : 0x30;
    return r.peek(b) && b == own;
  }
  // add() for a list whose adder has a name of its own (the reports name it).
  template <class Element>
  int append(Element& element, const char* method) {
    const BinStr& der = element.toASN1Object();
    if (element.getStatus() != 0 || der.isEmpty()) {
      return ZD_FAIL(m_cls, method, "data", 1, element.getErrorMessage());
    }
    if (list().addComponent(der, -1) != 0) {
      return ZD_FAIL(m_cls, method, m_member, 2, list().getErrorMessage());
    }
    return 0;
  }
  // get(i) for a list whose getter has a name of its own (the reports name it).
  BinStr& element(int i, const char* method) {
    m_nStatus = 0;
    m_bsResult = list().getComponent(i);
    if (list().getStatus() != 0) {
      ZD_REPORT(m_cls, method, m_member, 1, list().getErrorMessage());
      m_nStatus = 1;
      m_bsResult.clear();
    }
    return m_bsResult;
  }

  const char* m_cls;
  const char* m_member;
};

}  // namespace zd::rec
