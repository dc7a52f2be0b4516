// Reading and verifying an OCSP response of an RSA-2048 responder (the CA
// itself, its certificate in the response) and finding the answer for one
// certificate, beside libcrypto (d2i_OCSP_RESPONSE, OCSP_basic_verify,
// OCSP_resp_find_status, OCSP_check_validity).  The response is made here
// with libcrypto; both sides alternate in short slices and the median ratio
// is reported.
#include <openssl/evp.h>
#include <openssl/ocsp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "common/benchutil.h"
#include "src/QKProcess/ocsp/POCSPResProcess.h"

using zdbench::rate;
using zdbench::row;

namespace {

// Given a null pointer, the i2d function allocates the buffer itself and leaves p at its start.
// That buffer is freed before the return, so the result has to hold its own copy of the bytes.
template <class T>
BinStr derOf(const T* x, int (*i2d)(const T*, unsigned char**)) {
  unsigned char* p = nullptr;
  const int n = i2d(x, &p);
  BinStr out(p, n);
  OPENSSL_free(p);
  return out;
}

// Takes the vector by value because sorting reorders it. Seven values give the one at index 3; an
// even count gives the upper of the middle two, and an empty vector is not allowed.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Builds a version 3 certificate (encoded as 2) valid for 365 days from now. A null issuer makes
// the subject its own issuer, which gives the self-signed CA when key and signer are the same. The
// name pointer belongs to the certificate, so the entry is added in place. Signing comes last
// because the signature covers all the fields set before it.
X509* makeCert(EVP_PKEY* key, EVP_PKEY* signer, X509_NAME* issuer, const char* cn, long serial) {
  X509* c = X509_new();
  X509_set_version(c, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  X509_set_issuer_name(c, issuer ? issuer : name);
  X509_gmtime_adj(X509_getm_notBefore(c), 0);
  X509_gmtime_adj(X509_getm_notAfter(c), 86400L * 365);
  X509_set_pubkey(c, key);
  X509_sign(c, signer, EVP_sha256());
  return c;
}

}  // namespace

int main() {
  EVP_PKEY* caKey = EVP_RSA_gen(2048);
  EVP_PKEY* eeKey = EVP_RSA_gen(2048);
  X509* ca = makeCert(caKey, caKey, nullptr, "Bench OCSP CA", 1);
  X509* ee = makeCert(eeKey, caKey, X509_get_subject_name(ca), "Bench EE", 4097);

  OCSP_BASICRESP* basic = OCSP_BASICRESP_new();
  // The ID is built from SHA-1 hashes of the issuer's name and key plus the serial number of ee.
  // Both sides look up their answer by it, ours through its DER form.
  OCSP_CERTID* id = OCSP_cert_to_id(EVP_sha1(), ee, ca);
  ASN1_TIME* now = X509_gmtime_adj(nullptr, 0);
  ASN1_TIME* next = X509_gmtime_adj(nullptr, 86400);
  OCSP_basic_add1_status(basic, OCSP_CERTID_dup(id), V_OCSP_CERTSTATUS_GOOD, 0, nullptr, now, next);
  // Signs after the status is added, since the signature covers it. With flags 0 libcrypto also
  // puts the CA certificate into the response.
  OCSP_basic_sign(basic, ca, caKey, EVP_sha256(), nullptr, 0);
  OCSP_RESPONSE* resp = OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, basic);
  const BinStr respDer = derOf(resp, i2d_OCSP_RESPONSE);
  const BinStr caDer = derOf(ca, i2d_X509);
  const BinStr idDer = derOf(id, i2d_OCSP_CERTID);
  std::printf("OCSP response of %d bytes, RSA-2048 responder with SHA-256\n", respDer.getLength());

  X509_STORE* store = X509_STORE_new();
  X509_STORE_add_cert(store, ca);
  // The store makes the CA a trust anchor, while this stack only offers it as a candidate signer.
  // Pushing takes no reference, so the stack is later freed without its element and ca is freed
  // once on its own.
  STACK_OF(X509)* certs = sk_X509_new_null();
  sk_X509_push(certs, ca);

  {
    // An untimed trial run that stops the program on failure, because the timed lambda below
    // ignores the return codes.
    POCSPResProcess check;
    check.setIssuerCert(caDer);
    if (check.parseOcspResponse(respDer) != 0 || check.findSingleResult(idDer) != 0) {
      std::printf("parseOcspResponse failed: %s\n", check.getErrorMessage().c_str());
      return 1;
    }
  }
  int theirsOk = 0;
  auto ours = [&] {
    // A new object per round, so each one sets the issuer, parses and searches from the start.
    POCSPResProcess p;
    p.setIssuerCert(caDer);
    p.parseOcspResponse(respDer);
    p.findSingleResult(idDer);
  };
  auto theirs = [&] {
    // d2i moves the pointer it is given past the data it has read, so every round starts from a
    // fresh copy.
    const unsigned char* q = respDer.data();
    OCSP_RESPONSE* r = d2i_OCSP_RESPONSE(nullptr, &q, respDer.getLength());
    OCSP_BASICRESP* b = OCSP_response_get1_basic(r);
    int status = 0, reason = 0;
    ASN1_GENERALIZEDTIME *rev = nullptr, *thisUpd = nullptr, *nextUpd = nullptr;
    // The validity check allows 300 seconds of clock skew, and -1 sets no limit on the age of
    // thisUpdate.
    if (OCSP_basic_verify(b, certs, store, 0) == 1 &&
        OCSP_resp_find_status(b, id, &status, &reason, &rev, &thisUpd, &nextUpd) == 1 &&
        OCSP_check_validity(thisUpd, nextUpd, 300, -1) == 1) {
      ++theirsOk;
    }
    OCSP_BASICRESP_free(b);
    OCSP_RESPONSE_free(r);
  };
  // One round before timing must raise the counter from 0 to exactly 1, which proves that
  // verification, lookup and validity check all passed.
  theirs();
  if (theirsOk != 1) {
    std::printf("libcrypto refused the response\n");
    return 1;
  }
  std::vector<double> a, b, ratio;
  // Alternating quarter-second slices let a slow drift in machine speed touch both sides alike.
  // The ratio is taken within each pair, so the median ratio can differ from the ratio of the two
  // medians.
  for (int k = 0; k < 7; ++k) {
    a.push_back(rate(ours, 0.25));
    b.push_back(rate(theirs, 0.25));
    ratio.push_back(a.back() / b.back());
  }
  row("OCSP response read + verify + find", median(a), median(b), "resp/s");
  std::printf("%-34s median ratio of 7 alternating slices: %.2f\n", "", median(ratio));

  sk_X509_free(certs);
  X509_STORE_free(store);
  OCSP_RESPONSE_free(resp);
  OCSP_BASICRESP_free(basic);
  OCSP_CERTID_free(id);
  ASN1_TIME_free(now);
  ASN1_TIME_free(next);
  X509_free(ee);
  X509_free(ca);
  EVP_PKEY_free(eeKey);
  EVP_PKEY_free(caKey);
  return 0;
}
