// The part of the PKCS#11 (Cryptoki) interface that the token exports use,
// declared here from the public standard in its Linux form: CK_ULONG is the
// platform's unsigned long and the structures carry no packing of their
// own, as the modules built for this platform expect.
#pragma once

namespace pkcs11 {

using CK_BYTE = unsigned char;
using CK_BBOOL = unsigned char;
using CK_ULONG = unsigned long;
using CK_FLAGS = CK_ULONG;
using CK_RV = CK_ULONG;
using CK_SLOT_ID = CK_ULONG;
using CK_SESSION_HANDLE = CK_ULONG;
using CK_OBJECT_HANDLE = CK_ULONG;
using CK_OBJECT_CLASS = CK_ULONG;
using CK_KEY_TYPE = CK_ULONG;
using CK_ATTRIBUTE_TYPE = CK_ULONG;
using CK_MECHANISM_TYPE = CK_ULONG;
using CK_USER_TYPE = CK_ULONG;
using CK_CERTIFICATE_TYPE = CK_ULONG;

// An attribute holding one of these is one byte long. Passing an int or a CK_ULONG with its own
// size instead gives the module a wrong ulValueLen.
constexpr CK_BBOOL CK_TRUE = 1;
constexpr CK_BBOOL CK_FALSE = 0;

struct CK_VERSION {
  CK_BYTE major;
  CK_BYTE minor;
};

// The module fills this by offset, so order and widths are fixed. With an 8-byte unsigned long: 96
// octets of text, 11 numbers up to 184, two versions up to 188, the time up to 204, padded to 208.
struct CK_TOKEN_INFO {
  // The text fields are padded with blanks and have no terminating zero, so they must be copied by
  // length and trimmed, never read as C strings.
  CK_BYTE label[32];
  CK_BYTE manufacturerID[32];
  CK_BYTE model[16];
  CK_BYTE serialNumber[16];
  CK_FLAGS flags;
  // A token may answer all ones in the session counts and memory sizes when it does not disclose
  // them, so test for that before calculating with them.
  CK_ULONG ulMaxSessionCount;
  CK_ULONG ulSessionCount;
  CK_ULONG ulMaxRwSessionCount;
  CK_ULONG ulRwSessionCount;
  CK_ULONG ulMaxPinLen;
  CK_ULONG ulMinPinLen;
  CK_ULONG ulTotalPublicMemory;
  CK_ULONG ulFreePublicMemory;
  CK_ULONG ulTotalPrivateMemory;
  CK_ULONG ulFreePrivateMemory;
  CK_VERSION hardwareVersion;
  CK_VERSION firmwareVersion;
  // Meaningful only for a token with its own clock.
  CK_BYTE utcTime[16];
};

// Used both ways. In a search or creation template the length is that of the value; for
// C_GetAttributeValue it is the buffer's capacity going in and the real length coming out, or all
// ones if the attribute cannot be read. The structure does not own pValue, which must live through
// the call.
struct CK_ATTRIBUTE {
  CK_ATTRIBUTE_TYPE type;
  void* pValue;
  CK_ULONG ulValueLen;
};

// CKM_RSA_PKCS takes no parameter (null and 0); CKM_DES3_CBC takes its 8-byte initial vector here.
struct CK_MECHANISM {
  CK_MECHANISM_TYPE mechanism;
  void* pParameter;
  CK_ULONG ulParameterLen;
};

using CK_CREATEMUTEX = CK_RV (*)(void**);
using CK_DESTROYMUTEX = CK_RV (*)(void*);
using CK_LOCKMUTEX = CK_RV (*)(void*);
using CK_UNLOCKMUTEX = CK_RV (*)(void*);

// The four callbacks are given all together or all null. With nulls and CKF_OS_LOCKING_OK the
// module locks with the system's own primitives; pReserved must be null.
struct CK_C_INITIALIZE_ARGS {
  CK_CREATEMUTEX CreateMutex;
  CK_DESTROYMUTEX DestroyMutex;
  CK_LOCKMUTEX LockMutex;
  CK_UNLOCKMUTEX UnlockMutex;
  CK_FLAGS flags;
  void* pReserved;
};

using CK_NOTIFY = CK_RV (*)(CK_SESSION_HANDLE, CK_ULONG, void*);

// Result values.
constexpr CK_RV CKR_OK = 0x0;
constexpr CK_RV CKR_PIN_INCORRECT = 0xA0;
constexpr CK_RV CKR_CRYPTOKI_NOT_INITIALIZED = 0x190;
// Not necessarily a failure: something else in the process may have initialised the module
// already.
constexpr CK_RV CKR_CRYPTOKI_ALREADY_INITIALIZED = 0x191;
// The start of a range, not a single result: 0x80000001 is a module's own code too, so compare
// with >=.
constexpr CK_RV CKR_VENDOR_DEFINED = 0x80000000UL;

// Flags.
constexpr CK_FLAGS CKF_OS_LOCKING_OK = 0x2;
// The same bit as CKF_OS_LOCKING_OK, but for a different flags field: this one belongs to
// C_OpenSession, the other to CK_C_INITIALIZE_ARGS.
constexpr CK_FLAGS CKF_RW_SESSION = 0x2;
// Required in every C_OpenSession call; a session that writes token objects passes 0x4 | 0x2 =
// 0x6.
constexpr CK_FLAGS CKF_SERIAL_SESSION = 0x4;

constexpr CK_USER_TYPE CKU_USER = 1;

// Object classes, certificate and key types.
constexpr CK_OBJECT_CLASS CKO_DATA = 0x0;
// These numbers are not those of Cryptoki's own object types: there 1 is the private key and 3 the
// certificate, here 1 is the certificate and 3 the private key. A type has to be translated, never
// cast.
constexpr CK_OBJECT_CLASS CKO_CERTIFICATE = 0x1;
constexpr CK_OBJECT_CLASS CKO_PUBLIC_KEY = 0x2;
constexpr CK_OBJECT_CLASS CKO_PRIVATE_KEY = 0x3;
constexpr CK_OBJECT_CLASS CKO_SECRET_KEY = 0x4;
constexpr CK_CERTIFICATE_TYPE CKC_X_509 = 0x0;
constexpr CK_KEY_TYPE CKK_RSA = 0x0;
constexpr CK_KEY_TYPE CKK_DES3 = 0x15;

// Attributes.
constexpr CK_ATTRIBUTE_TYPE CKA_CLASS = 0x0;
// True keeps the object on the token; false makes a session object that vanishes when the session
// closes.
constexpr CK_ATTRIBUTE_TYPE CKA_TOKEN = 0x1;
// Objects with this set are simply left out of a search before login, so "not found" can also mean
// "not logged in".
constexpr CK_ATTRIBUTE_TYPE CKA_PRIVATE = 0x2;
constexpr CK_ATTRIBUTE_TYPE CKA_LABEL = 0x3;
constexpr CK_ATTRIBUTE_TYPE CKA_APPLICATION = 0x10;
constexpr CK_ATTRIBUTE_TYPE CKA_VALUE = 0x11;
constexpr CK_ATTRIBUTE_TYPE CKA_CERTIFICATE_TYPE = 0x80;
constexpr CK_ATTRIBUTE_TYPE CKA_KEY_TYPE = 0x100;
constexpr CK_ATTRIBUTE_TYPE CKA_SUBJECT = 0x101;
// Links the certificate and keys of one pair. Data objects have no such attribute, which is why
// findObject looks for them by label.
constexpr CK_ATTRIBUTE_TYPE CKA_ID = 0x102;
// May be raised from false to true on an existing key but not lowered again; CKA_EXTRACTABLE
// likewise only goes from true to false.
constexpr CK_ATTRIBUTE_TYPE CKA_SENSITIVE = 0x103;
constexpr CK_ATTRIBUTE_TYPE CKA_ENCRYPT = 0x104;
constexpr CK_ATTRIBUTE_TYPE CKA_DECRYPT = 0x105;
constexpr CK_ATTRIBUTE_TYPE CKA_WRAP = 0x106;
constexpr CK_ATTRIBUTE_TYPE CKA_UNWRAP = 0x107;
constexpr CK_ATTRIBUTE_TYPE CKA_SIGN = 0x108;
constexpr CK_ATTRIBUTE_TYPE CKA_VERIFY = 0x10A;
constexpr CK_ATTRIBUTE_TYPE CKA_DERIVE = 0x10C;
// Big integers are unsigned, most significant octet first, without DER's sign octet: a 2048-bit
// modulus is 256 octets here but 257 inside a DER INTEGER.
constexpr CK_ATTRIBUTE_TYPE CKA_MODULUS = 0x120;
constexpr CK_ATTRIBUTE_TYPE CKA_PUBLIC_EXPONENT = 0x122;
constexpr CK_ATTRIBUTE_TYPE CKA_PRIME = 0x130;
constexpr CK_ATTRIBUTE_TYPE CKA_SUBPRIME = 0x131;
constexpr CK_ATTRIBUTE_TYPE CKA_BASE = 0x132;
constexpr CK_ATTRIBUTE_TYPE CKA_EXTRACTABLE = 0x162;
// Once false, later C_SetAttributeValue calls on the object are refused, so other attributes have
// to be right by then.
constexpr CK_ATTRIBUTE_TYPE CKA_MODIFIABLE = 0x170;

// Mechanisms.
constexpr CK_MECHANISM_TYPE CKM_RSA_PKCS = 0x1;
constexpr CK_MECHANISM_TYPE CKM_DES3_KEY_GEN = 0x131;
// No padding is added, so the input must be a multiple of 8 octets: 1218 octets have to be filled
// up to 1224 first.
constexpr CK_MECHANISM_TYPE CKM_DES3_CBC = 0x133;

// The functions, looked up by these names.
using C_Initialize_t = CK_RV (*)(void* pInitArgs);
using C_Finalize_t = CK_RV (*)(void* pReserved);
using C_GetSlotList_t = CK_RV (*)(CK_BBOOL tokenPresent, CK_SLOT_ID* pSlotList, CK_ULONG* pulCount);
using C_GetTokenInfo_t = CK_RV (*)(CK_SLOT_ID slotID, CK_TOKEN_INFO* pInfo);
using C_OpenSession_t = CK_RV (*)(CK_SLOT_ID slotID, CK_FLAGS flags, void* pApplication, CK_NOTIFY notify,
                                  CK_SESSION_HANDLE* phSession);
using C_CloseSession_t = CK_RV (*)(CK_SESSION_HANDLE hSession);
using C_Login_t = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_USER_TYPE userType, const CK_BYTE* pPin, CK_ULONG ulPinLen);
using C_Logout_t = CK_RV (*)(CK_SESSION_HANDLE hSession);
using C_SetPIN_t = CK_RV (*)(CK_SESSION_HANDLE hSession, const CK_BYTE* pOldPin, CK_ULONG ulOldLen,
                             const CK_BYTE* pNewPin, CK_ULONG ulNewLen);
