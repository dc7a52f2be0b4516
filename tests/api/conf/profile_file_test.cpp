// The settings file: both readers over the layouts people write, and the
// writer keeping every other line, the file's mode and the old file when a
// write fails.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "api/conf/ProfileFile.h"
#include "common/testutil.h"
#include "tests/api/conf/profile_layout.h"

namespace {

std::string write(const std::string& name, const std::string& text) {
  std::string path = zdtest::scratchDir() + "/" + name;
  zdtest::writeFile(path, zdtest::Bytes(text.begin(), text.end()));
  return path;
}

std::string read(const std::string& path) {
  auto b = zdtest::readFile(path);
  return std::string(b.begin(), b.end());
}

using conftest::kLayout;

}  // namespace

TEST(ProfileFile, SetPath) {
  ProfileFile p;
  std::string path = write("a.ini", "[A]\nk=v\n");
  EXPECT_EQ(p.setPath(path.c_str()), 0);
  EXPECT_EQ(std::string(p.getTempPath()), zdtest::scratchDir() + "/temp__.$$$");
  EXPECT_EQ(p.setPath((zdtest::scratchDir() + "/none.ini").c_str()), 1);
  EXPECT_EQ(p.setPath(std::string(256, 'a').c_str()), 2);
  EXPECT_EQ(p.setPath((std::string(250, 'd') + "/x").c_str()), 3);
  EXPECT_EQ(p.setPath("plain.ini"), 1);
  EXPECT_EQ(std::string(p.getTempPath()), "temp__.$$$");
  EXPECT_EQ(p.setPath("/plain.ini"), 1);  // a "/" that is the first character is no directory part
  EXPECT_EQ(std::string(p.getTempPath()), "temp__.$$$");
}

TEST(ProfileFile, BothReadersOverOneLayout) {
  ProfileFile p;
  ASSERT_EQ(p.setPath(write("layout.ini", kLayout).c_str()), 0);
  struct Case {
    const char* section;
    const char* key;
    int line;   // status of the line reader
    int whole;  // status of the whole-file reader
    const char* value;
  };
  const Case cases[] = {
      {"LDAP", "LDAP_TIME_OUT", 0, 0, "30"},
      {"TSA", "TSA_TIME_OUT", 0, 2, "7"},  // blanks inside the brackets: line reader only
      {"ZIZ", "TIME_OUT", 0, 0, "30"},     // the comment line before it is not the key
      {"ZIZ", "PORT", 6, 3, nullptr},      // indented keys are not found
      {"ZIZ", "IP", 0, 0, "10.0.0.1"},
      {"ZIZ", "EMPTY", 4, 7, nullptr},
      {"ZIZ", "NONE", 6, 3, nullptr},
      {"NOPE", "X", 3, 2, nullptr},
      {"VALIDATOIN_OPTION", "LDAP_INFO_COUNT", 0, 0, "2"},
      {"VALIDATOIN_OPTION", "IPS", 0, 0, "1.2.3;4.5.6"},
  };
  for (const auto& k : cases) {
    char buf[64] = {0};
    EXPECT_EQ(p.readLine(k.section, k.key, buf, sizeof buf), k.line) << k.section << "/" << k.key;
    if (k.line == 0) {
      EXPECT_STREQ(buf, k.value);
    }
    char wbuf[64] = {0};
    EXPECT_EQ(p.readWhole(k.section, k.key, wbuf, sizeof wbuf), k.whole) << k.section << "/" << k.key;
    if (k.whole == 0) {
      EXPECT_STREQ(wbuf, k.value);
    }
  }
  // Typed getters fall back to their defaults.
  EXPECT_EQ(p.getInt("LDAP", "LDAP_TIME_OUT", 10), 30);
  EXPECT_EQ(p.getInt("LDAP", "NONE", 10), 10);
  EXPECT_EQ(p.getIntWhole("VALIDATOIN_OPTION", "LDAP_INFO_COUNT", 0), 2);
  EXPECT_EQ(p.getIntWhole("ZIZ", "IP", -1), 10);  // the leading number of "10.0.0.1"
  char out[6];
  EXPECT_EQ(p.getString("ZIZ", "IP", out, sizeof out, "def"), 5);
  EXPECT_STREQ(out, "10.0.");
  EXPECT_EQ(p.getStringWhole("ZIZ", "NONE", out, sizeof out, "default"), 0);
  EXPECT_STREQ(out, "defau");
  // A value that fills the buffer does not fit.
  char two[2];
  EXPECT_EQ(p.readLine("LDAP", "LDAP_TIME_OUT", two, sizeof two), 5);
  EXPECT_EQ(p.readWhole("LDAP", "LDAP_TIME_OUT", two, sizeof two), 6);
}

