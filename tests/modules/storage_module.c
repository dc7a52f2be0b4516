/* A storage module for the tests: the three PKI_STORAGE_ functions over the
 * folder named by ZD_TEST_STORAGE_DIR, one file "item<N>" per item.  The
 * PIN is "1234".  Files in the folder switch faults on:
 *   nocard       every call answers 256 (no card)
 *   overlong     a read reports one byte more than the buffer it was given
 *   unterminated the message buffer is filled to its end without a zero
 *   failwrite48  writing item 48 fails
 * A missing item reads as empty; deleting one fails (3).  Built without
 * PKI_STORAGE_Delete when NO_DELETE is defined. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

static int path(char* out, size_t n, const char* name) {
  const char* dir = getenv("ZD_TEST_STORAGE_DIR");
  if (!dir) return -1;
  snprintf(out, n, "%s/%s", dir, name);
  return 0;
}

static int has(const char* name) {
  char p[4096];
  return path(p, sizeof p, name) == 0 && access(p, F_OK) == 0;
}

static int check(const char* pin, char* msg) {
  if (has("unterminated")) memset(msg, 'X', 512);
  if (has("nocard")) {
    if (!has("unterminated")) strcpy(msg, "no card in the reader");
    return 256;
  }
  if (!pin || strcmp(pin, "1234") != 0) {
    if (!has("unterminated")) strcpy(msg, "wrong pin");
    return 257;
  }
  return 0;
}

static void itemPath(char* out, size_t n, int item) {
  char name[32];
  snprintf(name, sizeof name, "item%d", item);
  path(out, n, name);
}

EXPORT int PKI_STORAGE_Read(int nItem, const char* pszPin, unsigned char* pBuf, int* pnLen, char* pszErrMsg) {
  int rc = check(pszPin, pszErrMsg);
  if (rc) return rc;
  char p[4096];
  itemPath(p, sizeof p, nItem);
  FILE* f = fopen(p, "rb");
  if (!f) {
    *pnLen = 0;
    return 0;
  }
  size_t got = fread(pBuf, 1, (size_t)*pnLen, f);
  fclose(f);
  *pnLen = has("overlong") ? *pnLen + 1 : (int)got;
  return 0;
}

EXPORT int PKI_STORAGE_Write(int nItem, const char* pszPin, const unsigned char* pData, int nLen, char* pszErrMsg) {
  int rc = check(pszPin, pszErrMsg);
  if (rc) return rc;
  if (nItem == 48 && has("failwrite48")) {
    strcpy(pszErrMsg, "item 48 is full");
    return 5;
  }
  char p[4096];
  itemPath(p, sizeof p, nItem);
  FILE* f = fopen(p, "wb");
  if (!f) return 4;
  size_t put = fwrite(pData, 1, (size_t)nLen, f);
  fclose(f);
  return put == (size_t)nLen ? 0 : 4;
}

#ifndef NO_DELETE
EXPORT int PKI_STORAGE_Delete(int nItem, const char* pszPin, char* pszErrMsg) {
  int rc = check(pszPin, pszErrMsg);
  if (rc) return rc;
  char p[4096];
  itemPath(p, sizeof p, nItem);
  if (unlink(p) != 0) {
    strcpy(pszErrMsg, "no such item");
    return 3;
  }
  return 0;
}
#endif
