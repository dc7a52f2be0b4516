// The file-streamed SignedData exports over real files: content of every
// size around the 8192-byte chunk signed embedded and detached, verified by
// `openssl cms -verify` and read back by ourselves; openssl's own files read
// where their layout is the streamed one and refused with the element's text
// where it is not; and one table of faults, each leaving no output behind
// and the input as it was (content of more than 2 GiB: cms_large_file_test).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "api/zadadod_ed.h"
#include "cms_fixture.h"
#include "file_streams.h"
#include "tests/api/api_bin.h"
#include "tests/api/api_ctx.h"

namespace {

using zdtest::Bin;
using apitest::failedWith;
using cmstest::fixture;
using cmstest::freshDir;
using cmstest::inner;
using cmstest::sameFile;
using cmstest::sizeOf;
using cmstest::tlvEnd;
using cmstest::writeContent;
using zdtest::Bytes;
using zdtest::cat;
using zdtest::hex;
using zdtest::shellQuote;
using zdtest::tlv;
using zdtest::tlvHeader;

// Fourteen digits, so the 15-character buffer that receives the time back in the first test holds
// it with its terminating zero and nothing to spare.
const char* const kSignTime = "20300102030405";
// The whole element, tag and length included, so that it can be compared octet for octet with the
// start of a ContentInfo's contents.
const Bytes kSignedDataOid = hex("06 09 2a 86 48 86 f7 0d 01 07 02");

// `openssl cms -verify` of a bare message file against the fixture's CA,
// its content written to out (detached: checked against the content file).
int opensslVerify(const std::string& msg, const std::string& out, const std::string& detachedContent = "") {
  std::string log;
  // The message is wrapped first because openssl reads a SignedData only inside a ContentInfo. The
  // -binary option keeps openssl from translating line ends, which would change the digest of
  // arbitrary octets, and 2>&1 brings its error text into log.
  const int rc = zdtest::run("openssl cms -verify -binary -inform DER -in " + shellQuote(cmstest::inContentInfo(msg, kSignedDataOid)) +
                                 " -CAfile " + shellQuote(fixture().ca.certPem) +
                                 (detachedContent.empty() ? "" : " -content " + shellQuote(detachedContent)) +
                                 " -out " + shellQuote(out) + " 2>&1",
                             &log);
  // Records the failure without ending the test, so the caller still receives the exit status and
  // can go on.
  if (rc != 0) ADD_FAILURE() << log;
  return rc;
}

// Signs as signer1 with one of the two making exports and passes its code through: 0 is success,
// and after anything else c.err() has the text.
int makeFile(Ctx& c, bool embedded, const std::string& content, const std::string& msg,
             const char* signTime = kSignTime) {
  Bin cert(fixture().signer1.cert), key(fixture().signer1.pkcs8);
  return embedded ? TAVO_CMS_MakeSignedData_File(c.p, cert.p(), key.p(), content.c_str(), signTime, msg.c_str())
                  : TAVO_CMS_MakeSignedData_NoContent_File(c.p, cert.p(), key.p(), content.c_str(), signTime,
                                                           msg.c_str());
}

// The sizes of a bare embedded-content file: the header up to the content.
uint64_t headerSize(const Bytes& head, uint64_t contentSize, uint64_t fileSize) {
  // The content ends where the certificates [0] and signerInfos begin; the
  // header is what lies before it: found from the end of rows 6 and 7.
  const Bytes rows67 = cat({tlvHeader(0xa0, tlvHeader(0x04, contentSize).size() + contentSize), tlvHeader(0x04, contentSize)});
  // Searches for the two headers as one run of octets. For 200 octets of content the inner header
  // is 04 81 c8 (3 octets), the [0] holds 3 + 200 = 203 = 0xcb, so the run is a0 81 cb 04 81 c8
  // and the content starts 6 octets after the match. The bound keeps the comparison inside head
  // even when head is shorter than the run.
  for (size_t i = 0; i + rows67.size() <= head.size(); ++i) {
    if (std::equal(rows67.begin(), rows67.end(), head.begin() + static_cast<long>(i))) return i + rows67.size();
  }
  // A result of 0 then also stops the caller's ASSERT_GE for the sizes whose header octets are
  // spelled out.
  ADD_FAILURE() << "no row 6 and 7 header for " << contentSize << " in a file of " << fileSize;
  return 0;
}

TEST(CmsFileStreams, SignedFilesOfEverySizeVerifyUnderOpensslAndHere) {
  // The sizes lie on and beside the chunk boundary and where DER lengths grow. For 70000 =
  // 0x011170 the OCTET STRING header takes 5 octets, so the [0] holds 70005 = 0x011175. A null
  // rows67 means that the header is checked only by headerSize finding it.
  const struct {
    uint64_t size;
    const char* rows67;  // the [0] and OCTET STRING headers the layout gives
  } kSizes[] = {
      {0, "a0 02 04 00"}, {1, nullptr}, {200, "a0 81 cb 04 81 c8"}, {8191, nullptr}, {8192, nullptr},
      {8193, nullptr}, {3 * 8192 + 5, nullptr}, {70000, "a0 83 01 11 75 04 83 01 11 70"}, {100u << 20, nullptr},
  };
  for (const auto& k : kSizes) {
    SCOPED_TRACE(k.size);
    const std::string d = freshDir("size-" + std::to_string(k.size));
    const std::string content = d + "/content.bin", embedded = d + "/embedded.p7", detached = d + "/detached.p7";
    writeContent(content, k.size);
    Ctx c;
    ASSERT_EQ(makeFile(c, true, content, embedded), 0) << c.err();
    ASSERT_EQ(makeFile(c, false, content, detached), 0) << c.err();

    // The bare message, the header before the content, the content as it was.
    std::ifstream f(embedded, std::ios::binary);
    // A file shorter than 512 octets ends the read early; gcount gives what really came, and the
    // resize drops the zero filling so that the later search cannot run over it.
    Bytes head(512);
    f.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(f.gcount()));
    ASSERT_GE(head.size(), 8u);
    EXPECT_EQ(head[0], 0x30);
    // Below 0x80 the second octet is the length itself and the contents start at index 2;
    // otherwise its low seven bits count the length octets, so 30 82 xx xx puts the first element
    // at index 4. A ContentInfo would show the tag 06 of its OBJECT IDENTIFIER there.
    EXPECT_EQ(head[head[1] < 0x80 ? 2 : 2 + (head[1] & 0x7f)], 0x02);  // version: no ContentInfo
    const uint64_t h = headerSize(head, k.size, sizeOf(embedded));
    // headerSize searched for headers computed by tlvHeader; the literal octets check the same
    // place independently of that helper.
    if (k.rows67) {
      const Bytes want = hex(k.rows67);
      ASSERT_GE(h, want.size());
      EXPECT_EQ(Bytes(head.begin() + static_cast<long>(h - want.size()), head.begin() + static_cast<long>(h)), want);
    }

    EXPECT_EQ(opensslVerify(embedded, d + "/openssl.out"), 0);
    EXPECT_TRUE(sameFile(d + "/openssl.out", content));
    EXPECT_EQ(opensslVerify(detached, d + "/openssl-detached.out", content), 0);

    // Our own processing: the content back, signer 0 and its signing time.
    Bin signer;
    // Starts as "x" so that a call which left the buffer alone would fail the comparison with the
    // signing time.
    char text[15] = "x";
    ASSERT_EQ(TAVO_CMS_ProcessSignedData_File(c.p, embedded.c_str(), (d + "/data.bin").c_str(), signer.p(), text), 0)
        << c.err();
    EXPECT_TRUE(sameFile(d + "/data.bin", content));
    EXPECT_EQ(signer.bytes(), fixture().signer1.cert);
    EXPECT_STREQ(text, kSignTime);
    // The expected time_t comes from the library's own conversion of the same text, so the test
    // need not assume a time zone of its own.
    time_t t = 0, want = 0;
    ASSERT_EQ(TAVO_API_Str2Time(c.p, kSignTime, &want), 0);
    Bin signer2;
    ASSERT_EQ(TAVO_CMS_ProcessSignedData_NoContent_File2(c.p, detached.c_str(), content.c_str(), signer2.p(), &t), 0)
        << c.err();
    EXPECT_EQ(t, want);
    EXPECT_EQ(signer2.bytes(), fixture().signer1.cert);
    Bin signer3;
    ASSERT_EQ(TAVO_CMS_ProcessSignedData_File2(c.p, embedded.c_str(), (d + "/data2.bin").c_str(), signer3.p(), &t), 0)
        << c.err();
    EXPECT_EQ(t, want);

    // The in-memory exports read both files.
    if (k.size <= 70000) {
      Bin msg(zdtest::readFile(embedded)), data, det(zdtest::readFile(detached)),
          given(zdtest::readFile(content)), s1, s2;
      ASSERT_EQ(TAVO_CMS_ProcessSignedData(c.p, msg.p(), data.p(), s1.p(), nullptr), 0) << c.err();
      EXPECT_EQ(data.bytes(), zdtest::readFile(content));
      // The third argument receives the content of an embedded message but supplies it for a
      // detached one. Empty content would supply nothing, so size 0 is tried only with the
      // embedded file.
      if (k.size > 0) {
        EXPECT_EQ(TAVO_CMS_ProcessSignedData(c.p, det.p(), given.p(), s2.p(), nullptr), 0) << c.err();
      }
    }
    // The exact list, in sorted order, also proves that no export left a temporary file beside its
    // output.
    EXPECT_EQ(zdtest::dirEntries(d), (std::vector<std::string>{"content.bin", "data.bin", "data2.bin", "detached.p7",
                                                               "detached.p7.ci", "detached.p7.head", "embedded.p7",
                                                               "embedded.p7.ci", "embedded.p7.head",
                                                               "openssl-detached.out", "openssl.out"}));
    zdtest::run("rm -rf " + shellQuote(d));
  }
}

