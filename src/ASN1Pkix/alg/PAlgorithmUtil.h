// The one mapping between the system's algorithm numbers (hash, cipher and
// mode numbers of the providers) and object identifiers / AlgorithmIdentifier
// records, both ways.  OIDs are text of decimal arcs separated by single
// blanks ("1 2 840 113549 1 1 1").  Every operation returns 0 or the code of
// its failing step, with the trail in getErrorMessage(); outputs are written
// only on success.
#pragma once
#include "src/ASN1/PObject.h"
#include "src/ASN1Pkix/RAlgorithmIdentifier.h"

class PAlgorithmUtil : public PObject {
 public:
  // Mode numbers (the providers'): CFB has no identifier here.
  enum : int { kModeECB = 3, kModeCBC = 4, kModeOFB = 6 };

  // The signature algorithm of a key algorithm (its OID) and a hash.
  int makeSignAlgID(const BinStr& keyAlgOid, int hashAlg, RAlgorithmIdentifier& signAlg);
  // A signer info's digestEncryptionAlgorithm: the key algorithm itself for
  // RSA and KCDSA, the signature algorithm for EC keys.
  int makeDigestEncAlgID(const BinStr& keyAlgOid, int hashAlg, RAlgorithmIdentifier& digestEncAlg);
  int getHashAlgFromSignAlg(const RAlgorithmIdentifier& signAlg, int& hashAlg);
  // Whether a signer info's signature algorithm (its OID) fits the signer's
  // key algorithm and the digest: the key algorithm itself, or that key's
  // signature algorithm with that hash.  0; 1 when it does not.
  int checkSignerAlgorithm(const BinStr& keyAlgOid, int hashAlg, const BinStr& signAlgOid);
  // A content-encryption algorithm with its parameters (the IV, or the
  // RC2-CBC parameters, which need an IV of 8 octets).
  int makeSymmetricAlgID(int alg, int mode, const BinStr& iv, RAlgorithmIdentifier& symAlg);
  int makeAlgorithmID(int hashAlg, RAlgorithmIdentifier& digestAlg);
  int makeDigestAlgID(const BinStr& digestOid, RAlgorithmIdentifier& digestAlg);
  int parseHashAlgID(const RAlgorithmIdentifier& hashAlgId, int& hashAlg);
  // A hash or cipher number (and mode, ignored for hashes: pass 0) to OID.
  int code2oid(int alg, BinStr& oid, int mode);
  // OID to number and mode.  A cipher OID needs mode; the RC2 OID takes its
  // number from the RC2 parameter version.
  int oid2code(const char* oid, int& alg, int* mode, int rc2ParamVersion);
};
