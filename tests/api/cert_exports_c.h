/* C helpers of the certificate export test (cert_exports_c.c). */
#ifndef ZD_TEST_CERT_EXPORTS_C_H
#define ZD_TEST_CERT_EXPORTS_C_H
#include "api/zadadod_ed.h"
#ifdef __cplusplus
extern "C" {
#endif
int zdCertGetterCount(void);
const char* zdCertGetterName(int i);
/* i must lie in 0 to zdCertGetterCount() - 1, since nothing checks it; outLen includes the ending
   zero. */
int zdCertText(TAVO_CTX* ctx, int i, char* out, int outLen);
int zdCertNullBuffer(TAVO_CTX* ctx, int i);
int zdCertLoad(TAVO_CTX* ctx, const unsigned char* der, int len);
#ifdef __cplusplus
}
#endif
#endif
