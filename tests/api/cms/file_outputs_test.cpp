// Every export with two or more file paths refuses an output that names the
// same file as its input or as its other output, before anything is
// written: by the file's identity where it exists (the same path spelled
// otherwise, a hard link) and by the place the path names where it does
// not yet.  Written through, one file would take the other's place and the
// call would report success over a lost output.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/zadadod_ed.h"
#include "cms_fixture.h"
#include "file_streams.h"
#include "tests/api/api_bin.h"
#include "tests/api/api_ctx.h"

namespace {

using cmstest::fixture;
using zdtest::Bin;
using zdtest::Bytes;
using zdtest::shellQuote;

// Written straight into each case's content.txt, and also the content from which the ready-made
// messages are built.
const Bytes kContent = zdtest::bytes("Content of the path tests, in one file.\n");

// An export called with its input files and its output files.
struct Export {
  const char* fn;
  // Runs the export on a context and gives back its return code unchanged. The paths are taken by
  // position, so in must follow the order that inputs returns, and out must hold as many entries
  // as outputs says.
  std::function<int(TAVO_CTX*, const std::vector<std::string>& in, const std::vector<std::string>& out)> call;
  // Good inputs, made in dir (the content, or the messages read).
  std::function<std::vector<std::string>(const std::string& dir)> inputs;
  // Either 1 or 2. With 2, the test puts the clashing path second and adds a case where the two
  // outputs clash with each other.
  int outputs;
};

std::string contentIn(const std::string& dir) {
  const std::string p = dir + "/content.txt";
  zdtest::writeFile(p, kContent);
  return p;
}

// The key and IV are fixed, so ct.bin, encrypted while the messages are made, can be decrypted
// later under a different context. They are set on the context, so each new one needs this call
// before it encrypts or decrypts.
int setSessionKey(TAVO_CTX* ctx) {
  Bin key(Bytes(16, 0x11)), iv(Bytes(16, 0x22));
  return TAVO_CRYPT_SetKeyAndIV(ctx, 48, key.p(), iv.p());
}

std::vector<Export> exports() {
  // Messages made once, copied into each case's folder.
  static const std::string made = [] {
    // Runs on the first call of exports() only, because the result initialises a static. The
    // checks here are non-fatal: if making a message fails, the folder is still returned and the
    // cases that copy that message fail later.
    const std::string d = cmstest::freshDir("outputs-made");
    const std::string content = contentIn(d);
    Ctx c;
    Bin signer(fixture().signer1.cert), key(fixture().signer1.pkcs8), recipient(fixture().recipient.cert);
    EXPECT_EQ(TAVO_CMS_MakeSignedData_File(c.p, signer.p(), key.p(), content.c_str(), nullptr, (d + "/sd.p7").c_str()), 0);
    EXPECT_EQ(TAVO_CMS_MakeSignedData_NoContent_File(c.p, signer.p(), key.p(), content.c_str(), nullptr,
                                                     (d + "/sd-detached.p7").c_str()),
              0);
    EXPECT_EQ(TAVO_CMS_MakeEnvelopedData_File(c.p, recipient.p(), content.c_str(), 48, (d + "/ed.p7").c_str()), 0);
    EXPECT_EQ(TAVO_CMS_MakeEnvelopedData_NoContent_File(c.p, recipient.p(), content.c_str(), 48,
                                                        (d + "/ed-detached.p7").c_str(), (d + "/ed.enc").c_str()),
              0)
        << c.err();
    EXPECT_EQ(setSessionKey(c.p), 0);
    EXPECT_EQ(TAVO_CRYPT_Encrypt_File(c.p, content.c_str(), (d + "/ct.bin").c_str()), 0);
    return d;
  }();
  // Returns a function that holds its own copy of the names, since it is called long after this
  // one has returned. The paths come back in the order of the names, which is what fixes the
  // meaning of in[0] and in[1] below.
  const auto copies = [](std::vector<std::string> names) {
    return [names](const std::string& dir) {
      std::vector<std::string> paths;
      for (const std::string& n : names) {
        const std::string p = dir + "/" + n;
        zdtest::writeFile(p, n == "content.txt" ? kContent : zdtest::readFile(made + "/" + n));
        paths.push_back(p);
      }
      return paths;
    };
  };
  const auto content = copies({"content.txt"});
  using In = const std::vector<std::string>&;
  return {
      {"TAVO_CMS_MakeSignedData_File",
       [](TAVO_CTX* ctx, In in, In out) {
         Bin cert(fixture().signer1.cert), key(fixture().signer1.pkcs8);
         return TAVO_CMS_MakeSignedData_File(ctx, cert.p(), key.p(), in[0].c_str(), nullptr, out[0].c_str());
       },
       content, 1},
      {"TAVO_CMS_MakeSignedData_NoContent_File",
       [](TAVO_CTX* ctx, In in, In out) {
         Bin cert(fixture().signer1.cert), key(fixture().signer1.pkcs8);
         return TAVO_CMS_MakeSignedData_NoContent_File(ctx, cert.p(), key.p(), in[0].c_str(), nullptr, out[0].c_str());
       },
       content, 1},
      {"TAVO_CMS_ProcessSignedData_File",
       [](TAVO_CTX* ctx, In in, In out) {
         Bin signer;
         return TAVO_CMS_ProcessSignedData_File(ctx, in[0].c_str(), out[0].c_str(), signer.p(), nullptr);
       },
       copies({"sd.p7"}), 1},
      {"TAVO_CMS_ProcessSignedData_File2",
       [](TAVO_CTX* ctx, In in, In out) {
         Bin signer;
         time_t t = 0;
         return TAVO_CMS_ProcessSignedData_File2(ctx, in[0].c_str(), out[0].c_str(), signer.p(), &t);
       },
       copies({"sd.p7"}), 1},
      {"TAVO_CMS_MakeEnvelopedData_File",
       [](TAVO_CTX* ctx, In in, In out) {
         Bin cert(fixture().recipient.cert);
         return TAVO_CMS_MakeEnvelopedData_File(ctx, cert.p(), in[0].c_str(), 48, out[0].c_str());
       },
       content, 1},
      {"TAVO_CMS_MakeEnvelopedData_NoContent_File",
       [](TAVO_CTX* ctx, In in, In out) {
         Bin cert(fixture().recipient.cert);
         return TAVO_CMS_MakeEnvelopedData_NoContent_File(ctx, cert.p(), in[0].c_str(), 48, out[0].c_str(),
                                                          out[1].c_str());
       },
       content, 2},
      {"TAVO_CMS_ProcessEnvelopedData_File",
       [](TAVO_CTX* ctx, In in, In out) {
         Bin cert(fixture().recipient.cert), key(fixture().recipient.pkcs8);
         return TAVO_CMS_ProcessEnvelopedData_File(ctx, cert.p(), key.p(), in[0].c_str(), out[0].c_str());
       },
       copies({"ed.p7"}), 1},
      {"TAVO_CMS_ProcessEnvelopedData_NoContent_File",
       [](TAVO_CTX* ctx, In in, In out) {
         Bin cert(fixture().recipient.cert), key(fixture().recipient.pkcs8);
         // The only entry with two inputs: the detached message first, then the encrypted content.
         // Both get tested as a clashing output, because the plain case below takes the last input
         // and the respelled and hard link cases take the first.
         return TAVO_CMS_ProcessEnvelopedData_NoContent_File(ctx, cert.p(), key.p(), in[0].c_str(), in[1].c_str(),
                                                             out[0].c_str());
       },
       copies({"ed-detached.p7", "ed.enc"}), 1},
      {"TAVO_CRYPT_Encrypt_File",
       [](TAVO_CTX* ctx, In in, In out) {
         // A failure to set the key gives -1, which matches neither the refusal code nor 0, so it
         // can't pass for either expected result.
         return setSessionKey(ctx) != 0 ? -1 : TAVO_CRYPT_Encrypt_File(ctx, in[0].c_str(), out[0].c_str());
       },
       content, 1},
      {"TAVO_CRYPT_Decrypt_File",
       [](TAVO_CTX* ctx, In in, In out) {
         return setSessionKey(ctx) != 0 ? -1 : TAVO_CRYPT_Decrypt_File(ctx, in[0].c_str(), out[0].c_str());
       },
       copies({"ct.bin"}), 1},
      {"TAVO_CRYPT_Sign_File",
       [](TAVO_CTX* ctx, In in, In out) {
         Bin cert(fixture().signer1.cert), key(fixture().signer1.pkcs8);
         return TAVO_CRYPT_Sign_File(ctx, cert.p(), key.p(), TAVO_HASH_SHA256, in[0].c_str(), out[0].c_str());
       },
       content, 1},
  };
}

// The part after the last slash, so "/d/sd.p7" gives "sd.p7". Without a slash, rfind gives npos,
// adding 1 wraps to 0, and the whole string is returned.
std::string baseOf(const std::string& p) { return p.substr(p.rfind('/') + 1); }

TEST(FileOutputs, OneFileUnderTwoNamesIsRefusedBeforeAnyWrite) {
  // Numbers the folders across all exports and cases, so no two share one. The first export has
  // one output and uses outputs-1 to outputs-3 for its refusals and outputs-4 for the distinct
  // paths.
  int row = 0;
  for (const Export& e : exports()) {
    // How an output names a file already given: the input itself, the
    // input spelled with "./" and "..", a hard link to the input, and
    // (with two outputs) the first output, not there yet, spelled otherwise.
    struct Case {
      const char* what;
      // The clashing path must come last in the result, since the check of the error text looks
      // for out.back().
      std::function<std::vector<std::string>(const std::string& dir, const std::vector<std::string>& in)> outputs;
    };
    std::vector<Case> cases = {
        {"the input", [](const std::string&, const std::vector<std::string>& in) { return std::vector<std::string>{in.back()}; }},
        {"the input spelled otherwise",
         [](const std::string& dir, const std::vector<std::string>& in) {
           // For sd.p7 this gives dir/./sub/../sd.p7, a different string for the same file. The
           // sub folder has to exist for the path to resolve.
           return std::vector<std::string>{dir + "/./sub/../" + baseOf(in.front())};
         }},
        {"a hard link to the input",
         [](const std::string& dir, const std::vector<std::string>& in) {
           // The link can only be made once the input exists, so this has to run after
           // e.inputs(dir).
           zdtest::run("ln -f " + shellQuote(in.front()) + " " + shellQuote(dir + "/link"));
           return std::vector<std::string>{dir + "/link"};
         }},
    };
    for (Case& c : cases) {
      // A copy is needed because c.outputs is replaced by a function that calls the old one.
      const auto one = c.outputs;
      if (e.outputs == 2) {
        c.outputs = [one](const std::string& dir, const std::vector<std::string>& in) {
          // The first output is harmless and the second clashes, so an export that opened its
          // first output before checking the second would leave first.out behind.
          return std::vector<std::string>{dir + "/first.out", one(dir, in)[0]};
        };
      }
    }
    if (e.outputs == 2) {
      // Added after the wrapping loop on purpose: wrapped, only its first path would be kept, next
      // to first.out, and nothing would clash.
      cases.push_back({"the other output, not there yet", [](const std::string& dir, const std::vector<std::string>&) {
                         return std::vector<std::string>{dir + "/same.out", dir + "/sub/../same.out"};
                       }});
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(e.fn) + ": " + c.what);
      const std::string dir = cmstest::freshDir("outputs-" + std::to_string(++row));
      zdtest::run("mkdir -p " + shellQuote(dir + "/sub"));
      const std::vector<std::string> in = e.inputs(dir);
      // Taken before the call, so that a refusal that had already truncated or overwritten an
      // input shows up as a difference.
      std::vector<Bytes> before;
      for (const std::string& p : in) before.push_back(zdtest::readFile(p));
      const std::vector<std::string> out = c.outputs(dir, in);
      Ctx ctx;
      const int rc = e.call(ctx.p, in, out);
      // The exact code is compared, so a call that fails for some unrelated reason doesn't count
      // as a refusal.
      EXPECT_EQ(rc, 1006) << ctx.err();
      // The error must quote the path as the caller spelled it, not a resolved form.
      EXPECT_NE(ctx.err().find(out.back()), std::string::npos) << ctx.err();
      for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(zdtest::readFile(in[i]), before[i]) << in[i];
      // Nothing new in the folder: no output, no temporary file.
      std::string listing;
      // -A lists dot files too, and -x drops only names that match as a whole line, so a temporary
      // file named after an input with a suffix would still be listed.
      zdtest::run("ls -A " + shellQuote(dir) + " | grep -v -x -e sub -e link " + [&] {
        std::string names;
        for (const std::string& p : in) names += " -e " + shellQuote(baseOf(p));
        return names;
      }(), &listing);
      EXPECT_EQ(listing, "");
    }
    // Distinct outputs still work.
    const std::string dir = cmstest::freshDir("outputs-" + std::to_string(++row));
    // The same inputs and call with separate outputs must succeed, which shows that the refusals
    // above came from the paths and not from bad inputs.
    const std::vector<std::string> in = e.inputs(dir);
    std::vector<std::string> out = {dir + "/one.out"};
    if (e.outputs == 2) out.push_back(dir + "/two.out");
    Ctx ctx;
    EXPECT_EQ(e.call(ctx.p, in, out), 0) << e.fn << " " << ctx.err();
  }
}

}  // namespace
