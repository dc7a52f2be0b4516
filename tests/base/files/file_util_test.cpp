// Whole-file helpers over real files in a scratch directory.
#include "base/FileUtil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/testutil.h"

using zdtest::Bytes;

namespace {

std::string dirOf(const std::string& name) {
  std::string d = zdtest::scratchDir() + "/files-" + name;
  zdtest::run("rm -rf " + zdtest::shellQuote(d) + " && mkdir -p " + zdtest::shellQuote(d));
  return d;
}

int modeOf(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

void limitFileSize() { zdtest::limitFileSize(1000); }
}  // namespace

TEST(FileUtil, ExistsAndRead) {
  const std::string d = dirOf("read");
  zdtest::writeFile(d + "/data", zdtest::bytes("contents\0x"));
  zdtest::writeFile(d + "/empty", {});
  EXPECT_FALSE(fileExists(""));
  EXPECT_FALSE(fileExists(nullptr));
  EXPECT_TRUE(fileExists(d.c_str()));
  EXPECT_TRUE(fileExists((d + "/data").c_str()));
  EXPECT_FALSE(fileExists((d + "/missing").c_str()));

  struct Row {
    std::string path;
    int rc;
    const char* contents;  // null: out keeps its previous value
  } rows[] = {
      {d + "/data", 0, "contents"}, {d + "/empty", 0, ""},          {d + "/missing", 2, nullptr},
      {d, 2, nullptr},              {d + "/no/such/file", 2, nullptr}, {"", 1, nullptr},
  };
  for (const Row& r : rows) {
    BinStr out("previous");
    EXPECT_EQ(readWholeFile(r.path.c_str(), out), r.rc) << r.path;
    EXPECT_TRUE(out == (r.contents ? r.contents : "previous")) << r.path;
  }
  BinStr out;
  EXPECT_EQ(readWholeFile(nullptr, out), 1);
}

TEST(FileUtil, WriteCreatesReplacesAndMakesDirectories) {
  const std::string d = dirOf("write");
  const std::string deep = d + "/work/cache/CRL/x.crl";
  ASSERT_EQ(writeWholeFile(deep.c_str(), BinStr("crl")), 0);
  EXPECT_EQ(zdtest::readFile(deep), zdtest::bytes("crl"));
  EXPECT_EQ(modeOf(deep), 0600);

  const std::string f = d + "/file";
  zdtest::writeFile(f, zdtest::bytes("a longer old content"));
  chmod(f.c_str(), 0644);
  ASSERT_EQ(writeWholeFile(f.c_str(), BinStr("new")), 0);
  EXPECT_EQ(zdtest::readFile(f), zdtest::bytes("new"));
  EXPECT_EQ(modeOf(f), 0644);  // a replaced file keeps its permissions
  ASSERT_EQ(writeWholeFile(f.c_str(), BinStr()), 0);
  EXPECT_TRUE(zdtest::readFile(f).empty());
  BinStr back("x");
  EXPECT_EQ(readWholeFile(f.c_str(), back), 0);
  EXPECT_TRUE(back.isEmpty());

  Bytes bin(70000);
  for (size_t i = 0; i < bin.size(); ++i) bin[i] = static_cast<uint8_t>(i * 7);
  ASSERT_EQ(writeWholeFile(f.c_str(), BinStr(bin.data(), static_cast<int>(bin.size()))), 0);
  ASSERT_EQ(readWholeFile(f.c_str(), back), 0);
  EXPECT_TRUE(back == BinStr(bin.data(), static_cast<int>(bin.size())));

  EXPECT_EQ(zdtest::dirEntries(d), (std::vector<std::string>{"file", "work"}));  // no temporary left behind
}

TEST(FileUtil, WriteFailures) {
  const std::string d = dirOf("fail");
  EXPECT_EQ(writeWholeFile("", BinStr("x")), 1);
  EXPECT_EQ(writeWholeFile(nullptr, BinStr("x")), 1);
  // A bare name whose create fails: no directory part to make.
  EXPECT_EQ(writeWholeFile(std::string(300, 'n').c_str(), BinStr("x")), 5);
  // A long path whose create fails: in a missing directory, or a name too
  // long for the directory that exists.
  EXPECT_EQ(writeWholeFile((d + "/" + std::string(600, 'p') + "/x").c_str(), BinStr("x")), 3);
  EXPECT_EQ(writeWholeFile((d + "/" + std::string(600, 'q')).c_str(), BinStr("x")), 3);
  // A directory in the file's place stays a directory.
  ASSERT_EQ(mkdir((d + "/dir").c_str(), 0755), 0);
  EXPECT_EQ(writeWholeFile((d + "/dir").c_str(), BinStr("x")), 5);
  EXPECT_TRUE(fileExists((d + "/dir").c_str()));
  // A file where a directory should be.
  zdtest::writeFile(d + "/plain", zdtest::bytes("p"));
  EXPECT_EQ(writeWholeFile((d + "/plain/x").c_str(), BinStr("x")), 5);
  EXPECT_EQ(zdtest::dirEntries(d), (std::vector<std::string>{"dir", "plain"}));
}

TEST(FileUtil, FailedWriteLeavesTheOldFileIntact) {
  // Each row makes the write fail in a child process: the child may write no
  // more than 1000 bytes per file, so the write of 5000 fails halfway; or the
  // old file is read-only (root is made to meet the mode bits as anyone else
  // does), which a rename beside it must not get round.
  struct Row {
    const char* name;
    int mode;
    void (*restrict)();
    int rc;
  } rows[] = {
      {"halfway", 0644, limitFileSize, 6},
      {"read_only", 0444, zdtest::dropDacOverride, 5},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string d = dirOf(std::string("intact-") + r.name);
    const std::string f = d + "/keep";
    zdtest::writeFile(f, zdtest::bytes("old contents"));
    ASSERT_EQ(chmod(f.c_str(), static_cast<mode_t>(r.mode)), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      r.restrict();
      std::string big(5000, 'z');
      _exit(writeWholeFile(f.c_str(), BinStr(big.data(), 5000)));
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), r.rc);
    EXPECT_EQ(zdtest::readFile(f), zdtest::bytes("old contents"));
    EXPECT_EQ(modeOf(f), r.mode);
    EXPECT_EQ(zdtest::dirEntries(d), (std::vector<std::string>{"keep"}));
  }
}
