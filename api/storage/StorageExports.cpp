// The external-storage exports: certificates and private keys kept in files
// or in a storage module that a token or card maker supplies, loaded at run
// time and addressed by item numbers under a PIN; and two plain whole-file
// exports.  Keys are stored encrypted (PKCS#8); on a module the key's VID
// random travels as an item of its own.
#include <cstdio>
#include <cstring>

#include "api/ApiContext.h"
#include "api/hsm/Cryptoki.h"
#include "base/FileUtil.h"
#include "base/WipedBuffer.h"
#include "platform/module.h"
#include "platform/platform.h"
#include "src/ASN1Pkix/REncryptedPrivateKeyInfo.h"
#include "src/ASN1Pkix/keys/PPrivateKey.h"
#include "src/ASN1Pkix/pkcs8/PPKCS8.h"

using namespace zd::api;

namespace {

// The module's functions (C calling convention, as the makers build them).
using ReadFn = int (*)(int nItem, const char* pszPin, unsigned char* pBuf, int* pnLen, char* pszErrMsg);
using WriteFn = int (*)(int nItem, const char* pszPin, const unsigned char* pData, int nLen, char* pszErrMsg);
using DeleteFn = int (*)(int nItem, const char* pszPin, char* pszErrMsg);

const char* const kReadName = "PKI_STORAGE_Read";
const char* const kWriteName = "PKI_STORAGE_Write";
const char* const kDeleteName = "PKI_STORAGE_Delete";

constexpr int kFile = 1;
constexpr int kModuleMedium = 2;
constexpr int kDataBufferSize = 2048;
constexpr int kRandomBufferSize = 128;
constexpr int kMessageSize = 512;
constexpr int kNoCard = 256;
constexpr int kWrongPin = 257;
constexpr int kRandomItem = 48;

// The module items of a data type.
struct Items {
  int cert, priKey, random;
};

bool itemsOf(int dataType, Items* items) {
  switch (dataType) {
    case 1: *items = {1, 2, 0}; return true;
    case 2: *items = {4, 5, 0}; return true;
    case 16: *items = {16, 32, kRandomItem}; return true;
    case 32: *items = {64, 80, 0}; return true;
    default: return false;
  }
}

int unknownMedium(TAVO_CTX* ctx, const char* fn) { return fail(ctx, 1405, fn, "지원하지 않는 저장매체 종류입니다."); }

int badCertType(TAVO_CTX* ctx, const char* fn) { return fail(ctx, 2003, fn, "지원되지 않는 인증서 데이터 타입입니다."); }

int badKeyType(TAVO_CTX* ctx, const char* fn) { return fail(ctx, 2003, fn, "지원되지 않는 개인키 데이터 타입입니다."); }

// The common first check of the certificate and key functions.
int checkInfo(TAVO_CTX* ctx, const char* fn, int medium, const char* info) {
  if (info && *info) return 0;
  return badArg(ctx, fn, medium == kFile ? "파일경로(pszInfo)를 지정해 주세요." : "핀 번호(pszInfo)를 지정해 주세요.");
}

int noModule(TAVO_CTX* ctx, const char* fn) { return fail(ctx, 1406, fn, "우선 동적 라이브러리를 로드하세요."); }

// One function of the loaded module, looked up at every call as the
// module may be another one by now.
template <class Fn>
int lookUp(TAVO_CTX* ctx, const char* fn, const char* name, Fn* out) {
  if (!ctx->hDynLib) return noModule(ctx, fn);
  const char* why = nullptr;
  void* p = zd::moduleSymbol(ctx->hDynLib, name, &why);
  if (!p) return failf(ctx, 1410, fn, "함수 %s()의 포인터 획득 실패 (fnc=dlsym,errcode=%s)", name, why);
  *out = reinterpret_cast<Fn>(p);
  return 0;
}

// A message buffer the module may fill; whatever it writes, the text read
// back ends inside the buffer.
struct ModuleMessage {
  char text[kMessageSize];
  ModuleMessage() { std::memset(text, 0, sizeof text); }
  const char* bounded() {
    text[kMessageSize - 1] = '\0';
    return text;
  }
};

// A failed module call: no card and wrong PIN have codes of their own,
// anything else is the operation's code and text.  The module's result
// and text follow in the loaded-module detail.
int moduleFailure(TAVO_CTX* ctx, const char* fn, const char* libFunc, int result, const char* libText, int code,
                  const char* utf8Text) {
  if (result == kNoCard) {
    code = 1414;
    utf8Text = "스마트카드가 꽂혀있는지 확인하세요.";
  } else if (result == kWrongPin) {
    code = 1415;
    utf8Text = "PIN 번호를 확인하세요.";
  }
  SetApiError(ctx, code, kModule, fn, ksc(utf8Text).c_str(), libFunc, result, libText);
  return code;
}

// Reads one item into out.  capacity bounds what the module may give back:
// a length outside it is the module's fault and fails the read.
int readItem(TAVO_CTX* ctx, const char* fn, ReadFn read, int item, const char* pin, int capacity, int failCode,
             const char* failText, BinStr& out, bool anyFailureIsOwn) {
  // Keys and randoms pass through it: it is wiped when it goes.
  zd::WipedBuffer buffer(static_cast<size_t>(capacity));
  if (!buffer.ok()) return failf(ctx, 1003, fn, "메모리를(%s) 할당하는데 실패하였습니다.", "buffer");
  ModuleMessage message;
  int len = capacity;
  const int result = read(item, pin, buffer.data(), &len, message.text);
  if (result != 0) {
    if (anyFailureIsOwn) {
      SetApiError(ctx, failCode, kModule, fn, ksc(failText).c_str(), kReadName, result, message.bounded());
      return failCode;
    }
    return moduleFailure(ctx, fn, kReadName, result, message.bounded(), failCode, failText);
  }
  if (len < 0 || len > capacity) {
    const BinStr why = zd::format("returned length %d outside the buffer of %d bytes", len, capacity);
    SetApiError(ctx, failCode, kModule, fn, ksc(failText).c_str(), kReadName, result, why.c_str());
    return failCode;
  }
  out.setData(buffer.data(), len);
  return 0;
}

int writeItem(TAVO_CTX* ctx, const char* fn, WriteFn write, int item, const char* pin, const BinStr& data,
              int failCode, const char* failText, bool anyFailureIsOwn) {
  ModuleMessage message;
  const int result = write(item, pin, data.data(), data.getLength(), message.text);
  if (result == 0) return 0;
  if (anyFailureIsOwn) {
    SetApiError(ctx, failCode, kModule, fn, ksc(failText).c_str(), kWriteName, result, message.bounded());
    return failCode;
  }
  return moduleFailure(ctx, fn, kWriteName, result, message.bounded(), failCode, failText);
}

int deleteItem(TAVO_CTX* ctx, const char* fn, DeleteFn del, int item, const char* pin, const char* failText,
               bool anyFailureIsOwn) {
  ModuleMessage message;
  const int result = del(item, pin, message.text);
  if (result == 0) return 0;
  if (anyFailureIsOwn) {
    SetApiError(ctx, 1411, kModule, fn, ksc(failText).c_str(), kDeleteName, result, message.bounded());
    return 1411;
  }
  return moduleFailure(ctx, fn, kDeleteName, result, message.bounded(), 1411, failText);
}

bool emptyContent(const BinStr& s) { return s.isEmpty() || s.data()[0] == 0; }

// Step 1 of reading a key: the stored bytes and, for data type 16 on a
// module, the VID random (kept only when not empty).
int readStoredKey(TAVO_CTX* ctx, const char* fn, int medium, const char* info, int dataType, bool withRandom,
                  BinStr& key, BinStr& random) {
  if (medium == kFile) {
    if (readWholeFile(info, key) != 0) return failf(ctx, 1401, fn, "\"%s\" 경로의 개인키 파일을 읽는데 실패하였습니다.", info);
    return 0;
  }
  if (medium != kModuleMedium) return unknownMedium(ctx, fn);
  ReadFn read = nullptr;
  int rc = lookUp(ctx, fn, kReadName, &read);
  if (rc != 0) return rc;
  Items items{};
  if (!itemsOf(dataType, &items)) return badKeyType(ctx, fn);
  rc = readItem(ctx, fn, read, items.priKey, info, kDataBufferSize, 1401, "개인키 읽기 실패", key, false);
  if (rc != 0 || !withRandom || !items.random) return rc;
  BinStr value;
  rc = readItem(ctx, fn, read, items.random, info, kRandomBufferSize, 1401, "본인확인을 위한 랜덤값 읽기 실패", value, true);
  if (rc != 0) return rc;
  if (!emptyContent(value)) random = value;
  return 0;
}

// The password's PrivateKeyInfo of an encrypted key; trail: whether the
// class library's text goes with the 1304 failure.
int decryptKey(TAVO_CTX* ctx, const char* fn, const BinStr& encrypted, const char* password, BinStr& plain,
               bool trail) {
  PPKCS8 pkcs8;
  pkcs8.setPassword(password);
  const int rc = pkcs8.getPrivateKeyInfo(encrypted, plain);
  if (rc == 0) return 0;
  if (rc == PPKCS8::kNotEncryptedPrivateKeyInfo) return fail(ctx, 1306, fn, "암호화된 개인키가 아닙니다.");
  if (rc == PPKCS8::kWrongPassword) return fail(ctx, 1301, fn, "비밀번호를 확인하세요.");
  if (!trail) return fail(ctx, 1304, fn, "잘못된 암호화된 개인키입니다.");
  return failLib(ctx, 1304, fn, "잘못된 암호화된 개인키입니다.", pkcs8.getErrorMessage().c_str());
}

bool isEncryptedKey(const BinStr& der) {
  REncryptedPrivateKeyInfo info;
  return info.fromASN1Object(der) == 0;
}

// The PKCS#8 scheme of an API cipher number; 0 when there is none.
int schemeOf(int symAlg, bool nationalSeed) {
  switch (symAlg) {
    case 16: return 14;
    case 32: return 15;
    case 48: return nationalSeed ? 7 : 24;
    case 64: return 25;
    case 80: return 26;
    default: return 0;
  }
}

}  // namespace