TEST(CmsFileStreams, ContentInfoOptionShapesOnlyTheDetachedFile) {
  const std::string d = freshDir("options");
  const std::string content = d + "/content.bin";
  writeContent(content, 5000);
  Ctx c;
  // The option stays set for the reading calls below too, so one context must accept the bare
  // embedded file as well as the wrapped detached one.
  ASSERT_EQ(TAVO_API_SetOption(c.p, 0x222), 0);
  ASSERT_EQ(makeFile(c, true, content, d + "/embedded.p7"), 0) << c.err();
  ASSERT_EQ(makeFile(c, false, content, d + "/detached.p7"), 0) << c.err();
  const Bytes embedded = zdtest::readFile(d + "/embedded.p7"), detached = zdtest::readFile(d + "/detached.p7");
  // With 5000 octets of content the outer length needs two octets, which is why the first inner
  // element is at index 4.
  EXPECT_EQ(embedded[4], 0x02);  // 30 82 xx xx, then the version
  EXPECT_TRUE(std::equal(kSignedDataOid.begin(), kSignedDataOid.end(), detached.begin() + 4));
  Bin signer;
  EXPECT_EQ(TAVO_CMS_ProcessSignedData_File(c.p, (d + "/embedded.p7").c_str(), (d + "/data").c_str(), signer.p(),
                                            nullptr),
            0)
      << c.err();
  EXPECT_EQ(TAVO_CMS_ProcessSignedData_NoContent_File(c.p, (d + "/detached.p7").c_str(), content.c_str(), signer.p(),
                                                      nullptr),
            0)
      << c.err();
}

