/* Outputs of the file exports: created with mode 0600 whatever the umask,
 * and present only after a call that succeeded. */
#include <sys/stat.h>
#include <unistd.h>

#include "claims.h"

int main(int argc, char** argv) {
  TAVO_CTX* ctx = claimsInit(argc, argv);
  TAVO_BINSTR enc, signer, key;
  struct stat st;
  char out[4096];
  /* fixturePath keeps only its last four paths: the output's is copied. */
  snprintf(out, sizeof out, "%s", fixturePath("out.p7"));
  umask(022);
  readFixture("enc.der", &enc);
  readFixture("signer.der", &signer);
  readFixture("signer.p8", &key);
  unlink(out);
  CLAIM(TAVO_CMS_MakeEnvelopedData_File(ctx, &enc, fixturePath("ext.cnf"), 32, out) == 0, "enveloped");
  CLAIM(stat(out, &st) == 0 && (st.st_mode & 0777) == 0600, "mode 0600");
  unlink(out);
  CLAIM(TAVO_CMS_MakeSignedData_File(ctx, &signer, &key, fixturePath("ext.cnf"), NULL, out) == 0, "signed");
  CLAIM(stat(out, &st) == 0 && (st.st_mode & 0777) == 0600, "mode 0600");
  unlink(out);
  /* Failures leave nothing: an encryption certificate may not sign; a
   * missing input. */
  CLAIM(TAVO_CMS_MakeSignedData_File(ctx, &enc, &key, fixturePath("ext.cnf"), NULL, out) == 1510, "1510");
  CLAIM(stat(out, &st) != 0, "no output after a failure");
  CLAIM(TAVO_CRYPT_GenKeyAndIV(ctx, 48) == 0, "key");
  CLAIM(TAVO_CRYPT_Encrypt_File(ctx, fixturePath("no-such-file"), out) == 1402, "1402");
  CLAIM(stat(out, &st) != 0, "no output after a failure");
  CLAIM(TAVO_CRYPT_Encrypt_File(ctx, fixturePath("ext.cnf"), out) == 0, "encrypted");
  CLAIM(stat(out, &st) == 0 && (st.st_mode & 0777) == 0600, "mode 0600");
  unlink(out);
  TAVO_BINSTR_Delete(&enc);
  TAVO_BINSTR_Delete(&signer);
  TAVO_BINSTR_Delete(&key);
  return claimsEnd(&ctx);
}
