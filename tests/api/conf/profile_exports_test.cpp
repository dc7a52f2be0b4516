// The settings-file exports over the layouts the settings-file tests read,
// and a write that fails leaving the file as it was.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>

#include "api/zadadod_ed.h"
#include "common/testutil.h"
#include "tests/api/conf/profile_layout.h"
#include "tests/api/api_bin.h"
#include "tests/api/api_ctx.h"

namespace {

using apitest::failedWith;

using conftest::kLayout;

std::string write(const std::string& name, const std::string& text) {
  const std::string path = zdtest::scratchDir() + "/" + name;
  zdtest::writeFile(path, zdtest::bytes(text));
  return path;
}

std::string read(const std::string& path) {
  const zdtest::Bytes b = zdtest::readFile(path);
  return std::string(b.begin(), b.end());
}

// buf is filled with 'x' so that a missing terminator shows as extra characters; size must not
// pass 256. A failure also gives an empty string, so callers have to look at rc. With size 4,
// "1.2.3;4.5.6" comes back as "1.2", three characters and the terminator.
std::string getString(Ctx& c, const std::string& path, const char* section, const char* entry, int size, int* rc) {
  char buf[256];
  std::memset(buf, 'x', sizeof buf);
  *rc = TAVO_UTIL_GetProfileString(c.p, path.c_str(), section, entry, size, buf);
  return *rc == 0 ? std::string(buf) : std::string();
}

TEST(ProfileExports, ReadAndWriteTheLayouts) {
  Ctx c;
  const std::string path = write("util.ini", kLayout);
  const struct {
    const char* section;
    const char* entry;
    int number;
    const char* text;
  } kValues[] = {
      {"LDAP", "LDAP_TIME_OUT", 30, "30"},     {"TSA", "TSA_TIME_OUT", 7, "7"},
      {"ZIZ", "TIME_OUT", 30, "30"},
      {"ZIZ", "IP", 10, "10.0.0.1"},           {"VALIDATOIN_OPTION", "IPS", 1, "1.2.3;4.5.6"},
      {"VALIDATOIN_OPTION", "LDAP_INFO_COUNT", 2, "2"},
  };
  for (const auto& v : kValues) {
    SCOPED_TRACE(v.entry);
    int n = -1, rc = 0;
    ASSERT_EQ(TAVO_UTIL_GetProfileInt(c.p, path.c_str(), v.section, v.entry, &n), 0) << c.err();
    EXPECT_EQ(n, v.number);
    EXPECT_EQ(getString(c, path, v.section, v.entry, 256, &rc), v.text);
    EXPECT_EQ(rc, 0) << c.err();
  }
  // A missing entry (an indented key is none): 0 and success for the
  // number, 1202 for the text.
  for (const char* entry : {"NOPE", "PORT", "EMPTY"}) {
    // Starting from -1 shows that the call itself stores the 0.
    int n = -1, rc = 0;
    ASSERT_EQ(TAVO_UTIL_GetProfileInt(c.p, path.c_str(), "ZIZ", entry, &n), 0);
    EXPECT_EQ(n, 0);
    getString(c, path, "ZIZ", entry, 256, &rc);
    // ProfileFile gives EMPTY a status of its own, apart from an absent key's, but the export
    // reports both as 1202.
    EXPECT_TRUE(failedWith(c, rc, 1202, "TAVO_UTIL_GetProfileString", std::string("[ZIZ]의 ") + entry + " 값이 없습니다."));
  }
  int n = -1, rc = 0;
  // A value cut to the buffer, terminated.
  EXPECT_EQ(getString(c, path, "VALIDATOIN_OPTION", "IPS", 4, &rc), "1.2");
  // Written, read back, everything else kept.
  ASSERT_EQ(TAVO_UTIL_SetProfileString(c.p, path.c_str(), "ZIZ", "IP", "192.0.2.7"), 0) << c.err();
  // NEW is a section the layout lacks, so this write also has to add its header; -12 checks that
  // the sign survives.
  ASSERT_EQ(TAVO_UTIL_SetProfileInt(c.p, path.c_str(), "NEW", "COUNT", -12), 0) << c.err();
  EXPECT_EQ(getString(c, path, "ZIZ", "IP", 256, &rc), "192.0.2.7");
  ASSERT_EQ(TAVO_UTIL_GetProfileInt(c.p, path.c_str(), "NEW", "COUNT", &n), 0);
  EXPECT_EQ(n, -12);
  EXPECT_EQ(getString(c, path, "LDAP", "LDAP_TIME_OUT", 256, &rc), "30");
  // The getters cannot see a comment line, so the raw file is searched for it.
  EXPECT_NE(read(path).find("#TIME_OUT = 5"), std::string::npos);
  // A file that does not exist is neither read nor made.
  const std::string missing = zdtest::scratchDir() + "/missing.ini";
  EXPECT_TRUE(failedWith(c, TAVO_UTIL_SetProfileInt(c.p, missing.c_str(), "A", "B", 1), 1226,
                         "TAVO_UTIL_SetProfileInt", "환경파일을 읽는데 실패하였습니다."));
  // ProfileFile::setString on its own would create a missing file; the export's rule is stricter.
  EXPECT_FALSE(zdtest::fileExists(missing));
  EXPECT_EQ(TAVO_UTIL_GetProfileInt(c.p, missing.c_str(), "A", "B", &n), 1226);
  // At 304 characters this path is longer than ProfileFile::setPath takes, and the export answers
  // with the same 1226 as for a missing file.
  EXPECT_EQ(TAVO_UTIL_GetProfileInt(c.p, (std::string(300, 'a') + ".ini").c_str(), "A", "B", &n), 1226);
  // Nor is a folder of that name a settings file: no value read from it,
  // none written beside it.
  const std::string folder = zdtest::scratchDir() + "/folder.ini";
  zdtest::run("mkdir -p " + zdtest::shellQuote(folder));
  // The 42 has to survive: on 1226 the output stays untouched, whereas a missing entry sets it to
  // 0.
  n = 42;
  EXPECT_TRUE(failedWith(c, TAVO_UTIL_GetProfileInt(c.p, folder.c_str(), "A", "B", &n), 1226,
                         "TAVO_UTIL_GetProfileInt", "환경파일을 읽는데 실패하였습니다."));
  EXPECT_EQ(n, 42);
  char buf[8];
  EXPECT_EQ(TAVO_UTIL_GetProfileString(c.p, folder.c_str(), "A", "B", sizeof buf, buf), 1226);
  EXPECT_EQ(TAVO_UTIL_SetProfileInt(c.p, folder.c_str(), "A", "B", 1), 1226);
  EXPECT_EQ(zdtest::run("test -d " + zdtest::shellQuote(folder)), 0);
}

// RLIMIT_FSIZE holds for the whole process, and an unprivileged one cannot raise a lowered hard
// limit again, so the write runs in a child. Its exit status carries the result: 0 for the
// expected 1403, 1 for another code, 2 when no context could be made.
TEST(ProfileExports, FailedWriteLeavesTheFile) {
  const std::string path = write("util_keep.ini", kLayout);
  // The child may write only a few bytes: the new file cannot be completed.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default SIGXFSZ kills the process at the limit; ignored, it lets the write fail with
    // EFBIG, which the export can turn into a code.
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{16, 16};
    setrlimit(RLIMIT_FSIZE, &lim);
    TAVO_CTX* ctx = nullptr;
    if (TAVO_API_Init(&ctx, "/tmp/work/") != 0) _exit(2);
    const int rc = TAVO_UTIL_SetProfileString(ctx, path.c_str(), "ZIZ", "TIME_OUT", "45");
    TAVO_API_Finish(&ctx);
    _exit(rc == 1403 ? 0 : 1);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  EXPECT_EQ(read(path), kLayout);
  // Nothing is left beside it.
  for (const std::string& f : zdtest::listFiles(zdtest::scratchDir(), "", false)) {
    // temp__ begins the name ProfileFile gives its temporary file, which it puts in the settings
    // file's own directory.
    EXPECT_EQ(f.find("temp__"), std::string::npos) << f;
  }
}

// Each row spoils one argument and keeps the others valid, so the text must name the one at fault.
// PORT is an indented key that lookup does not find, so 1006 rather than 1202 from the string
// getter shows that arguments are checked before the entry is looked up.
TEST(ProfileExports, Arguments) {
  Ctx c;
  const std::string path = write("util_args.ini", kLayout);
  const char* p = path.c_str();
  int n = 0;
  char buf[8];
  const char* getInt = "TAVO_UTIL_GetProfileInt";
  const char* getStr = "TAVO_UTIL_GetProfileString";
  const char* setInt = "TAVO_UTIL_SetProfileInt";
  const char* setStr = "TAVO_UTIL_SetProfileString";
  const struct {
    const char* fn;
    std::function<int()> call;
    const char* text;
  } kRows[] = {
      {getInt, [&] { return TAVO_UTIL_GetProfileInt(c.p, "", "ZIZ", "PORT", &n); }, "Profile 경로를 지정하세요."},
      {getStr, [&] { return TAVO_UTIL_GetProfileString(c.p, p, nullptr, "PORT", 8, buf); }, "섹션 이름을 지정하세요."},
      {setInt, [&] { return TAVO_UTIL_SetProfileInt(c.p, p, "ZIZ", "", 1); }, "엔트리 명을 지정하세요."},
      {setStr, [&] { return TAVO_UTIL_SetProfileString(c.p, nullptr, "ZIZ", "PORT", "1"); }, "Profile 경로를 지정하세요."},
      {getInt, [&] { return TAVO_UTIL_GetProfileInt(c.p, p, "ZIZ", "PORT", nullptr); }, "pOut의 포인터가 NULL입니다."},
      {getStr, [&] { return TAVO_UTIL_GetProfileString(c.p, p, "ZIZ", "PORT", 0, buf); }, "버퍼 사이즈를 지정하세요."},
      {getStr, [&] { return TAVO_UTIL_GetProfileString(c.p, p, "ZIZ", "PORT", -5, buf); }, "버퍼 사이즈를 지정하세요."},
      {getStr, [&] { return TAVO_UTIL_GetProfileString(c.p, p, "ZIZ", "PORT", 8, nullptr); },
       "pszBuff의 포인터가 NULL입니다."},
      {setStr, [&] { return TAVO_UTIL_SetProfileString(c.p, p, "ZIZ", "PORT", nullptr); }, "pszIn의 포인터가 NULL입니다."},
  };
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.text);
    EXPECT_TRUE(failedWith(c, row.call(), 1006, row.fn, row.text));
  }
  // Two setter rows pass the real path, so this shows that their refused calls wrote nothing.
  EXPECT_EQ(read(path), kLayout);
}

}  // namespace
