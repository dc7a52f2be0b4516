// The time-stamp request builder against `openssl ts -query`: the same
// imprint gives the same DER, and the optional fields are written only when
// their setters ran.
#include <gtest/gtest.h>

#include <string>

#include "common/binstr.h"
#include "common/testutil.h"
#include "src/QKProcess/tsp/PTimeStampRequest.h"

using namespace zdtest;

namespace {

const std::string kData = "time-stamp me\n";

std::string dataFile() {
  static const std::string path = scratchDir() + "/tsq-data.txt";
  writeFile(path, bytes(kData));
  return path;
}

Bytes opensslQuery(const std::string& args) {
  const std::string out = scratchDir() + "/openssl.tsq";
  openssl("ts -query -data " + shellQuote(dataFile()) + " -no_nonce " + args + " -out " + shellQuote(out));
  return readFile(out);
}

std::string queryText(const BinStr& der) {
  const std::string in = scratchDir() + "/ours.tsq";
  writeFile(in, bytesOf(der));
  return openssl("ts -query -in " + shellQuote(in) + " -text");
}

}  // namespace

// Imprint alone, and with certReq, field by field as openssl writes them;
// the hash's AlgorithmIdentifier carries NULL parameters for MD5 only
// (openssl writes them for every hash).
TEST(TimeStampRequest, EqualsOpensslQueries) {
  const struct {
    const char* oid;
    const char* opensslHash;
    const char* algorithmId;
  } kHashes[] = {{"1 3 14 3 2 26", "sha1", "300706052b0e03021a0414"},
                 {"1 2 840 113549 2 5", "md5", "300c06082a864886f70d020505000410"},
                 {"2 16 840 1 101 3 4 2 1", "sha256", "300b0609608648016503040201" "0420"}};
  for (const auto& h : kHashes) {
    for (bool certReq : {false, true}) {
      SCOPED_TRACE(std::string(h.oid) + (certReq ? " certReq" : ""));
      PTimeStampRequest req;
      ASSERT_EQ(req.setMessageImprint(bin(bytes(kData)), h.oid), 0) << req.getErrorMessage().c_str();
      if (certReq) {
        ASSERT_EQ(req.setCertReq(true), 0);
      }
      BinStr der;
      ASSERT_EQ(req.makeTimeStampReq(der), 0) << req.getErrorMessage().c_str();
      BinStr theirs = bin(opensslQuery(std::string("-") + h.opensslHash + (certReq ? " -cert" : "")));
      EXPECT_EQ(queryText(der), queryText(theirs));
      // The AlgorithmIdentifier and the length of hashedMessage.
      EXPECT_NE(hexOf(der).find(h.algorithmId), std::string::npos) << hexOf(der);
      EXPECT_EQ(certReq, hexOf(der).find("0101ff") != std::string::npos);
    }
  }
  // HAS-160 digests are 20 octets.
  PTimeStampRequest has160;
  ASSERT_EQ(has160.setMessageImprint(bin(bytes("abc")), "1 2 410 200004 1 2"), 0);
  BinStr der;
  ASSERT_EQ(has160.makeTimeStampReq(der), 0);
  EXPECT_NE(hexOf(der).find("0414975e810488cf2a3d49838478124afce4b1c78804"), std::string::npos) << hexOf(der);
}

// Policy and nonce: the last value set stands, and a nonce with its high
// bit set is written as a positive INTEGER.
TEST(TimeStampRequest, PolicyAndNonce) {
  PTimeStampRequest req;
  ASSERT_EQ(req.setMessageImprint(bin(bytes(kData)), "1 3 14 3 2 26"), 0);
  ASSERT_EQ(req.setReqPolicy(BinStr("1 2 3 4 9")), 0);
  ASSERT_EQ(req.setReqPolicy(BinStr("1 2 3 4 5")), 0);
  ASSERT_EQ(req.setNonce(binHex("01")), 0);
  ASSERT_EQ(req.setNonce(binHex("80 11 22 33 44 55 66 77")), 0);
  ASSERT_EQ(req.setCertReq(true), 0);
  BinStr der;
  ASSERT_EQ(req.makeTimeStampReq(der), 0);
  const std::string text = queryText(der);
  EXPECT_NE(text.find("Policy OID: 1.2.3.4.5"), std::string::npos) << text;
  EXPECT_NE(text.find("Nonce: 0x8011223344556677"), std::string::npos) << text;
  EXPECT_NE(text.find("Certificate required: yes"), std::string::npos) << text;
  EXPECT_NE(hexOf(der).find("0209008011223344556677"), std::string::npos) << hexOf(der);
}

TEST(TimeStampRequest, Failures) {
  PTimeStampRequest fresh;
  BinStr der;
  EXPECT_EQ(fresh.makeTimeStampReq(der), 1);
  EXPECT_NE(fresh.getErrorMessage().find("The timeStampReq information does not setted."), -1);
  EXPECT_TRUE(der.isEmpty());

  const struct {
    const char* oid;
    int code;
  } kBad[] = {{"1 2 3 4", 1}, {"", 1}, {"1 3 14 3 2 7", 2}, {"1 2 840 113549 1 1 1", 1}};
  for (const auto& k : kBad) {
    PTimeStampRequest req;
    EXPECT_EQ(req.setMessageImprint(bin(bytes(kData)), k.oid), k.code) << k.oid;
  }
  PTimeStampRequest req;
  EXPECT_EQ(req.setReqPolicy(BinStr("not an oid")), 1);
  // A failing setter leaves what was set.
  ASSERT_EQ(req.setMessageImprint(bin(bytes(kData)), "1 3 14 3 2 26"), 0);
  EXPECT_NE(req.setMessageImprint(bin(bytes(kData)), "1 2 3 4"), 0);
  ASSERT_EQ(req.makeTimeStampReq(der), 0);
  EXPECT_EQ(queryText(der), queryText(bin(opensslQuery("-sha1"))));
}
