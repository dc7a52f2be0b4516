#include "src/ASN1/RecordCodec.h"

#include <memory>

#include "src/ASN1/ASN1Sequence.h"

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

// Component i carries the row's tag: its context tag when it has one, else
// its universal tag (any tag when the row names none).
bool carriesTag(const ASN1Sequence& seq, int i, const Field& f) {
  if (f.contextTag >= 0) return seq.getComponentTag(i) == -2 && seq.getComponentOptionTagNo(i) == f.contextTag;
  return f.universalTag < 0 || seq.getComponentTag(i) == f.universalTag;
}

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

  std::unique_ptr<ASN1Sequence> seq(layout.isSet ? new ASN1Set : new ASN1Sequence);
  for (int k = 0; k < layout.nFields; ++k) {
    const Field& f = layout.fields[k];
    if (isOptional(f) && !f.omitWhenDefault && !(m_ucBitMask & f.bit)) continue;
    if (f.tagging != ASN1Object::kUntagged) f.ops->tag(*this, f.tagging, f.contextTag);
    const BinStr* der = nullptr;
    const BinStr* err = nullptr;
    int status = f.ops->encode(*this, der, err);
    if (status == 0 && f.omitWhenDefault && *der == BinStr(f.resetDer, f.resetLen)) continue;
    ASN1Sequence wrapper;
    if (status == 0 && f.anyVar) {
      // [n] EXPLICIT ANY: the stored TLV inside a constructed [n].
      wrapper.addComponent(*der, -1);
      wrapper.setImplicit(f.contextTag, ASN1Object::kContextClass);
      der = &wrapper.toASN1Object();
      if (wrapper.getStatus() != 0) {
        setErrorInfo(f.file, f.line, layout.cls, "toASN1Object", f.anyVar, f.encCode, wrapper.getErrorMessage().c_str());
        m_nStatus = f.encCode;
        return m_bsResult;
      }
    }
    if (status != 0 || seq->addComponent(*der, -1) != 0) {
      setErrorInfo(f.file, f.line, layout.cls, "toASN1Object", f.name, f.encCode,
                   status != 0 ? innerOf(err) : seq->getErrorMessage().c_str());
      m_nStatus = f.encCode;
      return m_bsResult;
    }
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

int RObject::decodeRecord(const RecordLayout& layout, const BinStr& der) {
  const char* method = "fromASN1Object";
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
      BinStr copy(der);
      if (needsRewrite(f)) copy.setAt(0, static_cast<unsigned char>(f.universalTag == zd::rec::Tag::kSet ? 0x31 : 0x30));
      const BinStr* err = nullptr;
      if (f.ops->decode(*this, copy, err) != 0) {
        setErrorInfo(f.file, f.line, layout.cls, method, f.name, f.decodeCode, innerOf(err));
        return f.decodeCode;
      }
      if (f.tagging != ASN1Object::kUntagged) f.ops->tag(*this, f.tagging, f.contextTag);
      m_ucBitMask = f.bit;
      return 0;
    }
    setErrorInfo(layout.file, layout.line, layout.cls, method, "asnObj", layout.unknown, "Unknown component is chosen.");
    return layout.unknown;
  }

  std::unique_ptr<ASN1Sequence> seq(layout.isSet ? new ASN1Set : new ASN1Sequence);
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
    BinStr component;
    if (seq->copyComponent(i, component) != 0) {
      setErrorInfo(f.file, f.line, layout.cls, method, "asnSeq", f.copyCode, seq->getErrorMessage().c_str());
      return f.copyCode;
    }
    if (needsRewrite(f)) {
      component.setAt(0, static_cast<unsigned char>(f.universalTag == zd::rec::Tag::kSet ? 0x31 : 0x30));
    }
    if (f.anyVar) {
      // [n] EXPLICIT ANY: the wrapper, read as a SEQUENCE, holds the one TLV
      // the member keeps.
      component.setAt(0, 0x30);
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
    if (f.tagging != ASN1Object::kUntagged) f.ops->tag(*this, f.tagging, f.contextTag);
    if (isOptional(f)) {
      m_ucBitMask = static_cast<uint8_t>(m_ucBitMask | f.bit);
      --extra;
    }
    ++i;
  }
  return 0;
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
