/*
 * Builds test data by driving the openssl command line through files in the scratch directory. One
 * function writes a number and a random value as a DER SEQUENCE, hashes that file into d1 and
 * hashes d1 into d2, so each step needs the file of the step before. The other runs nothing and
 * just returns config text.
 */
#include "tests/process/common/identify_data.h"

#include <gtest/gtest.h>

namespace zdtest {

Bytes opensslVid(const std::string& idn, const Bytes& random, const char* dgst) {
  const std::string dir = scratchDir();
  const std::string conf = dir + "/hc.cnf", der = dir + "/hc.der", d1 = dir + "/d1", d2 = dir + "/d2";
  if (random.empty()) {
    // The generator takes no empty hex string: the BIT STRING 03 01 00 by hand.
    writeFile(der, tlv(0x30, cat({tlv(0x13, bytes(idn)), hex("03 01 00")})));
  } else {
    writeFile(conf, bytes("asn1=SEQUENCE:hc\n[hc]\nidn=PRINTABLESTRING:" + idn +
                          "\nrnd=FORMAT:HEX,BITSTRING:" + toHex(random) + "\n"));
    openssl("asn1parse -genconf " + shellQuote(conf) + " -noout -out " + shellQuote(der));
  }
  // With -binary the file holds raw digest octets, so the second run hashes the digest itself and
  // not its hex text.
  openssl(std::string("dgst -") + dgst + " -binary -out " + shellQuote(d1) + " " + shellQuote(der));
  openssl(std::string("dgst -") + dgst + " -binary -out " + shellQuote(d2) + " " + shellQuote(d1));
  return readFile(d2);
}

std::string identifyDataExt(const std::string& hashOid, const Bytes& virtualId, const std::string& attrType,
                            const std::string& realName) {
  // Each section names the one after it, so a renamed section must be changed in both places.
  return "subjectAltName=email:h@b.kr,otherName:1.2.410.200004.10.1.1;SEQUENCE:idData\n"
         "[idData]\nrealName=FORMAT:UTF8,UTF8String:" + realName + "\nuserInfo=SEQUENCE:userInfo\n"
         "[userInfo]\nvid=SEQUENCE:vidAttr\n"
         "[vidAttr]\ntype=OID:" + attrType + "\nvalue=SEQUENCE:vid\n"
         "[vid]\nhashAlg=SEQUENCE:alg\nvirtualID=EXPLICIT:0,FORMAT:HEX,OCTETSTRING:" + toHex(virtualId) + "\n"
         "[alg]\nalg=OID:" + hashOid + "\n";
}

}  // namespace zdtest
