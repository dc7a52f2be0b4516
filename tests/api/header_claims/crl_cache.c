/* A CRL the application holds, put where validation reads it: the DER
 * under WORK/cache/CRL, named by the distinguished name of the
 * certificate's LDAP distribution point. */
#include <sys/stat.h>

#include "claims.h"

int main(int argc, char** argv) {
  TAVO_CTX* ctx = NULL;
  TAVO_BINSTR crl, root, cas, cert;
  char work[1024], file[1200];
  FILE* f;
  int reason = 99;
  char when[32];
  if (argc > 1) g_dir = argv[1];
  snprintf(work, sizeof work, "%s/crlwork", g_dir);
  mkdir(work, 0700);
  snprintf(file, sizeof file, "%s/cache", work);
  mkdir(file, 0700);
  snprintf(file, sizeof file, "%s/cache/CRL", work);
  mkdir(file, 0700);
  /* The point is ldap://127.0.0.1:1/cn=Claims CA,ou=Unit,o=Claims,c=KR?...:
   * its DN is the file's name. */
  snprintf(file, sizeof file, "%s/cache/CRL/cn=Claims CA,ou=Unit,o=Claims,c=KR.crl", work);
  readFixture("crl.der", &crl);
  f = fopen(file, "wb");
  if (!f || fwrite(crl.pData, 1, (size_t)crl.nDataLen, f) != (size_t)crl.nDataLen) return 2;
  fclose(f);

  if (TAVO_API_Init(&ctx, work) != 0) return 2;
  readFixture("root.der", &root);
  readFixture("capubs.der", &cas);
  TAVO_CERT_AddTrustedCert(ctx, &root);
  TAVO_API_SetCaPubs(ctx, &cas);
  /* The end entity's CRL alone, from the cache. */
  TAVO_CERT_SetVerifyEnv(ctx, 1, 0x4, 1, NULL, NULL);
  readFixture("listed.der", &cert);
  CLAIM(TAVO_CERT_Verify(ctx, &cert, 1, NULL, fixturePath("settings.ini"), 0, NULL, NULL) == 0, "not revoked");
  TAVO_BINSTR_Delete(&cert);
  readFixture("revoked.der", &cert);
  CLAIM(TAVO_CERT_Verify(ctx, &cert, 1, NULL, fixturePath("settings.ini"), 0, NULL, NULL) == 1215, "revoked: 1215");
  CLAIM(TAVO_CERT_CheckStatByCRL(ctx, &cert, when, &reason) == 0 && reason == 1, "keyCompromise from the cache");
  TAVO_BINSTR_Delete(&cert);
  TAVO_BINSTR_Delete(&root);
  TAVO_BINSTR_Delete(&cas);
  TAVO_BINSTR_Delete(&crl);
  return claimsEnd(&ctx);
}
