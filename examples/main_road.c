/* The main road through the library's C interface, as an application walks
 * it: sign a file, verify the message, validate the signer with its path
 * and revocation status, and see a revoked certificate refused.
 *
 *   main_road sign DIR FILE   signs FILE with DIR/signer.der and its key
 *                             DIR/signer.key.der (PKCS#8, not encrypted)
 *                             into DIR/signed.der, then verifies it and
 *                             writes the signer's certificate that came out
 *                             of the message to DIR/signer-from-message.der
 *   main_road validate DIR    validates DIR/signer-from-message.der, then
 *                             DIR/revoked.der: trusted root DIR/ca.der, CA
 *                             certificates DIR/ca.der, CRL from the cache
 *                             under DIR/work, settings DIR/settings.ini
 *
 * tools/main_road.sh makes the folder with openssl and runs both steps. */
#include <iconv.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <zadadod_ed.h>

static char g_dir[1024];

static const char* path(const char* name) {
  static char buf[2][1200];
  static int which = 0;
  which ^= 1;
  snprintf(buf[which], sizeof buf[which], "%s/%s", g_dir, name);
  return buf[which];
}

/* The library's texts are CP949; the terminal wants UTF-8. */
static void printText(const char* cp949) {
  char out[8192];
  char* in = (char*)cp949;
  char* o = out;
  size_t inLeft = strlen(cp949), outLeft = sizeof out - 1;
  iconv_t cd = iconv_open("UTF-8", "CP949");
  if (cd == (iconv_t)-1 || iconv(cd, &in, &inLeft, &o, &outLeft) == (size_t)-1) {
    fputs(cp949, stdout); /* shown as it is rather than not at all */
  } else {
    *o = '\0';
    fputs(out, stdout);
  }
  if (cd != (iconv_t)-1) iconv_close(cd);
}

static int readFile(const char* name, TAVO_BINSTR* out) {
  FILE* f = fopen(name, "rb");
  long n;
  unsigned char* buf;
  int rc = 1;
  if (!f) {
    fprintf(stderr, "cannot open %s\n", name);
    return 1;
  }
  if (fseek(f, 0, SEEK_END) == 0 && (n = ftell(f)) >= 0 && fseek(f, 0, SEEK_SET) == 0) {
    buf = (unsigned char*)malloc(n > 0 ? (size_t)n : 1);
    if (buf && fread(buf, 1, (size_t)n, f) == (size_t)n) rc = TAVO_BINSTR_SetData(buf, (int)n, out);
    free(buf);
  }
  fclose(f);
  if (rc != 0) fprintf(stderr, "cannot read %s\n", name);
  return rc;
}

static int writeFile(const char* name, const TAVO_BINSTR* data) {
  FILE* f = fopen(name, "wb");
  int ok = f && fwrite(data->pData, 1, (size_t)data->nDataLen, f) == (size_t)data->nDataLen;
  if (f && fclose(f) != 0) ok = 0;
  if (!ok) fprintf(stderr, "cannot write %s\n", name);
  return ok ? 0 : 1;
}

/* A failed call: its code and the text the context keeps. */
static int failed(TAVO_CTX* ctx, const char* what, int rc) {
  char err[4096];
  printf("   %s: %d  ", what, rc);
  if (TAVO_API_GetErrInfo(ctx, (int)sizeof err, err) == 0) printText(err);
  printf("\n");
  return rc;
}

static void showCert(TAVO_CTX* ctx, const char* label, TAVO_BINSTR* cert) {
  char subject[512], serial[128];
  if (TAVO_CERT_Load(ctx, cert) == 0 && TAVO_CERT_GetSubjectName(ctx, (int)sizeof subject, subject) == 0 &&
      TAVO_CERT_GetSerialNum(ctx, (int)sizeof serial, serial) == 0) {
    printf("   %s", label);
    printText(subject);
    printf(", serial %s\n", serial);
  }
  TAVO_CERT_Unload(ctx);
}

