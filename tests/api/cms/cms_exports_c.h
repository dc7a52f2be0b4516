/* C helpers of the CMS export test (cms_exports_c.c). */
#ifndef ZD_TEST_CMS_EXPORTS_C_H
#define ZD_TEST_CMS_EXPORTS_C_H
#include "api/zadadod_ed.h"
#ifdef __cplusplus
extern "C" {
#endif
/* The number of CMS exports, and what export i gives for a null context. */
int zdCmsExportCount(void);
const char* zdCmsExportName(int i);
int zdCmsNullContext(int i);
/* Signs data with the key of cert, processes the message and reads signer
 * 0 back; the first failing code, 0 when every step passed and the signer
 * certificate came back unchanged.  signTime: 15 bytes. */
int zdCmsSignAndRead(TAVO_CTX* ctx, const unsigned char* cert, int certLen, const unsigned char* key, int keyLen,
                     const unsigned char* data, int dataLen, char* signTime);
#ifdef __cplusplus
}
#endif
#endif