TEST(ProfileFile, WholeReaderSectionEnds) {
  ProfileFile p;
  // A "[" inside a line does not end the section; one opening a line does.
  ASSERT_EQ(p.setPath(write("ends.ini", "[A]\nx = a[b\n[B]\ny = 1\n[C]\nz = 2\n").c_str()), 0);
  char buf[16];
  EXPECT_EQ(p.readWhole("A", "y", buf, sizeof buf), 0);  // the section runs on past "[B]"
  EXPECT_EQ(p.readWhole("B", "z", buf, sizeof buf), 3);
  EXPECT_EQ(p.readWhole("A", "x", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "a[b");
}

TEST(ProfileFile, WriterKeepsEverythingElse) {
  ProfileFile p;
  std::string path = write("w.ini", kLayout);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(p.setPath(path.c_str()), 0);
  ASSERT_EQ(p.setString("ZIZ", "TIME_OUT", "45"), 0);
  std::string expected = kLayout;
  expected.replace(expected.find("TIME_OUT   =   30  \r\n"), 21, "TIME_OUT = 45\n");
  EXPECT_EQ(read(path), expected);
  // A key absent from its section goes before the next section.
  ASSERT_EQ(p.setInt("LDAP", "RETRY", 3), 0);
  expected.replace(expected.find("[ TSA ]"), 0, "RETRY = 3\n");
  EXPECT_EQ(read(path), expected);
  // A key of the last section, after a last line without its end.
  ASSERT_EQ(p.setString("VALIDATOIN_OPTION", "OCSP_SERVER", "http://127.0.0.1:1/"), 0);
  expected += "\nOCSP_SERVER = http://127.0.0.1:1/\n";
  EXPECT_EQ(read(path), expected);
  // A new section: an empty line, its header and the key.
  ASSERT_EQ(p.setString("NEW", "K", "v"), 0);
  expected += "\n[NEW]\nK = v\n";
  EXPECT_EQ(read(path), expected);
  EXPECT_EQ(p.getInt("LDAP", "RETRY", 0), 3);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // A missing file is created.
  ProfileFile q;
  std::string fresh = zdtest::scratchDir() + "/fresh.ini";
  EXPECT_EQ(q.setPath(fresh.c_str()), 1);
  EXPECT_EQ(q.setString("S", "k", "1"), 2);
  EXPECT_EQ(read(fresh), "\n[S]\nk = 1\n");
  // A file that is a bare section word without its line end: what the
  // writer stores reads back, though it adds that line end.
  ProfileFile bare;
  std::string word = write("bare.ini", "a");
  ASSERT_EQ(bare.setPath(word.c_str()), 0);
  ASSERT_EQ(bare.setString("a", "k", "1"), 0);
  EXPECT_EQ(read(word), "a\nk = 1\n");
  char got[16] = {0};
  EXPECT_EQ(bare.getString("a", "k", got, sizeof got, "default"), 1);
  EXPECT_STREQ(got, "1");
  EXPECT_EQ(bare.getInt("a", "k", 0), 1);
  // No temporary file is left beside them.
  std::string left;
  zdtest::run("ls -a " + zdtest::scratchDir() + " | grep -c temp__ || true", &left);
  EXPECT_EQ(left, "0\n");
}

TEST(ProfileFile, FailedWriteLeavesTheFile) {
  std::string path = write("keep.ini", kLayout);
  // The child may write only a few bytes; the rewrite fails and the old file stays.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{16, 16};
    setrlimit(RLIMIT_FSIZE, &lim);
    ProfileFile p;
    p.setPath(path.c_str());
    _exit(p.setString("ZIZ", "TIME_OUT", "45") == 3 ? 0 : 1);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  EXPECT_EQ(read(path), kLayout);
  // A read-only directory: the temporary file cannot be made.
  if (geteuid() != 0) {
    std::string dir = zdtest::scratchDir() + "/ro";
    mkdir(dir.c_str(), 0755);
    std::string f = write("ro/s.ini", kLayout);
    chmod(dir.c_str(), 0555);
    ProfileFile p;
    p.setPath(f.c_str());
    EXPECT_EQ(p.setString("ZIZ", "TIME_OUT", "45"), 3);
    EXPECT_EQ(read(f), kLayout);
    chmod(dir.c_str(), 0755);
  }
}

TEST(ProfileFile, ConcurrentWritersNeverTruncate) {
  std::string path = write("c.ini", kLayout);
  pid_t kids[2];
  for (int k = 0; k < 2; ++k) {
    kids[k] = fork();
    if (kids[k] == 0) {
      ProfileFile p;
      p.setPath(path.c_str());
      for (int i = 0; i < 200; ++i) p.setInt("ZIZ", k ? "PORT2" : "PORT1", i);
      _exit(0);
    }
  }
  for (int i = 0; i < 400; ++i) {
    std::string now = read(path);
    ASSERT_NE(now.find("[VALIDATOIN_OPTION]\nIPS = 1.2.3;4.5.6\nLDAP_INFO_COUNT = 2"), std::string::npos) << now;
  }
  for (pid_t k : kids) waitpid(k, nullptr, 0);
}
