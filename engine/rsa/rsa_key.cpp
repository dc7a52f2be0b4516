// RSA key blobs: RSAPrivateKey (up to four primes) and RSAPublicKey, PKCS#1.
#include <cstring>

#include "engine/rsa/rsa.h"
#include "engine/rsa/rsa_der.h"

namespace {

bool readInteger(RsaDerReader& r, BigNum* out) {
  const uint8_t* mag = nullptr;
  int len = 0;
  return r.integer(&mag, &len) && BN_FromBytes(out, mag, len) == 1;
}

}  // namespace

int RSA_DecodePrivateKey(RsaKey* key, const uint8_t* der, int len) {
  if (!key || !der || len < 1) return -1;
  std::memset(key, 0, sizeof *key);
  key->primeCount = 2;
  RsaDerReader outer(der, len);
  RsaDerReader body;
  if (!outer.sequence(&body)) return -1;
  const uint8_t* version = nullptr;
  int versionLen = 0;
  if (!body.integer(&version, &versionLen)) return -1;
  BigNum* fields[8] = {&key->n, &key->e, &key->d, &key->p, &key->q, &key->dP, &key->dQ, &key->qInv};
  for (BigNum* f : fields)
    if (!readInteger(body, f)) return -1;
  if (versionLen > 0 && version[0] != 0 && body.nextIsSequence()) {
    RsaDerReader others;
    if (!body.sequence(&others)) return -1;
    for (int i = 0; i < 2 && !others.atEnd(); ++i) {
      RsaDerReader info;
      if (!others.sequence(&info) || !readInteger(info, &key->otherPrime[i]) ||
          !readInteger(info, &key->otherExponent[i]) || !readInteger(info, &key->otherCoefficient[i]) ||
          !info.atEnd()) {
        return -1;
      }
      key->primeCount += 1;
    }
    if (!others.atEnd()) return -1;  // a third OtherPrimeInfo
  }
  if (!body.atEnd()) return -1;
  if (BN_BitLength(&key->n) > RSA_MAX_BITS) return -1;
  return 1;
}

int RSA_DecodePublicKey(RsaKey* key, const uint8_t* der, int len) {
  if (!key || !der || len < 1) return -1;
  std::memset(key, 0, sizeof *key);
  key->primeCount = 2;
  RsaDerReader outer(der, len);
  RsaDerReader body;
  if (!outer.sequence(&body) || !readInteger(body, &key->n) || !readInteger(body, &key->e) || !body.atEnd()) {
    return -1;
  }
  if (BN_BitLength(&key->n) > RSA_MAX_BITS) return -1;
  return 1;
}

namespace {

// Writes the INTEGERs as one SEQUENCE; with out null only measures.
int writeSequence(const BigNum* const* values, int count, bool version, int versionValue,
                  const RsaDerSequence* inner, int innerCount, uint8_t* out) {
  RsaDerWriter w(out);
  int body = version ? RsaDerWriter::smallIntegerSize() : 0;
  for (int i = 0; i < count; ++i) body += RsaDerWriter::integerSize(values[i]);
  int innerBody = 0;
  for (int i = 0; i < innerCount; ++i) innerBody += RsaDerWriter::sequenceSize(inner[i].bodySize());
  if (innerCount > 0) body += RsaDerWriter::sequenceSize(innerBody);
  const int total = RsaDerWriter::sequenceSize(body);
  if (!out) return total;
  w.sequenceHeader(body);
  if (version) w.smallInteger(versionValue);
  for (int i = 0; i < count; ++i) w.integer(values[i]);
  if (innerCount > 0) {
    w.sequenceHeader(innerBody);
    for (int i = 0; i < innerCount; ++i) {
      w.sequenceHeader(inner[i].bodySize());
      for (int j = 0; j < inner[i].count; ++j) w.integer(inner[i].values[j]);
    }
  }
  return total;
}

}  // namespace

int RSA_EncodePrivateKey(const RsaKey* key, uint8_t* out) {
  const BigNum* fields[8] = {&key->n, &key->e, &key->d, &key->p, &key->q, &key->dP, &key->dQ, &key->qInv};
  RsaDerSequence others[2];
  const int extra = key->primeCount > 2 ? (key->primeCount > 4 ? 2 : key->primeCount - 2) : 0;
  for (int i = 0; i < extra; ++i) {
    others[i].values[0] = &key->otherPrime[i];
    others[i].values[1] = &key->otherExponent[i];
    others[i].values[2] = &key->otherCoefficient[i];
    others[i].count = 3;
  }
  return writeSequence(fields, 8, true, extra > 0 ? 1 : 0, others, extra, out);
}

int RSA_PrivateKeyLength(const RsaKey* key) {
  const BigNum* fields[8] = {&key->n, &key->e, &key->d, &key->p, &key->q, &key->dP, &key->dQ, &key->qInv};
  return writeSequence(fields, 8, true, 0, nullptr, 0, nullptr);
}

int RSA_EncodePublicKey(const RsaKey* key, uint8_t* out) {
  const BigNum* fields[2] = {&key->n, &key->e};
  return writeSequence(fields, 2, false, 0, nullptr, 0, out);
}

int RSA_PublicKeyLength(const RsaKey* key) { return RSA_EncodePublicKey(key, nullptr); }

int RSA_ParseExponent(uint32_t* e, const uint8_t* der, int len) {
  if (!der || len < 1) {
    *e = 65537;
    return 1;
  }
  if (len < 3 || der[0] != 0x02 || der[1] < 1 || der[1] > 4 || len != der[1] + 2) return -1;
  uint32_t v = 0;
  for (int i = 0; i < der[1]; ++i) v = (v << 8) | der[2 + i];
  *e = v;
  return 1;
}
