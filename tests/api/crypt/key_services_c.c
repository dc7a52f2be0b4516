/* The cryptography, key-container, key-sharing, PEM and settings-file
 * exports called from C through the public header alone. */
#include <stddef.h>

#include "api/zadadod_ed.h"
#include "key_services_c.h"

/* Calls each export in its table with a null context and hands back the code it returns. Every
   export gets a static wrapper without parameters that fixes the arguments to NULL and 0, so
   functions with different signatures fit the single pointer type held in kExports. A caller can
   take the count, walk the indices below it, and use the name to label the code that each call
   gives. The wrappers are C and use the header's prototypes, so a changed number of parameters
   stops the build here. */
static int call_CRYPT_GenRandom(void) { return TAVO_CRYPT_GenRandom(NULL, 0, NULL); }
static int call_CRYPT_GenKeyAndIV(void) { return TAVO_CRYPT_GenKeyAndIV(NULL, 0); }
/* In these wrappers 0 fills an integer parameter and NULL a pointer, so each list has to follow
   its prototype's order: here the integer comes second, ahead of two pointers. */
static int call_CRYPT_SetKeyAndIV(void) { return TAVO_CRYPT_SetKeyAndIV(NULL, 0, NULL, NULL); }
static int call_CRYPT_GetKeyAndIV(void) { return TAVO_CRYPT_GetKeyAndIV(NULL, NULL, NULL, NULL); }
static int call_CRYPT_ClearKeyAndIV(void) { return TAVO_CRYPT_ClearKeyAndIV(NULL); }
static int call_CRYPT_Encrypt(void) { return TAVO_CRYPT_Encrypt(NULL, NULL, NULL); }
static int call_CRYPT_Decrypt(void) { return TAVO_CRYPT_Decrypt(NULL, NULL, NULL); }
static int call_CRYPT_Encrypt_File(void) { return TAVO_CRYPT_Encrypt_File(NULL, NULL, NULL); }
static int call_CRYPT_Decrypt_File(void) { return TAVO_CRYPT_Decrypt_File(NULL, NULL, NULL); }
static int call_CRYPT_Sign(void) { return TAVO_CRYPT_Sign(NULL, NULL, NULL, 0, NULL, NULL); }
static int call_CRYPT_Sign2(void) { return TAVO_CRYPT_Sign2(NULL, NULL, NULL, 0, NULL, NULL); }
static int call_CRYPT_Verify(void) { return TAVO_CRYPT_Verify(NULL, NULL, 0, NULL, NULL); }
static int call_CRYPT_Verify2(void) { return TAVO_CRYPT_Verify2(NULL, NULL, 0, NULL, NULL); }
static int call_CRYPT_Sign_File(void) { return TAVO_CRYPT_Sign_File(NULL, NULL, NULL, 0, NULL, NULL); }
static int call_CRYPT_Verify_File(void) { return TAVO_CRYPT_Verify_File(NULL, NULL, 0, NULL, NULL); }
static int call_CRYPT_AsymEncrypt(void) { return TAVO_CRYPT_AsymEncrypt(NULL, 0, NULL, NULL, NULL); }
static int call_CRYPT_AsymEncrypt2(void) { return TAVO_CRYPT_AsymEncrypt2(NULL, 0, NULL, NULL, NULL); }
static int call_CRYPT_AsymDecrypt(void) { return TAVO_CRYPT_AsymDecrypt(NULL, 0, NULL, NULL, NULL); }
static int call_CRYPT_AsymDecrypt2(void) { return TAVO_CRYPT_AsymDecrypt2(NULL, 0, NULL, NULL, NULL); }
static int call_CRYPT_Hash(void) { return TAVO_CRYPT_Hash(NULL, 0, NULL, NULL); }
static int call_CRYPT_GenMAC(void) { return TAVO_CRYPT_GenMAC(NULL, 0, NULL, NULL, NULL); }
static int call_CRYPT_VerifyMAC(void) { return TAVO_CRYPT_VerifyMAC(NULL, 0, NULL, NULL, NULL); }
static int call_PFX_Export(void) { return TAVO_PFX_Export(NULL, NULL, NULL, NULL, NULL, NULL, NULL); }
/* With a live context, messages.c passes the password, the PKCS#12 data and four outputs after it.
   Here all seven are null, so the call has nothing to read and nowhere to write. */
static int call_PFX_Import(void) { return TAVO_PFX_Import(NULL, NULL, NULL, NULL, NULL, NULL, NULL); }
static int call_PRIKEY_GetKeyInfo(void) { return TAVO_PRIKEY_GetKeyInfo(NULL, NULL, NULL, NULL); }
static int call_PUBKEY_GetKeyInfo(void) { return TAVO_PUBKEY_GetKeyInfo(NULL, NULL, NULL, NULL); }
static int call_PRIKEY_Encrypt(void) { return TAVO_PRIKEY_Encrypt(NULL, 0, NULL, NULL, NULL); }
static int call_PRIKEY_Decrypt(void) { return TAVO_PRIKEY_Decrypt(NULL, NULL, NULL, NULL); }
static int call_PRIKEY_ChangePasswd(void) { return TAVO_PRIKEY_ChangePasswd(NULL, NULL, NULL, NULL, NULL); }
static int call_PRIKEY_CheckKeyPair(void) { return TAVO_PRIKEY_CheckKeyPair(NULL, NULL, NULL); }
/* Two integers sit before the last pointer, while KEY_Unite takes only one, so neither argument
   list can be copied from the other. */
