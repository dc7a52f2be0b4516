// Every export that signs with a certificate and a private key, in memory,
// into files, in the WAP form and for the challenge-response: another
// person's key is refused (1814) before anything is signed or written,
// while the certificate's own key signs as before; and a file signature
// beside something that is no certificate is refused (1245).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "api/zadadod_ed.h"
#include "common/testutil.h"
#include "tests/api/api_bin.h"
#include "tests/api/api_ctx.h"
#include "tests/api/cms/cms_fixture.h"

namespace {

using apitest::failedWith;
using cmstest::fixture;
using zdtest::Bin;
using zdtest::Bytes;

// The in-memory exports sign these bytes directly and the file exports sign a file holding the
// same bytes, so both kinds of row work on equal content.
const Bytes kData = zdtest::bytes("Signed only by the certificate's own key.");

// The export's name becomes part of the file name, so each row has its own output and cannot see a
// file written by another row.
std::string outPath(const std::string& name) { return fixture().dir + "/signer-key-" + name; }

struct Signing {
  // Used three ways by the test: as the trace label, as the end of the output file's name, and as
  // the export name handed to failedWith.
  const char* fn;
  // Signs with the certificate and key given; a file export writes to out.
  std::function<int(Ctx&, Bin& cert, Bin& key, const std::string& out)> call;
  // When true, the test expects no file at out after the refusal and a file there after the
  // success. When false, out is ignored by the call and not looked at.
  bool writesFile;
};

// The content file is written once, here. The file rows capture its path by value, because the
// local string is gone by the time their calls run.
std::vector<Signing> signingExports() {
  const std::string content = cmstest::file("signer-key-content.txt", kData);
  return {
      {"TAVO_CMS_MakeSignedData",
       [](Ctx& c, Bin& cert, Bin& key, const std::string&) {
         Bin data(kData), out;
         return TAVO_CMS_MakeSignedData(c.p, cert.p(), key.p(), data.p(), nullptr, out.p());
       },
       false},
      {"TAVO_CMS_MakeSignedDataWithAddSigner",
       [](Ctx& c, Bin& cert, Bin& key, const std::string&) {
         // Adding a signer needs a message that is already signed, so signer2 signs first with its
         // own matching pair. In the refusal round the key under test is that same signer2 key,
         // which has just signed properly: only its pairing with signer1's certificate is wrong.
         Bin otherCert(fixture().signer2.cert), otherKey(fixture().signer2.pkcs8), data(kData), first, out;
         EXPECT_EQ(TAVO_CMS_MakeSignedData(c.p, otherCert.p(), otherKey.p(), data.p(), nullptr, first.p()), 0);
         return TAVO_CMS_MakeSignedDataWithAddSigner(c.p, cert.p(), key.p(), first.p(), nullptr, out.p());
       },
       false},
      {"TAVO_CMS_MakeSignedData_File",
       [content](Ctx& c, Bin& cert, Bin& key, const std::string& out) {
         return TAVO_CMS_MakeSignedData_File(c.p, cert.p(), key.p(), content.c_str(), nullptr, out.c_str());
       },
       true},
      {"TAVO_CMS_MakeSignedData_NoContent_File",
       [content](Ctx& c, Bin& cert, Bin& key, const std::string& out) {
         return TAVO_CMS_MakeSignedData_NoContent_File(c.p, cert.p(), key.p(), content.c_str(), nullptr, out.c_str());
       },
       true},
      {"TAVO_CMS_MakeSignedAndEnvData",
       [](Ctx& c, Bin& cert, Bin& key, const std::string&) {
         // The recipient gets a certificate of its own, so the signer's certificate and key stay
         // the only pair that varies between the two rounds.
         Bin recipient(fixture().recipient.cert), data(kData), out;
         return TAVO_CMS_MakeSignedAndEnvData(c.p, cert.p(), key.p(), recipient.p(), data.p(), 48, out.p());
       },
       false},
      {"TAVO_WCMS_MakeSignedContent",
       [](Ctx& c, Bin& cert, Bin& key, const std::string&) {
         Bin data(kData), out;
         return TAVO_WCMS_MakeSignedContent(c.p, cert.p(), key.p(), data.p(), nullptr, out.p());
       },
       false},
      {"TAVO_SIGEA_MakeResponse",
       [](Ctx& c, Bin& cert, Bin& key, const std::string&) {
         Bin challenge, out;
         // The challenge comes fresh from the same context, so a refusal of the response cannot be
         // put down to a malformed challenge.
         EXPECT_EQ(TAVO_SIGEA_MakeChallenge(c.p, challenge.p()), 0);
         return TAVO_SIGEA_MakeResponse(c.p, challenge.p(), cert.p(), key.p(), out.p());
       },
       false},
      {"TAVO_TSP_MakeReqMsg",
       [](Ctx& c, Bin& cert, Bin& key, const std::string&) {
         Bin data(kData), out;
         return TAVO_TSP_MakeReqMsg(c.p, data.p(), TAVO_HASH_SHA256, nullptr, true, cert.p(), key.p(), out.p());
       },
       false},
      {"TAVO_CRYPT_Sign",
       [](Ctx& c, Bin& cert, Bin& key, const std::string&) {
         Bin data(kData), out;
         return TAVO_CRYPT_Sign(c.p, cert.p(), key.p(), TAVO_HASH_SHA256, data.p(), out.p());
       },
       false},
      {"TAVO_CRYPT_Sign_File",
       [content](Ctx& c, Bin& cert, Bin& key, const std::string& out) {
         return TAVO_CRYPT_Sign_File(c.p, cert.p(), key.p(), TAVO_HASH_SHA256, content.c_str(), out.c_str());
       },
       true},
  };
}

// The refusal has to come first: after a successful call the output file would exist and its
// absence could no longer show anything. The second call reuses the context, which shows that a
// refusal leaves it fit for signing.
TEST(SignerKey, AnotherPersonsKeyIsRefusedBeforeSigning) {
  const auto& fx = fixture();
  for (const Signing& s : signingExports()) {
    SCOPED_TRACE(s.fn);
    const std::string out = outPath(s.fn);
    // A file left by an earlier run would make the absence check fail. The result is ignored,
    // since usually there is nothing to remove.
    std::remove(out.c_str());
    Ctx c;
    Bin cert(fx.signer1.cert), stranger(fx.signer2.pkcs8), own(fx.signer1.pkcs8);
    EXPECT_TRUE(failedWith(c, s.call(c, cert, stranger, out), 1814, s.fn, "키쌍이 맞는지 확인하세요."));
    if (s.writesFile) {
      EXPECT_FALSE(zdtest::fileExists(out));
    }
    EXPECT_EQ(s.call(c, cert, own, out), 0) << c.err();
    if (s.writesFile) {
      EXPECT_TRUE(zdtest::fileExists(out));
    }
  }
}

// The raw signatures take the certificate as optional; one given must be a
// certificate.
TEST(SignerKey, NoCertificateBesideTheKeyIs1245) {
  // Starts like a DER SEQUENCE whose header announces 0x7fff = 32767 bytes, while only 3 + 17 = 20
  // follow.
  const Bytes garbage = zdtest::cat({zdtest::hex("30 82 7f ff 02 01 00"), zdtest::bytes("not a certificate")});
  const std::string content = cmstest::file("signer-key-content.txt", kData), out = outPath("garbage.sig");
  std::remove(out.c_str());
  Ctx c;
  // The key is a real, unencrypted one, so the certificate is the only bad argument.
  Bin cert(garbage), key(fixture().signer1.pkcs8), data(kData), sig;
  EXPECT_TRUE(failedWith(c,
                         TAVO_CRYPT_Sign_File(c.p, cert.p(), key.p(), TAVO_HASH_SHA256, content.c_str(), out.c_str()),
                         1245, "TAVO_CRYPT_Sign_File", "인증서가 아닙니다."));
  EXPECT_FALSE(zdtest::fileExists(out));
  // The in-memory export must give the same code and leave sig, which nothing has filled before,
  // without data.
  EXPECT_EQ(TAVO_CRYPT_Sign(c.p, cert.p(), key.p(), TAVO_HASH_SHA256, data.p(), sig.p()), 1245);
  EXPECT_EQ(sig.b.pData, nullptr);
}

}  // namespace
