// The settings-file exports: values of any INI-style file read and written
// through ProfileFile.  The file is named on every call (the context's
// configuration file is not involved) and must exist.
#include <cstring>

#include "api/ApiContext.h"
#include "api/conf/ProfileFile.h"
#include "platform/platform.h"

using namespace zd::api;

namespace {

// Null and empty are caught, but a name made of spaces passes.
bool isBlank(const char* s) { return !s || !*s; }

// The checks every one of the four starts with.
int checkNames(TAVO_CTX* ctx, const char* fn, const char* path, const char* section, const char* entry) {
  // The first missing name decides the message, and no file is touched before all three are
  // present.
  if (isBlank(path)) return badArg(ctx, fn, "Profile 경로를 지정하세요.");
  if (isBlank(section)) return badArg(ctx, fn, "섹션 이름을 지정하세요.");
  if (isBlank(entry)) return badArg(ctx, fn, "엔트리 명을 지정하세요.");
  return 0;
}

// An overlong path and one that names no regular file both end as 1226. The contents are not read
// here, so success does not prove the file readable.
int setPath(TAVO_CTX* ctx, const char* fn, ProfileFile& file, const char* path) {
  if (file.setPath(path) != 0) return fail(ctx, 1226, fn, "환경파일을 읽는데 실패하였습니다.");
  return 0;
}

int writeFailed(TAVO_CTX* ctx, const char* fn, const char* section, const char* entry) {
  return failf(ctx, 1403, fn, "[%s]의 %s 값을 저장하는데 실패하였습니다.", section, entry);
}

}  // namespace

// *pOut is set only once the path is accepted, so a failed call leaves it alone. After that the
// call succeeds whatever the file holds: a missing section or key, or a value without a leading
// number, gives 0, and "12abc" gives 12.
ZD_EXPORT int TAVO_UTIL_GetProfileInt(TAVO_CTX* ctx, const char* pszPath, const char* pszSection,
                                      const char* pszEntry, int* pOut) {
  const char* fn = "TAVO_UTIL_GetProfileInt";
  TAVO_ENTER(ctx);
  if (int rc = checkNames(ctx, fn, pszPath, pszSection, pszEntry)) return rc;
  ProfileFile file;
  if (!pOut) return nullPointer(ctx, fn, "pOut");
  if (int rc = setPath(ctx, fn, file, pszPath)) return rc;
  *pOut = file.getInt(pszSection, pszEntry, 0);
  return 0;
}

ZD_EXPORT int TAVO_UTIL_GetProfileString(TAVO_CTX* ctx, const char* pszPath, const char* pszSection,
                                         const char* pszEntry, int nBuffSize, char* pszBuff) {
  const char* fn = "TAVO_UTIL_GetProfileString";
  TAVO_ENTER(ctx);
  if (int rc = checkNames(ctx, fn, pszPath, pszSection, pszEntry)) return rc;
  ProfileFile file;
  if (nBuffSize < 1) return badArg(ctx, fn, "버퍼 사이즈를 지정하세요.");
  if (!pszBuff) return nullPointer(ctx, fn, "pszBuff");
  if (int rc = setPath(ctx, fn, file, pszPath)) return rc;
  file.getString(pszSection, pszEntry, pszBuff, nBuffSize, "");
  // The default is empty, so a missing section, a missing key and an empty value all end here as
  // 1202. A value too long for the buffer is cut, not refused.
  if (pszBuff[0] == 0) return failf(ctx, 1202, fn, "[%s]의 %s 값이 없습니다.", pszSection, pszEntry);
  return 0;
}

ZD_EXPORT int TAVO_UTIL_SetProfileInt(TAVO_CTX* ctx, const char* pszPath, const char* pszSection,
                                      const char* pszEntry, int nValue) {
  const char* fn = "TAVO_UTIL_SetProfileInt";
  TAVO_ENTER(ctx);
  if (int rc = checkNames(ctx, fn, pszPath, pszSection, pszEntry)) return rc;
  ProfileFile file;
  if (int rc = setPath(ctx, fn, file, pszPath)) return rc;
  // setInt writes decimal text through setString, so 8080 is stored as "key = 8080".
  if (file.setInt(pszSection, pszEntry, nValue) != 0) return writeFailed(ctx, fn, pszSection, pszEntry);
  return 0;
}

ZD_EXPORT int TAVO_UTIL_SetProfileString(TAVO_CTX* ctx, const char* pszPath, const char* pszSection,
                                         const char* pszEntry, const char* pszIn) {
  const char* fn = "TAVO_UTIL_SetProfileString";
  TAVO_ENTER(ctx);
  if (int rc = checkNames(ctx, fn, pszPath, pszSection, pszEntry)) return rc;
  ProfileFile file;
  if (!pszIn) return nullPointer(ctx, fn, "pszIn");
  if (int rc = setPath(ctx, fn, file, pszPath)) return rc;
  // An empty pszIn is written too, though reading it back gives 1202. A line over 4095 bytes
  // already in the file ends the call with 1403 before anything is written.
  if (file.setString(pszSection, pszEntry, pszIn) != 0) return writeFailed(ctx, fn, pszSection, pszEntry);
  return 0;
}
