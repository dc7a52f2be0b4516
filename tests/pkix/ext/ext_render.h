// Test-side rendering of decoded extension contents in the words
// `openssl x509 -text` uses, so that what the records read can be compared
// with openssl's reading of the same certificate.
#pragma once
#include <string>

#include "base/BinStr.h"

namespace zdtest {

// Walks the whole content of the extension with that OID text through the
// content records; out := its rendering.  0, or the code of the first
// record that fails (out then names the record).  Unknown OIDs give -1.
int renderExtension(const std::string& oid, const BinStr& value, std::string& out);

}  // namespace zdtest
