/*
 * Walks a TLV and what is nested in it, calls the visitor for a value before its children, and
 * builds the encoding again from the parts. A constructed value is split into components, which
 * are walked recursively and joined under the original identifier. A primitive value is decoded
 * and encoded by ASN1Object. The first fault ends the walk, and its report goes to the error
 * string that walkTree was given.
 */
#include "src/ASN1/ASN1Tree.h"

#include "base/ErrorTrail.h"
#include "src/ASN1/ASN1Sequence.h"

namespace zd::asn1 {

namespace {

struct Walker {
  BinStr& error;
  const std::function<void(const TreeNode&)>& visit;

  void setErrorInfo(const char* srcPath, int line, const char* cls, const char* method, const char* var, int code,
                    const char* inner) {
    writeErrorReport(error, srcPath, line, cls, method, var, code, inner);
  }

  int walk(const BinStr& tlv, int depth, BinStr& out) {
    // The outermost value has depth 0. The limit bounds the recursion, so deeply nested input
    // cannot exhaust the stack.
    if (depth > ASN1Object::kMaxDepth) {
      return ZD_FAIL("ASN1Tree", "walk", "depth", 1, "Nesting too deep(>64)");
    }
    unsigned char first = 0;
    if (tlv.getAt(0, &first) != 0) {
      return ZD_FAIL("ASN1Tree", "walk", "tlv", 2, "ASN1 Format(Length) Error");
    }
    ASN1Object probe;
    ASN1Object::Identifier id;
    if (probe.CheckASN1Member(first, id) != 0) {
      return ZD_FAIL("ASN1Tree", "walk", "checkASN1Member", 3, probe.getErrorMessage());
    }
    const bool constructed = (first & ASN1Object::kConstructed) != 0;
    const bool highTag = (first & 0x1F) == 0x1F;
    int tagNo = id.taggedType == ASN1Object::kUntagged ? id.universalTag : id.tagNo;
    int idLen = 1;
    if (highTag) {
      // A tag number too large for the first byte continues in further bytes; idLen then covers
      // them all and tagNo receives the number.
      idLen = probe.GetHighTag(zd::ByteReader(tlv), tagNo, true);
      if (idLen == 0) {
        return ZD_FAIL("ASN1Tree", "walk", "GetHighTag", 3, probe.getErrorMessage());
      }
    }

    if (constructed) {
      // Every constructed value is a series of TLVs: read it as a SEQUENCE
      // under its own identifier, then put that identifier back.
      zd::ByteReader whole(tlv);
      BinStr identifier = whole.first(static_cast<uint64_t>(idLen)).copy();
      // For A0 03 02 01 05 this builds 30 03 02 01 05, which ASN1Sequence can split.
      BinStr asSequence("\x30", 1);
      whole.skip(static_cast<uint64_t>(idLen));
      whole.appendTo(asSequence);
      ASN1Sequence seq;
      if (seq.fromASN1Object(asSequence) != 0) {
        return ZD_FAIL("ASN1Tree", "walk", "asnSeq", 4, seq.getErrorMessage());
      }
      if (visit) visit({depth, first, tagNo, true, seq.getValue().getLength(), &tlv, nullptr});
      ASN1Sequence rebuilt;
      for (int i = 0; i < seq.getComponentCount(); ++i) {
        BinStr child = seq.getComponent(i);
        BinStr childOut;
        int rc = walk(child, depth + 1, childOut);
        if (rc != 0) return rc;
        rebuilt.addComponent(childOut, -1);
      }
      zd::ByteReader body(rebuilt.toASN1Object());
      // Drops the one-byte SEQUENCE identifier; the length and contents behind it follow the
      // original identifier.
      body.skip(1);
      out = identifier;
      body.appendTo(out);
      return 0;
    }

    if (id.taggedType == ASN1Object::kUntagged && (tagNo == 16 || tagNo == 17)) {
      return ZD_FAIL("ASN1Tree", "walk", "identifier", 7, "SEQUENCE and SET are constructed");
    }
    ASN1Object v;
    // A value under an implicit tag keeps the tag it is given here, so that
    // it can be written again.
    if (id.taggedType != ASN1Object::kUntagged) v.setPrimitiveTag(4);
    if (v.fromASN1Object(tlv) != 0) {
      return ZD_FAIL("ASN1Tree", "walk", "asnObj", 5, v.getErrorMessage());
    }
    // The node points at tlv and at the local v, so a visitor that wants the value later must copy
    // it.
    if (visit) visit({depth, first, tagNo, constructed, v.getValue().getLength(), &tlv, &v.getValue()});
    out = v.toASN1Object();
    if (v.getStatus() != 0) {
      return ZD_FAIL("ASN1Tree", "walk", "asnObj", 6, v.getErrorMessage());
    }
    return 0;
  }
};

}  // namespace

int walkTree(const BinStr& tlv, BinStr& reencoded, BinStr& error, const std::function<void(const TreeNode&)>& visit) {
  Walker w{error, visit};
  reencoded.clear();
  return w.walk(tlv, 0, reencoded);
}

}  // namespace zd::asn1
