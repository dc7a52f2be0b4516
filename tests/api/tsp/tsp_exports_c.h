/* C helpers of the time-stamping export test (tsp_exports_c.c). */
#ifndef ZD_TEST_TSP_EXPORTS_C_H
#define ZD_TEST_TSP_EXPORTS_C_H
#include "api/zadadod_ed.h"
#ifdef __cplusplus
extern "C" {
#endif
/* The number of time-stamping exports, and what export i gives for a null
 * context. */
int zdTspExportCount(void);
const char* zdTspExportName(int i);
int zdTspNullContext(int i);
#ifdef __cplusplus
}
#endif
#endif
