// OCSP requests and responses against the openssl command line: requests
// are compared with `openssl ocsp -reqout` and read back with -req_text;
// responses come from `openssl ocsp -index` as a responder (offline with
// -reqin/-respout, and once over HTTP on loopback) and are compared with
// -resp_text.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <regex>

#include "common/peer.h"
#include "common/binstr.h"
#include "common/testutil.h"
#include "src/ASN1Pkix/ocsp/ROCSPResponse.h"
#include "src/QKProcess/ocsp/POCSPReq.h"
#include "src/QKProcess/ocsp/POCSPResProcess.h"

using namespace zdtest;

namespace {

void writeText(const std::string& path, const std::string& text) { writeFile(path, bytes(text)); }

// A CA with end-entity certificates, two delegated responders (with and
// without id-kp-OCSPSigning) and an index of their states.
struct Pki {
  // Shared working directory. Names such as theirs.der, ours.der and resp.der are reused by
  // several tests and helpers, so a result has to be read before the next step overwrites it.
  std::string dir;
  // For shell command lines. File helpers and PeerProcess arguments take the plain dir + "/" path
  // instead.
  std::string q(const std::string& f) const { return shellQuote(dir + "/" + f); }

  // The order matters: the configuration must exist before the first openssl call, and the root
  // key and certificate before issue(), which signs with them.
  Pki() : dir(scratchDir() + "/ocsp") {
    run("mkdir -p " + shellQuote(dir));
    // The extension sections drive later expectations. The root's subjectKeyIdentifier lets "ee"
    // certificates carry a keyid, which building a CertID from the target alone needs; "ocsp" is
    // left without one so that this way fails. The "ocsp" and "noeku" sections differ in their
    // extended key usage, which decides whether a delegated responder is accepted. Just "ee" has
    // an authorityInfoAccess for the service locator to copy.
    writeText(dir + "/req.cnf",
              "[req]\ndistinguished_name = dn\n[dn]\n[ca]\nbasicConstraints = critical,CA:TRUE\n"
              "keyUsage = keyCertSign,cRLSign\nsubjectKeyIdentifier = hash\n"
              "[ee]\nkeyUsage = digitalSignature\nauthorityKeyIdentifier = keyid\n"
              "authorityInfoAccess = OCSP;URI:http://ocsp.example.kr/,caIssuers;URI:http://ca.example.kr/ca.der\n"
              "[ocsp]\nkeyUsage = digitalSignature\nextendedKeyUsage = OCSPSigning\nauthorityKeyIdentifier = none\n"
              "[noeku]\nkeyUsage = digitalSignature\nextendedKeyUsage = clientAuth\n");
    openssl("req -x509 -newkey rsa:2048 -nodes -keyout " + q("ca.key") + " -out " + q("ca.pem") +
            " -days 3650 -subj /C=KR/O=OCSP-Test/CN=Root -config " + q("req.cnf") + " -extensions ca -sha256");
    // The serials of ee1 to ee4 must agree with the hexadecimal column of index.txt below, by
    // which the responder looks up a state. The other certificates are left out of the index, so
    // asking about one of them gives "unknown".
    issue("ee1", 0x1001, "ee", "rsa:2048");
    issue("ee2", 0x1002, "ee", "rsa:2048");
    issue("ee3", 0x1003, "ee", "rsa:2048");
    issue("ee4", 0x80F0, "ee", "rsa:2048");  // a serial whose first octet has its top bit set
    issue("ocsp", 0x2001, "ocsp", "rsa:2048");
    issue("noeku", 0x2002, "noeku", "rsa:2048");
    issue("ecreq", 0x2003, "ee", "ec -pkeyopt ec_paramgen_curve:secp224r1");
    // ee1 good, ee2 revoked (keyCompromise), ee3 revoked without reason,
    // ee4 good; anything else unknown.
    writeText(dir + "/index.txt",
              "V\t301231235959Z\t\t1001\tunknown\t/CN=ee1\n"
              "R\t301231235959Z\t110304052312Z,keyCompromise\t1002\tunknown\t/CN=ee2\n"
              "R\t301231235959Z\t120506070809Z\t1003\tunknown\t/CN=ee3\n"
              "V\t301231235959Z\t\t80F0\tunknown\t/CN=ee4\n");
    writeText(dir + "/index.txt.attr", "unique_subject = no\n");
  }
  // Leaves the key, request and certificate in PEM for the openssl command line, and the
  // certificate in DER and the key in unencrypted PKCS#8 DER for the classes under test.
  void issue(const std::string& n, int serial, const std::string& ext, const std::string& key) {
    openssl("req -newkey " + key + " -nodes -keyout " + q(n + ".key") + " -out " + q(n + ".csr") +
            " -subj /C=KR/O=OCSP-Test/CN=" + n + " -config " + q("req.cnf"));
    // The serial is passed in decimal: 0x1001 goes out as 4097 and appears as 1001 in the index
    // and in the response text.
    openssl("x509 -req -in " + q(n + ".csr") + " -CA " + q("ca.pem") + " -CAkey " + q("ca.key") + " -set_serial " +
            std::to_string(serial) + " -days 365 -extfile " + q("req.cnf") + " -extensions " + ext + " -out " +
            q(n + ".pem"));
    openssl("x509 -in " + q(n + ".pem") + " -outform DER -out " + q(n + ".der"));
    openssl("pkcs8 -topk8 -nocrypt -in " + q(n + ".key") + " -outform DER -out " + q(n + ".p8"));
  }
  Bytes der(const std::string& n) const { return readFile(dir + "/" + n + ".der"); }
  // Converts ca.pem again on each call, so it depends on nothing but the constructor having run.
  Bytes ca() const {
    openssl("x509 -in " + q("ca.pem") + " -outform DER -out " + q("ca.der"));
    return readFile(dir + "/ca.der");
  }