// The parts of a bare embedded-content message (DER lengths of any form).
struct Parts {
  // Each part is a run of whole elements: version and digestAlgorithms, the content type's OBJECT
  // IDENTIFIER, the [0] around the content, and everything after encapContentInfo. One can
  // therefore be exchanged without touching the others.
  Bytes rows23, contentType, explicit0, rest;
};

// Walks the message by element ends: tlvEnd returns the offset just after an element and, where
// asked, stores where its contents begin. The first call is made for that start alone. The nested
// call steps over version and then digestAlgorithms.
Parts partsOf(const Bytes& m) {
  Parts p;
  size_t body = 0, encapBody = 0;
  tlvEnd(m, 0, &body);
  const size_t digestAlgsEnd = tlvEnd(m, tlvEnd(m, body));
  p.rows23.assign(m.begin() + static_cast<long>(body), m.begin() + static_cast<long>(digestAlgsEnd));
  const size_t encapEnd = tlvEnd(m, digestAlgsEnd, &encapBody);
  const size_t oidEnd = tlvEnd(m, encapBody);
  p.contentType.assign(m.begin() + static_cast<long>(encapBody), m.begin() + static_cast<long>(oidEnd));
  p.explicit0.assign(m.begin() + static_cast<long>(oidEnd), m.begin() + static_cast<long>(encapEnd));
  p.rest.assign(m.begin() + static_cast<long>(encapEnd), m.end());
  return p;
}

