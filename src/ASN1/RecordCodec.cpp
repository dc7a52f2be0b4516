#include "src/ASN1/RecordCodec.h"

#include <memory>
#include <new>

#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/BerCheck.h"

using zd::rec::Field;
using zd::rec::Presence;
using zd::rec::RecordLayout;

namespace {

const char* innerOf(const BinStr* err) { return err ? err->c_str() : ""; }

bool isOptional(const Field& f) { return f.presence != Presence::Mandatory; }

// A constructed member under an implicit tag arrives as A0|n and must be
// read as the SEQUENCE or SET it stands for.
bool needsRewrite(const Field& f) {
  return f.tagging == ASN1Object::kImplicit &&
         (f.ops->constructed || f.universalTag == zd::rec::Tag::kSequence || f.universalTag == zd::rec::Tag::kSet);
}

// Gives the member's universal identifier to a component that needs it.
// Under a primitive tag (80|n) a constructed member is left as it came, and
// its own decoder refuses it: written back it would be constructed.
void readAsUniversal(const Field& f, BinStr& tlv) {
  if (needsRewrite(f)) ASN1Object::readAsUniversal(tlv, f.universalTag == zd::rec::Tag::kSet ? 0x31 : 0x30);
}

// Component i carries the row's tag: its context tag when it has one, else
// its universal tag (any tag when the row names none).
bool carriesTag(const ASN1Sequence& seq, int i, const Field& f) {
  if (f.contextTag >= 0) return seq.getComponentTag(i) == -2 && seq.getComponentOptionTagNo(i) == f.contextTag;
  return f.universalTag < 0 || seq.getComponentTag(i) == f.universalTag;
}

// The identifier of one TLV: class bits, constructed bit and number.
struct Met {
  uint8_t cls = 0;
  bool constructed = false;
  int64_t number = -1;
};

Met identifierOf(const zd::ByteReader& tlv) {
  Met m;
  uint8_t b = 0;
  if (!tlv.peek(b)) return m;
  m.cls = static_cast<uint8_t>(b & 0xC0);
  m.constructed = (b & ASN1Object::kConstructed) != 0;
  if ((b & 0x1F) != 0x1F) {
    m.number = b & 0x1F;
    return m;
  }
  uint32_t v = 0;
  for (uint64_t k = 1; k <= 4; ++k) {
    if (!tlv.peek(b, k)) return m;
    v = (v << 7) | (b & 0x7Fu);
    if (!(b & 0x80)) {
      m.number = v;
      return m;
    }
  }
  return m;
}

bool constructedType(int universalTag) {
  return universalTag == zd::rec::Tag::kSequence || universalTag == zd::rec::Tag::kSet;
}

// The types of the rows that have one form only: the constructed bit is
// part of what the row allows.  Strings may come in segments.
bool primitiveType(int universalTag) {
  switch (universalTag) {
    case zd::rec::Tag::kBoolean:
    case zd::rec::Tag::kInteger:
    case zd::rec::Tag::kBitString:
    case zd::rec::Tag::kNull:
    case zd::rec::Tag::kOid:
    case zd::rec::Tag::kEnumerated:
      return true;
    default:
      return false;
  }
}

// The component (as received, before any rewriting) has an identifier the
// row allows: its context tag (in the context class, constructed when
// EXPLICIT or when the member is constructed) or its universal tag (in the
// universal class), in the form the member's type has.  A row naming
// neither (an open type, an untagged record) leaves the identifier to the
// member's own decoder.
bool identifierAllowed(const Field& f, const zd::ByteReader& tlv) {
  const Met m = identifierOf(tlv);
  const bool memberConstructed = f.ops->constructed || constructedType(f.universalTag);
  if (f.contextTag >= 0) {
    if (m.cls != ASN1Object::kContextClass || m.number != f.contextTag) return false;
    if (f.tagging == ASN1Object::kExplicit) return m.constructed;
    if (memberConstructed) return m.constructed;
    return !(m.constructed && primitiveType(f.universalTag));
  }
  if (f.universalTag < 0) return true;
  if (m.cls != 0 || m.number != f.universalTag) return false;
  if (memberConstructed) return m.constructed;
  return !(m.constructed && primitiveType(f.universalTag));
}

// Depth of the decodings in progress on this thread: the outermost one,
// once its members decoded, checks the whole value once, so that a nested member left to a lazy
// getter (an extension, a name) is still valid BER when a verdict rests on
// the record.
thread_local int t_decodeDepth = 0;

bool countFits(const RecordLayout& s, int n) {
  switch (s.count) {
    case RecordLayout::Count::Any:
      return true;
    case RecordLayout::Count::Exactly:
    case RecordLayout::Count::Between:
      return n >= s.countMin && n <= s.countMax;
    case RecordLayout::Count::AtLeast:
      return n >= s.countMin;
  }
  return true;
}

}  // namespace