using C_FindObjectsInit_t = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE* pTemplate, CK_ULONG ulCount);
using C_FindObjects_t = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE* phObject, CK_ULONG ulMaxObjectCount,
                                  CK_ULONG* pulObjectCount);
using C_FindObjectsFinal_t = CK_RV (*)(CK_SESSION_HANDLE hSession);
using C_GetAttributeValue_t = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ATTRIBUTE* pTemplate,
                                        CK_ULONG ulCount);
using C_SetAttributeValue_t = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject, CK_ATTRIBUTE* pTemplate,
                                        CK_ULONG ulCount);
using C_CreateObject_t = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_ATTRIBUTE* pTemplate, CK_ULONG ulCount,
                                   CK_OBJECT_HANDLE* phObject);
using C_DestroyObject_t = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_OBJECT_HANDLE hObject);
using C_GenerateKey_t = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_MECHANISM* pMechanism, CK_ATTRIBUTE* pTemplate,
                                  CK_ULONG ulCount, CK_OBJECT_HANDLE* phKey);
using C_EncryptInit_t = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_MECHANISM* pMechanism, CK_OBJECT_HANDLE hKey);
using C_Encrypt_t = CK_RV (*)(CK_SESSION_HANDLE hSession, const CK_BYTE* pData, CK_ULONG ulDataLen,
                              CK_BYTE* pEncryptedData, CK_ULONG* pulEncryptedDataLen);
using C_UnwrapKey_t = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_MECHANISM* pMechanism, CK_OBJECT_HANDLE hUnwrappingKey,
                                const CK_BYTE* pWrappedKey, CK_ULONG ulWrappedKeyLen, CK_ATTRIBUTE* pTemplate,
                                CK_ULONG ulAttributeCount, CK_OBJECT_HANDLE* phKey);
using C_SignInit_t = CK_RV (*)(CK_SESSION_HANDLE hSession, CK_MECHANISM* pMechanism, CK_OBJECT_HANDLE hKey);
using C_Sign_t = CK_RV (*)(CK_SESSION_HANDLE hSession, const CK_BYTE* pData, CK_ULONG ulDataLen, CK_BYTE* pSignature,
                           CK_ULONG* pulSignatureLen);

// The standard name of a result value ("CKR_TOKEN_NOT_PRESENT"), or
// "CKR_UNKNOWN" for a value the standard does not name.
const char* resultName(CK_RV rv);

}  // namespace pkcs11