static int call_KEY_Share(void) { return TAVO_KEY_Share(NULL, NULL, 0, 0, NULL); }
static int call_KEY_Unite(void) { return TAVO_KEY_Unite(NULL, NULL, 0, NULL); }
static int call_PEM_Encode(void) { return TAVO_PEM_Encode(NULL, 0, NULL, NULL); }
static int call_PEM_Decode(void) { return TAVO_PEM_Decode(NULL, NULL, NULL); }
static int call_UTIL_GetProfileInt(void) { return TAVO_UTIL_GetProfileInt(NULL, NULL, NULL, NULL, NULL); }
static int call_UTIL_GetProfileString(void) { return TAVO_UTIL_GetProfileString(NULL, NULL, NULL, NULL, 0, NULL); }
/* The last argument is an integer passed by value, where GetProfileInt has a pointer in the same
   place. */
static int call_UTIL_SetProfileInt(void) { return TAVO_UTIL_SetProfileInt(NULL, NULL, NULL, NULL, 0); }
static int call_UTIL_SetProfileString(void) { return TAVO_UTIL_SetProfileString(NULL, NULL, NULL, NULL, NULL); }

/* The position of a row is the index that the three functions below take. The compiler does not
   tie the string to the wrapper beside it, so a mismatched row would report one export's code
   under another's name. A new export needs both a wrapper and a row. */
static const struct {
  const char* name;
  int (*call)(void);
} kExports[] = {
    {"TAVO_CRYPT_GenRandom", call_CRYPT_GenRandom},
    {"TAVO_CRYPT_GenKeyAndIV", call_CRYPT_GenKeyAndIV},
    {"TAVO_CRYPT_SetKeyAndIV", call_CRYPT_SetKeyAndIV},
    {"TAVO_CRYPT_GetKeyAndIV", call_CRYPT_GetKeyAndIV},
    {"TAVO_CRYPT_ClearKeyAndIV", call_CRYPT_ClearKeyAndIV},
    {"TAVO_CRYPT_Encrypt", call_CRYPT_Encrypt},
    {"TAVO_CRYPT_Decrypt", call_CRYPT_Decrypt},
    {"TAVO_CRYPT_Encrypt_File", call_CRYPT_Encrypt_File},
    {"TAVO_CRYPT_Decrypt_File", call_CRYPT_Decrypt_File},
    {"TAVO_CRYPT_Sign", call_CRYPT_Sign},
    {"TAVO_CRYPT_Sign2", call_CRYPT_Sign2},
    {"TAVO_CRYPT_Verify", call_CRYPT_Verify},
    {"TAVO_CRYPT_Verify2", call_CRYPT_Verify2},
    {"TAVO_CRYPT_Sign_File", call_CRYPT_Sign_File},
    {"TAVO_CRYPT_Verify_File", call_CRYPT_Verify_File},
    {"TAVO_CRYPT_AsymEncrypt", call_CRYPT_AsymEncrypt},
    {"TAVO_CRYPT_AsymEncrypt2", call_CRYPT_AsymEncrypt2},
    {"TAVO_CRYPT_AsymDecrypt", call_CRYPT_AsymDecrypt},
    {"TAVO_CRYPT_AsymDecrypt2", call_CRYPT_AsymDecrypt2},
    {"TAVO_CRYPT_Hash", call_CRYPT_Hash},
    {"TAVO_CRYPT_GenMAC", call_CRYPT_GenMAC},
    {"TAVO_CRYPT_VerifyMAC", call_CRYPT_VerifyMAC},
    {"TAVO_PFX_Export", call_PFX_Export},
    {"TAVO_PFX_Import", call_PFX_Import},
    {"TAVO_PRIKEY_GetKeyInfo", call_PRIKEY_GetKeyInfo},
    {"TAVO_PUBKEY_GetKeyInfo", call_PUBKEY_GetKeyInfo},
    {"TAVO_PRIKEY_Encrypt", call_PRIKEY_Encrypt},
    {"TAVO_PRIKEY_Decrypt", call_PRIKEY_Decrypt},
    {"TAVO_PRIKEY_ChangePasswd", call_PRIKEY_ChangePasswd},
    {"TAVO_PRIKEY_CheckKeyPair", call_PRIKEY_CheckKeyPair},
    {"TAVO_KEY_Share", call_KEY_Share},
    {"TAVO_KEY_Unite", call_KEY_Unite},
    {"TAVO_PEM_Encode", call_PEM_Encode},
    {"TAVO_PEM_Decode", call_PEM_Decode},
    {"TAVO_UTIL_GetProfileInt", call_UTIL_GetProfileInt},
    {"TAVO_UTIL_GetProfileString", call_UTIL_GetProfileString},
    {"TAVO_UTIL_SetProfileInt", call_UTIL_SetProfileInt},
    {"TAVO_UTIL_SetProfileString", call_UTIL_SetProfileString},
};

/* Derived from the table's size, so it follows when rows are added: 38 rows now, which makes 0 to
   37 the valid indices. */
int zdKeyServicesExportCount(void) { return (int)(sizeof kExports / sizeof kExports[0]); }

/* The index is not checked, so i must be at least 0 and below the count; 0 gives
   TAVO_CRYPT_GenRandom. The string is a literal: it lasts for the whole run and is not to be
   freed. */
const char* zdKeyServicesExportName(int i) { return kExports[i].name; }

/* The same index range applies. The export's code comes back unchanged, and judging it is left to
   the caller. */
int zdKeyServicesNullContext(int i) { return kExports[i].call(); }
