// Verification of an RFC 3161 token signed with RSA-2048 (SHA-256 imprint
// and signature): TAVO_TSP_VerifyToken2 beside libcrypto's
// TS_RESP_verify_token.  Both sides take the token as DER, check its
// signature, the imprint against the document, the signer's time-stamping
// extended key usage and its chain to the trusted CA.  OpenSSL's
// TS_VERIFY_CTX is set up once with the store, the imprint already
// computed (its fastest path); our side hashes the document on each call.
// A second row gives OpenSSL the token already decoded.
// The sides alternate in short slices; the row gives the median of the
// slices' ratios.
#include <openssl/evp.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/zadadod_ed.h"
#include "common/benchutil.h"
#include "common/openssl_chain.h"
#include "common/openssl_der.h"

using zdbench::compare;
using zdbench::toBin;

namespace {

struct Bin {
  TAVO_BINSTR b{};
  explicit Bin(const BinStr& s = BinStr()) {
    if (!s.isEmpty()) TAVO_BINSTR_SetData(s.data(), s.getLength(), &b);
  }
  ~Bin() { TAVO_BINSTR_Delete(&b); }
};

ASN1_INTEGER* fixedSerial(TS_RESP_CTX*, void*) {
  ASN1_INTEGER* s = ASN1_INTEGER_new();
  ASN1_INTEGER_set(s, 42);
  return s;
}

}  // namespace

int main() {
  EVP_PKEY* caKey = EVP_RSA_gen(2048);
  EVP_PKEY* tsaKey = EVP_RSA_gen(2048);
  X509* ca = zdbench::makeCert("Bench TSA CA", caKey, nullptr, nullptr, true, 1);
  X509* tsa = zdbench::makeCert("Bench TSA", tsaKey, ca, caKey, false, 2);
  zdbench::addExt(tsa, ca, NID_ext_key_usage, "critical,timeStamping");
  X509_sign(tsa, caKey, EVP_sha256());

  // The document, its query and openssl's token for it.
  static const unsigned char doc[] = "the document that was stamped";
  unsigned char digest[32];
  unsigned int digestLen = 0;
  EVP_Digest(doc, sizeof doc - 1, digest, &digestLen, EVP_sha256(), nullptr);
  TS_REQ* req = TS_REQ_new();
  TS_REQ_set_version(req, 1);
  TS_MSG_IMPRINT* imprint = TS_MSG_IMPRINT_new();
  X509_ALGOR* alg = X509_ALGOR_new();
  X509_ALGOR_set0(alg, OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr);
  TS_MSG_IMPRINT_set_algo(imprint, alg);
  TS_MSG_IMPRINT_set_msg(imprint, digest, static_cast<int>(digestLen));
  TS_REQ_set_msg_imprint(req, imprint);
  TS_REQ_set_cert_req(req, 1);
  const BinStr reqDer = toBin([&](unsigned char** p) { return i2d_TS_REQ(req, p); });
  TS_RESP_CTX* rctx = TS_RESP_CTX_new();
  TS_RESP_CTX_set_signer_cert(rctx, tsa);
  TS_RESP_CTX_set_signer_key(rctx, tsaKey);
  TS_RESP_CTX_set_signer_digest(rctx, EVP_sha256());
  ASN1_OBJECT* policy = OBJ_txt2obj("1.2.3.4.1", 1);
  TS_RESP_CTX_set_def_policy(rctx, policy);
  TS_RESP_CTX_add_md(rctx, EVP_sha256());
  TS_RESP_CTX_set_serial_cb(rctx, fixedSerial, nullptr);
  BIO* query = BIO_new_mem_buf(reqDer.data(), reqDer.getLength());
  TS_RESP* resp = TS_RESP_create_response(rctx, query);
  PKCS7* token = resp ? TS_RESP_get_token(resp) : nullptr;
  if (!token) {
    std::printf("openssl made no token\n");
    return 1;
  }
  const BinStr tokenDer = toBin([&](unsigned char** p) { return i2d_PKCS7(token, p); });

  TAVO_CTX* ctx = nullptr;
  if (TAVO_API_Init(&ctx, "/tmp") != 0) return 1;
  Bin caBin(toBin([&](unsigned char** p) { return i2d_X509(ca, p); }));
  if (TAVO_CERT_AddTrustedCert(ctx, &caBin.b) != 0) return 1;
  Bin t(tokenDer), d(BinStr(doc, sizeof doc - 1));
  auto ours = [&] {
    const int rc = TAVO_TSP_VerifyToken2(ctx, &t.b, &d.b, nullptr);
    if (rc != 0) {
      char text[4096];
      TAVO_API_GetErrInfo(ctx, sizeof text, text);
      std::printf("our side failed: %d %s\n", rc, text);
      std::exit(1);
    }
  };

  X509_STORE* store = X509_STORE_new();
  X509_STORE_add_cert(store, ca);
  TS_VERIFY_CTX* vctx = TS_VERIFY_CTX_new();
  TS_VERIFY_CTX_set_flags(vctx, TS_VFY_VERSION | TS_VFY_SIGNATURE | TS_VFY_IMPRINT);
  TS_VERIFY_CTX_set_store(vctx, store);
  auto* kept = static_cast<unsigned char*>(OPENSSL_malloc(digestLen));
  std::memcpy(kept, digest, digestLen);
  TS_VERIFY_CTX_set_imprint(vctx, kept, static_cast<long>(digestLen));
  auto theirs = [&] {
    const unsigned char* p = tokenDer.data();
    PKCS7* back = d2i_PKCS7(nullptr, &p, tokenDer.getLength());
    if (!back || TS_RESP_verify_token(vctx, back) != 1) {
      std::printf("openssl side failed\n");
      std::exit(1);
    }
    PKCS7_free(back);
  };

  // For comparison only: OpenSSL with the token decoded once, which a
  // caller holding DER cannot have (most of d2i_PKCS7's time goes to the
  // provider's decoding of the certificate's public key).
  const unsigned char* q = tokenDer.data();
  PKCS7* decoded = d2i_PKCS7(nullptr, &q, tokenDer.getLength());
  auto theirsDecoded = [&] {
    if (TS_RESP_verify_token(vctx, decoded) != 1) {
      std::printf("openssl side failed\n");
      std::exit(1);
    }
  };

  std::printf("RFC 3161 token, RSA-2048, SHA-256 imprint and signature, chain of two\n");
  compare("TAVO_TSP_VerifyToken2 / d2i + TS_RESP_verify_token", ours, theirs, "tok/s");
  compare("... OpenSSL's token decoded once", ours, theirsDecoded, "tok/s");
  PKCS7_free(decoded);

  TS_VERIFY_CTX_free(vctx);
  TAVO_API_Finish(&ctx);
  BIO_free(query);
  TS_RESP_free(resp);
  TS_RESP_CTX_free(rctx);
  ASN1_OBJECT_free(policy);
  TS_REQ_free(req);
  X509_free(tsa);
  X509_free(ca);
  EVP_PKEY_free(tsaKey);
  EVP_PKEY_free(caKey);
  return 0;
}
