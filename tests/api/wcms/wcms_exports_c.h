/* C helpers of the WAP message export test (wcms_exports_c.c). */
#ifndef ZD_TEST_WCMS_EXPORTS_C_H
#define ZD_TEST_WCMS_EXPORTS_C_H
#include "api/zadadod_ed.h"
#ifdef __cplusplus
extern "C" {
#endif
/* The number of WAP message exports, and what export i gives for a null
 * context. */
int zdWcmsExportCount(void);
const char* zdWcmsExportName(int i);
int zdWcmsNullContext(int i);
#ifdef __cplusplus
}
#endif
#endif
