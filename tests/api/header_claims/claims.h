/* What the header-claim programs share: each is a plain C program of the
 * public header and the shared library, run with the folder make_pki.sh
 * filled as its one argument; it prints each claim it finds broken and
 * exits 1 when there was one. */
#ifndef ZD_HEADER_CLAIMS_H
#define ZD_HEADER_CLAIMS_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zadadod_ed.h"

/* The folder of the fixtures (the program's argument). */
extern const char* g_dir;

/* Prints the broken claim and marks the run failed. */
void claimBroken(const char* file, int line, const char* what);
#define CLAIM(cond, what)                                  \
  do {                                                     \
    if (!(cond)) claimBroken(__FILE__, __LINE__, what);    \
  } while (0)

/* The bytes of DIR/name into *out (exits 2 when the file is missing: the
 * fixture is broken, not the claim). */
void readFixture(const char* name, TAVO_BINSTR* out);
/* The path DIR/name (four kept at a time). */
const char* fixturePath(const char* name);
/* The context's error text, or "" when none. */
const char* errText(TAVO_CTX* ctx);
/* A context on DIR, the folder given as argument. */
TAVO_CTX* claimsInit(int argc, char** argv);
/* Finishes the context; the program's exit code. */
int claimsEnd(TAVO_CTX** ctx);

#endif