ZD_EXPORT int TAVO_STORAGE_Load(TAVO_CTX* ctx, const char* pszLibPath) {
  const char* fn = "TAVO_STORAGE_Load";
  TAVO_ENTER(ctx);
  if (!pszLibPath || !*pszLibPath) return badArg(ctx, fn, "라이브러리 경로(pszLibPath)를 지정해 주세요.");
  if (ctx->hDynLib) return fail(ctx, 1407, fn, "이미 로드되어있습니다.");
  const char* why = nullptr;
  void* module = zd::loadModule(pszLibPath, &why);
  if (!module) return failf(ctx, 1408, fn, "\"%s\" DLL을 로드하데 실패 (fnc=dlopen,errcode=%s)", pszLibPath, why);
  ctx->hDynLib = module;
  return 0;
}

ZD_EXPORT int TAVO_STORAGE_Unload(TAVO_CTX* ctx) {
  const char* fn = "TAVO_STORAGE_Unload";
  TAVO_ENTER(ctx);
  if (!ctx->hDynLib) return 0;
  // A token session lives in the module's code: it is ended before that
  // code goes, or a later close would jump into unmapped memory.
  if (ctx->pCryptoki) {
    delete static_cast<Cryptoki*>(ctx->pCryptoki);
    ctx->pCryptoki = nullptr;
  }
  const char* why = nullptr;
  if (!zd::unloadModule(ctx->hDynLib, &why)) {
    return failf(ctx, 1409, fn, "DLL을 해제하는데 실패 (fnc=dlclose,errcode=%s)", why);
  }
  ctx->hDynLib = nullptr;
  return 0;
}

