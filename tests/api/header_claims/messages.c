/* Enveloping and key files as the header describes them: the default key
 * transport, the WAP recipient sizes, SignedAndEnvelopedData for someone
 * else, a filled content record, and the PKCS#12 and PKCS#8 schemes read. */
#include "claims.h"

/* Whether the DER holds the OID with the given last arc of PKCS#1
 * (1.2.840.113549.1.1.N). */
static int holdsPkcs1(const TAVO_BINSTR* der, unsigned char arc) {
  static const unsigned char oid[] = {0x06, 0x09, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0};
  int i;
  for (i = 0; i + (int)sizeof oid <= der->nDataLen; ++i)
    if (memcmp(der->pData + i, oid, sizeof oid - 1) == 0 && der->pData[i + sizeof oid - 1] == arc) return 1;
  return 0;
}

static const struct {
  const char* cert;
  int code;
} kWap[] = {{"rsa1024.der", 0}, {"rsa1536.der", 1522}, {"rsa2040.der", 1522}, {"enc.der", 1522}, {"rsa3072.der", 1522}};

int main(int argc, char** argv) {
  TAVO_CTX* ctx = claimsInit(argc, argv);
  TAVO_BINSTR enc, encKey, signer, signerKey, other, otherKey, data, msg, out, a, b, c, d, pfx;
  size_t i;
  readFixture("enc.der", &enc);
  readFixture("enc.p8", &encKey);
  readFixture("signer.der", &signer);
  readFixture("signer.p8", &signerKey);
  readFixture("rsa1024.der", &other);
  readFixture("rsa1024.p8", &otherKey);
  readFixture("ext.cnf", &data);
  TAVO_BINSTR_Create(&msg);
  TAVO_BINSTR_Create(&out);
  TAVO_BINSTR_Create(&a);
  TAVO_BINSTR_Create(&b);
  TAVO_BINSTR_Create(&c);
  TAVO_BINSTR_Create(&d);

  /* The default option word 0x22 holds 0x2: RSAES-OAEP (id-RSAES-OAEP,
   * 1.1.7); 0x1 chooses PKCS#1 v1.5 (rsaEncryption, 1.1.1). */
  CLAIM(TAVO_CMS_MakeEnvelopedData(ctx, &enc, &data, 32, &msg) == 0 && holdsPkcs1(&msg, 7) && !holdsPkcs1(&msg, 1),
        "OAEP by default");
  CLAIM(TAVO_CMS_ProcessEnvelopedData(ctx, &enc, &encKey, &msg, &out) == 0, "OAEP opens");
  TAVO_API_SetOption(ctx, 0x1);
  CLAIM(TAVO_CMS_MakeEnvelopedData(ctx, &enc, &data, 32, &msg) == 0 && holdsPkcs1(&msg, 1) && !holdsPkcs1(&msg, 7),
        "PKCS#1 v1.5 with 0x1");

  /* WAP EnvelopedData: the 1024-bit RSA class alone. */
  for (i = 0; i < sizeof kWap / sizeof kWap[0]; ++i) {
    TAVO_BINSTR cert;
    readFixture(kWap[i].cert, &cert);
    CLAIM(TAVO_WCMS_MakeWapEnvelopedData(ctx, &cert, &data, 32, &msg) == kWap[i].code, kWap[i].cert);
    TAVO_BINSTR_Delete(&cert);
  }

  /* SignedAndEnvelopedData opened by someone it is not addressed to. */
  CLAIM(TAVO_CMS_MakeSignedAndEnvData(ctx, &signer, &signerKey, &enc, &data, 32, &msg) == 0, "made");
  CLAIM(TAVO_CMS_ProcessSignedAndEnvData(ctx, &other, &otherKey, &msg, &out, &a) == 1504, "1504 for another");
  CLAIM(TAVO_CMS_ProcessSignedAndEnvData(ctx, &enc, &encKey, &msg, &out, &a) == 0 && out.nDataLen == data.nDataLen,
        "opened by its recipient");

  /* A filled pData is not read for an embedded message: left as it is. */
  {
    TAVO_BINSTR filled;
    TAVO_BINSTR_Create(&filled);
    TAVO_BINSTR_SetData((const unsigned char*)"xyz", 3, &filled);
    CLAIM(TAVO_CMS_MakeSignedData(ctx, &signer, &signerKey, &data, NULL, &msg) == 0, "signed");
    CLAIM(TAVO_CMS_ProcessSignedData(ctx, &msg, &filled, &a, NULL) == 0 && filled.nDataLen == 3 &&
              memcmp(filled.pData, "xyz", 3) == 0,
          "a filled pData stays");
    TAVO_BINSTR_Delete(&filled);
  }

  /* PKCS#12: OpenSSL 3's default (AES, HMAC-SHA256) is refused; the legacy
   * scheme is read, and the CA certificates of the file are not returned. */
  TAVO_BINSTR_Delete(&a);
  readFixture("default.p12", &pfx);
  CLAIM(TAVO_PFX_Import(ctx, "secret", &pfx, &a, &b, &c, &d) == 2201, "default PFX: 2201");
  TAVO_BINSTR_Delete(&pfx);
  readFixture("legacy.p12", &pfx);
  CLAIM(TAVO_PFX_Import(ctx, "secret", &pfx, &a, &b, &c, &d) == 0 && a.nDataLen == signer.nDataLen &&
            memcmp(a.pData, signer.pData, (size_t)a.nDataLen) == 0 && c.nDataLen == 0,
        "legacy PFX: the pair, no CA");
  TAVO_BINSTR_Delete(&pfx);

  /* PKCS#8: openssl's default PBES2 with AES is not read (1304). */
  readFixture("signer.enc.p8", &pfx);
  CLAIM(TAVO_PRIKEY_Decrypt(ctx, "secret", &pfx, &out) == 1304, "PBES2 AES: 1304");
  TAVO_BINSTR_Delete(&pfx);
  readFixture("signer.des3.p8", &pfx);
  CLAIM(TAVO_PRIKEY_Decrypt(ctx, "secret", &pfx, &out) == 0 && out.nDataLen == signerKey.nDataLen, "PBES2 des3");
  TAVO_BINSTR_Delete(&pfx);
  {
    TAVO_BINSTR* all[] = {&enc, &encKey, &signer, &signerKey, &other, &otherKey, &data, &msg, &out, &a, &b, &c, &d};
    for (i = 0; i < sizeof all / sizeof all[0]; ++i) TAVO_BINSTR_Delete(all[i]);
  }
  return claimsEnd(&ctx);
}
