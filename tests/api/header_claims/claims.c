/* The helpers of the header-claim programs. */
#include "claims.h"

/* Carries a claim program from start to exit code: claimsInit sets the folder that readFixture and
   fixturePath build on, claimBroken sets a flag and lets the run go on, and claimsEnd returns that
   flag. A failed setup exits with 2 at once, distinct from a broken claim's 1. */
static int g_failed = 0;
const char* g_dir = ".";

void claimBroken(const char* file, int line, const char* what) {
  fprintf(stderr, "%s:%d: broken: %s\n", file, line, what);
  g_failed = 1;
}

void readFixture(const char* name, TAVO_BINSTR* out) {
  char path[1024];
  FILE* f;
  long n;
  unsigned char* buf;
  snprintf(path, sizeof path, "%s/%s", g_dir, name);
  f = fopen(path, "rb");
  if (!f) {
    fprintf(stderr, "fixture %s missing\n", path);
    exit(2);
  }
  fseek(f, 0, SEEK_END);
  n = ftell(f);
  fseek(f, 0, SEEK_SET);
  buf = (unsigned char*)malloc((size_t)n + 1);
  if (!buf || fread(buf, 1, (size_t)n, f) != (size_t)n) exit(2);
  fclose(f);
  TAVO_BINSTR_Create(out);
  TAVO_BINSTR_SetData(buf, (int)n, out);
  free(buf);
}

const char* fixturePath(const char* name) {
  static char path[4][1024];
  static int next = 0;
  /* Calls take slots 0, 1, 2, 3, then 0 again, so a fifth path overwrites the first. */
  char* p = path[next++ % 4];
  snprintf(p, 1024, "%s/%s", g_dir, name);
  return p;
}

const char* errText(TAVO_CTX* ctx) {
  static char buf[8192];
  if (TAVO_API_GetErrInfo(ctx, (int)sizeof buf, buf) != 0) buf[0] = 0;
  return buf;
}

TAVO_CTX* claimsInit(int argc, char** argv) {
  TAVO_CTX* ctx = NULL;
  if (argc > 1) g_dir = argv[1];
  if (TAVO_API_Init(&ctx, g_dir) != 0) exit(2);
  return ctx;
}

int claimsEnd(TAVO_CTX** ctx) {
  TAVO_API_Finish(ctx);
  return g_failed;
}