ZD_EXPORT int TAVO_STORAGE_ReadCert(TAVO_CTX* ctx, int nMediaType, const char* pszInfo, int nDataType,
                                    TAVO_BINSTR* pCert) {
  const char* fn = "TAVO_STORAGE_ReadCert";
  TAVO_ENTER(ctx);
  int rc = checkInfo(ctx, fn, nMediaType, pszInfo);
  if (rc != 0) return rc;
  if (!pCert) return nullPointer(ctx, fn, "pCert");
  BinStr cert;
  if (nMediaType == kFile) {
    if (readWholeFile(pszInfo, cert) != 0) {
      return failf(ctx, 1400, fn, "\"%s\" 경로의 인증서 파일을 읽는데 실패하였습니다.", pszInfo);
    }
  } else if (nMediaType == kModuleMedium) {
    ReadFn read = nullptr;
    rc = lookUp(ctx, fn, kReadName, &read);
    if (rc != 0) return rc;
    Items items{};
    if (!itemsOf(nDataType, &items)) return badCertType(ctx, fn);
    rc = readItem(ctx, fn, read, items.cert, pszInfo, kDataBufferSize, 1400, "인증서 읽기 실패", cert, false);
    if (rc != 0) return rc;
  } else {
    return unknownMedium(ctx, fn);
  }
  if (emptyContent(cert)) return fail(ctx, 1404, fn, "해당 인증서 내용이 비어있습니다.");
  return setOut(ctx, fn, "cert", cert, pCert);
}