static int sign(TAVO_CTX* ctx, const char* file) {
  TAVO_BINSTR cert, key, data, signedData, content, signer;
  char signTime[16] = "";
  int rc;
  TAVO_BINSTR_Create(&cert);
  TAVO_BINSTR_Create(&key);
  TAVO_BINSTR_Create(&data);
  TAVO_BINSTR_Create(&signedData);
  TAVO_BINSTR_Create(&content);
  TAVO_BINSTR_Create(&signer);
  rc = readFile(path("signer.der"), &cert);
  if (rc == 0) rc = readFile(path("signer.key.der"), &key);
  if (rc == 0) rc = readFile(file, &data);

  if (rc == 0) {
    printf("== TAVO_CMS_MakeSignedData signs %s (%d bytes)\n", file, data.nDataLen);
    /* A ContentInfo around the SignedData, as other tools expect it. */
    rc = TAVO_API_SetOption(ctx, TAVO_OPT_PADDING | TAVO_OPT_RSA_OAEP | TAVO_OPT_CMS_CONTENTINFO);
    if (rc == 0) rc = TAVO_CMS_MakeSignedData(ctx, &cert, &key, &data, NULL, &signedData);
    if (rc != 0) {
      failed(ctx, "TAVO_CMS_MakeSignedData", rc);
    } else {
      printf("   SignedData of %d bytes in a ContentInfo, content embedded, signing time now -> signed.der\n",
             signedData.nDataLen);
      rc = writeFile(path("signed.der"), &signedData);
    }
  }

  if (rc == 0) {
    printf("\n== TAVO_CMS_ProcessSignedData verifies signed.der\n");
    rc = TAVO_CMS_ProcessSignedData(ctx, &signedData, &content, &signer, signTime);
    if (rc != 0) {
      failed(ctx, "TAVO_CMS_ProcessSignedData", rc);
    } else if (content.nDataLen != data.nDataLen || memcmp(content.pData, data.pData, (size_t)data.nDataLen) != 0) {
      printf("   the content that came out is not the file\n");
      rc = 1;
    } else {
      printf("   signature and content digest verify; the content is the file (%d bytes)\n", content.nDataLen);
      showCert(ctx, "signer: ", &signer);
      printf("   signing time (local): %.4s-%.2s-%.2s %.2s:%.2s:%.2s\n", signTime, signTime + 4, signTime + 6,
             signTime + 8, signTime + 10, signTime + 12);
      rc = writeFile(path("signer-from-message.der"), &signer);
    }
  }
  TAVO_BINSTR_Delete(&cert);
  TAVO_BINSTR_Delete(&key);
  TAVO_BINSTR_Delete(&data);
  TAVO_BINSTR_Delete(&signedData);
  TAVO_BINSTR_Delete(&content);
  TAVO_BINSTR_Delete(&signer);
  return rc;
}

static int verify(TAVO_CTX* ctx, TAVO_BINSTR* cert) {
  return TAVO_CERT_Verify(ctx, cert, 1 /* signing certificate */, NULL, path("settings.ini"), 0, NULL, NULL);
}

static int validate(TAVO_CTX* ctx) {
  TAVO_BINSTR root, caPubs, signer, revoked;
  int rc, bad;
  TAVO_BINSTR_Create(&root);
  TAVO_BINSTR_Create(&caPubs);
  TAVO_BINSTR_Create(&signer);
  TAVO_BINSTR_Create(&revoked);
  rc = readFile(path("ca.der"), &root);
  if (rc == 0) rc = readFile(path("signer-from-message.der"), &signer);
  if (rc == 0) rc = readFile(path("revoked.der"), &revoked);

  if (rc == 0) {
    printf("== TAVO_CERT_Verify validates the signer\n");
    /* The trust anchor; the CA certificates the path is built from (here
     * the root itself: a list given here replaces the directory and the
     * cache as their source); the end entity checked by its CRL, which the
     * cache holds. */
    rc = TAVO_CERT_AddTrustedCert(ctx, &root);
    if (rc == 0) rc = TAVO_CERT_AddCert(ctx, &root, &caPubs);
    if (rc == 0) rc = TAVO_API_SetCaPubs(ctx, &caPubs);
    if (rc == 0) rc = TAVO_CERT_SetVerifyEnv(ctx, 1, 0x4, 1, NULL, NULL);
    if (rc != 0) return failed(ctx, "setting up the validation", rc);
    printf("   trusted root by TAVO_CERT_AddTrustedCert, CA certificates by TAVO_API_SetCaPubs,\n"
           "   full path validation, the end entity's CRL from the cache\n");
    showCert(ctx, "certificate: ", &signer);
    rc = verify(ctx, &signer);
    if (rc != 0) {
      failed(ctx, "TAVO_CERT_Verify", rc);
    } else {
      printf("   0: the path validates and the CRL does not list the certificate\n");
    }
  }

  if (rc == 0) {
    printf("\n== TAVO_CERT_Verify refuses a revoked certificate\n");
    showCert(ctx, "certificate: ", &revoked);
    bad = verify(ctx, &revoked);
    failed(ctx, "TAVO_CERT_Verify", bad);
    if (bad != 1215) {
      printf("   expected 1215 (revoked)\n");
      rc = 1;
    }
  }
  TAVO_BINSTR_Delete(&root);
  TAVO_BINSTR_Delete(&caPubs);
  TAVO_BINSTR_Delete(&signer);
  TAVO_BINSTR_Delete(&revoked);
  return rc;
}

int main(int argc, char** argv) {
  TAVO_CTX* ctx = NULL;
  int rc;
  if (argc < 3 || (strcmp(argv[1], "sign") == 0 && argc != 4) ||
      (strcmp(argv[1], "sign") != 0 && strcmp(argv[1], "validate") != 0)) {
    fprintf(stderr, "usage: %s sign DIR FILE | validate DIR\n", argv[0]);
    return 2;
  }
  snprintf(g_dir, sizeof g_dir, "%s", argv[2]);
  rc = TAVO_API_Init(&ctx, path("work"));
  if (rc != 0) {
    fprintf(stderr, "TAVO_API_Init: %d\n", rc);
    return 1;
  }
  rc = strcmp(argv[1], "sign") == 0 ? sign(ctx, argv[3]) : validate(ctx);
  TAVO_API_Finish(&ctx);
  return rc == 0 ? 0 : 1;
}