zd::rec::DecodingScope::DecodingScope() { ++t_decodeDepth; }
zd::rec::DecodingScope::~DecodingScope() { --t_decodeDepth; }
bool zd::rec::DecodingScope::nested() { return t_decodeDepth > 0; }

const BinStr& RObject::encodeRecord(const RecordLayout& layout, bool untagged) {
  m_nStatus = 0;
  m_bsResult.clear();

  if (layout.isChoice) {
    for (int k = 0; k < layout.nFields; ++k) {
      const Field& f = layout.fields[k];
      if (f.bit != m_ucBitMask || m_ucBitMask == 0) continue;
      if (f.tagging != ASN1Object::kUntagged) f.ops->tag(*this, f.tagging, f.contextTag);
      const BinStr* der = nullptr;
      const BinStr* err = nullptr;
      if (f.ops->encode(*this, der, err) != 0) {
        setErrorInfo(f.file, f.line, layout.cls, "toASN1Object", f.name, f.encCode, innerOf(err));
        m_nStatus = f.encCode;
        return m_bsResult;
      }
      m_bsResult = *der;
      return m_bsResult;
    }
    setErrorInfo(layout.file, layout.line, layout.cls, "toASN1Object", "m_ucBitMask", layout.notChosen,
                 "Any component is not chosen.");
    m_nStatus = layout.notChosen;
    return m_bsResult;
  }

  // On the stack: a record's own SEQUENCE (or SET) asks the heap for nothing.
  ASN1Set setSeq;
  ASN1Sequence plainSeq;
  ASN1Sequence* const seq = layout.isSet ? static_cast<ASN1Sequence*>(&setSeq) : &plainSeq;
  // Every member is encoded first and the contents made once from them: a
  // large member encoded with room around it takes the others in that room
  // (and the header in front, below), else the contents are sized once
  // from the lengths, so a large member is not copied per level.  Each
  // member's encoding stays valid until that member changes; the [n]
  // EXPLICIT ANY wrappers are kept here.
  const BinStr* ders[zd::rec::kMaxRecordFields];
  std::unique_ptr<ASN1Sequence> wrappers[zd::rec::kMaxRecordFields];
  int fieldOf[zd::rec::kMaxRecordFields];
  int nDers = 0;
  for (int k = 0; k < layout.nFields; ++k) {
    const Field& f = layout.fields[k];
    if (isOptional(f) && !f.omitWhenDefault && !(m_ucBitMask & f.bit)) continue;
    if (f.tagging != ASN1Object::kUntagged) f.ops->tag(*this, f.tagging, f.contextTag);
    const BinStr* der = nullptr;
    const BinStr* err = nullptr;
    int status = f.ops->encode(*this, der, err);
    if (status == 0 && f.omitWhenDefault && *der == BinStr(f.resetDer, f.resetLen)) continue;
    if (status == 0 && f.anyVar) {
      // [n] EXPLICIT ANY: the stored TLV inside a constructed [n].
      wrappers[nDers].reset(new (std::nothrow) ASN1Sequence);
      if (!wrappers[nDers]) {
        setErrorInfo(f.file, f.line, layout.cls, "toASN1Object", f.anyVar, f.encCode, "The memory allocation is failed.");
        m_nStatus = f.encCode;
        return m_bsResult;
      }
      ASN1Sequence& wrapper = *wrappers[nDers];
      wrapper.setComponents(&der, 1);
      wrapper.setImplicit(f.contextTag, ASN1Object::kContextClass);
      der = &wrapper.toASN1Object();
      if (wrapper.getStatus() != 0) {
        setErrorInfo(f.file, f.line, layout.cls, "toASN1Object", f.anyVar, f.encCode, wrapper.getErrorMessage().c_str());
        m_nStatus = f.encCode;
        return m_bsResult;
      }
    }
    if (status != 0) {
      setErrorInfo(f.file, f.line, layout.cls, "toASN1Object", f.name, f.encCode, innerOf(err));
      m_nStatus = f.encCode;
      return m_bsResult;
    }
    fieldOf[nDers] = k;
    ders[nDers++] = der;
  }
  const int failed = seq->setComponents(ders, nDers);
  if (failed != 0) {
    const Field& f = layout.fields[fieldOf[failed - 1]];
    setErrorInfo(f.file, f.line, layout.cls, "toASN1Object", f.name, f.encCode, seq->getErrorMessage().c_str());
    m_nStatus = f.encCode;
    return m_bsResult;
  }
  if (!untagged) giveTagging(*seq);
  seq->toASN1Object();
  m_bsResult = seq->takeEncoding();
  if (seq->getStatus() != 0) {
    setErrorInfo(layout.file, layout.line, layout.cls, "toASN1Object", "asnSeq", layout.encodeSeqCode,
                 seq->getErrorMessage().c_str());
    m_nStatus = layout.encodeSeqCode;
    m_bsResult.clear();
  }
  return m_bsResult;
}

