// The object identifiers of a PFX (RFC 7292, PKCS#7, PKCS#9), as the OID
// text the records take and give.
#pragma once

namespace zd::p12 {
constexpr const char* kData = "1 2 840 113549 1 7 1";
constexpr const char* kEncryptedData = "1 2 840 113549 1 7 6";
constexpr const char* kKeyBag = "1 2 840 113549 1 12 10 1 1";
constexpr const char* kShroudedKeyBag = "1 2 840 113549 1 12 10 1 2";
constexpr const char* kCertBag = "1 2 840 113549 1 12 10 1 3";
constexpr const char* kCrlBag = "1 2 840 113549 1 12 10 1 4";
constexpr const char* kLocalKeyId = "1 2 840 113549 1 9 21";
constexpr const char* kX509Certificate = "1 2 840 113549 1 9 22 1";
constexpr const char* kSdsiCertificate = "1 2 840 113549 1 9 22 2";
constexpr const char* kX509Crl = "1 2 840 113549 1 9 23 1";
constexpr const char* kSha1 = "1 3 14 3 2 26";
}  // namespace zd::p12
