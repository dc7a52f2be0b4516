/* The certificate inspection exports called from C through the public
 * header alone: every text getter by index, so the C++ side of the test
 * can compare them with the inspector. */
#include <stdlib.h>
#include <string.h>

#include "api/zadadod_ed.h"
#include "cert_exports_c.h"

typedef int (*TextGetter)(TAVO_CTX*, int, char*);

/* The row number is the index the helpers below take, and the test's expected() picks its branch
   by the name: a row whose name it does not know is called but not compared. GetUID must stay in
   row 0, whose null-buffer text the test checks. */
static const struct {
  const char* name;
  TextGetter get;
} kGetters[] = {
    {"GetUID", TAVO_CERT_GetUID},
    {"GetSerialNum", TAVO_CERT_GetSerialNum},
    {"GetSignatureAlgorithm", TAVO_CERT_GetSignatureAlgorithm},
    {"GetIssuerName", TAVO_CERT_GetIssuerName},
    {"GetSubjectName", TAVO_CERT_GetSubjectName},
    {"GetValidity", TAVO_CERT_GetValidity},
    {"GetPubKeyAlg", TAVO_CERT_GetPubKeyAlg},
    {"GetPubKeyLen", TAVO_CERT_GetPubKeyLen},
    {"GetPubKey", TAVO_CERT_GetPubKey},
    {"GetSignature", TAVO_CERT_GetSignature},
    {"GetKeyUsage", TAVO_CERT_GetKeyUsage},
    {"GetBasicConstraints", TAVO_CERT_GetBasicConstraints},
    {"GetCertPolicy", TAVO_CERT_GetCertPolicy},
    {"GetCertPolicyID", TAVO_CERT_GetCertPolicyID},
    {"GetExtKeyUsage", TAVO_CERT_GetExtKeyUsage},
    {"GetSubjectAltName", TAVO_CERT_GetSubjectAltName},
    {"GetAuthKeyID", TAVO_CERT_GetAuthKeyID},
    {"GetSubKeyID", TAVO_CERT_GetSubKeyID},
    {"GetCRLDP", TAVO_CERT_GetCRLDP},
    {"GetAIA", TAVO_CERT_GetAIA},
};

int zdCertGetterCount(void) { return (int)(sizeof kGetters / sizeof kGetters[0]); }

const char* zdCertGetterName(int i) { return kGetters[i].name; }

int zdCertText(TAVO_CTX* ctx, int i, char* out, int outLen) { return kGetters[i].get(ctx, outLen, out); }

/* The stated length is ample, so the null pointer alone is what the getter can refuse. */
int zdCertNullBuffer(TAVO_CTX* ctx, int i) { return kGetters[i].get(ctx, 100, NULL); }

/* Creating the record first makes the final delete valid when SetData fails; that code is then
   returned and no load is tried. The record is gone on return, and the test's getters run without
   it. */
int zdCertLoad(TAVO_CTX* ctx, const unsigned char* der, int len) {
  TAVO_BINSTR cert;
  int rc;
  TAVO_BINSTR_Create(&cert);
  rc = TAVO_BINSTR_SetData(der, len, &cert);
  if (rc == 0) rc = TAVO_CERT_Load(ctx, &cert);
  TAVO_BINSTR_Delete(&cert);
  return rc;
}