  // Our unsigned request for the named certificates, with a nonce.
  Bytes request(const std::vector<std::string>& targets, const BinStr* nonce, const char* hashOid = nullptr) {
    // The checks in this helper are EXPECT, because gtest's ASSERT macros return without a value
    // and so cannot stand in a function returning Bytes. After a failure the caller still gets
    // whatever is in out. With a null hashOid the builder picks the CertID hash, which the
    // comparison tests expect to equal openssl's default, SHA-1.
    POCSPReq req;
    for (const std::string& t : targets) EXPECT_EQ(req.addTargetCertByCert(bin(ca()), bin(der(t)), hashOid), 0);
    if (nonce) {
      EXPECT_EQ(req.setNonce(*nonce), 0);
    }
    BinStr out;
    EXPECT_EQ(req.makeOcspReq(out, false), 0) << req.getErrorMessage().c_str();
    return bytesOf(out);
  }
  // The responder's answer to a request, offline.
  Bytes respond(const Bytes& request, const std::string& signer, const std::string& opts) {
    // With -reqin and -respout openssl answers from the index without a network. The signer is
    // either "ca", meaning the root itself, or the name of an issued certificate; opts adds
    // validity, responder ID or certificate options.
    writeFile(dir + "/ours.der", request);
    const std::string key = signer == "ca" ? q("ca.key") : q(signer + ".key");
    const std::string cert = signer == "ca" ? q("ca.pem") : q(signer + ".pem");
    openssl("ocsp -index " + q("index.txt") + " -CA " + q("ca.pem") + " -rsigner " + cert + " -rkey " + key +
            " -reqin " + q("ours.der") + " -respout " + q("resp.der") + " " + opts + " 2>/dev/null");
    return readFile(dir + "/resp.der");
  }
  // Gives openssl's reading of the same bytes as the reference to compare with. -noverify keeps
  // certificate checks out of it, since just the printed fields are wanted.
  std::string respText(const Bytes& resp) {
    writeFile(dir + "/text.der", resp);
    return openssl("ocsp -respin " + q("text.der") + " -resp_text -noverify 2>/dev/null");
  }
};

// The keys and certificates are made on the first call and shared by the later ones, which saves
// generating RSA keys per test. The object is not deleted, so no destructor runs at exit.
Pki& pki() {
  static Pki* p = new Pki;
  return *p;
}

// openssl prints hash and serial octets in upper case, so our side is raised to match.
std::string hexUpper(const BinStr& b) {
  std::string h = toHex(b.data(), b.getLength());
  for (char& c : h) c = static_cast<char>(toupper(c));
  return h;
}

// "Mar  4 05:23:12 2011 GMT" as seconds since 1970.
time_t opensslTime(const std::string& text) {
  // Zeroed first because strptime sets just the fields it reads. timegm takes them as UTC where
  // mktime would apply the local zone: the example above gives 1299216192. Empty text leaves a
  // date before 1900, which cannot equal a real time in a response.
  struct tm tm = {};
  strptime(text.c_str(), "%b %d %H:%M:%S %Y GMT", &tm);
  return timegm(&tm);
}

// Returns the rest of the line after the first "name: ", or an empty string if there is none,
// which callers use to detect optional fields. First matters for "Serial Number": the CertID is
// printed before any certificate in the response, which has such a line of its own. The name is
// used as a regular expression, so special characters in it would need escaping.
std::string field(const std::string& text, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(name + ": ([^\n]*)"))) return "";
  return m[1];
}

}  // namespace

// Whole requests can be compared because neither side adds a nonce or a signature, which would
// differ from run to run. ee4 covers the sign octet: serial 80F0 has to be encoded as 00 80 F0 to
// stay positive.
TEST(OcspRequest, UnsignedEqualsOpensslOctetForOctet) {
  Pki& p = pki();
  for (const char* ee : {"ee1", "ee4"}) {
    openssl("ocsp -issuer " + p.q("ca.pem") + " -cert " + p.q(std::string(ee) + ".pem") + " -no_nonce -reqout " +
            p.q("theirs.der"));
    EXPECT_EQ(toHex(p.request({ee}, nullptr)), toHex(readFile(p.dir + "/theirs.der"))) << ee;
  }
  // Two targets: openssl lists them in the order given, as we do.
  openssl("ocsp -issuer " + p.q("ca.pem") + " -cert " + p.q("ee1.pem") + " -cert " + p.q("ee2.pem") +
          " -no_nonce -reqout " + p.q("theirs.der"));
  EXPECT_EQ(toHex(p.request({"ee1", "ee2"}, nullptr)), toHex(readFile(p.dir + "/theirs.der")));
  // SHA-256 CertIDs too.
  openssl("ocsp -issuer " + p.q("ca.pem") + " -sha256 -cert " + p.q("ee1.pem") + " -no_nonce -reqout " +
          p.q("theirs.der"));
  EXPECT_EQ(toHex(p.request({"ee1"}, nullptr, "2 16 840 1 101 3 4 2 1")), toHex(readFile(p.dir + "/theirs.der")));
}

