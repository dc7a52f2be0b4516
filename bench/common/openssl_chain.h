// Certificates of a small RSA chain made with libcrypto for the benches:
// C=KR, O=Bench, CN=<cn>, basic constraints, key usage and key
// identifiers, optionally a CRL distribution point given as an URL.
#pragma once
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <string>

namespace zdbench {

inline void addExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// The point is built as a structure: the commas of a directory name in an
// LDAP URL would split a config value.
inline void addCrlPoint(X509* cert, const std::string& url) {
  GENERAL_NAME* uri = GENERAL_NAME_new();
  ASN1_IA5STRING* s = ASN1_IA5STRING_new();
  ASN1_STRING_set(s, url.data(), static_cast<int>(url.size()));
  GENERAL_NAME_set0_value(uri, GEN_URI, s);
  DIST_POINT* dp = DIST_POINT_new();
  dp->distpoint = DIST_POINT_NAME_new();
  dp->distpoint->type = 0;
  dp->distpoint->name.fullname = GENERAL_NAMES_new();
  sk_GENERAL_NAME_push(dp->distpoint->name.fullname, uri);
  CRL_DIST_POINTS* points = sk_DIST_POINT_new_null();
  sk_DIST_POINT_push(points, dp);
  X509_add1_ext_i2d(cert, NID_crl_distribution_points, points, 0, X509V3_ADD_DEFAULT);
  sk_DIST_POINT_pop_free(points, DIST_POINT_free);
}

// Self-signed when issuer is null.
inline X509* makeCert(const char* cn, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, bool ca, long serial,
                      const std::string& crlUrl = std::string()) {
  X509* c = X509_new();
  X509_set_version(c, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
  // Every certificate of a run counts from one moment: a CA made a second
  // after its root would otherwise outlive it, which the issuer-expiry
  // rule refuses.
  static time_t madeAt = time(nullptr);
  X509_time_adj(X509_getm_notBefore(c), -3600, &madeAt);
  X509_time_adj(X509_getm_notAfter(c), ca ? 3600L * 24 * 3650 : 3600L * 24 * 365, &madeAt);
  X509_NAME* name = X509_NAME_new();
  X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("KR"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Bench"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  X509_set_subject_name(c, name);
  X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);
  X509_NAME_free(name);
  X509_set_pubkey(c, key);
  X509* signer = issuer ? issuer : c;
  addExt(c, signer, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
  addExt(c, signer, NID_key_usage, ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
  addExt(c, signer, NID_subject_key_identifier, "hash");
  addExt(c, signer, NID_authority_key_identifier, "keyid");
  if (!crlUrl.empty()) addCrlPoint(c, crlUrl);
  X509_sign(c, issuerKey ? issuerKey : key, EVP_sha256());
  return c;
}

}  // namespace zdbench
