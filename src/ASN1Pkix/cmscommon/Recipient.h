// The recipient side of the enveloped formats, shared by the builders and
// processors of EnvelopedData and SignedAndEnvelopedData and by the
// file-streamed messages: how a certificate names its holder in a
// RecipientInfo (issuer and serial, or the SHA-1 of its public-key bits),
// the key-transport RecipientInfo built for a CEK, and the CEK recovered
// from one with the holder's private key.
#pragma once
#include "base/BinStr.h"
#include "src/ASN1Pkix/RCertificate.h"
#include "src/ASN1Pkix/cms/RRecipientInfo.h"

class KeyMemo;

namespace zd::env {

// IssuerAndSerialNumber of a certificate.  The serial goes over as the
// certificate's INTEGER contents, sign octet and all, so that it compares
// equal whatever its form.  0, or 1 (serial), 2 (issuer), 3 (record) with
// the trail in err.
int issuerAndSerialOf(RTBSCertificate& tbs, RIssuerAndSerialNumber& out, BinStr& err);
// The key identifier this system names recipients by: the SHA-1 of the
// subjectPublicKey bits (the certificate's own extension is not read).
// 0, or 1 (key bits), 2 (digest) with err.
int keyIdOf(RTBSCertificate& tbs, BinStr& keyId, BinStr& err);

// Who the holder of a certificate is, for finding its RecipientInfo.
struct Identity {
  RRDNSequence issuer;
  BinStr serial;  // INTEGER contents, sign octet included
  BinStr keyId;   // keyIdOf
};
// 0, or 1 the certificate does not decode, 2 the serial, 3 the key bits,
// 4 the digest, with err.
int identityOf(const BinStr& certDER, Identity& out, BinStr& err);
// Whether rid names the holder.  Names compare by value (or by a DN text
// that lost nothing), serials by every contents octet; an empty key
// identifier never matches.  0 and match set, or 1 (rid unreadable), with err.
int ridMatches(RRecipientIdentifier& rid, const Identity& me, bool& match, BinStr& err);

// Options of a key-transport RecipientInfo.
struct KeyTransport {
  bool byKeyId = false;  // rid subjectKeyIdentifier (version 2), else issuerAndSerialNumber (0)
  bool oaep = false;     // RSAES-OAEP with the default parameters
  // keyEncryptionAlgorithm: rsaEncryption with NULL parameters (or the
  // key's own identifier for other keys), or, when false, the
  // certificate's SubjectPublicKeyInfo algorithm exactly as carried.
  bool namedAlgorithm = true;
};
// Steps of keyTransRecipientInfo, for the callers' own codes.
enum class KtriFault { kNone, kKeyInfo, kKeyId, kRid, kAlgorithm, kEncrypt, kEncode };
// The KeyTransRecipientInfo (wrapped as RecipientInfo, its DER) carrying cek
// to the holder of the decoded certificate tbs.  With a memo (may be null),
// the public key kept for the same SubjectPublicKeyInfo bytes encrypts, and
// a key decoded now is kept; likewise for decryptContentKey's private key.
KtriFault keyTransRecipientInfo(RTBSCertificate& tbs, const BinStr& cek, const KeyTransport& how, BinStr& out,
                                BinStr& err, KeyMemo* memo = nullptr);

// The CEK from a matched KeyTransRecipientInfo with the holder's decrypted
// PrivateKeyInfo: RSAES-OAEP when the algorithm says so (its parameters must
// be the defaults), PKCS#1 v1.5 otherwise.  0; 1 OAEP parameters that do not
// decode, 2 OAEP parameters other than the defaults, 3 a key-encryption
// algorithm other than rsaEncryption and RSAES-OAEP, 4108 a key that does
// not decode, 4116 any other failure of the decryption; with err.
int decryptContentKey(const BinStr& privateKeyInfo, RKeyTransRecipientInfo& ktri, BinStr& cek, BinStr& err,
                      KeyMemo* memo = nullptr);

}  // namespace zd::env
