// The frame of the C interface: the context's life, the error text, caller
// buffers, the option word, time texts, binary buffers and Base64.  Korean
// texts are compared as CP949 bytes made by iconv from the UTF-8 here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "api/ApiContext.h"
#include "api/ErrorTable.h"
#include "common/testutil.h"
#include "tests/api/api_ctx.h"

using zdtest::cp949;

namespace {


std::string text(const TAVO_BINSTR& b) { return std::string(reinterpret_cast<char*>(b.pData), b.nDataLen); }

}  // namespace

TEST(ErrorTable, EveryCodeHasItsTextAsCp949) {
  auto data = zdtest::readFile(zdtest::vectorsDir() + "/api/error_texts.tsv");
  std::string all(data.begin(), data.end());
  size_t pos = 0;
  int rows = 0;
  while (pos < all.size()) {
    size_t eol = all.find('\n', pos);
    std::string line = all.substr(pos, eol - pos);
    pos = eol == std::string::npos ? all.size() : eol + 1;
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    int code = std::stoi(line.substr(0, tab));
    EXPECT_EQ(std::string(GetErrMsgOfCode(code)), cp949(line.substr(tab + 1))) << code;
    ++rows;
  }
  EXPECT_EQ(rows, 184);
  const std::string none = cp949("정의된 에러메시지가 없음");
  for (int code : {0, -1, -1000, 999, 1009, 2108, 4003, 8001, 8028, 99999}) {
    EXPECT_EQ(std::string(GetErrMsgOfCode(code)), none) << code;
  }
  EXPECT_EQ(std::string(GetErrMsgOfCode(1242)), std::string(GetErrMsgOfCode(1244)));
  EXPECT_EQ(std::string(GetErrMsgOfCode(1604)), std::string(GetErrMsgOfCode(1609)));
}

TEST(ApiContext, InitAndFinish) {
  TAVO_CTX* ctx = nullptr;
  ASSERT_EQ(TAVO_API_Init(&ctx, "/w"), 0);
  TAVO_CTX* same = ctx;
  EXPECT_EQ(TAVO_API_Init(&ctx, "/other"), 1000);
  EXPECT_EQ(ctx, same);
  EXPECT_EQ(TAVO_API_Finish(&ctx), 0);
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(TAVO_API_Finish(&ctx), 0);
  EXPECT_EQ(TAVO_API_Init(&ctx, nullptr), 1002);
  EXPECT_EQ(ctx, nullptr);
}

TEST(ApiContext, ErrorTextFormatsAndBuffers) {
  Ctx c;
  char buf[64];
  EXPECT_EQ(TAVO_API_GetErrInfo(c.p, sizeof buf, buf), 1005);
  EXPECT_EQ(TAVO_API_GetErrInfo(nullptr, sizeof buf, buf), 1001);
  // A failure stores "[function] text".
  EXPECT_EQ(TAVO_API_SetHashAlgo(c.p, 5), 1803);
  const std::string expected = "[TAVO_API_SetHashAlgo] " + cp949("지원되지 않는 HASH 알고리즘입니다.");
  EXPECT_EQ(c.err(), expected);
  // Read again: not cleared by reading.
  EXPECT_EQ(c.err(), expected);
  // A short buffer gets the head of the text, a zero and 1004.
  char small[10];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(TAVO_API_GetErrInfo(c.p, sizeof small, small), 1004);
  EXPECT_EQ(std::string(small), expected.substr(0, 9));
  EXPECT_EQ(TAVO_API_GetErrInfo(c.p, 0, small), 1004);
  // The next call of any export clears the stored error.
  EXPECT_EQ(TAVO_API_SetHashAlgo(c.p, 4), 0);
  EXPECT_EQ(TAVO_API_GetErrInfo(c.p, sizeof buf, buf), 1005);
}

