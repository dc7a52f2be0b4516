/* A plain C application of the library: it opens an API context, reads the
 * library's version, turns a few bytes into Base64 and back, shows how a
 * failure reads, and closes the context.
 *
 *   cc api_example.c $(pkg-config --cflags --libs zadadod_ed) */
#include <stdio.h>
#include <string.h>

#include <zadadod_ed.h>

int main(void) {
  TAVO_CTX* ctx = NULL;
  TAVO_BINSTR data, text, back;
  char version[32], err[512];
  const unsigned char bytes[] = {'z', 'a', 'd', 'a', 0x00, 0xff};
  int rc = TAVO_API_Init(&ctx, "/tmp");
  if (rc != 0) {
    fprintf(stderr, "TAVO_API_Init: %d\n", rc);
    return 1;
  }
  TAVO_BINSTR_Create(&data);
  TAVO_BINSTR_Create(&text);
  TAVO_BINSTR_Create(&back);

  rc = TAVO_API_GetVersion(ctx, (int)sizeof version, version);
  if (rc == 0) printf("version %s\n", version);
  if (rc == 0) rc = TAVO_BINSTR_SetData(bytes, (int)sizeof bytes, &data);
  if (rc == 0) rc = TAVO_BASE64_Encode(ctx, &data, &text);
  if (rc == 0) printf("base64 %s\n", (const char*)text.pData);
  if (rc == 0) rc = TAVO_BASE64_Decode(ctx, &text, &back);
  if (rc == 0 && (back.nDataLen != data.nDataLen || memcmp(back.pData, data.pData, (size_t)data.nDataLen) != 0)) {
    fprintf(stderr, "round trip differs\n");
    rc = 1;
  }
  if (rc == 0) {
    /* A failure: the code, and the stored text (CP949) with its function. */
    int bad = TAVO_API_SetHashAlgo(ctx, 99);
    if (bad != 1803 || TAVO_API_GetErrInfo(ctx, (int)sizeof err, err) != 0 || strncmp(err, "[TAVO_API_SetHashAlgo]", 22) != 0) {
      fprintf(stderr, "unexpected failure report %d\n", bad);
      rc = 1;
    } else {
      printf("an unknown hash number gives %d\n", bad);
    }
  }
  if (rc != 0 && TAVO_API_GetErrInfo(ctx, (int)sizeof err, err) == 0) fprintf(stderr, "%d: %s\n", rc, err);
  TAVO_BINSTR_Delete(&data);
  TAVO_BINSTR_Delete(&text);
  TAVO_BINSTR_Delete(&back);
  TAVO_API_Finish(&ctx);
  return rc == 0 ? 0 : 1;
}
