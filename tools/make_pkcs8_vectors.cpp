// Writes the frozen PKCS#8 vectors of tests/vectors/pkix/pkcs8: the EC key
// tests/vectors/pkix/keys/ec_pkcs8.der encrypted under the password
// "Golden 1" with each scheme that no outside tool writes (the national
// schemes, NES/NEAT/ARIA PBES2, the 40-bit PBES1 RC2 form, RC2 with 256
// bits).  Run once from the source tree:
//   build/release/tools/make_pkcs8_vectors tests/vectors/pkix
// The test that reads them checks each by a second path (pkcs8_vectors_test).
#include <cstdio>
#include <string>

#include "base/FileUtil.h"
#include "src/ASN1Pkix/pkcs8/PPKCS8.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s tests/vectors/pkix\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  BinStr key;
  if (readWholeFile((dir + "/keys/ec_pkcs8.der").c_str(), key) != 0) {
    std::fprintf(stderr, "cannot read %s/keys/ec_pkcs8.der\n", dir.c_str());
    return 1;
  }
  for (int scheme : {4, 6, 7, 8, 9, 10, 11, 12, 19, 24, 25, 26, 27}) {
    PPKCS8 p;
    p.setPassword("Golden 1");
    p.setAlgorithm(scheme);
    BinStr out;
    if (p.setPrivateKeyInfo(key) != 0 || p.getPKCS8Data(out) != 0) {
      std::fprintf(stderr, "scheme %d: %s\n", scheme, p.getErrorMessage().c_str());
      return 1;
    }
    const std::string path = dir + "/pkcs8/scheme_" + std::to_string(scheme) + ".der";
    if (writeWholeFile(path.c_str(), out) != 0) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
