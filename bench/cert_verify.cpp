// TAVO_CERT_Verify through the C interface: a 3-certificate RSA-2048 chain
// (root, CA, end entity), the CA certificates given by TAVO_API_SetCaPubs,
// the root by TAVO_CERT_AddTrustedCert, and revocation by CRL for the end
// entity (a list of 1,000 entries) and by ARL for the CA, both read from the
// cache directory on every call; and the chain alone, without revocation.  Beside it libcrypto's X509_verify_cert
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

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "api/trust/Cache.h"
#include "api/zadadod_ed.h"
#include "base/FileUtil.h"
#include "common/benchutil.h"
#include "common/kernels.h"
#include "common/openssl_chain.h"
#include "common/openssl_der.h"
#include "src/ASN1/ASN1Sequence.h"

using zdbench::makeCert;

namespace {

constexpr int kEntries = 1000;
const char* const kRootDn = "cn=Bench Root,o=Bench,c=KR";
const char* const kCaDn = "cn=Bench CA,o=Bench,c=KR";

template <class T>
BinStr derOf(const T* x, int (*i2d)(const T*, unsigned char**)) {
  return zdbench::toBin([&](unsigned char** p) { return i2d(x, p); });
}

// `entries` random serials, and `listed` (when not 0) among them.
X509_CRL* makeCrl(X509* issuer, EVP_PKEY* key, int entries, long listed, std::mt19937_64& rng) {
  X509_CRL* crl = X509_CRL_new();
  X509_CRL_set_version(crl, 1);
  X509_CRL_set_issuer_name(crl, X509_get_subject_name(issuer));
  ASN1_TIME* now = ASN1_TIME_adj(nullptr, time(nullptr) - 60, 0, 0);
  ASN1_TIME* next = ASN1_TIME_adj(nullptr, time(nullptr), 30, 0);
  X509_CRL_set1_lastUpdate(crl, now);
  X509_CRL_set1_nextUpdate(crl, next);
  for (int i = 0; i < entries; ++i) {
    if (listed != 0 && i == entries / 2) {
      X509_REVOKED* r = X509_REVOKED_new();
      ASN1_INTEGER* serial = ASN1_INTEGER_new();
      ASN1_INTEGER_set(serial, listed);
      X509_REVOKED_set_serialNumber(r, serial);
      X509_REVOKED_set_revocationDate(r, now);
      X509_CRL_add0_revoked(crl, r);
      ASN1_INTEGER_free(serial);
      continue;
    }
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

}  // namespace

static int runRows() {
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
  // Listed on the CA's CRL: proves that both sides read the list.
  X509* revoked = makeCert("Bench Revoked", eeKey, ca, caKey, false, 4, ldap + kCaDn + "?certificateRevocationList");
  std::mt19937_64 rng(1000);
  X509_CRL* crl = makeCrl(ca, caKey, kEntries, 4, rng);
  X509_CRL* arl = makeCrl(root, rootKey, 0, 0, rng);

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
  // The certificate to verify is in memory, as libcrypto's side holds it
  // decoded; beside libcrypto reading everything from the files, it is
  // read from its file on every call too.
  const BinStr eeDer = readFile(eeFile);
  auto zd = [&] {
    TAVO_BINSTR c = {const_cast<unsigned char*>(eeDer.data()), eeDer.getLength()};
    ours = TAVO_CERT_Verify(ctx, &c, 1, nullptr, conf.c_str(), 0, nullptr, nullptr);
  };
  auto zdFromFile = [&] {
    const BinStr cert = readFile(eeFile);
    TAVO_BINSTR c = {const_cast<unsigned char*>(cert.data()), cert.getLength()};
    ours = TAVO_CERT_Verify(ctx, &c, 1, nullptr, conf.c_str(), 0, nullptr, nullptr);
  };

  // libcrypto's own objects come from the files too: one built in memory
  // is encoded afresh for each signature check, and a list whose entries
  // libcrypto has sorted for a lookup no longer matches its signature.
  X509_free(root);
  X509_free(ca);
  X509_free(ee);
  X509_CRL_free(crl);
  X509_CRL_free(arl);
  root = d2iFile(rootFile, d2i_X509);
  ca = d2iFile(caFile, d2i_X509);
  ee = d2iFile(eeFile, d2i_X509);
  crl = d2iFile(crlFile, d2i_X509_CRL);
  arl = d2iFile(arlFile, d2i_X509_CRL);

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
  auto listedCertificate = [&] {
    const BinStr der = derOf(revoked, i2d_X509);
    TAVO_BINSTR c = {const_cast<unsigned char*>(der.data()), der.getLength()};
    const int oursRevoked = TAVO_CERT_Verify(ctx, &c, 1, nullptr, conf.c_str(), 0, nullptr, nullptr);
    X509_STORE_CTX* sctx = X509_STORE_CTX_new();
    X509_STORE_CTX_init(sctx, store, revoked, untrusted);
    const int theirsRevoked = X509_verify_cert(sctx);
    std::printf("listed certificate: TAVO_CERT_Verify %d, X509_verify_cert %d (%s)\n", oursRevoked, theirsRevoked,
                X509_verify_cert_error_string(X509_STORE_CTX_get_error(sctx)));
    const int why = X509_STORE_CTX_get_error(sctx);
    X509_STORE_CTX_free(sctx);
    return oursRevoked == 1215 && theirsRevoked == 0 && why == X509_V_ERR_CERT_REVOKED;
  };
  if (!listedCertificate()) return 1;

  zdbench::compare("verify 3-cert chain, CRL 1,000", zd, ssl, "op/s", 1.0, 9);
  std::printf("%-34s (openssl: store, lists and chain decoded once)\n", "");
  zdbench::compare("  same, both from the files", zdFromFile, sslFromFiles, "op/s", 1.0, 9);

  // The chain alone: no revocation check on either side.
  TAVO_CERT_SetVerifyEnv(ctx, 1, 0x10, 1, nullptr, nullptr);
  X509_STORE* plain = X509_STORE_new();
  X509_STORE_add_cert(plain, root);
  auto sslPlain = [&] {
    X509_STORE_CTX* sctx = X509_STORE_CTX_new();
    X509_STORE_CTX_init(sctx, plain, ee, untrusted);
    theirs = X509_verify_cert(sctx);
    X509_STORE_CTX_free(sctx);
  };
  zd();
  sslPlain();
  if (ours != 0 || theirs != 1) return 1;
  zdbench::compare("verify 3-cert chain, no CRL", zd, sslPlain, "op/s", 1.0, 9);
  X509_STORE_free(plain);
  TAVO_CERT_SetVerifyEnv(ctx, 1, 0x4 | 0x2, 1, nullptr, nullptr);

  // Both sides still give their verdicts after the timing.
  zd();
  ssl();
  std::printf("after the timing: TAVO_CERT_Verify %d, X509_verify_cert %d\n", ours, theirs);
  if (ours != 0 || theirs != 1 || !listedCertificate()) return 1;
  TAVO_API_Finish(&ctx);
  sk_X509_free(untrusted);
  X509_STORE_free(store);
  X509_CRL_free(crl);
  X509_CRL_free(arl);
  X509_free(revoked);
  X509_free(ee);
  X509_free(ca);
  X509_free(root);
  EVP_PKEY_free(rootKey);
  EVP_PKEY_free(caKey);
  EVP_PKEY_free(eeKey);
  if (!getenv("ZD_KEEP")) std::system(("rm -rf '" + work + "'").c_str());
  return 0;
}

// The RSA work of these rows runs on the Montgomery kernel: where the host
// has the vector kernel, the rows run again on the word kernel beside
// OpenSSL held to its BMI2/ADX path.
int main(int, char** argv) {
  return zdbench::eachKernel(argv, [](bool) {
    if (runRows() != 0) std::exit(1);
  });
}
