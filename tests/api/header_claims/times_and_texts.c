/* Time texts as TAVO_API_Str2Time reads them, and error texts: CP949,
 * turned into UTF-8 by iconv as the header shows, also when cut to a short
 * buffer. */
#include <iconv.h>
#include <stdlib.h>

#include "claims.h"

/* Pairs of texts that name the same instant: fields beyond their range
 * carry into the next. */
static const char* const kSame[][2] = {
    {"2026-02-30 00:00:00", "2026-03-02 00:00:00"},
    {"2026-01-01 25:61:61", "2026-01-02 02:02:01"},
    {"2026-13-01 00:00:00", "2027-01-01 00:00:00"},
    {"2026-1-1 0:0:0", "20260101000000"},
    {"20260230000000Z", "20260302000000Z"},
    {"20260101000000z", "20260101000000Z"},
};

static const char* const kRefused[] = {
    "2026013100000", "2026013a000000", "20260131000000X", "2026/01/31 00:00:00", "1969-12-31 00:00:00",
    "2026-01-31 00:00:00.5",
};

/* The UTF-8 form of a CP949 text, as the header's lines make it; 0 when
 * iconv refuses the text. */
static int toUtf8(const char* cp949, char* utf8, size_t size) {
  char* in = (char*)cp949;
  char* out = utf8;
  size_t inLeft = strlen(cp949), outLeft = size - 1;
  iconv_t cd = iconv_open("UTF-8", "CP949");
  int ok = cd != (iconv_t)-1 && iconv(cd, &in, &inLeft, &out, &outLeft) != (size_t)-1;
  *out = '\0';
  if (cd != (iconv_t)-1) iconv_close(cd);
  return ok;
}

int main(int argc, char** argv) {
  TAVO_CTX* ctx = claimsInit(argc, argv);
  size_t i;
  char err[256], utf8[1024];
  int n;
  /* Local texts are read in the zone of the process: fix it. */
  setenv("TZ", "UTC", 1);
  for (i = 0; i < sizeof kSame / sizeof kSame[0]; ++i) {
    time_t a = 0, b = 1;
    CLAIM(TAVO_API_Str2Time(ctx, kSame[i][0], &a) == 0 && TAVO_API_Str2Time(ctx, kSame[i][1], &b) == 0 && a == b,
          kSame[i][0]);
  }
  for (i = 0; i < sizeof kRefused / sizeof kRefused[0]; ++i) {
    time_t a;
    CLAIM(TAVO_API_Str2Time(ctx, kRefused[i], &a) == 1242, kRefused[i]);
  }

  /* "[TAVO_API_SetHashAlgo] " and the Korean text after it, whole and cut
   * at every length: each converts. */
  CLAIM(TAVO_API_SetHashAlgo(ctx, 99) == 1803, "1803");
  CLAIM(TAVO_API_GetErrInfo(ctx, (int)sizeof err, err) == 0 && toUtf8(err, utf8, sizeof utf8) &&
            strcmp(utf8, "[TAVO_API_SetHashAlgo] 지원되지 않는 HASH 알고리즘입니다.") == 0,
        "the text in UTF-8");
  for (n = 1; n < (int)strlen(err); ++n) {
    char cut[256];
    CLAIM(TAVO_API_GetErrInfo(ctx, n, cut) == 1004 && toUtf8(cut, utf8, sizeof utf8) &&
              (int)strlen(cut) >= n - 2 && strncmp(cut, err, strlen(cut)) == 0,
          "a cut text converts");
  }
  return claimsEnd(&ctx);
}