// Here openssl is the reader: what the builder put into the extensions must come back under
// openssl's own names for them.
TEST(OcspRequest, NonceAndAcceptableTypesShowInReqText) {
  Pki& p = pki();
  POCSPReq req;
  ASSERT_EQ(req.addTargetCertByCert(bin(p.ca()), bin(p.der("ee1")), nullptr), 0);
  // Ten octets; the search below looks for the last eight as openssl prints them, in upper case.
  const Bytes nonce = hex("0401a1b2c3d4e5f60718");
  ASSERT_EQ(req.setNonce(bin(nonce)), 0);
  ASSERT_EQ(req.addAcceptableResponseType("1 3 6 1 5 5 7 48 1 1"), 0);
  BinStr out;
  ASSERT_EQ(req.makeOcspReq(out, false), 0);
  writeFile(p.dir + "/r.der", bytesOf(out));
  const std::string text = openssl("ocsp -reqin " + p.q("r.der") + " -req_text");
  EXPECT_NE(text.find("OCSP Nonce"), std::string::npos) << text;
  EXPECT_NE(text.find("A1B2C3D4E5F60718"), std::string::npos) << text;
  EXPECT_NE(text.find("Acceptable OCSP Responses"), std::string::npos) << text;
  EXPECT_NE(text.find("Basic OCSP Response"), std::string::npos) << text;
  // No requestor certificate was set, so no requestor name may appear.
  EXPECT_EQ(text.find("Requestor Name"), std::string::npos) << text;
  // The acceptable-responses value as the standard spells it.
  EXPECT_NE(toHex(bytesOf(out)).find("300b06092b0601050507300101"), std::string::npos);
}

// Checks a signed request in two ways: openssl's text must show the requestor, algorithm and
// certificates, and openssl must verify the signature over the TBSRequest cut out of the encoding.
TEST(OcspRequest, SignedRequestVerifiesWithRequestorKey) {
  Pki& p = pki();
  struct Case {
    const char* signer;
    // Selects the digest in makeSigOcspReq: 0 is expected to give SHA-1 and 6 SHA-256. The key
    // type decides the rest, so 6 gives an RSA algorithm for ee1 and an ECDSA one for ecreq. The
    // dgst and sigAlg columns must be kept in step with it.
    int hash;
    const char* dgst;
    const char* sigAlg;
  } cases[] = {{"ee1", 0, "sha1", "sha1WithRSAEncryption"},
               {"ee1", 6, "sha256", "sha256WithRSAEncryption"},
               {"ecreq", 6, "sha256", "ecdsa-with-SHA256"}};
  for (const Case& c : cases) {
    POCSPReq req;
    ASSERT_EQ(req.setRequestorCert(bin(p.der(c.signer))), 0);
    ASSERT_EQ(req.addTargetCertByCert(bin(p.ca()), bin(p.der("ee2")), nullptr), 0);
    ASSERT_EQ(req.setNonce(bin(hex("0102030405060708"))), 0);
    // The CA certificate rides along after the signer's.
    const Bytes caList = tlv(0x30, p.ca());
    BinStr out;
    // The private key is PKCS#8 DER and must belong to the certificate passed beside it. Further
    // certificates come as one SEQUENCE around their DER, here holding just the CA's.
    ASSERT_EQ(req.makeSigOcspReq(bin(readFile(p.dir + "/" + c.signer + ".p8")), bin(p.der(c.signer)), bin(caList), out,
                                 c.hash),
              0)
        << req.getErrorMessage().c_str();
    writeFile(p.dir + "/s.der", bytesOf(out));
    const std::string text = openssl("ocsp -reqin " + p.q("s.der") + " -req_text");
    EXPECT_NE(text.find("Requestor Name: DirName:C = KR, O = OCSP-Test, CN = " + std::string(c.signer)), std::string::npos)
        << text;
    EXPECT_NE(text.find(std::string("Signature Algorithm: ") + c.sigAlg), std::string::npos) << text;
    // The signer's certificate, then the CA's.
    const size_t first = text.find("BEGIN CERTIFICATE");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("BEGIN CERTIFICATE", first + 1), std::string::npos);

    // The signature over the TBSRequest, checked by openssl.
    const std::string parse = openssl("asn1parse -inform DER -in " + p.q("s.der"));
    // In asn1parse output the outer SEQUENCE is the d=0 line and the first d=1 line is the
    // TBSRequest. The pattern captures its offset, for example 4 when the outer header takes four
    // octets, and -strparse writes the element at that offset to tbs.der. The named string parse
    // has to outlive m, which holds iterators into it.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(parse, m, std::regex("\\n *([0-9]+):d=1")));
    openssl("asn1parse -inform DER -in " + p.q("s.der") + " -strparse " + std::string(m[1]) + " -noout -out " +
            p.q("tbs.der"));
    // Decoding our own output gives the signature octets for sig.bin. dgst -verify wants the bare
    // signature, without the BIT STRING's tag, length and unused-bits octet.
    ROCSPRequest decoded;
    ASSERT_EQ(decoded.fromASN1Object(out), 0);
    writeFile(p.dir + "/sig.bin", bytesOf(decoded.getSignature().getSignature()));
    // The signer's certificate and the one from caList.
    EXPECT_EQ(decoded.getSignature().getCertCount(), 2);
    openssl("x509 -in " + p.q(std::string(c.signer) + ".pem") + " -pubkey -noout -out " + p.q("pub.pem"));
    EXPECT_NE(openssl(std::string("dgst -") + c.dgst + " -verify " + p.q("pub.pem") + " -signature " + p.q("sig.bin") +
                      " " + p.q("tbs.der"))
                  .find("Verified OK"),
              std::string::npos)
        << c.signer << " " << c.hash;
  }
}

