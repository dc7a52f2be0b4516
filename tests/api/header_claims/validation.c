/* What TAVO_CERT_Verify refuses and answers: an end entity that outlives
 * its CA, the certificate kinds 3 and 4, a path that leads to a root
 * nobody trusts, a CA list left out, and a verification time that stays
 * set. */
#include "claims.h"

static int verify(TAVO_CTX* ctx, const char* cert, int kind) {
  TAVO_BINSTR c;
  int rc;
  readFixture(cert, &c);
  rc = TAVO_CERT_Verify(ctx, &c, kind, NULL, fixturePath("settings.ini"), 0, NULL, NULL);
  TAVO_BINSTR_Delete(&c);
  return rc;
}

/* A context that trusts root.der, takes its CA certificates from the
 * bundle named (none: NULL) and checks no revocation. */
static TAVO_CTX* setUp(const char* bundle) {
  TAVO_CTX* ctx = NULL;
  TAVO_BINSTR root, cas;
  if (TAVO_API_Init(&ctx, g_dir) != 0) exit(2);
  readFixture("root.der", &root);
  TAVO_CERT_AddTrustedCert(ctx, &root);
  TAVO_BINSTR_Delete(&root);
  if (bundle) {
    readFixture(bundle, &cas);
    TAVO_API_SetCaPubs(ctx, &cas);
    TAVO_BINSTR_Delete(&cas);
  }
  TAVO_CERT_SetVerifyEnv(ctx, 1, 0x10, 0, NULL, NULL);
  return ctx;
}

static const struct {
  const char* bundle;
  const char* cert;
  int kind;
  int code;
  const char* what;
} kCases[] = {
    {"capubs.der", "signer.der", 1, 0, "a valid signer"},
    {"capubs.der", "late.der", 1, 1234, "notAfter beyond the issuer's"},
    {"capubs.der", "tsa.der", 4, 0, "a time-stamping authority"},
    {"capubs.der", "signer.der", 4, 0, "kind 4 without extended key usage"},
    {"capubs.der", "tsa.der", 3, 1235, "kind 3 with another extended key usage"},
    {"capubs.der", "enc.der", 1, 1235, "kind 1 without digitalSignature"},
    {"capubs.der", "enc.der", 2, 0, "kind 2 with keyEncipherment"},
    {"capubs.der", "oddeku.der", 1, 1235, "an extended key usage the library does not know"},
    {"capubs.der", "badeku.der", 2, 1235, "codeSigning without digitalSignature"},
    {"capubsother.der", "oee.der", 1, 2011, "a root nobody trusts, no directory known"},
    {NULL, "signer.der", 1, 2011, "no CA list, no directory known"},
};

int main(int argc, char** argv) {
  TAVO_CTX* ctx = claimsInit(argc, argv);
  size_t i;
  for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    TAVO_CTX* c = setUp(kCases[i].bundle);
    int rc = verify(c, kCases[i].cert, kCases[i].kind);
    if (rc != kCases[i].code) fprintf(stderr, "%s: %d %s\n", kCases[i].what, rc, errText(c));
    CLAIM(rc == kCases[i].code, kCases[i].what);
    TAVO_API_Finish(&c);
  }
  /* A verification time, once set, stays: neither a null nor an empty text
   * takes it back; a new context judges at the current time. */
  {
    TAVO_CTX* c = setUp("capubs.der");
    CLAIM(TAVO_CERT_SetVerifyEnv(c, 1, 0x10, 0, "2000-01-01 00:00:00", NULL) == 0, "time set");
    CLAIM(verify(c, "signer.der", 1) == 1234, "judged in 2000");
    TAVO_CERT_SetVerifyEnv(c, 1, 0x10, 0, NULL, NULL);
    TAVO_CERT_SetVerifyEnv(c, 1, 0x10, 0, "", NULL);
    CLAIM(verify(c, "signer.der", 1) == 1234, "still judged in 2000");
    TAVO_API_Finish(&c);
    c = setUp("capubs.der");
    CLAIM(verify(c, "signer.der", 1) == 0, "a new context judges now");
    TAVO_API_Finish(&c);
  }
  return claimsEnd(&ctx);
}