ZD_EXPORT int TAVO_STORAGE_ReadPriKey(TAVO_CTX* ctx, int nMediaType, const char* pszInfo, const char* pszPassword,
                                      int nDataType, TAVO_BINSTR* pPriKey) {
  const char* fn = "TAVO_STORAGE_ReadPriKey";
  TAVO_ENTER(ctx);
  int rc = checkInfo(ctx, fn, nMediaType, pszInfo);
  if (rc != 0) return rc;
  if (!pPriKey) return nullPointer(ctx, fn, "pPriKey");
  BinStr stored, random;
  rc = readStoredKey(ctx, fn, nMediaType, pszInfo, nDataType, true, stored, random);
  if (rc != 0) return rc;
  if (emptyContent(stored)) return fail(ctx, 1404, fn, "해당 개인키 내용이 비어있습니다.");
  if (!pszPassword || !*pszPassword) {
    // Without a password the key leaves as stored; a random of the module
    // has no place in the encrypted bytes and is dropped.
    if (!isEncryptedKey(stored)) return fail(ctx, 1306, fn, "암호화된 개인키가 아닙니다.");
    return setOut(ctx, fn, "priKey", stored, pPriKey);
  }
  BinStr plain;
  rc = decryptKey(ctx, fn, stored, pszPassword, plain, true);
  if (rc != 0) return rc;
  if (!random.isEmpty()) {
    PPrivateKey key;
    BinStr present;
    const int has = key.getRandomNumber(plain, present, true);
    if (has == PPrivateKey::kAbsent && key.setRandomNumber(plain, random) != 0) {
      return failLib(ctx, 1300, fn, "잘못된 개인키 입니다.", key.getErrorMessage().c_str());
    }
  }
  return setOut(ctx, fn, "priKey", plain, pPriKey);
}

ZD_EXPORT int TAVO_STORAGE_WriteCert(TAVO_CTX* ctx, int nMediaType, const char* pszInfo, int nDataType,
                                     TAVO_BINSTR* pCert) {
  const char* fn = "TAVO_STORAGE_WriteCert";
  TAVO_ENTER(ctx);
  int rc = checkInfo(ctx, fn, nMediaType, pszInfo);
  if (rc != 0) return rc;
  if (isEmpty(pCert)) return badArg(ctx, fn, "저장할 인증서(pCert)를 지정해 주세요.");
  const BinStr cert = fromBin(pCert);
  if (nMediaType == kFile) {
    if (writeWholeFile(pszInfo, cert) != 0) {
      return failf(ctx, 1412, fn, "\"%s\" 경로의 인증서 파일을 저장하는데 실패하였습니다.", pszInfo);
    }
    return 0;
  }
  if (nMediaType != kModuleMedium) return unknownMedium(ctx, fn);
  WriteFn write = nullptr;
  rc = lookUp(ctx, fn, kWriteName, &write);
  if (rc != 0) return rc;
  Items items{};
  if (!itemsOf(nDataType, &items)) return badCertType(ctx, fn);
  return writeItem(ctx, fn, write, items.cert, pszInfo, cert, 1412, "인증서 저장 실패", false);
}

