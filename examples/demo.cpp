// Demonstration: decode a certificate, show its ASN.1 structure (tag,
// length, contents, nesting) and check that it writes back to the same bytes.
//   demo [certificate.der | certificate.pem]
// Without an argument it shows the certificate shipped with it.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/Base64.h"
#include "base/BinStr.h"
#include "base/FileUtil.h"
#include "demo_certificate.h"
#include "src/ASN1/ASN1ObjectIdentifier.h"
#include "src/ASN1/ASN1Sequence.h"
#include "src/ASN1/ASN1Tree.h"

namespace {

const char* universalName(int tag) {
  switch (tag) {
    case 0: return "EOC";
    case 1: return "BOOLEAN";
    case 2: return "INTEGER";
    case 3: return "BIT STRING";
    case 4: return "OCTET STRING";
    case 5: return "NULL";
    case 6: return "OBJECT IDENTIFIER";
    case 10: return "ENUMERATED";
    case 12: return "UTF8String";
    case 16: return "SEQUENCE";
    case 17: return "SET";
    case 18: return "NumericString";
    case 19: return "PrintableString";
    case 20: return "T61String";
    case 22: return "IA5String";
    case 23: return "UTCTime";
    case 24: return "GeneralizedTime";
    case 26: return "VisibleString";
    case 30: return "BMPString";
    default: return "universal";
  }
}

// The top two bits of the identifier octet give the class: 0 universal, 1 application, 2
// context-specific, 3 private. Context-specific has an empty prefix because ASN.1 notation writes
// it as a bare number: 0xA3 >> 6 is 2, so tag number 3 reads "[3]".
std::string tagText(const zd::asn1::TreeNode& n) {
  static const char* const classes[] = {"", "APPLICATION ", "", "PRIVATE "};
  int cls = n.identifier >> 6;
  if (cls == 0) return universalName(n.tagNo);
  return std::string("[") + classes[cls] + std::to_string(n.tagNo) + "]";
}

// Dereferences n.contents without a check, so the caller must pass a node that has contents.
// Universal types with a readable form return early; everything else, other classes included,
// falls through to the hex dump.
std::string contentsText(const zd::asn1::TreeNode& n) {
  const BinStr& c = *n.contents;
  const int tag = n.tagNo;
  if ((n.identifier & 0xC0) == 0) {
    if (tag == 6) {
      // Built from the whole encoding, tag and length included, not from the contents alone. If it
      // does not parse, the octets are shown in hex instead.
      ASN1ObjectIdentifier oid(*n.tlv);
      BinStr text = oid.getOID('.');
      if (oid.getStatus() == 0) return text.c_str();
    }
    if (tag == 1) return c.getLength() == 1 && c.data()[0] ? "TRUE" : "FALSE";
    bool text = tag == 12 || tag == 18 || tag == 19 || tag == 20 || tag == 22 || tag == 23 || tag == 24 || tag == 26;
    if (text) {
      std::string s;
      for (int i = 0; i < c.getLength(); ++i) {
        // Unsigned, so octets from 0x80 up do not turn negative in the range test. A multi-octet
        // UTF-8 character becomes one dot per octet.
        unsigned char b = c.data()[i];
        s += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
      }
      return "\"" + s + "\"";
    }
  }
  // At most 24 octets, 48 hex digits, keep a long key or signature on one line.
  const int shown = c.getLength() < 24 ? c.getLength() : 24;
  BinStr head(c.data(), shown);
  std::string hex = head.toHex().c_str();
  if (shown < c.getLength()) hex += "...";
  return hex;
}

}  // namespace

// Exit status: 0 when the bytes match, 1 when the input cannot be read or decoded, 2 when it
// decodes but writes back differently.
int main(int argc, char** argv) {
  BinStr input;
  std::string source = "the certificate shipped with the demonstration";
  if (argc > 1) {
    source = argv[1];
    if (readWholeFile(argv[1], input) != 0) {
      std::fprintf(stderr, "demo: cannot read %s\n", argv[1]);
      return 1;
    }
  } else {
    input = kDemoCertificate;
  }
  // Input without a PEM header is taken as DER and passes through as this copy.
  BinStr der = input;
  if (input.find("-----BEGIN") >= 0 && pemDecode(input, der) != 0) {
    std::fprintf(stderr, "demo: %s is not PEM\n", source.c_str());
    return 1;
  }

  std::printf("%s: %d octets of DER\n\n", source.c_str(), der.getLength());
  BinStr reencoded, error;
  int rc = zd::asn1::walkTree(der, reencoded, error, [](const zd::asn1::TreeNode& n) {
    std::string line(static_cast<size_t>(2 * n.depth), ' ');
    line += tagText(n);
    line += " (" + std::to_string(n.contentsLength) + ")";
    // A constructed node prints no contents, since its children follow on their own deeper lines.
    // The null test guards the dereference in contentsText.
    if (!n.constructed && n.contents) line += " " + contentsText(n);
    std::printf("%s\n", line.c_str());
  });
  if (rc != 0) {
    std::fprintf(stderr, "\ndemo: not ASN.1: %s\n", error.c_str());
    return 1;
  }

  // A certificate is a SEQUENCE of three: the signed part, the algorithm,
  // the signature.
  ASN1Sequence certificate(der);
  std::printf("\nouter SEQUENCE: %d components\n", certificate.getComponentCount());
  // BER permits several encodings of one value, DER a single one: length 5 may be 81 05 in BER but
  // must be 05 in DER.
  if (reencoded == der) {
    std::printf("re-encoded: %d octets, identical to the input\n", reencoded.getLength());
    return 0;
  }
  std::printf("re-encoded: %d octets, different from the input (the input is BER, not DER)\n",
              reencoded.getLength());
  return 2;
}
