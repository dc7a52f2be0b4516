// Building and validating a 3-certificate RSA-2048 chain (root, intermediate,
// end entity) from a bundle of the Debian CA certificates plus the chain's
// CAs, beside libcrypto's X509_verify_cert with an X509_STORE holding the
// same certificates.  Both sides run in alternating short slices; the row
// shows the median of the per-slice ratios.
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/benchutil.h"
#include "common/kernels.h"
#include "common/openssl_chain.h"
#include "common/openssl_der.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1Pkix/path/PRFC3280_PathValidation.h"
#include "src/ASN1Pkix/path/PathMemo.h"

using zdbench::makeCert;

namespace {

BinStr der(X509* c) {
  return zdbench::toBin([&](unsigned char** p) { return i2d_X509(c, p); });
}

std::vector<X509*> debianBundle() {
  std::vector<X509*> out;
  FILE* f = std::fopen("/etc/ssl/certs/ca-certificates.crt", "r");
  if (!f) return out;
  while (X509* c = PEM_read_X509(f, nullptr, nullptr, nullptr)) out.push_back(c);
  std::fclose(f);
  return out;
}

}  // namespace

static int runRows() {
  EVP_PKEY* rootKey = EVP_RSA_gen(2048);
  EVP_PKEY* caKey = EVP_RSA_gen(2048);
  EVP_PKEY* eeKey = EVP_RSA_gen(2048);
  X509* root = makeCert("Bench Root", rootKey, nullptr, nullptr, true, 1);
  X509* ca = makeCert("Bench CA", caKey, root, rootKey, true, 2);
  X509* ee = makeCert("Bench EE", eeKey, ca, caKey, false, 3);

  std::vector<X509*> certs = debianBundle();
  certs.push_back(root);
  certs.push_back(ca);

  ASN1Sequence bundle;
  for (X509* c : certs) bundle.addComponent(der(c));
  const BinStr bundleDer(bundle.toASN1Object()), eeDer(der(ee)), rootDer(der(root));

  X509_STORE* store = X509_STORE_new();
  for (X509* c : certs) X509_STORE_add_cert(store, c);

  int ours = -1, theirs = -1;
  auto zd = [&] {
    PRFC3280_PathValidation v;
    ours = v.composeCertPath(eeDer, bundleDer);
    v.addTrustAnchor(rootDer);
    if (ours == 0) ours = v.verifyCert(0);
  };
  auto ssl = [&] {
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    X509_STORE_CTX_init(ctx, store, ee, nullptr);
    theirs = X509_verify_cert(ctx);
    X509_STORE_CTX_free(ctx);
  };
  zd();
  ssl();
  std::printf("bundle of %zu certificates; our result %d, X509_verify_cert %d\n", certs.size(), ours, theirs);

  std::vector<double> ratios;
  double oursSum = 0, theirsSum = 0;
  for (int slice = 0; slice < 9; ++slice) {
    const double a = zdbench::rate(zd, 0.2);
    const double b = zdbench::rate(ssl, 0.2);
    ratios.push_back(a / b);
    oursSum += a;
    theirsSum += b;
  }
  std::sort(ratios.begin(), ratios.end());
  zdbench::row("build + validate 3-cert RSA-2048 path", oursSum / 9, theirsSum / 9, "op/s");
  std::printf("median ratio of the slices: %.3f\n", ratios[ratios.size() / 2]);
  // Second and later validations from the same bundle, with what building
  // keeps for the same bytes (as a context keeps it between calls).
  PathMemo memo;
  auto zdKept = [&] {
    PRFC3280_PathValidation v;
    v.setMemo(&memo);
    ours = v.composeCertPath(eeDer, bundleDer);
    v.addTrustAnchor(rootDer);
    if (ours == 0) ours = v.verifyCert(0);
  };
  zdKept();
  if (ours != 0) return 1;
  zdbench::compare("same, second and later calls", zdKept, ssl, "op/s", 1.0, 9);
  // Where our time goes: building alone.
  const double build = zdbench::rate([&] {
    PRFC3280_PathValidation v;
    v.composeCertPath(eeDer, bundleDer);
  });
  zdbench::row("  of which path building", build, 0, "op/s");

  X509_STORE_free(store);
  for (X509* c : certs) X509_free(c);
  X509_free(ee);
  EVP_PKEY_free(rootKey);
  EVP_PKEY_free(caKey);
  EVP_PKEY_free(eeKey);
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