ZD_EXPORT int TAVO_STORAGE_WritePriKey(TAVO_CTX* ctx, int nMediaType, const char* pszInfo, const char* pszPassword,
                                       int nDataType, int nSymAlg, TAVO_BINSTR* pPriKey) {
  const char* fn = "TAVO_STORAGE_WritePriKey";
  TAVO_ENTER(ctx);
  int rc = checkInfo(ctx, fn, nMediaType, pszInfo);
  if (rc != 0) return rc;
  if (isEmpty(pPriKey)) return badArg(ctx, fn, "저장할 개인키(pPriKey)를 지정해 주세요.");
  const bool toModule = nMediaType == kModuleMedium;
  BinStr encrypted, random;
  if (pszPassword && *pszPassword) {
    const int scheme = schemeOf(nSymAlg, toModule && (nDataType == 16 || nDataType == 32));
    if (scheme == 0) return fail(ctx, 1800, fn, "지원되지 않는 대칭키 알고리즘입니다.");
    BinStr plain = fromBin(pPriKey);
    if (toModule && nDataType == 16) {
      PPrivateKey key;
      const int got = key.getRandomNumber(plain, random, false);
      if (got != 0 && got != PPrivateKey::kAbsent) {
        return failLib(ctx, 1300, fn, "잘못된 개인키 입니다.", key.getErrorMessage().c_str());
      }
    }
    PPKCS8 pkcs8;
    pkcs8.setAlgorithm(scheme);
    pkcs8.setPassword(pszPassword);
    if (pkcs8.setPrivateKeyInfo(plain) != 0) return fail(ctx, 1305, fn, "복호화된 개인키가 아닙니다.");
    if (pkcs8.getPKCS8Data(encrypted) != 0) {
      return failLib(ctx, 1302, fn, "개인키를 암호화하는데 실패하였습니다.", pkcs8.getErrorMessage().c_str());
    }
  } else {
    encrypted = fromBin(pPriKey);
    if (!isEncryptedKey(encrypted)) return fail(ctx, 1306, fn, "암호화된 개인키가 아닙니다.");
  }
  if (nMediaType == kFile) {
    if (writeWholeFile(pszInfo, encrypted) != 0) {
      return failf(ctx, 1413, fn, "\"%s\" 경로의 개인키 파일을 저장하는데 실패하였습니다.", pszInfo);
    }
    return 0;
  }
  if (!toModule) return unknownMedium(ctx, fn);
  if (!ctx->hDynLib) return noModule(ctx, fn);
  Items items{};
  if (!itemsOf(nDataType, &items)) return badKeyType(ctx, fn);
  WriteFn write = nullptr;
  rc = lookUp(ctx, fn, kWriteName, &write);
  if (rc != 0) return rc;
  rc = writeItem(ctx, fn, write, items.priKey, pszInfo, encrypted, 1413, "개인키 저장 실패", false);
  if (rc != 0 || random.isEmpty()) return rc;
  return writeItem(ctx, fn, write, kRandomItem, pszInfo, random, 1413, "본인확인을 위한 랜덤값 저장 실패", true);
}

ZD_EXPORT int TAVO_STORAGE_DeleteCert(TAVO_CTX* ctx, int nMediaType, const char* pszInfo, int nDataType) {
  const char* fn = "TAVO_STORAGE_DeleteCert";
  TAVO_ENTER(ctx);
  int rc = checkInfo(ctx, fn, nMediaType, pszInfo);
  if (rc != 0) return rc;
  if (nMediaType == kFile) {
    // Only a file the storage could have written goes: a directory or a
    // link there is not ours to take.
    if (!zd::removeRegularFile(pszInfo)) return failf(ctx, 1411, fn, "\"%s\" 위치의 파일을 삭제하는데 실패하였습니다.", pszInfo);
    return 0;
  }
  if (nMediaType != kModuleMedium) return unknownMedium(ctx, fn);
  DeleteFn del = nullptr;
  rc = lookUp(ctx, fn, kDeleteName, &del);
  if (rc != 0) return rc;
  Items items{};
  if (!itemsOf(nDataType, &items)) return badCertType(ctx, fn);
  return deleteItem(ctx, fn, del, items.cert, pszInfo, "인증서 삭제 실패", false);
}

