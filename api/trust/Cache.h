// The cache directory under the context's work directory: CA bundles,
// trust lists, CRLs and ARLs fetched from the directory, kept whole and
// replaced whole.  Names come from certificates and the directory, so they
// are escaped before they join a path: nothing can leave the cache.
#pragma once
#include "api/ApiContext.h"

namespace zd::cache {

// Every byte outside A-Z a-z 0-9 space . , = + - _ @ ( ) becomes %HH, so
// "/", "\" and "%" do too, and a leading "." becomes %2E.
BinStr escapeName(const BinStr& name);
// "<workdir>/cache/<kind>/<escaped name><suffix>", e.g. kind "CRL", suffix ".crl".
BinStr path(TAVO_CTX* ctx, const char* kind, const BinStr& name, const char* suffix);
// readWholeFile / writeWholeFile (which makes the missing directories).
bool read(const BinStr& path, BinStr& data);
bool write(const BinStr& path, const BinStr& data);

}  // namespace zd::cache