TEST(OcspRequest, BuilderFailuresAndServiceLocator) {
  Pki& p = pki();
  POCSPReq fresh;
  BinStr out;
  // With neither target nor requestor set there is nothing to encode, and the builder reports that
  // instead of writing an empty request.
  EXPECT_EQ(fresh.makeOcspReq(out, false), 1);
  EXPECT_NE(std::string(fresh.getErrorMessage().c_str()).find("The tbsReq does not setted."), std::string::npos);

  POCSPReq badHash;
  // The hash OID is checked when the target is added, so an unknown one fails here and not later
  // in makeOcspReq.
  EXPECT_EQ(badHash.addTargetCertByCert(bin(p.ca()), bin(p.der("ee1")), "1 2 3 4"), 1);
  EXPECT_NE(std::string(badHash.getErrorMessage().c_str()).find("szHashAlgOID(1 2 3 4) is not suported hash algorithm."),
            std::string::npos);

  POCSPReq badKey;
  ASSERT_EQ(badKey.addTargetCertByCert(bin(p.ca()), bin(p.der("ee1")), nullptr), 0);
  // The key bytes are well-formed DER, a SEQUENCE holding the INTEGER 0, but no PKCS#8 key, so the
  // failure comes from reading the key and not from broken encoding.
  EXPECT_EQ(badKey.makeSigOcspReq(bin(hex("3003020100")), bin(p.der("ee1")), BinStr(), out, 0), 4108);

  // A requestor and no target: an empty request list.
  POCSPReq onlyRequestor;
  ASSERT_EQ(onlyRequestor.setRequestorCert(bin(p.der("ee1"))), 0);
  ASSERT_EQ(onlyRequestor.makeOcspReq(out, true), 0);
  // 30 00 is an empty SEQUENCE, the request list without entries.
  EXPECT_NE(toHex(bytesOf(out)).find("3000"), std::string::npos);
  // Two hex digits make an octet, so characters 4 and 5 are the third octet, right after a
  // two-octet SEQUENCE header. It must be a1, the [1] tag of requestorName: with true as second
  // argument the output is the TBSRequest itself, whereas a full OCSPRequest would have the inner
  // SEQUENCE's 30 there. Characters 6 and 7 come from the same string on both sides, so just the
  // tag is compared.
  EXPECT_EQ(toHex(bytesOf(out)).substr(4, 4), "a1" + toHex(bytesOf(out)).substr(6, 2));

  // Target alone: issuer name hash and its key identifier, which for
  // openssl's CA is the SHA-1 of the key bits, so the request is the same.
  POCSPReq byTarget;
  ASSERT_EQ(byTarget.addTargetCertByCert(bin(p.der("ee1"))), 0) << byTarget.getErrorMessage().c_str();
  ASSERT_EQ(byTarget.makeOcspReq(out, false), 0);
  EXPECT_EQ(toHex(bytesOf(out)), toHex(p.request({"ee1"}, nullptr)));
  POCSPReq noAki;
  // The "ocsp" certificate has no authorityKeyIdentifier, so without the issuer's certificate
  // there is no issuer key hash to put into the CertID.
  EXPECT_EQ(noAki.addTargetCertByCert(bin(p.der("ocsp"))), 4);

  // The service locator carries both access descriptions and the issuer.
  POCSPReq withLocator;
  withLocator.useServiceLocator();
  ASSERT_EQ(withLocator.addTargetCertByCert(bin(p.ca()), bin(p.der("ee1")), nullptr), 0);
  ASSERT_EQ(withLocator.addTargetCertByCert(bin(p.ca()), bin(p.der("ocsp")), nullptr), 0);  // no AIA: none
  ASSERT_EQ(withLocator.makeOcspReq(out, false), 0);
  writeFile(p.dir + "/l.der", bytesOf(out));
  const std::string text = openssl("ocsp -reqin " + p.q("l.der") + " -req_text");
  EXPECT_NE(text.find("Service Locator"), std::string::npos) << text;
  EXPECT_NE(text.find("Issuer: C = KR, O = OCSP-Test, CN = Root"), std::string::npos) << text;
  EXPECT_NE(text.find("http://ocsp.example.kr/"), std::string::npos) << text;
  EXPECT_NE(text.find("http://ca.example.kr/ca.der"), std::string::npos) << text;
  // The target without access information still counts as a request; it just has no locator.
  EXPECT_EQ(withLocator.getCertIDCount(), 2);
}