bool RObject::outerAllowed(const BinStr& der, bool alone) const {
  uint8_t first = 0;
  // A universal identifier is the sequence's decoder's to check.
  if (der.getAt(0, &first) != 0 || (first & 0xC0) == 0) return true;
  // Inside another record's decoding the enclosing record has checked the
  // identifier against its own field.
  if (zd::rec::DecodingScope::nested()) return true;
  const Met m = identifierOf(zd::ByteReader(der));
  if (m_ucTaggedType != ASN1Object::kUntagged && m.cls == (m_ucTagClass & 0xC0) && m.number == m_nTagNo &&
      m.constructed) {
    return true;
  }
  // A getter may read a member straight from its field, under the field's
  // context tag; a record that is never a tagged field has none.
  return !alone && m.cls == ASN1Object::kContextClass && m.constructed;
}

int RObject::checkWhole(const char* srcPath, int line, const char* cls, const BinStr& der, bool alone) {
  if (t_decodeDepth > 1) return 0;
  size_t size = 0;
  if (!zd::ber::wellFormedValue(zd::ByteReader(der), size)) {
    setErrorInfo(srcPath, line, cls, "fromASN1Object", "der", 1, "The value is not valid BER.");
    return 1;
  }
  if (alone && size != static_cast<size_t>(der.getLength())) {
    setErrorInfo(srcPath, line, cls, "fromASN1Object", "der", 1,
                 zd::format("%d octets follow the value.", der.getLength() - static_cast<int>(size)).c_str());
    return 1;
  }
  return 0;
}

