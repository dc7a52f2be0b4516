// Context-tagged fields of a constructed type arrive in two forms: a tag
// around one whole SEQUENCE (A2 len 30 ...; the form this system writes) and
// the IMPLICIT form of the RFC 5652 and RFC 2315 modules, whose tag stands in
// the SEQUENCE's place (A2 len 02 ...).  Readers take both.
#pragma once
#include "base/BinStr.h"

namespace zd::cms {

// When der is a constructed context tag whose contents read as the fields
// of a SEQUENCE, the first with universal tag firstTag (and, when secondTag
// is not -1, the second with secondTag): true, and plain := der with a
// SEQUENCE identifier.  Otherwise false and plain is untouched.
bool implicitFields(const BinStr& der, int firstTag, int secondTag, BinStr& plain);

}  // namespace zd::cms