// Computes both enclosing lengths anew, so a test can put in a part of another size and the
// message is wrong only in the way intended.
Bytes assemble(const Parts& p) {
  return tlv(0x30, cat({p.rows23, tlv(0x30, cat({p.contentType, p.explicit0})), p.rest}));
}

// openssl's messages: the ContentInfo around them is refused as the layout
// says (the second element is no INTEGER); the SignedData inside it is read
// and verified when openssl wrote definite lengths, and refused when it
// streamed them indefinite.
TEST(CmsFileStreams, OpensslFilesAreReadWhereTheirLayoutIsTheStreamedOne) {
  const std::string d = freshDir("openssl");
  const std::string content = d + "/content.bin";
  writeContent(content, 70000);
  const std::string signer = "-signer " + shellQuote(fixture().signer2.certPem) + " -inkey " +
                             shellQuote(fixture().signer2.keyPem) + " -md sha256";
  // Signs as signer2, so the certificate handed back cannot be mistaken for that of signer1, who
  // signs in the other tests. Without -nodetach openssl leaves the content out.
  auto opensslSign = [&](const std::string& args, const std::string& out) {
    zdtest::openssl("cms -sign -binary -in " + shellQuote(content) + " -outform DER -out " + shellQuote(out) + " " +
                    signer + " " + args);
    return zdtest::readFile(out);
  };
  const Bytes wrapped = opensslSign("-nodetach", d + "/openssl.p7");
  const Bytes streamed = opensslSign("-nodetach -stream", d + "/streamed.p7");
  const Bytes detached = opensslSign("", d + "/openssl-detached.p7");
  opensslSign("-stream", d + "/streamed-detached.p7");
  const Bytes bare = inner(wrapped);
  const Parts ours = partsOf(bare);
  const Bytes body = zdtest::readFile(content);

  const char* fn = "TAVO_CMS_ProcessSignedData_File";
  Ctx c;
  Bin cert;
  const std::string data = d + "/data.bin";
  // Every call writes to the same data path, so the output of an accepted message has to be
  // removed before a refusal can be shown to leave none.
  auto process = [&](const Bytes& msg) {
    const std::string path = cmstest::file("streamed-in.p7", msg);
    return TAVO_CMS_ProcessSignedData_File(c.p, path.c_str(), data.c_str(), cert.p(), nullptr);
  };
  ASSERT_EQ(process(bare), 0) << c.err();
  EXPECT_TRUE(sameFile(data, content));
  EXPECT_EQ(cert.bytes(), fixture().signer2.cert);
  std::remove(data.c_str());

  // Tag 24 is a constructed OCTET STRING: the content is complete but sits in a piece of its own,
  // one level deeper than the primitive 04 that the reader expects.
  Parts constructed = ours;
  constructed.explicit0 = tlv(0xa0, tlv(0x24, tlv(0x04, body)));
  // Only the [0] is indefinite, closed by 00 00; assemble gives definite lengths to the elements
  // around it, which separates this case from the fully streamed message.
  Parts indefinite = ours;
  indefinite.explicit0 = cat({hex("a0 80"), tlv(0x04, body), hex("00 00")});
  // A digestAlgorithms of 9000 octets pushes the start of the content past the first 8192 octets
  // of the file while the lengths around it stay consistent.
  Bytes beyond = assemble(Parts{cat({tlv(0x02, hex("01")), tlv(0x31, Bytes(9000, 0x30))}), ours.contentType,
                                ours.explicit0, ours.rest});
  // The last row exchanges the outer header for 30 85 and five zero octets. Skipping 2 + (bare[1]
  // & 0x7f) octets of the old header relies on its length being in the long form, as 70000 octets
  // of content ensure: 30 83 and three octets, so 5 are dropped.
  const struct {
    const char* name;
    Bytes msg;
    const char* text;
  } kRefused[] = {
      {"in a ContentInfo", wrapped, "잘못된 서명 메시지 입니다. (version 필드 tag가 INTEGER가 아님)"},
      {"streamed, indefinite lengths", streamed, "잘못된 서명 메시지 입니다. (길이 필드가 DER 형식이 아님)"},
      {"content in pieces", assemble(constructed), "잘못된 서명 메시지 입니다. (eContent 필드 tag가 OCTET-STRING이 아님)"},
      {"indefinite [0]", assemble(indefinite), "잘못된 서명 메시지 입니다. (길이 필드가 DER 형식이 아님)"},
      {"detached", inner(detached), "잘못된 서명 메시지 입니다. (eContent 필드 tag가 CONTEXT-SPECIFIC[0]가 아님)"},
      {"header beyond 8192 octets", beyond,
       "잘못된 서명 메시지 입니다. (메시지 헤더가 파일의 처음 8192 바이트 안에 있지 않음)"},
      {"five length octets", cat({hex("30 85 00 00 00 00 00"), Bytes(bare.begin() + 2 + (bare[1] & 0x7f), bare.end())}),
       "잘못된 서명 메시지 입니다. (길이 필드가 DER 형식이 아님)"},
  };
  for (const auto& r : kRefused) {
    SCOPED_TRACE(r.name);
    EXPECT_TRUE(failedWith(c, process(r.msg), 1500, fn, r.text));
    EXPECT_FALSE(zdtest::fileExists(data));
  }

  // openssl's detached messages, definite or streamed, verify against the
  // content file.
  for (const char* name : {"/openssl-detached.p7", "/streamed-detached.p7"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(TAVO_CMS_ProcessSignedData_NoContent_File(c.p, (d + name).c_str(), content.c_str(), cert.p(), nullptr),
              0)
        << c.err();
  }
}

TEST(CmsFileStreams, EveryFaultLeavesNoOutputAndTheInputAsItWas) {
  const std::string d = freshDir("faults");
  const std::string good = d + "/good";
  zdtest::run("mkdir -p " + shellQuote(good));
  const std::string content = good + "/content.bin", message = good + "/message.p7";
  // 24581 octets make three full chunks and a rest of 5, so a fault can be placed well after the
  // first chunk has been processed.
  writeContent(content, 3 * 8192 + 5);
  {
    Ctx c;
    ASSERT_EQ(makeFile(c, true, content, message), 0) << c.err();
  }
  const Bytes msg = zdtest::readFile(message);
  const Parts parts = partsOf(msg);
  // The content ends where rest begins, so taking both sizes from the total leaves the offset of
  // the first content octet.
  const uint64_t h = msg.size() - parts.rest.size() - (3 * 8192 + 5);
  // Works on a copy and wraps modulo 256. Index 3 is the low octet of the outer length, since this
  // message begins 30 82 xx xx; even a wrap from ff to 00 leaves a length that disagrees with the
  // file.
  auto changed = [&](size_t at, uint8_t delta) {
    Bytes m = msg;
    m[at] = static_cast<uint8_t>(m[at] + delta);
    return m;
  };
  // The OCTET STRING's length octets are the last two of the header.
  Bytes shortContent = msg;
  // 24581 is 0x6005, so the last octet goes from 05 to 04 without a borrow, and the OCTET STRING
  // no longer fills its [0].
  shortContent[h - 1] = static_cast<uint8_t>(shortContent[h - 1] - 1);

  const char* const kSizes =
      "잘못된 서명 메시지 입니다. (처리하고 남은 데이터가 있거나 원본 메시지의 크기가 전부 저장되지 않음)";
  // The values follow the order of exports.names below; keep the two in step.
  enum Op { kVerify, kSign, kSignDetached };
  using cmstest::tinyDisk;
  // The row with changed content alters an octet in the second chunk and leaves every length
  // right, so only the signature check can refuse it, after the whole content has been read.
  std::vector<cmstest::FaultRow> rows = {
      {"cut in the header", kVerify, Bytes(msg.begin(), msg.begin() + 40), "out", nullptr, 1500, kSizes},
      {"cut in the content", kVerify, Bytes(msg.begin(), msg.begin() + static_cast<long>(h) + 100), "out", nullptr,
       1500, kSizes},
      {"cut in the signer infos", kVerify, Bytes(msg.begin(), msg.end() - 10), "out", nullptr, 1500, kSizes},
      {"one octet more at the end", kVerify, cat({msg, hex("00")}), "out", nullptr, 1500, kSizes},
      {"outer length one more", kVerify, changed(3, 1), "out", nullptr, 1500, kSizes},
      {"content length one less", kVerify, shortContent, "out", nullptr, 1500, kSizes},
      {"content changed", kVerify, changed(static_cast<size_t>(h) + 9000, 1), "out", nullptr, 1500,
       "잘못된 서명 메시지(SignedData)입니다."},
      {"full disk while signing detached", kSignDetached, Bytes(20000, 'c'), "out", tinyDisk, 1403, "\""},
  };
  for (auto& f : cmstest::fileSystemFaults(kVerify, msg, kSign, zdtest::readFile(content))) rows.push_back(f);
  cmstest::FileExports exports;
  exports.names = {"TAVO_CMS_ProcessSignedData_File", "TAVO_CMS_MakeSignedData_File",
                   "TAVO_CMS_MakeSignedData_NoContent_File"};
  exports.call = [](TAVO_CTX* ctx, int op, const std::string& in, const std::string& out) {
    Bin cert(fixture().signer1.cert), key(fixture().signer1.pkcs8), signer;
    switch (op) {
      case kVerify: return TAVO_CMS_ProcessSignedData_File(ctx, in.c_str(), out.c_str(), signer.p(), nullptr);
      case kSign: return TAVO_CMS_MakeSignedData_File(ctx, cert.p(), key.p(), in.c_str(), nullptr, out.c_str());
      default: return TAVO_CMS_MakeSignedData_NoContent_File(ctx, cert.p(), key.p(), in.c_str(), nullptr, out.c_str());
    }
  };
  // Verification needs the signed message, both signing operations the plain content. The strings
  // are captured by reference and must outlive the checkFaults call.
  exports.goodInput = [&](int op) { return op == kVerify ? message : content; };
  exports.outputs = [](int) { return std::vector<std::string>{"output"}; };
  cmstest::checkFaults(d, rows, exports);
}

}  // namespace