int RObject::decodeRecord(const RecordLayout& layout, const BinStr& der) {
  const char* method = "fromASN1Object";
  // Untagged, a record is its own SEQUENCE or SET; tagged, it carries the
  // tag its field gave it.  No other identifier stands for it.
  if (!layout.isChoice && !outerAllowed(der, layout.alone)) {
    setErrorInfo(layout.file, layout.line, layout.cls, method, "asnSeq", layout.decodeSeqCode,
                 layout.isSet ? "TagType is not ASN1_TAG_SET" : "TagType is not ASN1_TAG_SEQUENCE");
    return layout.decodeSeqCode;
  }
  zd::rec::DecodingScope scope;
  m_ucBitMask = 0;
  for (int k = 0; k < layout.nFields; ++k) {
    const Field& f = layout.fields[k];
    const BinStr* err = nullptr;
    if (f.resetDer) f.ops->decode(*this, BinStr(f.resetDer, f.resetLen), err);
  }

  // The chosen alternative of a CHOICE is told by the tag it carries.
  if (layout.isChoice) {
    ASN1Object any;
    if (any.fromASN1Object(der) != 0) {
      setErrorInfo(layout.file, layout.line, layout.cls, method, "asnObj", layout.decodeSeqCode,
                   any.getErrorMessage().c_str());
      return layout.decodeSeqCode;
    }
    for (int k = 0; k < layout.nFields; ++k) {
      const Field& f = layout.fields[k];
      bool match = f.contextTag >= 0 ? any.getTaggedType() != ASN1Object::kUntagged && any.getOptionTagNo() == f.contextTag
                                     : any.getTaggedType() == ASN1Object::kUntagged && any.getPrimitiveTag() == f.universalTag;
      if (!match) continue;
      if (!identifierAllowed(f, zd::ByteReader(der))) continue;
      BinStr copy(der);
      readAsUniversal(f, copy);
      if (f.tagging != ASN1Object::kUntagged) f.ops->tag(*this, f.tagging, f.contextTag);
      const BinStr* err = nullptr;
      if (f.ops->decode(*this, copy, err) != 0) {
        setErrorInfo(f.file, f.line, layout.cls, method, f.name, f.decodeCode, innerOf(err));
        return f.decodeCode;
      }
      if (f.tagging != ASN1Object::kUntagged) f.ops->tag(*this, f.tagging, f.contextTag);
      m_ucBitMask = f.bit;
      return checkWhole(layout.file, layout.line, layout.cls, der) == 0 ? 0 : layout.decodeSeqCode;
    }
    setErrorInfo(layout.file, layout.line, layout.cls, method, "asnObj", layout.unknown, "Unknown component is chosen.");
    return layout.unknown;
  }

  // On the stack: a record's own SEQUENCE (or SET) asks the heap for nothing.
  ASN1Set setSeq;
  ASN1Sequence plainSeq;
  ASN1Sequence* const seq = layout.isSet ? static_cast<ASN1Sequence*>(&setSeq) : &plainSeq;
  // The record's own SEQUENCE lives only while its members are read from
  // der: it views der's bytes instead of copying them.
  seq->viewInput(true);
  if (seq->fromASN1Object(der) != 0) {
    setErrorInfo(layout.file, layout.line, layout.cls, method, "asnSeq", layout.decodeSeqCode, seq->getErrorMessage().c_str());
    return layout.decodeSeqCode;
  }
  if (!layout.taggingLate) takeTagging(*seq);
  const int count = seq->getComponentCount();
  if (!countFits(layout, count)) {
    setErrorInfo(layout.file, layout.line, layout.cls, method, layout.countVar, layout.countCode, layout.countText);
    return layout.countCode;
  }
  if (layout.taggingLate) takeTagging(*seq);

  // Components beyond the mandatory members are what optional members may
  // take, each at the next unread component only.
  int mandatory = 0;
  for (int k = 0; k < layout.nFields; ++k) mandatory += isOptional(layout.fields[k]) ? 0 : 1;
  int extra = count - mandatory;
  int i = 0;
  for (int k = 0; k < layout.nFields; ++k) {
    const Field& f = layout.fields[k];
    if (isOptional(f)) {
      if (extra <= 0 || i >= count) continue;
      if (f.presence == Presence::Optional && !carriesTag(*seq, i, f)) continue;
    }
    if (f.presence != Presence::Optional && f.tagCode != 0 && !carriesTag(*seq, i, f)) {
      setErrorInfo(f.file, f.line, layout.cls, method, f.tagVar, f.tagCode, f.tagText);
      return f.tagCode;
    }
    const bool allowed = identifierAllowed(f, seq->viewComponent(i));
    if (f.tagging != ASN1Object::kUntagged) f.ops->tag(*this, f.tagging, f.contextTag);
    // The sequence's own copy of the component (valid until its next
    // call), rewritten in place where a tag must be: the input stays as
    // it was.
    BinStr& component = seq->getComponent(i);
    if (seq->getStatus() != 0) {
      setErrorInfo(f.file, f.line, layout.cls, method, f.copyVar, f.copyCode, seq->getErrorMessage().c_str());
      return f.copyCode;
    }
    readAsUniversal(f, component);
    if (f.anyVar) {
      // [n] EXPLICIT ANY: the wrapper, read as a SEQUENCE, holds the one TLV
      // the member keeps.
      ASN1Object::readAsUniversal(component, 0x30);
      ASN1Sequence wrapper;
      if (wrapper.fromASN1Object(component) != 0) {
        setErrorInfo(f.file, f.line, layout.cls, method, f.anyVar, f.decodeCode, wrapper.getErrorMessage().c_str());
        return f.decodeCode;
      }
      if (wrapper.getComponentCount() != 1) {
        setErrorInfo(f.file, f.line, layout.cls, method, f.anyVar, f.anyCountCode, f.anyCountText);
        return f.anyCountCode;
      }
      component = wrapper.getComponent(0);
    }
    const BinStr* err = nullptr;
    if (f.ops->decode(*this, component, err) != 0) {
      setErrorInfo(f.file, f.line, layout.cls, method, f.name, f.decodeCode, innerOf(err));
      return f.decodeCode;
    }
    // What the member's decoder takes under any identifier must still
    // carry the one its field allows.
    if (!allowed) {
      const int code = f.tagCode != 0 ? f.tagCode : f.decodeCode;
      setErrorInfo(f.file, f.line, layout.cls, method, f.tagCode != 0 ? f.tagVar : f.name, code,
                   f.tagText ? f.tagText : "The identifier is not one the component allows.");
      return code;
    }
    if (f.tagging != ASN1Object::kUntagged) f.ops->tag(*this, f.tagging, f.contextTag);
    if (isOptional(f)) {
      m_ucBitMask = static_cast<uint8_t>(m_ucBitMask | f.bit);
      --extra;
    }
    ++i;
  }
  // A component no member took is no part of the record.
  if (i < count && !layout.extended) {
    setErrorInfo(layout.file, layout.line, layout.cls, method, "asnSeq", layout.decodeSeqCode,
                 zd::format("Component No(%d) is no member of the record.", i).c_str());
    return layout.decodeSeqCode;
  }
  return checkWhole(layout.file, layout.line, layout.cls, der, layout.whole) == 0 ? 0 : layout.decodeSeqCode;
}

BinStr& RObject::memberElement(const char* srcPath, int line, const char* cls, const char* method, const char* var,
                               ASN1Sequence& list, int i) {
  m_nStatus = 0;
  m_bsResult = list.getComponent(i);
  if (list.getStatus() != 0) {
    setErrorInfo(srcPath, line, cls, method, var, 1, list.getErrorMessage().c_str());
    m_nStatus = 1;
    m_bsResult.clear();
  }
  return m_bsResult;
}