// A text cut to a short buffer ends between two characters: every cut is
// the CP949 form of a whole-character prefix of the UTF-8 text, the longest
// that fits.
TEST(ApiContext, ErrorTextCutBetweenCharacters) {
  Ctx c;
  EXPECT_EQ(TAVO_API_SetHashAlgo(c.p, 5), 1803);
  const std::string utf8 = "[TAVO_API_SetHashAlgo] 지원되지 않는 HASH 알고리즘입니다.";
  std::vector<std::string> prefixes;  // the CP949 text of each whole-character prefix
  for (size_t i = 0; i <= utf8.size(); ++i)
    if (i == utf8.size() || (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) prefixes.push_back(cp949(utf8.substr(0, i)));
  const std::string whole = prefixes.back();
  for (int n = 1; n <= static_cast<int>(whole.size()); ++n) {
    std::string best;
    for (const std::string& p : prefixes)
      if (static_cast<int>(p.size()) <= n - 1) best = p;
    std::vector<char> buf(static_cast<size_t>(n), 'x');
    EXPECT_EQ(TAVO_API_GetErrInfo(c.p, n, buf.data()), 1004) << n;
    EXPECT_EQ(std::string(buf.data()), best) << n;
  }
}

TEST(ApiContext, TextResultsFitExactlyOrNotAtAll) {
  Ctx c;
  char buf[32];
  const std::string version = "V1.5.0.0";
  std::memset(buf, 'x', sizeof buf);
  ASSERT_EQ(TAVO_API_GetVersion(c.p, static_cast<int>(version.size() + 1), buf), 0);
  EXPECT_EQ(std::string(buf), version);
  EXPECT_EQ(buf[version.size() + 1], 'x');  // nothing past L + 1
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(TAVO_API_GetVersion(c.p, static_cast<int>(version.size()), buf), 1004);
  EXPECT_EQ(buf[0], 'x');  // nothing written
  EXPECT_EQ(c.err(), "[TAVO_API_GetVersion] " + cp949("pszVersion에 할당된 메모리가 부족합니다. (필요한 메모리 크기 : 9)"));
  EXPECT_EQ(TAVO_API_GetVersion(c.p, -5, buf), 1004);

  char info[128];
  ASSERT_EQ(TAVO_API_GetInfo(c.p, sizeof info, info), 0);
  EXPECT_EQ(std::string(info), cp949("[API 명] : zadadod_ed\r\n[API 버전] : V1.5.0.0\r\n"));
}

// Every export of the frame on a null context, and its null arguments.
TEST(ApiContext, NullContextAndArguments) {
  char buf[16];
  time_t t;
  TAVO_BINSTR b{};
  EXPECT_EQ(TAVO_API_GetVersion(nullptr, 16, buf), 1001);
  EXPECT_EQ(TAVO_API_GetInfo(nullptr, 16, buf), 1001);
  EXPECT_EQ(TAVO_API_SetOption(nullptr, 1), 1001);
  EXPECT_EQ(TAVO_API_SetConfFile(nullptr, "x"), 1001);
  EXPECT_EQ(TAVO_API_SetCaPubs(nullptr, &b), 1001);
  EXPECT_EQ(TAVO_API_FreeCaPubs(nullptr), 1001);
  EXPECT_EQ(TAVO_API_Str2Time(nullptr, "20200101000000", &t), 1001);
  EXPECT_EQ(TAVO_API_SetHashAlgo(nullptr, 1), 1001);
  EXPECT_EQ(TAVO_BASE64_Encode(nullptr, &b, &b), 1001);
  EXPECT_EQ(TAVO_BASE64_Decode(nullptr, &b, &b), 1001);

  Ctx c;
  unsigned char one = 1;
  TAVO_BINSTR data{&one, 1};
  const std::vector<std::pair<int, std::string>> cases = {
      {TAVO_API_GetVersion(c.p, 16, nullptr), "[TAVO_API_GetVersion] " + cp949("pszVersion의 포인터가 NULL입니다.")},
      {TAVO_API_GetInfo(c.p, 16, nullptr), "[TAVO_API_GetInfo] " + cp949("pszAPIInfo의 포인터가 NULL입니다.")},
      {TAVO_API_SetConfFile(c.p, ""), "[TAVO_API_SetConfFile] " + cp949("환경파일 위치(pszConfFilePath)를 지정하세요.")},
      {TAVO_API_SetCaPubs(c.p, &b), "[TAVO_API_SetCaPubs] " + cp949("인증기관 인증서 목록(pCaPubs)를 지정하세요.")},
      {TAVO_API_Str2Time(c.p, "", &t), "[TAVO_API_Str2Time] " + cp949("시간 정보(pszTime)를 입력하세요.")},
      {TAVO_BASE64_Encode(c.p, &b, &b), "[TAVO_BASE64_Encode] " + cp949("인코딩할 데이터를 지정해 주세요.")},
      {TAVO_BASE64_Encode(c.p, &data, nullptr), "[TAVO_BASE64_Encode] " + cp949("pEncData의 포인터가 NULL입니다.")},
      {TAVO_BASE64_Decode(c.p, nullptr, &b), "[TAVO_BASE64_Decode] " + cp949("디코딩할 데이터를 지정해 주세요.")},
      {TAVO_BASE64_Decode(c.p, &data, nullptr), "[TAVO_BASE64_Decode] " + cp949("pData의 포인터가 NULL입니다.")},
  };
  // Each case ran in order; only the last one's text is still stored, so
  // check the codes of all and the texts one by one again.
  for (const auto& k : cases) EXPECT_EQ(k.first, 1006);
  EXPECT_EQ(TAVO_API_GetVersion(c.p, 16, nullptr), 1006);
  EXPECT_EQ(c.err(), cases[0].second);
  EXPECT_EQ(TAVO_API_SetConfFile(c.p, nullptr), 1006);
  EXPECT_EQ(c.err(), cases[2].second);
  EXPECT_EQ(TAVO_API_SetCaPubs(c.p, nullptr), 1006);
  EXPECT_EQ(c.err(), cases[3].second);
  EXPECT_EQ(TAVO_BASE64_Encode(c.p, &data, nullptr), 1006);
  EXPECT_EQ(c.err(), cases[6].second);
  EXPECT_EQ(TAVO_BASE64_Decode(c.p, &b, &b), 1006);
  EXPECT_EQ(c.err(), cases[7].second);
}

TEST(ApiContext, OptionGroups) {
  Ctx c;
  // The option word is not readable through the interface: the tests link
  // the layer and read the context.
  struct Step {
    int option;
    unsigned expected;
  };
  auto zdTestOptions = [](TAVO_CTX* p) { return p->nOptions; };
  const Step steps[] = {{0, 0x22},     {0x3, 0x21},   {0x400, 0x421}, {0x200, 0x221}, {0x300, 0x121},
                        {0x600, 0x621}, {0x30, 0x611}, {0x20, 0x621},  {0x100, 0x121}};
  for (const auto& s : steps) {
    EXPECT_EQ(TAVO_API_SetOption(c.p, s.option), 0);
    EXPECT_EQ(zdTestOptions(c.p), s.expected) << std::hex << s.option;
  }
  Ctx d;
  EXPECT_EQ(TAVO_API_SetOption(d.p, 0x400), 0);
  EXPECT_EQ(zdTestOptions(d.p), 0x422u);
  EXPECT_EQ(TAVO_API_SetOption(d.p, 0x200), 0);
  EXPECT_EQ(zdTestOptions(d.p), 0x222u);
}

// Time texts in zones without daylight saving and with it (New York in
// winter, Sydney and Chatham in summer and in winter): a local text names
// the instant date(1) gives it under the same TZ.
TEST(ApiContext, TimeTextsInEveryKindOfZone) {
  for (const char* zone : {"UTC", "Asia/Seoul", "America/New_York", "Australia/Sydney", "Pacific/Chatham"}) {
    SCOPED_TRACE(zone);
    zdtest::ScopedZone tz(zone);
    auto localSeconds = [](const char* text) {
      std::string out;
      EXPECT_EQ(zdtest::run(std::string("date -d ") + zdtest::shellQuote(text) + " +%s", &out), 0);
      return static_cast<time_t>(std::atoll(out.c_str()));
    };
    const time_t winter = localSeconds("2020-01-02 03:04:05"), summer = localSeconds("2020-07-02 03:04:05");
    Ctx c;
    struct Case {
      const char* text;
      int rc;
      time_t t;
    };
    const Case cases[] = {
        {"2020-01-02 03:04:05", 0, winter},
        {"20200102030405", 0, winter},
        {"20200702030405", 0, summer},
        {"2020-07-02 03:04:05", 0, summer},
        {"20200102030405Z", 0, 1577934245},
        {"20200102030405z", 0, 1577934245},
        {"20380119031408Z", 0, 2147483648LL},
        {"20500101000000Z", 0, 2524608000LL},
        {"200102030405", 1242, 0},             // two-digit year
        {"2020010203040", 1242, 0},            // 13 digits
        {"20200102030405X", 1242, 0},          // 15th not Z
        {"2020a102030405", 1242, 0},           // not digits
        {"19700101000010Z", 1242, 0},          // below 50 seconds
        {"19690101000000Z", 1242, 0},          // before 1970
        {"2020-01-02 03:04:05.123", 1242, 0},  // more than 19 characters
    };
    for (const auto& k : cases) {
      time_t t = 0;
      EXPECT_EQ(TAVO_API_Str2Time(c.p, k.text, &t), k.rc) << k.text;
      if (k.rc == 0) {
        EXPECT_EQ(t, k.t) << k.text;
      }
    }
    time_t t;
    EXPECT_EQ(TAVO_API_Str2Time(c.p, "19700101000010Z", &t), 1242);
    EXPECT_EQ(c.err(), "[TAVO_API_Str2Time] " +
                           cp949("1970년 이전 시간이나 2038년 1월 19일 03:14:07이후 시간은 지원하지 않습니다."));
    EXPECT_EQ(TAVO_API_Str2Time(c.p, "20200102030", &t), 1242);
    EXPECT_EQ(c.err(), "[TAVO_API_Str2Time] " + cp949("시간은 YYYYMMDDhhmmss(z(Z)) 형식으로 설정해야 한다."));
  }
}

TEST(BinStrExports, SetDataAndDelete) {
  TAVO_BINSTR b;
  EXPECT_EQ(TAVO_BINSTR_Create(&b), 0);
  EXPECT_EQ(TAVO_BINSTR_Create(nullptr), 1006);
  const unsigned char abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(TAVO_BINSTR_SetData(abc, 0, &b), 1006);
  EXPECT_EQ(TAVO_BINSTR_SetData(nullptr, 3, &b), 1006);
  EXPECT_EQ(TAVO_BINSTR_SetData(abc, 3, nullptr), 1006);
  ASSERT_EQ(TAVO_BINSTR_SetData(abc, 3, &b), 0);
  EXPECT_EQ(b.nDataLen, 3);
  EXPECT_EQ(b.pData[3], 0);
  // Refused input leaves the record as it was.
  EXPECT_EQ(TAVO_BINSTR_SetData(abc, 0, &b), 1006);
  EXPECT_EQ(text(b), "abc");
  // The record's own bytes as the source.
  ASSERT_EQ(TAVO_BINSTR_SetData(b.pData + 1, 2, &b), 0);
  EXPECT_EQ(text(b), "bc");
  std::vector<unsigned char> big(8 << 20, 0x5a);
  ASSERT_EQ(TAVO_BINSTR_SetData(big.data(), static_cast<int>(big.size()), &b), 0);
  EXPECT_EQ(b.nDataLen, static_cast<int>(big.size()));
  EXPECT_EQ(TAVO_BINSTR_Delete(&b), 0);
  EXPECT_EQ(TAVO_BINSTR_Delete(&b), 0);
  EXPECT_EQ(b.pData, nullptr);
  EXPECT_EQ(b.nDataLen, 0);
  EXPECT_EQ(TAVO_BINSTR_Delete(nullptr), 1006);
}

TEST(Base64Exports, AgainstRfc4648AndBase64Tool) {
  Ctx c;
  // RFC 4648 section 10.
  const std::pair<std::string, std::string> rfc[] = {{"f", "Zg=="},     {"fo", "Zm8="},     {"foo", "Zm9v"},
                                                     {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  TAVO_BINSTR in{}, out{}, back{};
  for (const auto& k : rfc) {
    TAVO_BINSTR_SetData(reinterpret_cast<const unsigned char*>(k.first.data()), static_cast<int>(k.first.size()), &in);
    ASSERT_EQ(TAVO_BASE64_Encode(c.p, &in, &out), 0);
    EXPECT_EQ(text(out), k.second);
    ASSERT_EQ(TAVO_BASE64_Decode(c.p, &out, &back), 0);
    EXPECT_EQ(text(back), k.first);
  }
  // 100 KB of every byte value against `base64 -w0`.
  std::string path = zdtest::scratchDir() + "/b64.bin";
  zdtest::Bytes data(100000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 256);
  zdtest::writeFile(path, data);
  std::string expected;
  ASSERT_EQ(zdtest::run("base64 -w0 " + path, &expected), 0);
  TAVO_BINSTR_SetData(data.data(), static_cast<int>(data.size()), &in);
  ASSERT_EQ(TAVO_BASE64_Encode(c.p, &in, &out), 0);
  EXPECT_EQ(text(out), expected);
  // Line breaks, blanks and bad padding are refused.
  for (std::string bad : {"Zm9v\r\n", "Zm 9v", "Zm9", "Z===", "Zm9v!A=="}) {
    TAVO_BINSTR_SetData(reinterpret_cast<const unsigned char*>(bad.data()), static_cast<int>(bad.size()), &in);
    EXPECT_EQ(TAVO_BASE64_Decode(c.p, &in, &back), 1901) << bad;
  }
  EXPECT_EQ(c.err(), "[TAVO_BASE64_Decode] " + cp949("BASE64 디코딩 실패"));
  TAVO_BINSTR_Delete(&in);
  TAVO_BINSTR_Delete(&out);
  TAVO_BINSTR_Delete(&back);
}

// Separate contexts are independent: eight threads, one context each, each
// failing and reading its own text.
TEST(ApiContext, OneContextPerThread) {
  std::vector<std::thread> threads;
  std::vector<int> failures(8, 0);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([i, &failures] {
      TAVO_CTX* ctx = nullptr;
      if (TAVO_API_Init(&ctx, "/tmp") != 0) {
        ++failures[i];
        return;
      }
      for (int k = 0; k < 2000; ++k) {
        char buf[256];
        time_t t;
        const int bad = (k + i) % 2;
        int rc = bad ? TAVO_API_SetHashAlgo(ctx, 9) : TAVO_API_Str2Time(ctx, "20200102030405Z", &t);
        if (rc != (bad ? 1803 : 0)) ++failures[i];
        int er = TAVO_API_GetErrInfo(ctx, sizeof buf, buf);
        if (er != (bad ? 0 : 1005)) ++failures[i];
        if (bad && std::strncmp(buf, "[TAVO_API_SetHashAlgo]", 22) != 0) ++failures[i];
      }
      TAVO_API_Finish(&ctx);
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(failures[i], 0) << i;
}
