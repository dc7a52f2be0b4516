/* The WAP message exports called from C through the public header alone. */
#include "api/zadadod_ed.h"
#include "wcms_exports_c.h"

/* These wrappers give exports with different parameter lists one common signature, so that a table
   can hold them. The context is null in each. */
static int makeSigned(void) { return TAVO_WCMS_MakeSignedContent(NULL, NULL, NULL, NULL, NULL, NULL); }
static int process(void) { return TAVO_WCMS_ProcessSignedContent(NULL, NULL, NULL, NULL, NULL); }
static int process2(void) { return TAVO_WCMS_ProcessSignedContent2(NULL, NULL, NULL, NULL, NULL); }
static int makeEnv(void) { return TAVO_WCMS_MakeWapEnvelopedData(NULL, NULL, NULL, 48, NULL); }
static int processEnv(void) { return TAVO_WCMS_ProcessWapEnvelopedData(NULL, NULL, NULL, NULL, NULL); }

/* Name and call sit in one row so that a failure can be reported by export name. A new export
   needs a wrapper and a row; the count follows from the array's size. */
static const struct {
  const char* name;
  int (*call)(void);
} kExports[] = {
    {"TAVO_WCMS_MakeSignedContent", makeSigned},
    {"TAVO_WCMS_ProcessSignedContent", process},
    {"TAVO_WCMS_ProcessSignedContent2", process2},
    {"TAVO_WCMS_MakeWapEnvelopedData", makeEnv},
    {"TAVO_WCMS_ProcessWapEnvelopedData", processEnv},
};

int zdWcmsExportCount(void) { return (int)(sizeof kExports / sizeof kExports[0]); }

/* The index is not checked: it has to be from 0 to the count less one. The string is a literal and
   is not to be freed. */
const char* zdWcmsExportName(int i) { return kExports[i].name; }

int zdWcmsNullContext(int i) { return kExports[i].call(); }
