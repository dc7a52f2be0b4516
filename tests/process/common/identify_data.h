// Identity-verification data made by the openssl command line: the virtual
// ID of a number and random value (the HashContent DER by
// `openssl asn1parse -genconf`, digested twice by `openssl dgst`) and the
// subjectAltName section of a certificate that carries it.
#pragma once
#include <string>

#include "common/binstr.h"

namespace zdtest {

// H(H(DER of SEQUENCE { PrintableString idn, BIT STRING random })); dgst
// names the hash as `openssl dgst -<dgst>` does.
Bytes opensslVid(const std::string& idn, const Bytes& random, const char* dgst);

// The extension section (for opensslCert) of a certificate whose first
// userInfo element has the given type and holds a VID of that hash
// algorithm and virtual ID.
std::string identifyDataExt(const std::string& hashOid, const Bytes& virtualId,
                            const std::string& attrType = "1.2.410.200004.10.1.1.1",
                            const std::string& realName = "홍길동 Hong");

}  // namespace zdtest
