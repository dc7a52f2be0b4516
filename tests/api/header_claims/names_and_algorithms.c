/* Names and algorithms as the certificate getters write them: the
 * distinguished-name form, the texts of signature and key algorithms, the
 * key size classes, and a root whose signature algorithm the library does
 * not verify. */
#include "claims.h"

/* One row for each fixture certificate, with the exact texts its getters must write. The loop in
   main takes its count from the array, so a new case needs only a new row. */
static const struct {
  const char* cert;
  const char* subject;
  const char* signature;
  const char* keyAlg;
  /* The return code expected from TAVO_CERT_GetPubKeyLen. When it is not 0, len is not compared:
     p256.der expects 1200 and leaves len empty, while rsa512.der expects 0 and the text "UNKNOWN". */
  int lenCode;
  const char* len;
} kCerts[] = {
    {"signer.der", "cn=Hong Gildong,o=Claims,c=KR", "sha256 With RSAEncryption", "rsaEncryption", 0, "2048 Bits"},
    {"ca.der", "cn=Claims CA,ou=Unit,o=Claims,c=KR", "sha256 With RSAEncryption", "rsaEncryption", 0, "2048 Bits"},
    {"rsa512.der", "cn=RSA 512,o=Claims,c=KR", "sha256 With RSAEncryption", "rsaEncryption", 0, "UNKNOWN"},
    {"rsa1024.der", "cn=RSA 1024,o=Claims,c=KR", "sha256 With RSAEncryption", "rsaEncryption", 0, "1024 Bits"},
    {"rsa1536.der", "cn=RSA 1536,o=Claims,c=KR", "sha256 With RSAEncryption", "rsaEncryption", 1200, ""},
    {"rsa2040.der", "cn=RSA 2040,o=Claims,c=KR", "sha256 With RSAEncryption", "rsaEncryption", 1200, ""},
    {"rsa3072.der", "cn=RSA 3072,o=Claims,c=KR", "sha256 With RSAEncryption", "rsaEncryption", 0, "3072 Bits"},
    {"k163.der", "cn=K-163,o=Claims,c=KR", "sha256 With RSAEncryption", "ecPublicKey", 0, "WTLS 3"},
    {"p224.der", "cn=P-224,o=Claims,c=KR", "sha256 With RSAEncryption", "ecPublicKey", 1200, ""},
    {"p256.der", "cn=P-256,o=Claims,c=KR", "sha256 With RSAEncryption", "ecPublicKey", 1200, ""},
    {"p384.der", "cn=P-384,o=Claims,c=KR", "sha256 With RSAEncryption", "ecPublicKey", 1200, ""},
    {"ecdsa384.der", "cn=ECDSA SHA-384,o=Claims,c=KR", "1 2 840 10045 4 3 3 : Unknown AlgorithmIdentifier",
     "ecPublicKey", 1200, ""},
    {"pss.der", "cn=PSS,o=Claims,c=KR", "1 2 840 113549 1 1 10 : Unknown AlgorithmIdentifier",
     "1 2 840 113549 1 1 10 : UnKnown Subject Algorithm", 1200, ""},
    {"root384.der", "cn=Root,o=Claims384,c=KR", "1 2 840 113549 1 1 12 : Unknown AlgorithmIdentifier",
     "rsaEncryption", 0, "2048 Bits"},
};

int main(int argc, char** argv) {
  TAVO_CTX* ctx = claimsInit(argc, argv);
  TAVO_BINSTR cert, root, capubs;
  char buf[1024];
  size_t i;
  for (i = 0; i < sizeof kCerts / sizeof kCerts[0]; ++i) {
    readFixture(kCerts[i].cert, &cert);
    /* The getters below take only the context, so they answer for the certificate loaded here; the
       load must come before them in each pass. */
    CLAIM(TAVO_CERT_Load(ctx, &cert) == 0, kCerts[i].cert);
    /* The return code is tested first, so buf is compared only after a getter that succeeded. */
    CLAIM(TAVO_CERT_GetSubjectName(ctx, sizeof buf, buf) == 0 && strcmp(buf, kCerts[i].subject) == 0,
          kCerts[i].subject);
    CLAIM(TAVO_CERT_GetSignatureAlgorithm(ctx, sizeof buf, buf) == 0 && strcmp(buf, kCerts[i].signature) == 0,
          kCerts[i].signature);
    CLAIM(TAVO_CERT_GetPubKeyAlg(ctx, sizeof buf, buf) == 0 && strcmp(buf, kCerts[i].keyAlg) == 0, kCerts[i].keyAlg);
    /* buf still holds the key algorithm's text, such as "rsaEncryption". Emptied, it cannot pass
       off an older text as the key length if the getter returns 0 without writing. */
    buf[0] = 0;
    CLAIM(TAVO_CERT_GetPubKeyLen(ctx, sizeof buf, buf) == kCerts[i].lenCode &&
              (kCerts[i].lenCode != 0 || strcmp(buf, kCerts[i].len) == 0),
          kCerts[i].cert);
    TAVO_BINSTR_Delete(&cert);
  }
  /* The issuer's name in the same form; the UID is the first item shown. */
  readFixture("signer.der", &cert);
  /* The loop ended with root384.der in the context, so signer.der is loaded again before its
     issuer and UID are asked for. */
  TAVO_CERT_Load(ctx, &cert);
  CLAIM(TAVO_CERT_GetIssuerName(ctx, sizeof buf, buf) == 0 && strcmp(buf, "cn=Claims CA,ou=Unit,o=Claims,c=KR") == 0,
        "issuer name form");
  /* The subject is "cn=Hong Gildong,o=Claims,c=KR"; the UID is the value of its first item,
     without the "cn=". */
  CLAIM(TAVO_CERT_GetUID(ctx, sizeof buf, buf) == 0 && strcmp(buf, "Hong Gildong") == 0, "UID is the first item");
  TAVO_BINSTR_Delete(&cert);

  /* A root self-signed with SHA-384: path building fails and says why. */
  readFixture("ee384.der", &cert);
  readFixture("root384.der", &root);
  readFixture("capubs384.der", &capubs);
  CLAIM(TAVO_CERT_AddTrustedCert(ctx, &root) == 0 && TAVO_API_SetCaPubs(ctx, &capubs) == 0, "set-up");
  /* No verification time is given, and none was set on this context before. */
  TAVO_CERT_SetVerifyEnv(ctx, 1, 0x10, 0, NULL, NULL);
  CLAIM(TAVO_CERT_Verify(ctx, &cert, 1, NULL, fixturePath("settings.ini"), 0, NULL, NULL) == 1224, "1224");
  /* Matched as a part of the trail, wording as the library writes it. The arcs are those in the
     root384.der row, where the getter still returns 0 for the same algorithm. */
  CLAIM(strstr(errText(ctx), "The 1 2 840 113549 1 1 12 signature algorithm is does not supported") != NULL,
        "the trail names the signature algorithm");
  TAVO_BINSTR_Delete(&cert);
  TAVO_BINSTR_Delete(&root);
  TAVO_BINSTR_Delete(&capubs);
  return claimsEnd(&ctx);
}
