// TAVO_CERT_Verify through the C interface: a 3-certificate RSA-2048 chain
// (root, CA, end entity), the CA certificates given by TAVO_API_SetCaPubs,
// the root by TAVO_CERT_AddTrustedCert, and revocation by CRL for the end
// entity (a list of 1,000 entries) and by ARL for the CA, both read from the
// cache directory on every call.  Beside it libcrypto's X509_verify_cert
// with X509_V_FLAG_CRL_CHECK_ALL over the same certificates and lists:
//   - its fastest path: the store, the lists and the chain parsed once;
//   - the same work as ours: the certificates and lists read from the same
//     files and decoded on every call.
// Both sides alternate in short slices; each row shows the median ratio.
#include <openssl/bn.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "api/trust/Cache.h"
#include "api/zadadod_ed.h"
#include "base/FileUtil.h"
#include "common/benchutil.h"
#include "src/ASN1/ASN1Sequence.h"

namespace {

constexpr int kEntries = 1000;
const char* const kRootDn = "cn=Bench Root,o=Bench,c=KR";
const char* const kCaDn = "cn=Bench CA,o=Bench,c=KR";

template <class T>
BinStr derOf(const T* x, int (*i2d)(const T*, unsigned char**)) {
  unsigned char* p = nullptr;
  const int n = i2d(x, &p);
  BinStr out(p, n);
  OPENSSL_free(p);
  return out;
}

void addExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A distribution point naming the list by an LDAP URL of its issuer's
// entry (built as a structure: the DN's commas would split a config value).
void addCrlPoint(X509* cert, const std::string& url) {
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

X509_NAME* nameOf(const char* cn) {
  X509_NAME* name = X509_NAME_new();
  X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("KR"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Bench"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  return name;
}

X509* makeCert(const char* cn, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, bool ca, long serial,
               const std::string& crlUrl) {
  X509* c = X509_new();
  X509_set_version(c, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
  X509_gmtime_adj(X509_getm_notBefore(c), -3600);
  X509_gmtime_adj(X509_getm_notAfter(c), ca ? 3600L * 24 * 3650 : 3600L * 24 * 365);
  X509_NAME* name = nameOf(cn);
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

X509_CRL* makeCrl(X509* issuer, EVP_PKEY* key, int entries, std::mt19937_64& rng) {
  X509_CRL* crl = X509_CRL_new();
  X509_CRL_set_version(crl, 1);
  X509_CRL_set_issuer_name(crl, X509_get_subject_name(issuer));
  ASN1_TIME* now = ASN1_TIME_adj(nullptr, time(nullptr) - 60, 0, 0);
  ASN1_TIME* next = ASN1_TIME_adj(nullptr, time(nullptr), 30, 0);
  X509_CRL_set1_lastUpdate(crl, now);
  X509_CRL_set1_nextUpdate(crl, next);
  for (int i = 0; i < entries; ++i) {
    unsigned char s[16];
    for (auto& b : s) b = static_cast<unsigned char>(rng());
    s[0] = static_cast<unsigned char>((s[0] & 0x7f) | 0x01);  // never the small serials of the chain
    BIGNUM* bn = BN_bin2bn(s, sizeof s, nullptr);
    ASN1_INTEGER* serial = BN_to_ASN1_INTEGER(bn, nullptr);
    X509_REVOKED* r = X509_REVOKED_new();
    X509_REVOKED_set_serialNumber(r, serial);
    X509_REVOKED_set_revocationDate(r, now);
    X509_CRL_add0_revoked(crl, r);
    ASN1_INTEGER_free(serial);
    BN_free(bn);
  }
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, nullptr, nullptr, crl, 0);
  X509_EXTENSION* aki = X509V3_EXT_conf_nid(nullptr, &ctx, NID_authority_key_identifier, "keyid");
  X509_CRL_add_ext(crl, aki, -1);
  X509_EXTENSION_free(aki);
  X509_CRL_sign(crl, key, EVP_sha256());
  ASN1_TIME_free(now);
  ASN1_TIME_free(next);
  return crl;
}

BinStr readFile(const std::string& path) {
  BinStr out;
  if (readWholeFile(path.c_str(), out) != 0) std::printf("cannot read %s\n", path.c_str());
  return out;
}

void writeFile(const std::string& path, const BinStr& data) {
  if (writeWholeFile(path.c_str(), data) != 0) std::printf("cannot write %s\n", path.c_str());
}

template <class T>
T* d2iFile(const std::string& path, T* (*d2i)(T**, const unsigned char**, long)) {
  const BinStr der = readFile(path);
  const unsigned char* q = der.data();
  return d2i(nullptr, &q, der.getLength());
}

void compare(const char* what, const std::function<void()>& ours, const std::function<void()>& theirs) {
  std::vector<double> a, b, ratio;
  for (int k = 0; k < 9; ++k) {
    a.push_back(zdbench::rate(ours, 0.2));
    b.push_back(zdbench::rate(theirs, 0.2));
    ratio.push_back(a.back() / b.back());
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  std::sort(ratio.begin(), ratio.end());
  zdbench::row(what, a[4], b[4], "op/s");
  std::printf("%-34s median ratio of 9 alternating slices: %.2f\n", "", ratio[4]);
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/zd_bench_verify_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string work = tmpl;

  const std::string ldap = "ldap://127.0.0.1:1/";  // never reached: the lists come from the cache
  EVP_PKEY* rootKey = EVP_RSA_gen(2048);
  EVP_PKEY* caKey = EVP_RSA_gen(2048);
  EVP_PKEY* eeKey = EVP_RSA_gen(2048);
  X509* root = makeCert("Bench Root", rootKey, nullptr, nullptr, true, 1, "");
  X509* ca = makeCert("Bench CA", caKey, root, rootKey, true, 2,
                      ldap + kRootDn + "?authorityRevocationList");
  X509* ee = makeCert("Bench EE", eeKey, ca, caKey, false, 3, ldap + kCaDn + "?certificateRevocationList");
  std::mt19937_64 rng(1000);
  X509_CRL* crl = makeCrl(ca, caKey, kEntries, rng);
  X509_CRL* arl = makeCrl(root, rootKey, 0, rng);

  TAVO_CTX* ctx = nullptr;
  if (TAVO_API_Init(&ctx, work.c_str()) != 0) return 1;
  const std::string crlFile = zd::cache::path(ctx, "CRL", BinStr(kCaDn), ".crl").c_str();
  const std::string arlFile = zd::cache::path(ctx, "ARL", BinStr(kRootDn), ".crl").c_str();
  const std::string conf = work + "/settings.ini", rootFile = work + "/root.der", caFile = work + "/ca.der",
                    eeFile = work + "/ee.der";
  writeFile(crlFile, derOf(crl, i2d_X509_CRL));
  writeFile(arlFile, derOf(arl, i2d_X509_CRL));
  writeFile(rootFile, derOf(root, i2d_X509));
  writeFile(caFile, derOf(ca, i2d_X509));
  writeFile(eeFile, derOf(ee, i2d_X509));
  writeFile(conf, BinStr("[VALIDATOIN_OPTION]\n"));
  std::printf("end entity's CRL of %d entries, %d bytes\n", kEntries, readFile(crlFile).getLength());

  ASN1Sequence bundle;
  bundle.addComponent(readFile(rootFile));
  bundle.addComponent(readFile(caFile));
  const BinStr bundleDer(bundle.toASN1Object()), rootDer(readFile(rootFile));
  TAVO_BINSTR caPubs = {const_cast<unsigned char*>(bundleDer.data()), bundleDer.getLength()};
  TAVO_BINSTR trusted = {const_cast<unsigned char*>(rootDer.data()), rootDer.getLength()};
  TAVO_API_SetCaPubs(ctx, &caPubs);
  TAVO_CERT_AddTrustedCert(ctx, &trusted);
  // The end entity by CRL, the CA by ARL, the cache on.
  TAVO_CERT_SetVerifyEnv(ctx, 1, 0x4 | 0x2, 1, nullptr, nullptr);

  int ours = -1, theirs = -1, theirsFromFiles = -1;
  auto zd = [&] {
    const BinStr cert = readFile(eeFile);
    TAVO_BINSTR c = {const_cast<unsigned char*>(cert.data()), cert.getLength()};
    ours = TAVO_CERT_Verify(ctx, &c, 1, nullptr, conf.c_str(), 0, nullptr, nullptr);
  };

  const unsigned long flags = X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL;
  X509_STORE* store = X509_STORE_new();
  X509_STORE_add_cert(store, root);
  X509_STORE_add_crl(store, crl);
  X509_STORE_add_crl(store, arl);
  X509_STORE_set_flags(store, flags);
  STACK_OF(X509)* untrusted = sk_X509_new_null();
  sk_X509_push(untrusted, ca);
  auto ssl = [&] {
    X509_STORE_CTX* sctx = X509_STORE_CTX_new();
    X509_STORE_CTX_init(sctx, store, ee, untrusted);
    theirs = X509_verify_cert(sctx);
    X509_STORE_CTX_free(sctx);
  };
  auto sslFromFiles = [&] {
    X509_STORE* s = X509_STORE_new();
    X509* r = d2iFile(rootFile, d2i_X509);
    X509* c = d2iFile(caFile, d2i_X509);
    X509* e = d2iFile(eeFile, d2i_X509);
    X509_CRL* l = d2iFile(crlFile, d2i_X509_CRL);
    X509_CRL* a = d2iFile(arlFile, d2i_X509_CRL);
    X509_STORE_add_cert(s, r);
    X509_STORE_add_crl(s, l);
    X509_STORE_add_crl(s, a);
    X509_STORE_set_flags(s, flags);
    STACK_OF(X509)* u = sk_X509_new_null();
    sk_X509_push(u, c);
    X509_STORE_CTX* sctx = X509_STORE_CTX_new();
    X509_STORE_CTX_init(sctx, s, e, u);
    theirsFromFiles = X509_verify_cert(sctx);
    X509_STORE_CTX_free(sctx);
    sk_X509_free(u);
    X509_CRL_free(a);
    X509_CRL_free(l);
    X509_free(e);
    X509_free(c);
    X509_free(r);
    X509_STORE_free(s);
  };
  zd();
  ssl();
  sslFromFiles();
  char err[2048] = "";
  if (ours != 0) TAVO_API_GetErrInfo(ctx, sizeof err, err);
  std::printf("TAVO_CERT_Verify %d %s; X509_verify_cert %d (store kept), %d (from the files)\n", ours, err, theirs,
              theirsFromFiles);
  if (ours != 0 || theirs != 1 || theirsFromFiles != 1) return 1;

  compare("verify 3-cert chain, CRL 1,000", zd, ssl);
  std::printf("%-34s (openssl: store, lists and chain decoded once)\n", "");
  compare("  same, openssl from the files", zd, sslFromFiles);

  TAVO_API_Finish(&ctx);
  sk_X509_free(untrusted);
  X509_STORE_free(store);
  X509_CRL_free(crl);
  X509_CRL_free(arl);
  X509_free(ee);
  X509_free(ca);
  X509_free(root);
  EVP_PKEY_free(rootKey);
  EVP_PKEY_free(caKey);
  EVP_PKEY_free(eeKey);
  std::system(("rm -rf '" + work + "'").c_str());
  return 0;
}
