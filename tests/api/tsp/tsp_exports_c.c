/* The time-stamping exports called from C through the public header alone
 * (bool comes from the header's own include). */
#include "api/zadadod_ed.h"
#include "tsp_exports_c.h"

/* These wrappers pass null for the other pointers too, so a null-context code from them shows that
   the context is checked before the remaining arguments. */
static int makeReq(void) { return TAVO_TSP_MakeReqMsg(NULL, NULL, 1, NULL, false, NULL, NULL, NULL); }
static int sendAndRecv(void) { return TAVO_TSP_SendAndRecv(NULL, NULL, 0, NULL, NULL); }
static int verifyRes(void) { return TAVO_TSP_VerifyResMsg(NULL, NULL, NULL, NULL); }
static int verifyRes2(void) { return TAVO_TSP_VerifyResMsg2(NULL, NULL, NULL, NULL, NULL, NULL); }
static int verifyToken(void) { return TAVO_TSP_VerifyToken(NULL, NULL, NULL); }
static int verifyToken2(void) { return TAVO_TSP_VerifyToken2(NULL, NULL, NULL, NULL); }
static int tokenInfo(void) { return TAVO_TSP_GetTokenInfo(NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL); }
static int tokenInfo2(void) {
  return TAVO_TSP_GetTokenInfo2(NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
}

/* The exports differ in their parameters; the wrappers give them one signature so that a table can
   hold them. A new export needs a wrapper and a row, and the C++ test's expected count of 8 must
   follow. */
static const struct {
  const char* name;
  int (*call)(void);
} kExports[] = {
    {"TAVO_TSP_MakeReqMsg", makeReq},         {"TAVO_TSP_SendAndRecv", sendAndRecv},
    {"TAVO_TSP_VerifyResMsg", verifyRes},     {"TAVO_TSP_VerifyResMsg2", verifyRes2},
    {"TAVO_TSP_VerifyToken", verifyToken},    {"TAVO_TSP_VerifyToken2", verifyToken2},
    {"TAVO_TSP_GetTokenInfo", tokenInfo},     {"TAVO_TSP_GetTokenInfo2", tokenInfo2},
};

int zdTspExportCount(void) { return (int)(sizeof kExports / sizeof kExports[0]); }

/* The index is not checked here or in zdTspNullContext: callers must keep it from 0 to
   zdTspExportCount() - 1. */
const char* zdTspExportName(int i) { return kExports[i].name; }

int zdTspNullContext(int i) { return kExports[i].call(); }
