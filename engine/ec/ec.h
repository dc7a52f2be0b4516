// Elliptic curves of the engine: the curve record with its operation slots,
// affine points, SEC 1 point encoding and the six named parameter sets.
// Everything above (ECDSA, scalar multiplication) works through the record
// and never asks which kind of field it has.
#pragma once
#include <cstdint>

#include "engine/bn/bignum.h"

// An affine point (x, y); (0, 0) is the point at infinity.
using EcPoint = BigNumPair;

struct EcCurve;

using EcFieldReduce = int (*)(BigNum* out, const BigNum* a, const BigNum* m);
using EcFieldMul = int (*)(BigNum* out, const BigNum* a, const BigNum* b, const BigNum* m);
using EcFieldSqr = int (*)(BigNum* out, const BigNum* a, const BigNum* m);
using EcFieldInv = int (*)(BigNum* out, const BigNum* a, const BigNum* m);
using EcPointAddFn = void (*)(const EcCurve* c, EcPoint* r, const EcPoint* p, const EcPoint* q);
using EcPointMulFn = void (*)(const EcCurve* c, EcPoint* r, const BigNum* k, const EcPoint* p);
using EcSolveYFn = int (*)(const EcCurve* c, BigNum* y, const BigNum* x);
using EcEncodeFn = void (*)(const EcCurve* c, BigNum* out, const EcPoint* p);
using EcDecodeFn = int (*)(const EcCurve* c, EcPoint* p, const BigNum* in);

struct EcCurve {
  BigNum a;
  BigNum b;
  BigNum sqrtB;  // binary curves: b^(2^(m-1)) mod f
  int32_t fieldBits;
  BigNum modulus;  // reduction polynomial f, or the prime p
  BigNum gx, gy;
  BigNum order;
  uint16_t cofactor;
  EcFieldReduce reduce;
  EcFieldMul mul;
  EcFieldSqr sqr;
  EcFieldInv inv;
  EcPointAddFn pointAdd;
  EcPointMulFn pointMul;
  EcPointMulFn baseMul;  // callers pass the record's own G
  EcSolveYFn solveY;
  EcEncodeFn encodePoint;
  EcDecodeFn decodePoint;
};

// Set-up routines, one per named curve.
void EC_SetCurveK163(EcCurve* c);
void EC_SetCurveC2pnb163v1(EcCurve* c);
void EC_SetCurveSecp160r1(EcCurve* c);
void EC_SetCurveK233(EcCurve* c);
void EC_SetCurveB233(EcCurve* c);
void EC_SetCurveP224(EcCurve* c);
// By engine id (171401 ... 171412); 0 for an id that names no curve.
int EC_SetCurveById(EcCurve* c, int zeftAlgId);

// The base point as a pair.
void EC_BasePoint(const EcCurve* c, EcPoint* g);
// Octet length of one coordinate: (fieldBits + 7) / 8.
int EC_CoordLen(const EcCurve* c);

int EC_IsInfinity(const EcPoint* p);
void EC_SetInfinity(EcPoint* p);
int EC_PointEqual(const EcPoint* p, const EcPoint* q);
// When P or Q is the point at infinity: R = the other one, and 1.
int EC_AddInfinity(EcPoint* r, const EcPoint* p, const EcPoint* q);
// |a| >= |b|, signs ignored.
int BN_GreaterOrEqual(const BigNum* a, const BigNum* b);

// Encoding (uncompressed unless the process-wide switch asks for the
// compressed form) and decoding of all three SEC 1 forms.
extern bool g_ecWriteCompressed;
void EC2M_EncodePoint(const EcCurve* c, BigNum* out, const BigNum* x, const BigNum* y);
void ECP_EncodePoint(const EcCurve* c, BigNum* out, const BigNum* x, const BigNum* y);
int EC2M_DecodePoint(const EcCurve* c, BigNum* x, BigNum* y, const BigNum* in);
int ECP_DecodePoint(const EcCurve* c, BigNum* x, BigNum* y, const BigNum* in);
int EC2M_Decompress(const EcCurve* c, BigNum* y, const BigNum* x, int ybit);
int ECP_Decompress(const EcCurve* c, BigNum* y, const BigNum* x, int ybit);
int EC2M_SolveY(const EcCurve* c, BigNum* y, const BigNum* x);
int ECP_SolveY(const EcCurve* c, BigNum* y, const BigNum* x);
void EC2M_YBit(const EcCurve* c, int* bit, const BigNum* x, const BigNum* y);
void ECP_YBit(const EcCurve* c, int* bit, const BigNum* x, const BigNum* y);
int EC2M_OnCurve(const EcCurve* c, const EcPoint* p);
int ECP_OnCurve(const EcCurve* c, const EcPoint* p);

// Point arithmetic (slots pointAdd, pointMul, baseMul).  R may be P or Q.
void EC2M_PointAdd(const EcCurve* c, EcPoint* r, const EcPoint* p, const EcPoint* q);
void ECP_PointAdd(const EcCurve* c, EcPoint* r, const EcPoint* p, const EcPoint* q);
void EC2M_PointMul(const EcCurve* c, EcPoint* r, const BigNum* k, const EcPoint* p);
void ECP_PointMul(const EcCurve* c, EcPoint* r, const BigNum* k, const EcPoint* p);
// k P for a secret scalar 0 < k < n (the nonces and private keys): a fixed
// schedule for n's length, no branch or address on k's bits (other scalars
// go to EC2M_PointMul).  The binary curves' baseMul.
void EC2M_SecretMul(const EcCurve* c, EcPoint* r, const BigNum* k, const EcPoint* p);
void ECP_BaseMulSecp160r1(const EcCurve* c, EcPoint* r, const BigNum* k, const EcPoint* unused);
void ECP_BaseMulP224(const EcCurve* c, EcPoint* r, const BigNum* k, const EcPoint* unused);
// u1 G + u2 Q, as baseMul, pointMul and pointAdd would give it.
void EC_TwoMul(const EcCurve* c, EcPoint* r, const BigNum* u1, const BigNum* u2, const EcPoint* q);
// The Montgomery ladder's steps, in projective x-coordinates.
void EC2M_LadderAdd(const EcCurve* c, BigNum* x1, BigNum* z1, const BigNum* x2, const BigNum* z2, const BigNum* x);
void EC2M_LadderDouble(const EcCurve* c, BigNum* x, BigNum* z);

// P-224's fixed-base windows: entry 16 i + j is (2 j + 1) 2^(5 i) G for
// i < 45 and j < 16, affine x then y, each in four 64-bit words (least
// significant first) in the Montgomery form of P-224's field code (times
// 2^256 mod p).
extern const uint64_t kP224Windows[720 * 8];
