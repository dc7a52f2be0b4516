/* A C89 program of the header: bSign of TAVO_TSP_MakeReqMsg is an unsigned
 * char here and bool in the library, and the request it asks for is made:
 * 0 a bare TimeStampReq, 1 a signed one.  Built with -std=c89 -pedantic. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zadadod_ed.h"

static int readFile(const char* dir, const char* name, TAVO_BINSTR* out) {
  char path[1024];
  FILE* f;
  long n;
  unsigned char* buf;
  size_t d = strlen(dir), m = strlen(name);
  if (d + m + 2 > sizeof path) return 1;
  memcpy(path, dir, d);
  path[d] = '/';
  memcpy(path + d + 1, name, m + 1);
  f = fopen(path, "rb");
  if (!f) return 1;
  fseek(f, 0, SEEK_END);
  n = ftell(f);
  fseek(f, 0, SEEK_SET);
  buf = (unsigned char*)malloc((size_t)n + 1);
  if (!buf || fread(buf, 1, (size_t)n, f) != (size_t)n) return 1;
  fclose(f);
  TAVO_BINSTR_Create(out);
  TAVO_BINSTR_SetData(buf, (int)n, out);
  free(buf);
  return 0;
}

/* Both start SEQUENCE { INTEGER 1, ... }: a TimeStampReq goes on with its
 * messageImprint (a SEQUENCE), a bare SignedData with its digest
 * algorithms (a SET). */
static int isSignedData(const TAVO_BINSTR* der) {
  int at = 2;
  if (der->nDataLen < 8 || der->pData[0] != 0x30) return -1;
  if (der->pData[1] & 0x80) at += der->pData[1] & 0x7f;
  if (at + 4 > der->nDataLen || memcmp(der->pData + at, "\x02\x01\x01", 3) != 0) return -1;
  return der->pData[at + 3] == 0x31 ? 1 : der->pData[at + 3] == 0x30 ? 0 : -1;
}

int main(int argc, char** argv) {
  TAVO_CTX* ctx = NULL;
  TAVO_BINSTR cert, key, msg, req;
  TAVO_BOOL no = 0, yes = 1;
  int failed = 0;
  const char* dir = argc > 1 ? argv[1] : ".";
  if (sizeof(TAVO_BOOL) != 1) failed = 1;
  if (TAVO_API_Init(&ctx, dir) != 0 || readFile(dir, "signer.der", &cert) || readFile(dir, "signer.p8", &key)) return 2;
  TAVO_BINSTR_Create(&msg);
  TAVO_BINSTR_Create(&req);
  TAVO_BINSTR_SetData((const unsigned char*)"stamp me", 8, &msg);
  if (TAVO_TSP_MakeReqMsg(ctx, &msg, 4, NULL, no, NULL, NULL, &req) != 0 || isSignedData(&req) != 0) {
    fprintf(stderr, "broken: bSign 0 gives a bare request\n");
    failed = 1;
  }
  if (TAVO_TSP_MakeReqMsg(ctx, &msg, 4, NULL, yes, &cert, &key, &req) != 0 || isSignedData(&req) != 1) {
    fprintf(stderr, "broken: bSign 1 gives a signed request\n");
    failed = 1;
  }
  TAVO_BINSTR_Delete(&cert);
  TAVO_BINSTR_Delete(&key);
  TAVO_BINSTR_Delete(&msg);
  TAVO_BINSTR_Delete(&req);
  TAVO_API_Finish(&ctx);
  return failed;
}