ZD_EXPORT int TAVO_STORAGE_DeletePriKey(TAVO_CTX* ctx, int nMediaType, const char* pszInfo, const char* pszPassword,
                                        int nDataType) {
  const char* fn = "TAVO_STORAGE_DeletePriKey";
  TAVO_ENTER(ctx);
  int rc = checkInfo(ctx, fn, nMediaType, pszInfo);
  if (rc != 0) return rc;
  if (!pszPassword || !*pszPassword) return badArg(ctx, fn, "개인키 비밀번호를 지정해 주세요.");
  BinStr stored, unused;
  rc = readStoredKey(ctx, fn, nMediaType, pszInfo, nDataType, false, stored, unused);
  if (rc != 0) return rc;
  // Nothing there is nothing deleted: the caller learns it.
  if (emptyContent(stored)) return fail(ctx, 1404, fn, "해당 개인키 내용이 비어있습니다.");
  BinStr plain;
  rc = decryptKey(ctx, fn, stored, pszPassword, plain, false);
  if (rc != 0) return rc;
  if (nMediaType == kFile) {
    // Only a file the storage could have written goes: a directory or a
    // link there is not ours to take.
    if (!zd::removeRegularFile(pszInfo)) return failf(ctx, 1411, fn, "\"%s\" 위치의 파일을 삭제하는데 실패하였습니다.", pszInfo);
    return 0;
  }
  DeleteFn del = nullptr;
  rc = lookUp(ctx, fn, kDeleteName, &del);
  if (rc != 0) return rc;
  Items items{};
  if (!itemsOf(nDataType, &items)) return badKeyType(ctx, fn);
  rc = deleteItem(ctx, fn, del, items.priKey, pszInfo, "개인키 삭제 실패", false);
  if (rc != 0 || !items.random) return rc;
  return deleteItem(ctx, fn, del, items.random, pszInfo, "본인 확인을 위한 랜덤 값 삭제 실패", true);
}

ZD_EXPORT int TAVO_STORAGE_ReadFile(TAVO_CTX* ctx, const char* pszFilePath, TAVO_BINSTR* pData) {
  const char* fn = "TAVO_STORAGE_ReadFile";
  TAVO_ENTER(ctx);
  if (!pszFilePath || !*pszFilePath) return badArg(ctx, fn, "읽어들일 파일의 파일경로(pszFilePath)를 지정해 주세요.");
  if (!pData) return nullPointer(ctx, fn, "pData");
  BinStr data;
  if (readWholeFile(pszFilePath, data) != 0) {
    return failf(ctx, 1402, fn, "\"%s\" 위치의 파일을 읽는데 실패하였습니다.", pszFilePath);
  }
  if (data.isEmpty()) return fail(ctx, 1404, fn, "비어있는 파일입니다.");
  return setOut(ctx, fn, "priKey", data, pData);
}

ZD_EXPORT int TAVO_STORAGE_WriteFile(TAVO_CTX* ctx, const char* pszFilePath, TAVO_BINSTR* pData) {
  const char* fn = "TAVO_STORAGE_WriteFile";
  TAVO_ENTER(ctx);
  if (!pszFilePath || !*pszFilePath) return badArg(ctx, fn, "저장할 파일의 파일경로(pszFilePath)를 지정해 주세요.");
  if (isEmpty(pData)) return badArg(ctx, fn, "저장할 데이터(pData)를 지정해 주세요.");
  if (writeWholeFile(pszFilePath, fromBin(pData)) != 0) {
    return failf(ctx, 1403, fn, "\"%s\" 위치에 파일을 저장하는데 실패하였습니다.", pszFilePath);
  }
  return 0;
}
