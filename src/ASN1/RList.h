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
#include "src/ASN1/RObject.h"

namespace zd::rec {

template <class Container>
class RList : public RObject {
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
      ZD_REPORT(m_cls, "add", "data", 1, "The data is empty.");
      return 1;
    }
    if (m_SEQ.addComponent(der, -1) != 0) {
      ZD_REPORT(m_cls, "add", m_member, 2, m_SEQ.getErrorMessage());
      return 2;
    }
    return 0;
  }
  BinStr& get(int i) { return element(i, "get"); }
  // Element i's DER in place (no copy, no report); empty when out of range.
  zd::ByteReader view(int i) const { return m_SEQ.viewComponent(i); }
  int getCount() const { return m_SEQ.getComponentCount(); }

  // Takes off the tagging the list carries as a field of another record
  // (as read, or as last written), so it encodes as its own universal SET
  // OF / SEQUENCE OF again.
  void dropTagging() {
    m_ucTaggedType = ASN1Object::kUntagged;
    Container plain;
    for (int i = 0; i < m_SEQ.getComponentCount(); ++i) plain.addComponent(BinStr(m_SEQ.getComponent(i)), -1);
    m_SEQ = plain;
  }

  const BinStr& toASN1Object() {
    m_nStatus = 0;
    giveTagging(m_SEQ);
    m_bsResult = m_SEQ.toASN1Object();
    if (m_SEQ.getStatus() != 0) {
      ZD_REPORT(m_cls, "toASN1Object", m_member, 1, m_SEQ.getErrorMessage());
      m_nStatus = 1;
      m_bsResult.clear();
    }
    return m_bsResult;
  }
  int fromASN1Object(const BinStr& der) {
    if (m_SEQ.fromASN1Object(der) != 0) {
      ZD_REPORT(m_cls, "fromASN1Object", m_member, 1, m_SEQ.getErrorMessage());
      return 1;
    }
    takeTagging(m_SEQ);
    return 0;
  }

 protected:
  // add() for a list whose adder has a name of its own (the reports name it).
  template <class Element>
  int append(Element& element, const char* method) {
    const BinStr& der = element.toASN1Object();
    if (element.getStatus() != 0 || der.isEmpty()) {
      ZD_REPORT(m_cls, method, "data", 1, element.getErrorMessage());
      return 1;
    }
    if (m_SEQ.addComponent(der, -1) != 0) {
      ZD_REPORT(m_cls, method, m_member, 2, m_SEQ.getErrorMessage());
      return 2;
    }
    return 0;
  }
  // get(i) for a list whose getter has a name of its own (the reports name it).
  BinStr& element(int i, const char* method) {
    m_nStatus = 0;
    m_bsResult = m_SEQ.getComponent(i);
    if (m_SEQ.getStatus() != 0) {
      ZD_REPORT(m_cls, method, m_member, 1, m_SEQ.getErrorMessage());
      m_nStatus = 1;
      m_bsResult.clear();
    }
    return m_bsResult;
  }

  Container m_SEQ;
  const char* m_cls;
  const char* m_member;
};

}  // namespace zd::rec
