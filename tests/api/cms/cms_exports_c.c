/* The CMS signing and enveloping exports called from C through the public header alone. */
#include <string.h>

#include "api/zadadod_ed.h"
#include "cms_exports_c.h"

/* Calls the CMS exports from plain C, which a C++ test cannot do for itself, and hands the results
   back as ints. Each wrapper below fixes one export's arguments with a null context, so exports of
   different signatures share the single shape int(void) and fit in the table kExports. The C++
   test walks that table by index through the three small accessors and checks the codes itself.
   Apart from the table, zdCmsSignAndRead runs one full round of signing, processing and reading
   back on a context the caller owns. */
static int makeSignedData(void) { return TAVO_CMS_MakeSignedData(NULL, NULL, NULL, NULL, NULL, NULL); }
static int addSigner(void) { return TAVO_CMS_MakeSignedDataWithAddSigner(NULL, NULL, NULL, NULL, NULL, NULL); }
static int process(void) { return TAVO_CMS_ProcessSignedData(NULL, NULL, NULL, NULL, NULL); }
static int process2(void) { return TAVO_CMS_ProcessSignedData2(NULL, NULL, NULL, NULL); }
static int getSigner(void) { return TAVO_CMS_GetSigner(NULL, 0, NULL, NULL); }
static int getSigner2(void) { return TAVO_CMS_GetSigner2(NULL, 0, NULL, NULL); }
static int getSignerCaPubs(void) { return TAVO_CMS_GetSignerCaPubs(NULL, NULL); }
static int makeTBSData(void) { return TAVO_CMS_MakeTBSData(NULL, NULL, NULL, NULL, NULL); }
static int compose(void) { return TAVO_CMS_ComposeSignedData(NULL, NULL, NULL); }
static int getTBTData(void) { return TAVO_CMS_GetTBTData(NULL, 0, NULL); }
static int setTST(void) { return TAVO_CMS_SetTimeStampToken(NULL, NULL, 0, NULL, NULL); }
static int getTST(void) { return TAVO_CMS_GetTimeStampToken(NULL, 0, NULL); }
static int makeFile(void) { return TAVO_CMS_MakeSignedData_File(NULL, NULL, NULL, NULL, NULL, NULL); }
static int makeDetachedFile(void) { return TAVO_CMS_MakeSignedData_NoContent_File(NULL, NULL, NULL, NULL, NULL, NULL); }
static int processFile(void) { return TAVO_CMS_ProcessSignedData_File(NULL, NULL, NULL, NULL, NULL); }
static int processFile2(void) { return TAVO_CMS_ProcessSignedData_File2(NULL, NULL, NULL, NULL, NULL); }
static int processDetachedFile(void) { return TAVO_CMS_ProcessSignedData_NoContent_File(NULL, NULL, NULL, NULL, NULL); }
static int processDetachedFile2(void) {
  return TAVO_CMS_ProcessSignedData_NoContent_File2(NULL, NULL, NULL, NULL, NULL);
}
/* In the enveloping wrappers the cipher argument is 16, a value the enveloped file test uses for
   DES, so that only the null arguments are left to be refused. */
static int makeEnv(void) { return TAVO_CMS_MakeEnvelopedData(NULL, NULL, NULL, 16, NULL); }
static int makeEnvMulti(void) { return TAVO_CMS_MakeEnvelopedDataWithMultiRecipients(NULL, NULL, NULL, 16, NULL); }
static int processEnv(void) { return TAVO_CMS_ProcessEnvelopedData(NULL, NULL, NULL, NULL, NULL); }
static int makeSae(void) { return TAVO_CMS_MakeSignedAndEnvData(NULL, NULL, NULL, NULL, NULL, 16, NULL); }
static int processSae(void) { return TAVO_CMS_ProcessSignedAndEnvData(NULL, NULL, NULL, NULL, NULL, NULL); }
static int makeEncrypted(void) { return TAVO_CMS_MakeEncryptedData(NULL, NULL, NULL); }
static int processEncrypted(void) { return TAVO_CMS_ProcessEncryptedData(NULL, NULL, NULL, NULL); }
static int makeEnvFile(void) { return TAVO_CMS_MakeEnvelopedData_File(NULL, NULL, NULL, 16, NULL); }
static int makeEnvDetachedFile(void) {
  return TAVO_CMS_MakeEnvelopedData_NoContent_File(NULL, NULL, NULL, 16, NULL, NULL);
}
static int processEnvFile(void) { return TAVO_CMS_ProcessEnvelopedData_File(NULL, NULL, NULL, NULL, NULL); }
static int processEnvDetachedFile(void) {
  return TAVO_CMS_ProcessEnvelopedData_NoContent_File(NULL, NULL, NULL, NULL, NULL, NULL);
}

/* Ties each wrapper to the name printed when its check fails. Nothing checks that the two belong
   together, so a new export needs its wrapper and its row added as a pair, and the count of 29
   expected by FrameOfEveryExport raised with them. */