namespace {

// Keeps the return code beside the processor, whose fields are read after parsing. The initial -1
// is a code no test here expects, so a forgotten parse shows.
struct Parsed {
  int rc = -1;
  POCSPResProcess proc;
};

// The issuer certificate and the check time are set before parsing because parseOcspResponse
// already applies them: its return code covers signature, responder and validity times. With at =
// 0 no check time is set.
void parse(Parsed& out, const Bytes& resp, bool withIssuer, time_t at = 0) {
  if (withIssuer) out.proc.setIssuerCert(bin(pki().ca()));
  if (at) out.proc.setCheckTime(at);
  out.rc = out.proc.parseOcspResponse(bin(resp));
}

}  // namespace

// The responder's answer is read twice, by POCSPResProcess and by openssl's -resp_text, and the
// two readings are compared. The cases vary the certificate state, delegated or direct signing,
// responder ID by name or by key hash, and a present or absent nextUpdate.
TEST(OcspResponse, FromResponderFieldByField) {
  Pki& p = pki();
  struct Case {
    const char* target;
    const char* signer;
    const char* opts;
    const char* status;  // as -resp_text says
  } cases[] = {
      {"ee1", "ocsp", "-ndays 1", "good"},
      {"ee2", "ocsp", "-ndays 1", "revoked"},
      {"ee3", "ca", "-ndays 1", "revoked"},
      {"ee4", "ocsp", "-resp_key_id -nmin 30", "good"},
      {"ee1", "ca", "-resp_key_id", "good"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.signer + " " + c.opts);
    const Bytes nonce = hex("0102030405060708");
    const Bytes resp = p.respond(p.request({c.target}, nullptr), c.signer, c.opts);
    const std::string text = p.respText(resp);
    Parsed r;
    parse(r, resp, true);
    ASSERT_EQ(r.rc, 0) << r.proc.getErrorMessage().c_str();
    EXPECT_EQ(r.proc.getResponseStatus(), 0);
    ASSERT_EQ(r.proc.getSingleResponseCount(), 1);
    const OCSPSingleResult* e = r.proc.getSingleResult(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(field(text, "Cert Status"), c.status);
    // certStatus is a string with three forms: "0" for good, "X" for unknown, and for revoked the
    // revocation time itself, such as "20110304052312Z". Code that tests for revocation must
    // therefore not look for one fixed value.
    if (std::string(c.status) == "good") {
      EXPECT_EQ(std::string(e->certStatus.c_str()), "0");
    }
    if (std::string(c.status) == "revoked") {
      const std::string t = e->certStatus.c_str();
      struct tm tm = {};
      ASSERT_NE(strptime(t.c_str(), "%Y%m%d%H%M%SZ", &tm), nullptr) << t;
      EXPECT_EQ(timegm(&tm), opensslTime(field(text, "Revocation Time")));
      const std::string reason = field(text, "Revocation Reason");
      // ee3 has no reason in the index. The -1 keeps an absent reason apart from the reason code
      // 0, "unspecified".
      if (reason.empty()) {
        EXPECT_EQ(e->revocationReason, -1);
      } else {
        EXPECT_EQ(reason, "keyCompromise (0x1)");
        EXPECT_EQ(e->revocationReason, 1);
      }
    }
    // For ee4 both sides must read 80F0, so serialNumber holds the value without the leading 00
    // that the encoding adds.
    EXPECT_EQ(hexUpper(e->serialNumber), field(text, "Serial Number"));
    EXPECT_EQ(hexUpper(e->issuerNameHash), field(text, "Issuer Name Hash"));
    EXPECT_EQ(hexUpper(e->issuerKeyHash), field(text, "Issuer Key Hash"));
    EXPECT_EQ(static_cast<time_t>(e->thisUpdate), opensslTime(field(text, "This Update")));
    const std::string next = field(text, "Next Update");
    // 0 stands for an absent nextUpdate, as in the last case, where neither -ndays nor -nmin is
    // given.
    EXPECT_EQ(static_cast<time_t>(e->nextUpdate), next.empty() ? 0 : opensslTime(next));
    EXPECT_EQ(static_cast<time_t>(r.proc.getProducedAt()), opensslTime(field(text, "Produced At")));
    const std::string responder = field(text, "Responder Id");
    // A responder ID is either a key hash or a name. The case's options tell which one to expect,
    // and for a name the key hash must stay empty.
    if (std::string(c.opts).find("resp_key_id") != std::string::npos) {
      EXPECT_EQ(hexUpper(r.proc.getResponderKeyHash()), responder);
    } else {
      EXPECT_TRUE(r.proc.getResponderKeyHash().isEmpty());
      EXPECT_FALSE(r.proc.getResponderName().isEmpty());
      EXPECT_NE(responder.find(std::string("CN = ") + (std::string(c.signer) == "ca" ? "Root" : c.signer)),
                std::string::npos);
    }
    // Compares the whole certificate, so naming the right responder is not enough: the one
    // returned must be the signer's own.
    const BinStr& signer = r.proc.getResponderCert();
    EXPECT_EQ(toHex(bytesOf(signer)), toHex(std::string(c.signer) == "ca" ? p.ca() : p.der(c.signer)));
  }
}

// Two targets in one request, one of them unknown to the index, show how results are matched to
// requests by CertID.
TEST(OcspResponse, NonceUnknownAndMatchingCertId) {
  Pki& p = pki();
  POCSPReq req;
  ASSERT_EQ(req.addTargetCertByCert(bin(p.ca()), bin(p.der("ee1")), nullptr), 0);
  ASSERT_EQ(req.addTargetCertByCert(bin(p.ca()), bin(p.der("ocsp")), nullptr), 0);  // not in the index
  ASSERT_EQ(req.setNonce(bin(hex("0408a1a2a3a4a5a6a7a8"))), 0);
  BinStr der;
  ASSERT_EQ(req.makeOcspReq(der, false), 0);
  const Bytes resp = p.respond(bytesOf(der), "ocsp", "");
  Parsed r;
  parse(r, resp, true);
  ASSERT_EQ(r.rc, 0) << r.proc.getErrorMessage().c_str();
  // openssl echoes the nonce extension's value as it was sent.
  EXPECT_EQ(toHex(bytesOf(r.proc.getNonce())), "0408a1a2a3a4a5a6a7a8");
  ASSERT_EQ(r.proc.getSingleResponseCount(), 2);
  // Looked up by CertID and not by position, so the test does not rely on the responder keeping
  // the request's order.
  const int good = r.proc.findSingleResult(req.getCertID(0));
  const int unknown = r.proc.findSingleResult(req.getCertID(1));
  ASSERT_GE(good, 0);
  ASSERT_GE(unknown, 0);
  EXPECT_NE(good, unknown);
  EXPECT_EQ(std::string(r.proc.getSingleResult(good)->certStatus.c_str()), "0");
  EXPECT_EQ(std::string(r.proc.getSingleResult(unknown)->certStatus.c_str()), "X");
  EXPECT_EQ(r.proc.getSingleResult(unknown)->revocationReason, -1);
  // Two results make 0 and 1 the valid indexes; the one just past the end and a negative one both
  // give null.
  EXPECT_EQ(r.proc.getSingleResult(2), nullptr);
  EXPECT_EQ(r.proc.getSingleResult(-1), nullptr);

  // A response for another certificate does not answer ours.
  const Bytes other = p.respond(p.request({"ee2"}, nullptr), "ocsp", "");
  Parsed o;
  parse(o, other, true);
  // Parsing succeeds although the response is about ee2: the return code says nothing about
  // whether our question was answered. A caller has to look up its own CertID with
  // findSingleResult and treat -1 as no answer, as the next check shows.
  ASSERT_EQ(o.rc, 0);
  EXPECT_EQ(o.proc.findSingleResult(req.getCertID(0)), -1);
  EXPECT_EQ(o.proc.getStatus(), 1);
}

// One request is answered by various signers and judged at various times, with a distinct code for
// each kind of refusal. Two accepted cases stand beside the refused ones to show where the limits
// lie.
TEST(OcspResponse, RefusedResponders) {
  Pki& p = pki();
  const Bytes request = p.request({"ee1"}, nullptr);
  // Check times are offsets from this moment, taken before the responses are made. At now + 200 a
  // one-minute response is about 140 seconds past its nextUpdate and still passes; at now + 3600 a
  // ten-minute one is about 3000 seconds past and fails. The permitted skew must lie between the
  // two.
  const time_t now = time(nullptr);
  struct Case {
    const char* what;
    const char* signer;
    const char* opts;
    // Matters when the response carries no certificates: the issuer certificate then is the one
    // candidate for the signer's key. It fits if the root signed, and not if a delegated responder
    // did.
    bool withIssuer;
    time_t at;
    int code;
  } cases[] = {
      {"responder without OCSPSigning", "noeku", "-ndays 1", true, 0, 24},
      {"no certificates, delegated signer", "ocsp", "-resp_no_certs", true, 0, 4118},
      {"no certificates, no issuer known", "ca", "-resp_no_certs", false, 0, 4118},
      {"no certificates, the issuer signs", "ca", "-resp_no_certs", true, 0, 0},
      {"nextUpdate in the past", "ocsp", "-nmin 10", true, now + 3600, 26},
      {"thisUpdate in the future", "ocsp", "-ndays 1", true, now - 3600, 25},
      {"within the clock skew", "ocsp", "-nmin 1", true, now + 200, 0},
  };
  for (const Case& c : cases) {
    Parsed r;
    parse(r, p.respond(request, c.signer, c.opts), c.withIssuer, c.at);
    EXPECT_EQ(r.rc, c.code) << c.what << ": " << r.proc.getErrorMessage().c_str();
  }
  // Signed by a responder of another CA: not issued by ours.
  Pki& q = p;
  // Self-signed, but with the "ocsp" extensions, so the extended key usage is right and the issuer
  // is what is wrong. -CA below still names our root, so the CertID matches the index and the
  // response is otherwise ordinary.
  openssl("req -x509 -newkey rsa:2048 -nodes -keyout " + q.q("other.key") + " -out " + q.q("other.pem") +
          " -days 30 -subj /CN=Other -config " + q.q("req.cnf") + " -extensions ocsp");
  writeFile(p.dir + "/ours.der", request);
  openssl("ocsp -index " + q.q("index.txt") + " -CA " + q.q("ca.pem") + " -rsigner " + q.q("other.pem") + " -rkey " +
          q.q("other.key") + " -reqin " + q.q("ours.der") + " -respout " + q.q("resp.der") + " 2>/dev/null");
  Parsed r;
  parse(r, readFile(p.dir + "/resp.der"), true);
  EXPECT_EQ(r.rc, 23) << r.proc.getErrorMessage().c_str();
}

// Small hand-written encodings, in two groups: proper error responses, which parse with code 0 and
// carry a nonzero status, and malformed or incomplete ones, which fail.
TEST(OcspResponse, ErrorStatusesAndMalformed) {
  struct Case {
    const char* der;
    int rc;
    // Stays 0 in the failing cases, the same number as "successful", so getResponseStatus means
    // something just after parseOcspResponse has returned 0.
    int status;
  } cases[] = {
      {"30030a0101", 0, 1}, {"30030a0103", 0, 3}, {"30030a0106", 0, 6}, {"30030a0105", 0, 5},
      {"30020a00", 2, 0},                  // empty responseStatus: never "successful"
      {"30070a050100000000", 2, 0},        // over-long
      {"3003020100", 2, 0},                // INTEGER instead of ENUMERATED
      {"3000", 2, 0},
      {"30030a0100", 3, 0},                // successful without responseBytes
      {"3012" "0a0100" "a00d300b06092b0601050507300102", 2, 0},  // ResponseBytes of one component
      {"3014" "0a0100" "a00f300d06092b06010505073001020400", 4, 0},  // a type other than basic
  };
  for (const Case& c : cases) {
    POCSPResProcess proc;
    EXPECT_EQ(proc.parseOcspResponse(bin(hex(c.der))), c.rc) << c.der << proc.getErrorMessage().c_str();
    EXPECT_EQ(proc.getResponseStatus(), c.status) << c.der;
    if (c.rc == 0) {
      EXPECT_EQ(proc.getSingleResponseCount(), 0);
      // Called for its effect on the status and message, not for its result: an error response has
      // no basic response to take a certificate from, and the accessor must record that.
      proc.getResponderCert();
      EXPECT_EQ(proc.getStatus(), 1);
      EXPECT_NE(std::string(proc.getErrorMessage().c_str()).find("Use parseOcspResponse() at first."),
                std::string::npos);
    }
  }
}

// Damaged input in two forms: cut short at each possible length, and altered in one octet while
// still well-formed.
TEST(OcspResponse, TamperedAndTruncatedResponses) {
  Pki& p = pki();
  const Bytes resp = p.respond(p.request({"ee2"}, nullptr), "ocsp", "-ndays 1");
  // Every prefix fails cleanly.
  for (size_t n = 0; n < resp.size(); ++n) {
    // A new processor for each length, so nothing from an earlier attempt can influence the
    // result. n = 0 is the empty input.
    POCSPResProcess proc;
    EXPECT_NE(proc.parseOcspResponse(bin(Bytes(resp.begin(), resp.begin() + n))), 0) << n;
  }
  // A changed octet inside the signed data breaks the signature: the
  // revocation time's last digit.
  Bytes bad = resp;
  const std::string h = toHex(bad);
  const size_t at = h.find(toHex(bytes("20110304052312Z")));
  ASSERT_NE(at, std::string::npos);
  // at counts hex digits, two to an octet, so at / 2 is the octet where the time starts and + 13
  // its fourteenth character. 20110304052312Z becomes 20110304052313Z, still a valid time of the
  // same length, so decoding succeeds and the signature check is what fails.
  bad[at / 2 + 13] = '3';
  POCSPResProcess proc;
  EXPECT_EQ(proc.parseOcspResponse(bin(bad)), 16);
}

// The signature is checked over the tbsResponseData as received: one
// written in BER that is not DER (a length in more octets than it needs),
// signed by openssl over those bytes, verifies; the same bytes carrying the
// signature over their DER re-encoding do not.
TEST(OcspResponse, SignatureOverTheResponseDataAsReceived) {
  Pki& p = pki();
  // Signed directly by the root, because the altered data is signed again below with ca.key.
  const Bytes resp = p.respond(p.request({"ee1"}, nullptr), "ca", "-ndays 1");
  // The children of the TLV at `at`.
  auto children = [](const Bytes& der, size_t at) {
    std::vector<Bytes> out;
    // derNext gives the offset just past the element at a position and derHeader the size of its
    // tag and length. The walk starts after the parent's header and stops where the parent ends.
    const size_t end = derNext(der, at);
    for (size_t c = at + derHeader(der, at); c < end; c = derNext(der, c)) {
      out.emplace_back(der.begin() + static_cast<std::ptrdiff_t>(c),
                       der.begin() + static_cast<std::ptrdiff_t>(derNext(der, c)));
    }
    return out;
  };
  // Expects a single element starting at offset 0 and drops its tag and length.
  auto contents = [](const Bytes& tlvBytes) { return Bytes(tlvBytes.begin() + static_cast<std::ptrdiff_t>(derHeader(tlvBytes, 0)), tlvBytes.end()); };
  // The layers are peeled in turn: contents(top[1]) removes the [0] tag and leaves the
  // ResponseBytes SEQUENCE, whose second child is an OCTET STRING, and the contents of that are
  // the encoded BasicOCSPResponse.
  const std::vector<Bytes> top = children(resp, 0);                        // status, [0]
  const std::vector<Bytes> rb = children(contents(top[1]), 0);             // type, response
  const Bytes basic = contents(rb[1]);
  const std::vector<Bytes> parts = children(basic, 0);                     // tbs, alg, signature, certs
  const Bytes tbsContents = contents(parts[0]);
  // The length is written as 83 00 hi lo, which leaves 16 bits for the size. Contents of 210
  // octets, for example, get 30 83 00 00 D2 where DER has 30 81 D2.
  ASSERT_LT(tbsContents.size(), 0x10000u);
  const Bytes berTbs = cat({{0x30, 0x83, 0x00, static_cast<uint8_t>(tbsContents.size() >> 8),
                             static_cast<uint8_t>(tbsContents.size())},
                            tbsContents});
  writeFile(p.dir + "/ber_tbs.der", berTbs);
  // The algorithm identifier parts[1] is reused unchanged, so the digest and key here must be the
  // ones it names.
  openssl("dgst -sha256 -sign " + p.q("ca.key") + " -out " + p.q("ber_sig.bin") + " " + p.q("ber_tbs.der"));
  // A BIT STRING starts with the number of unused bits, 0 for a signature of whole octets.
  const Bytes berSignature = tlv(0x03, cat({{0x00}, readFile(p.dir + "/ber_sig.bin")}));
  // Wraps the layers again from the inside out, with the BER tbsResponseData in both uses, so the
  // two responses differ in nothing but the signature. Parts from index 3 on, the optional
  // certificates, are copied if present.
  auto rebuilt = [&](const Bytes& signature) {
    Bytes body = cat({berTbs, parts[1], signature});
    for (size_t i = 3; i < parts.size(); ++i) body = cat({body, parts[i]});
    return tlv(0x30, cat({top[0], tlv(0xa0, tlv(0x30, cat({rb[0], tlv(0x04, tlv(0x30, body))})))}));
  };
  Parsed asReceived;
  parse(asReceived, rebuilt(berSignature), true);
  EXPECT_EQ(asReceived.rc, 0) << asReceived.proc.getErrorMessage().c_str();
  Parsed reencoded;
  // parts[2] is openssl's original signature, made over the DER form. A verifier that re-encoded
  // the data before hashing would accept this one and refuse the other.
  parse(reencoded, rebuilt(parts[2]), true);
  EXPECT_EQ(reencoded.rc, 16) << reencoded.proc.getErrorMessage().c_str();
  // Written back unchanged, the record gives the bytes it came in.
  RBasicOCSPResponse decoded(bin(tlv(0x30, cat({berTbs, parts[1], berSignature}))));
  // Decoding must succeed before the bytes are compared; the certificates are left out here, being
  // optional.
  ASSERT_EQ(decoded.getStatus(), 0);
  EXPECT_EQ(bytesOf(decoded.getTBSResponseData().toASN1Object()), berTbs);
}

// The full exchange: our request is sent to a live responder, and its answer is parsed and matched
// by CertID.
TEST(OcspResponse, OverHttpFromRunningResponder) {
  Pki& p = pki();
  const int port = freePort();
  // The arguments go as a list, so the paths are used without shell quoting. -nrequest 1 lets the
  // responder serve a single request and then end.
  PeerProcess responder({"openssl", "ocsp", "-index", p.dir + "/index.txt", "-CA", p.dir + "/ca.pem", "-rsigner",
                         p.dir + "/ocsp.pem", "-rkey", p.dir + "/ocsp.key", "-port", std::to_string(port), "-nrequest",
                         "1", "-ndays", "1"});
  // The request may be sent only once the responder is listening; connecting earlier would be
  // refused.
  ASSERT_TRUE(responder.waitForLine("ACCEPT")) << "openssl ocsp did not start";
  POCSPReq req;
  ASSERT_EQ(req.addTargetCertByCert(bin(p.ca()), bin(p.der("ee2")), nullptr), 0);
  ASSERT_EQ(req.setNonce(bin(hex("04080011223344556677"))), 0);
  ASSERT_EQ(req.addAcceptableResponseType("1 3 6 1 5 5 7 48 1 1"), 0);
  BinStr der;
  ASSERT_EQ(req.makeOcspReq(der, false), 0);
  writeFile(p.dir + "/http.der", bytesOf(der));
  // openssl serves as the HTTP client alone. -noverify leaves judging the response to
  // parseOcspResponse below.
  openssl("ocsp -reqin " + p.q("http.der") + " -url http://127.0.0.1:" + std::to_string(port) +
          " -noverify -respout " + p.q("http_resp.der") + " >/dev/null 2>&1");
  Parsed r;
  parse(r, readFile(p.dir + "/http_resp.der"), true);
  ASSERT_EQ(r.rc, 0) << r.proc.getErrorMessage().c_str();
  // The nonce returns with its OCTET STRING header, 04 08, because getNonce gives the extension
  // value as it was passed to setNonce.
  EXPECT_EQ(toHex(bytesOf(r.proc.getNonce())), "04080011223344556677");
  const int i = r.proc.findSingleResult(req.getCertID(0));
  ASSERT_GE(i, 0);
  // The revocation time and reason come from ee2's line in index.txt.
  EXPECT_EQ(std::string(r.proc.getSingleResult(i)->certStatus.c_str()), "20110304052312Z");
  EXPECT_EQ(r.proc.getSingleResult(i)->revocationReason, 1);
}
