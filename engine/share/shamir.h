// Shamir secret sharing over GF(2^8): every octet of a secret is shared on
// its own with a random polynomial, and shares are combined by Lagrange
// interpolation at 0.  Share i holds one (x, y) octet pair per secret octet.
#pragma once
#include <cstdint>

// ---- GF(2^8) modulo x^8 + x^4 + x^3 + x^2 + 1 (0x11D) -------------------
// exp[i] = 2^i for i < 255; log[exp[i]] = i (log[0] unused).  Built by the
// compiler, so nothing is filled at load time.
struct Gf256Tables {
  uint32_t exp[255];
  uint32_t log[256];
};

constexpr Gf256Tables gf256MakeTables() {
  Gf256Tables t{};
  uint32_t v = 1;
  for (int i = 0; i < 255; ++i) {
    t.exp[i] = v;
    t.log[v] = static_cast<uint32_t>(i);
    v <<= 1;
    if (v & 0x100) v ^= 0x11D;
  }
  return t;
}

inline constexpr Gf256Tables kGf256Tables = gf256MakeTables();
inline constexpr const uint32_t* Gf256ExpTable = kGf256Tables.exp;
inline constexpr const uint32_t* Gf256LogTable = kGf256Tables.log;

uint32_t GF256_Add(uint32_t a, uint32_t b);
uint32_t GF256_Mul(uint32_t a, uint32_t b);
uint32_t GF256_Div(uint32_t a, uint32_t b);  // b must not be 0
int32_t GF256_Log(uint32_t a);               // -1 for 0
void GF256_FromInt(uint32_t* e, int32_t v);  // v in -256..255
int GF256_Equal(uint32_t a, uint32_t b);

// ---- polynomials and point lists ----------------------------------------
constexpr int32_t kGf256PolyMax = 1000;

struct Gf256Poly {
  int32_t degree;
  int32_t capacity;  // highest index that may be set
  uint32_t coefficient[kGf256PolyMax];
};

struct SharePoint {
  uint32_t x;
  uint32_t y;
};

struct SharePointList {
  SharePoint points[kGf256PolyMax];
  int32_t count;
};

void POLY_Init(Gf256Poly* p, int32_t d);
void POLY_Assign(Gf256Poly* dst, const Gf256Poly* src);
void POLY_SetCoef(Gf256Poly* p, int32_t i, uint32_t v);
uint32_t POLY_GetCoef(const Gf256Poly* p, int32_t i);
void POLY_FixDegree(Gf256Poly* p);
uint32_t POLY_Eval(const Gf256Poly* p, uint32_t x);
void POLY_Add(Gf256Poly* out, const Gf256Poly* a, const Gf256Poly* b);
void POLY_Mul(Gf256Poly* out, const Gf256Poly* a, const Gf256Poly* b);

void POINT_Clear(SharePoint* pt);
void POINT_Set(SharePoint* pt, uint32_t x, uint32_t y);
void POINTS_Init(SharePointList* list);
int POINTS_Append(SharePointList* list, uint32_t x, uint32_t y);  // 0 when full
int POINTS_DistinctX(const SharePointList* list);
void POLY_LagrangeTerm(Gf256Poly* out, const SharePointList* points, int32_t k);
void POLY_Interpolate(Gf256Poly* out, const SharePointList* points);

// ---- splitting and combining --------------------------------------------
// Only 64 distinct x values exist (odd, below 128), so no split can make
// more shares and no valid combination can use more.
constexpr int32_t kShareMaxShares = 64;
constexpr int32_t kShareStagingCapacity = 4096;

struct ShareBuffer {
  uint8_t* data;
  int32_t len;
};

// Splitting: random octets taken from the pool in blocks (shamir.cpp).
struct ShareRandom;

struct ShareContext {
  int32_t n;  // number of shares
  int32_t t;  // threshold; the polynomial degree is t - 1
  int32_t capacity;
  uint8_t* staging[kShareMaxShares];
  int32_t staged[kShareMaxShares];
  int32_t written[kShareMaxShares];  // when combining, written[0] counts the secret octets
  // Combining: the Lagrange coefficients at 0, by x, of the x values in
  // lagrangeSet (a bit per x); reused while the next octet's points have
  // the same x values.
  uint8_t lagrangeSet[32];
  uint8_t lagrange[256];
  ShareRandom* random;  // while SHARE_Split runs
};

// 1, or 0 when n or t are out of range (0, above 64, t above n).
int SHARE_InitContext(ShareContext* ctx, int32_t n, int32_t t);
int SHARE_AllocBuffers(ShareContext* ctx);
void SHARE_FreeBuffers(ShareContext* ctx);
int SHARE_ContainsX(const uint32_t* xs, int32_t last, uint32_t x);
int SHARE_Flush(ShareContext* ctx, ShareBuffer* shares);
int SHARE_EmitPoints(ShareContext* ctx, const Gf256Poly* poly, ShareBuffer* shares);
int SHARE_SplitByte(ShareContext* ctx, uint32_t v, ShareBuffer* shares);
// f(0) of the t points as the sum of y_k L_k(0): O(t) when the x values are
// those of the octet before, O(t^2) otherwise.  0 for a repeated x.
int SHARE_CombineByte(ShareContext* ctx, ShareBuffer* out, const SharePoint* points);
int SHARE_Split(ShareContext* ctx, const ShareBuffer* secret, ShareBuffer* shares);
int SHARE_Combine(ShareContext* ctx, const ShareBuffer* shares, ShareBuffer* out);

int SHARE_Encode(const ShareBuffer* secret, ShareBuffer shares[], int n, int t);
int SHARE_Decode(const ShareBuffer shares[], int count, ShareBuffer* out);

// Engine entry points: 0, or 1 when the split or combination fails.
int ZEFT_SecretShareEncode(unsigned char* out, int* totalLen, int* shareLen, const unsigned char* secret,
                           int len, int n, int t);
int ZEFT_SecretShareDecode(unsigned char* out, int* outLen, const unsigned char* shares, int sharesLen,
                           int count);