static const struct {
  const char* name;
  int (*call)(void);
} kExports[] = {
    {"TAVO_CMS_MakeSignedData", makeSignedData},
    {"TAVO_CMS_MakeSignedDataWithAddSigner", addSigner},
    {"TAVO_CMS_ProcessSignedData", process},
    {"TAVO_CMS_ProcessSignedData2", process2},
    {"TAVO_CMS_GetSigner", getSigner},
    {"TAVO_CMS_GetSigner2", getSigner2},
    {"TAVO_CMS_GetSignerCaPubs", getSignerCaPubs},
    {"TAVO_CMS_MakeTBSData", makeTBSData},
    {"TAVO_CMS_ComposeSignedData", compose},
    {"TAVO_CMS_GetTBTData", getTBTData},
    {"TAVO_CMS_SetTimeStampToken", setTST},
    {"TAVO_CMS_GetTimeStampToken", getTST},
    {"TAVO_CMS_MakeSignedData_File", makeFile},
    {"TAVO_CMS_MakeSignedData_NoContent_File", makeDetachedFile},
    {"TAVO_CMS_ProcessSignedData_File", processFile},
    {"TAVO_CMS_ProcessSignedData_File2", processFile2},
    {"TAVO_CMS_ProcessSignedData_NoContent_File", processDetachedFile},
    {"TAVO_CMS_ProcessSignedData_NoContent_File2", processDetachedFile2},
    {"TAVO_CMS_MakeEnvelopedData", makeEnv},
    {"TAVO_CMS_MakeEnvelopedDataWithMultiRecipients", makeEnvMulti},
    {"TAVO_CMS_ProcessEnvelopedData", processEnv},
    {"TAVO_CMS_MakeSignedAndEnvData", makeSae},
    {"TAVO_CMS_ProcessSignedAndEnvData", processSae},
    {"TAVO_CMS_MakeEncryptedData", makeEncrypted},
    {"TAVO_CMS_ProcessEncryptedData", processEncrypted},
    {"TAVO_CMS_MakeEnvelopedData_File", makeEnvFile},
    {"TAVO_CMS_MakeEnvelopedData_NoContent_File", makeEnvDetachedFile},
    {"TAVO_CMS_ProcessEnvelopedData_File", processEnvFile},
    {"TAVO_CMS_ProcessEnvelopedData_NoContent_File", processEnvDetachedFile},
};

/* The count follows the table's size at compile time, 29 rows at present; the cast turns the
   size_t quotient into the int the callers loop with. */
int zdCmsExportCount(void) { return (int)(sizeof kExports / sizeof kExports[0]); }

/* The index goes straight into the table, so the caller keeps i from 0 to zdCmsExportCount() - 1. */
const char* zdCmsExportName(int i) { return kExports[i].name; }

int zdCmsNullContext(int i) { return kExports[i].call(); }

/* Runs as a chain in which each step starts only while rc is 0, so the first failing code is what
   the caller gets. Two results are its own: -1 when the content came back changed and -2 when the
   signer's certificate did. */
int zdCmsSignAndRead(TAVO_CTX* ctx, const unsigned char* cert, int certLen, const unsigned char* key, int keyLen,
                     const unsigned char* data, int dataLen, char* signTime) {
  TAVO_BINSTR c, k, d, msg, content, signer;
  int rc;
  /* The six records are created before the first step that can fail, because the deletes at the
     end run on every path, including one that stopped before msg or signer was filled. */
  TAVO_BINSTR_Create(&c);
  TAVO_BINSTR_Create(&k);
  TAVO_BINSTR_Create(&d);
  TAVO_BINSTR_Create(&msg);
  TAVO_BINSTR_Create(&content);
  TAVO_BINSTR_Create(&signer);
  rc = TAVO_BINSTR_SetData(cert, certLen, &c);
  if (rc == 0) rc = TAVO_BINSTR_SetData(key, keyLen, &k);
  if (rc == 0) rc = TAVO_BINSTR_SetData(data, dataLen, &d);
  /* The empty time text asks for the present moment as signing time, as EmptySigningTimeIsNow
     shows. */
  if (rc == 0) rc = TAVO_CMS_MakeSignedData(ctx, &c, &k, &d, "", &msg);
  if (rc == 0) rc = TAVO_CMS_ProcessSignedData(ctx, &msg, &content, &signer, NULL);
  /* The lengths are compared first, so memcmp runs only over dataLen bytes that both sides have. */
  if (rc == 0 && (content.nDataLen != dataLen || memcmp(content.pData, data, (size_t)dataLen) != 0)) rc = -1;
  /* Reads signer 0 from the records the processing step left in ctx, so it has to follow that
     step. It also fills signTime, which processing was told to skip with NULL. */
  if (rc == 0) rc = TAVO_CMS_GetSigner(ctx, 0, &signer, signTime);
  if (rc == 0 && (signer.nDataLen != certLen || memcmp(signer.pData, cert, (size_t)certLen) != 0)) rc = -2;
  TAVO_BINSTR_Delete(&c);
  TAVO_BINSTR_Delete(&k);
  TAVO_BINSTR_Delete(&d);
  TAVO_BINSTR_Delete(&msg);
  TAVO_BINSTR_Delete(&content);
  TAVO_BINSTR_Delete(&signer);
  return rc;
}
