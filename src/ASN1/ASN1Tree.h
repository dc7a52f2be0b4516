// Walks one BER value and every value inside its constructed parts, and
// builds its DER again from the parts walked.  Serves tools that show or
// check arbitrary ASN.1 (the demonstration, the interoperability tests, the
// fuzz target): the re-encoding equals the input exactly when the input is
// DER.
#pragma once
#include <cstdint>
#include <functional>

#include "base/BinStr.h"

namespace zd::asn1 {

struct TreeNode {
  int depth;               // 0 for the outermost value
  uint8_t identifier;      // first identifier octet
  int tagNo;               // tag number (universal, context, application or private)
  bool constructed;
  int contentsLength;      // octets of contents (for indefinite forms: before 00 00)
  const BinStr* tlv;       // the value as met
  const BinStr* contents;  // primitive values: the contents octets; else null
};

// 0, or the code of the step that failed with its report in error.
// Constructed values nested deeper than ASN1Object::kMaxDepth are refused.
int walkTree(const BinStr& tlv, BinStr& reencoded, BinStr& error,
             const std::function<void(const TreeNode&)>& visit = nullptr);

}  // namespace zd::asn1
