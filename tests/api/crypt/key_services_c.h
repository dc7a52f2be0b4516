/* C helpers of the key-service export tests (key_services_c.c). */
#ifndef ZD_TEST_KEY_SERVICES_C_H
#define ZD_TEST_KEY_SERVICES_C_H
#ifdef __cplusplus
extern "C" {
#endif
/* The number of CRYPT, PFX, PRIKEY, PUBKEY, KEY, PEM and UTIL exports, and
 * what export i gives for a null context. */
int zdKeyServicesExportCount(void);
const char* zdKeyServicesExportName(int i);
int zdKeyServicesNullContext(int i);
#ifdef __cplusplus
}
#endif
#endif
