/* TAVO_TSP_GetTokenInfo on a token of openssl ts: pszCN receives the value
 * of the first item of the signer's name, pszDN the name's text, and every
 * one of the eight buffers is written over nBufLen bytes. */
#include "claims.h"

#define LEN 200

int main(int argc, char** argv) {
  TAVO_CTX* ctx = claimsInit(argc, argv);
  TAVO_BINSTR token;
  char bufs[8][LEN + 16];
  int i, j, zeroed = 1, guarded = 1;
  readFixture("token.der", &token);
  memset(bufs, 'x', sizeof bufs);
  CLAIM(TAVO_TSP_GetTokenInfo(ctx, &token, LEN, bufs[0], bufs[1], bufs[2], bufs[3], bufs[4], bufs[5], bufs[6],
                              bufs[7]) == 0,
        "fields read");
  CLAIM(strcmp(bufs[0], "Claims TSA") == 0, "pszCN: the first item's value");
  CLAIM(strcmp(bufs[1], "cn=Claims TSA,o=Claims,c=KR") == 0, "pszDN: the name");
  CLAIM(strcmp(bufs[2], "1 2 3 4 1") == 0, "policy as arcs");
  CLAIM(strcmp(bufs[3], "2 16 840 1 101 3 4 2 1") == 0, "hash algorithm as arcs");
  for (i = 0; i < 8; ++i) {
    for (j = (int)strlen(bufs[i]); j < LEN; ++j) zeroed &= bufs[i][j] == 0;
    for (j = LEN; j < LEN + 16; ++j) guarded &= bufs[i][j] == 'x';
  }
  CLAIM(zeroed, "each buffer zeroed up to nBufLen");
  CLAIM(guarded, "nothing written past nBufLen");
  /* One text that does not fit: 1004 and no buffer written. */
  memset(bufs, 'x', sizeof bufs);
  CLAIM(TAVO_TSP_GetTokenInfo(ctx, &token, 12, bufs[0], bufs[1], bufs[2], bufs[3], bufs[4], bufs[5], bufs[6],
                              bufs[7]) == 1004 &&
            bufs[0][0] == 'x' && bufs[7][0] == 'x',
        "1004, nothing written");
  TAVO_BINSTR_Delete(&token);
  return claimsEnd(&ctx);
}
