/* zadadod_ed: the C interface of the PKI client library.
 *
 * Every function works on an API context made by TAVO_API_Init and released
 * by TAVO_API_Finish (the TAVO_BINSTR_ functions take none).  Every function
 * returns 0 on success or a result code; TAVO_API_GetErrInfo gives the text
 * of the last failure of a context.  Texts are CP949.
 *
 * Text results go into caller buffers given as (size, pointer): a result of
 * L characters needs L + 1 bytes, and a smaller buffer gets nothing and the
 * code 1004.  Binary arguments and results travel in TAVO_BINSTR records.
 *
 * One context must not be used by two threads at once; separate contexts
 * are independent. */
#ifndef ZADADOD_ED_H
#define ZADADOD_ED_H

#include <stdint.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define TAVO_API __attribute__((visibility("default")))
#else
#define TAVO_API
#endif

/* The API context; its contents belong to the library. */
typedef struct TAVO_CTX TAVO_CTX;

/* A binary buffer: nDataLen bytes at pData, followed by one zero byte that
 * nDataLen does not count.  Initialise a record with TAVO_BINSTR_Create (or
 * zeroes) before its first use and release it with TAVO_BINSTR_Delete. */
typedef struct TAVO_BINSTR {
  unsigned char* pData;
  int nDataLen;
} TAVO_BINSTR;

/* Option word of TAVO_API_SetOption (default 0x22). */
#define TAVO_OPT_RSA_PKCS1 0x1   /* public-key encryption with PKCS#1 v1.5 */
#define TAVO_OPT_RSA_OAEP 0x2    /* ... with RSAES-OAEP */
#define TAVO_OPT_NO_PADDING 0x10 /* symmetric encryption without padding */
#define TAVO_OPT_PADDING 0x20    /* ... with padding */
#define TAVO_OPT_CMS_BARE 0x100  /* CMS output as the bare structure */
#define TAVO_OPT_CMS_CONTENTINFO 0x200 /* ... wrapped in a ContentInfo */
#define TAVO_OPT_WITH_CA_CERTS 0x400   /* the signer's CA certificates go into SignedData */

/* Hash numbers of TAVO_API_SetHashAlgo. */
#define TAVO_HASH_SHA1 1
#define TAVO_HASH_MD5 2
#define TAVO_HASH_HAS160 3
#define TAVO_HASH_SHA256 4

/* ---- API context ---- */
TAVO_API int TAVO_API_Init(TAVO_CTX** ppCtx, const char* pszWorkDir);
TAVO_API int TAVO_API_Finish(TAVO_CTX** ppCtx);
TAVO_API int TAVO_API_GetErrInfo(TAVO_CTX* ctx, int nBufLen, char* pszErrInfo);
TAVO_API int TAVO_API_GetVersion(TAVO_CTX* ctx, int nBufLen, char* pszVersion);
TAVO_API int TAVO_API_GetInfo(TAVO_CTX* ctx, int nBufLen, char* pszAPIInfo);
TAVO_API int TAVO_API_SetOption(TAVO_CTX* ctx, int nOption);
TAVO_API int TAVO_API_SetConfFile(TAVO_CTX* ctx, const char* pszConfFilePath);
TAVO_API int TAVO_API_SetCaPubs(TAVO_CTX* ctx, TAVO_BINSTR* pCaPubs);
TAVO_API int TAVO_API_FreeCaPubs(TAVO_CTX* ctx);
TAVO_API int TAVO_API_Str2Time(TAVO_CTX* ctx, const char* pszTime, time_t* pTime);
TAVO_API int TAVO_API_SetHashAlgo(TAVO_CTX* ctx, int nHashAlg);

/* ---- binary buffers and Base64 ---- */
TAVO_API int TAVO_BINSTR_Create(TAVO_BINSTR* p);
TAVO_API int TAVO_BINSTR_Delete(TAVO_BINSTR* p);
TAVO_API int TAVO_BINSTR_SetData(const unsigned char* pData, int nDataLen, TAVO_BINSTR* p);
TAVO_API int TAVO_BASE64_Encode(TAVO_CTX* ctx, TAVO_BINSTR* pData, TAVO_BINSTR* pEncData);
TAVO_API int TAVO_BASE64_Decode(TAVO_CTX* ctx, TAVO_BINSTR* pEncData, TAVO_BINSTR* pData);

#ifdef __cplusplus
}
#endif

#endif /* ZADADOD_ED_H */
