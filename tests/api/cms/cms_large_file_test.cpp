// Content of more than 2 GiB through the file-streamed messages: one sparse
// file of 2^31 + 8193 octets signed with its content embedded and verified,
// then encrypted (ARIA) and decrypted, each result compared with it by
// digest; and content of 4 GiB refused by both, since no length of four
// octets holds it.  One test, so that the two large rounds never compete
// for the disk.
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

TEST(CmsLargeFiles, ContentOfMoreThanTwoGiB) {
  const std::string d = cmstest::freshDir("large");
  const std::string content = d + "/large.bin", message = d + "/large.p7", data = d + "/large.out";
  cmstest::writeSparse(content, (uint64_t(1) << 31) + 8193);
  Ctx c;
  Bin signer(fixture().signer1.cert), signerKey(fixture().signer1.pkcs8), recipient(fixture().recipient.cert),
      recipientKey(fixture().recipient.pkcs8), signerOut;
  ASSERT_EQ(TAVO_CMS_MakeSignedData_File(c.p, signer.p(), signerKey.p(), content.c_str(), nullptr, message.c_str()), 0)
      << c.err();
  EXPECT_EQ(firstOctets(message), zdtest::hex("30 84"));  // four length octets
  ASSERT_EQ(TAVO_CMS_ProcessSignedData_File(c.p, message.c_str(), data.c_str(), signerOut.p(), nullptr), 0) << c.err();
  EXPECT_TRUE(cmstest::sameDigest(content, data));
  zdtest::run("rm -f " + zdtest::shellQuote(message) + " " + zdtest::shellQuote(data));

  ASSERT_EQ(TAVO_CMS_MakeEnvelopedData_File(c.p, recipient.p(), content.c_str(), 80, message.c_str()), 0) << c.err();
  EXPECT_EQ(firstOctets(message), zdtest::hex("30 84"));
  ASSERT_EQ(TAVO_CMS_ProcessEnvelopedData_File(c.p, recipient.p(), recipientKey.p(), message.c_str(), data.c_str()), 0)
      << c.err();
  EXPECT_TRUE(cmstest::sameDigest(content, data));
  zdtest::run("rm -f " + zdtest::shellQuote(message) + " " + zdtest::shellQuote(data));

  cmstest::writeSparse(content, uint64_t(1) << 32);
  const char* const kTooLarge = "처리하기에는 파일 사이즈의 크기가 너무 큽니다.";
  EXPECT_TRUE(failedWith(c, TAVO_CMS_MakeEnvelopedData_File(c.p, recipient.p(), content.c_str(), 80, message.c_str()),
                         1420, "TAVO_CMS_MakeEnvelopedData_File", kTooLarge));
  EXPECT_TRUE(failedWith(c,
                         TAVO_CMS_MakeSignedData_File(c.p, signer.p(), signerKey.p(), content.c_str(), nullptr,
                                                      message.c_str()),
                         1420, "TAVO_CMS_MakeSignedData_File", kTooLarge));
  EXPECT_EQ(zdtest::dirEntries(d), std::vector<std::string>{"large.bin"});
  zdtest::run("rm -rf " + zdtest::shellQuote(d));
}

}  // namespace
