// Content of more than 2 GiB through the file-streamed messages: a sparse
// file of 2^31 + 8193 octets signed with its content embedded and verified,
// the content back compared with it by digest, and content of 4 GiB refused
// by both kinds of message, since no length of four octets holds it.
//
// The same file is encrypted (ARIA) and decrypted too.  Both rounds run in
// the optimised build only: they prove that no length or offset on the way
// is 32 bits wide, which the sanitizers' build (ten times slower over 2 GiB)
// would only repeat; the same code runs there over the smaller files of the
// other file tests.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "api/zadadod_ed.h"
#include "cms_fixture.h"
#include "file_streams.h"
#include "tests/api/api_bin.h"
#include "tests/api/api_ctx.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define SKIP_WHEN_SANITIZED() GTEST_SKIP() << "2 GiB rounds run in the optimised build"
#else
#define SKIP_WHEN_SANITIZED() (void)0
#endif

using apitest::failedWith;
using cmstest::fixture;
using zdtest::Bin;
using zdtest::Bytes;

Bytes firstOctets(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  Bytes head(2);
  f.read(reinterpret_cast<char*>(head.data()), 2);
  return head;
}

struct Large {
  std::string dir, content, message, data;
  explicit Large(const std::string& name)
      : dir(cmstest::freshDir(name)), content(dir + "/large.bin"), message(dir + "/large.p7"), data(dir + "/large.out") {
    cmstest::writeSparse(content, (uint64_t(1) << 31) + 8193);
  }
  ~Large() { zdtest::run("rm -rf " + zdtest::shellQuote(dir)); }
  Large(const Large&) = delete;
  Large& operator=(const Large&) = delete;
};

TEST(CmsLargeFiles, SignedContentOfMoreThanTwoGiB) {
  SKIP_WHEN_SANITIZED();
  const Large f("large-signed");
  Ctx c;
  Bin signer(fixture().signer1.cert), signerKey(fixture().signer1.pkcs8), recipient(fixture().recipient.cert),
      signerOut;
  ASSERT_EQ(
      TAVO_CMS_MakeSignedData_File(c.p, signer.p(), signerKey.p(), f.content.c_str(), nullptr, f.message.c_str()), 0)
      << c.err();
  EXPECT_EQ(firstOctets(f.message), zdtest::hex("30 84"));  // four length octets
  ASSERT_EQ(TAVO_CMS_ProcessSignedData_File(c.p, f.message.c_str(), f.data.c_str(), signerOut.p(), nullptr), 0)
      << c.err();
  EXPECT_TRUE(cmstest::sameDigest(f.content, f.data));
  zdtest::run("rm -f " + zdtest::shellQuote(f.message) + " " + zdtest::shellQuote(f.data));

  cmstest::writeSparse(f.content, uint64_t(1) << 32);
  const char* const kTooLarge = "처리하기에는 파일 사이즈의 크기가 너무 큽니다.";
  EXPECT_TRUE(failedWith(c,
                         TAVO_CMS_MakeSignedData_File(c.p, signer.p(), signerKey.p(), f.content.c_str(), nullptr,
                                                      f.message.c_str()),
                         1420, "TAVO_CMS_MakeSignedData_File", kTooLarge));
  EXPECT_TRUE(failedWith(c, TAVO_CMS_MakeEnvelopedData_File(c.p, recipient.p(), f.content.c_str(), 80, f.message.c_str()),
                         1420, "TAVO_CMS_MakeEnvelopedData_File", kTooLarge));
  EXPECT_EQ(zdtest::dirEntries(f.dir), std::vector<std::string>{"large.bin"});
}

TEST(CmsLargeFiles, EnvelopedContentOfMoreThanTwoGiB) {
  SKIP_WHEN_SANITIZED();
  const Large f("large-enveloped");
  Ctx c;
  Bin recipient(fixture().recipient.cert), recipientKey(fixture().recipient.pkcs8);
  ASSERT_EQ(TAVO_CMS_MakeEnvelopedData_File(c.p, recipient.p(), f.content.c_str(), 80, f.message.c_str()), 0)
      << c.err();
  EXPECT_EQ(firstOctets(f.message), zdtest::hex("30 84"));
  ASSERT_EQ(
      TAVO_CMS_ProcessEnvelopedData_File(c.p, recipient.p(), recipientKey.p(), f.message.c_str(), f.data.c_str()), 0)
      << c.err();
  EXPECT_TRUE(cmstest::sameDigest(f.content, f.data));
}

}  // namespace
