#include "engine/share/shamir.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/platform.h"
#include "engine/rand/rand.h"

// Random octets come from the engine's pool in blocks: every draw of the
// pool gathers the machine's entropy afresh, so a draw per octet made a
// large secret take minutes.  Every octet taken is wiped from the block.
constexpr int32_t kShareRandomBlock = 4096;
// The x values: the odd octets below 128.
constexpr int32_t kShareXCount = 64;

struct ShareRandom {
  uint8_t block[kShareRandomBlock];
  int32_t pos;
  int32_t len;
  int64_t octetsLeft;  // secret octets still to share, which size the next block
  int32_t perOctet;    // random octets one secret octet is expected to take
  uint8_t xs[kShareXCount];  // the x values, permuted anew for every octet
};

// The next random octet; false when the pool could not give one (never a
// predictable fallback).
static bool ShareRandomOctet(ShareRandom* r, uint32_t* v) {
  if (r->pos == r->len) {
    int64_t want = r->octetsLeft * r->perOctet;
    if (want < 64) want = 64;
    r->len = static_cast<int32_t>(want < kShareRandomBlock ? want : kShareRandomBlock);
    r->pos = 0;
    if (!RandBytes(r->block, r->len)) {
      r->len = 0;
      return false;
    }
  }
  *v = r->block[r->pos];
  r->block[r->pos++] = 0;
  return true;
}

// Steps of the shuffle of the x values are taken in groups whose numbers of
// choices multiply to at most 2^62, one 64-bit draw per group (a draw is
// taken again less than once in four).
static int32_t ShareGroupEnd(int32_t from, int32_t n) {
  uint64_t choices = 1;
  int32_t end = from;
  while (end < n && choices * static_cast<uint64_t>(kShareXCount - end) <= (uint64_t(1) << 62)) {
    choices *= static_cast<uint64_t>(kShareXCount - end);
    ++end;
  }
  return end;
}

// A uniform value below bound (2 .. 2^62) from eight octets, drawing again
// at or above the largest multiple of bound below 2^64.
static bool ShareRandomBelow(ShareRandom* r, uint64_t bound, uint64_t* v) {
  // 2^64 mod bound; none is taken again when bound divides 2^64.
  const uint64_t excess = (uint64_t(0) - bound) % bound;
  for (;;) {
    uint64_t u = 0;
    for (int k = 0; k < 8; ++k) {
      uint32_t o = 0;
      if (!ShareRandomOctet(r, &o)) return false;
      u = (u << 8) | o;
    }
    if (excess == 0 || u < uint64_t(0) - excess) {
      *v = u % bound;
      zd::secureWipe(&u, sizeof u);
      return true;
    }
  }
}

// The first n x values of a uniformly random order of all 64, as drawing
// each one uniformly among those not yet taken gives them: a Fisher-Yates
// shuffle whose choices are the mixed-radix digits of one draw per group.
static bool ShareDrawXs(ShareRandom* r, int32_t n) {
  for (int32_t from = 0; from < n;) {
    const int32_t end = ShareGroupEnd(from, n);
    uint64_t choices = 1;
    for (int32_t s = from; s < end; ++s) choices *= static_cast<uint64_t>(kShareXCount - s);
    uint64_t digits = 0;
    if (choices > 1 && !ShareRandomBelow(r, choices, &digits)) return false;
    for (int32_t s = from; s < end; ++s) {
      const uint64_t k = static_cast<uint64_t>(kShareXCount - s);
      const int32_t pick = s + static_cast<int32_t>(digits % k);
      digits /= k;
      const uint8_t x = r->xs[pick];
      r->xs[pick] = r->xs[s];
      r->xs[s] = x;
    }
    from = end;
  }
  return true;
}

// ---- field ---------------------------------------------------------------

uint32_t GF256_Add(uint32_t a, uint32_t b) { return a ^ b; }

uint32_t GF256_Mul(uint32_t a, uint32_t b) {
  if (a == 0 || b == 0) return 0;
  return Gf256ExpTable[(Gf256LogTable[a] + Gf256LogTable[b]) % 255];
}

uint32_t GF256_Div(uint32_t a, uint32_t b) {
  if (a == 0) return 0;
  int32_t d = (static_cast<int32_t>(Gf256LogTable[a]) - static_cast<int32_t>(Gf256LogTable[b])) % 255;
  if (d < 0) d += 255;
  return Gf256ExpTable[d];
}

int32_t GF256_Log(uint32_t a) { return a == 0 ? -1 : static_cast<int32_t>(Gf256LogTable[a & 0xFF]); }

void GF256_FromInt(uint32_t* e, int32_t v) { *e = static_cast<uint32_t>(((v % 256) + 256) % 256); }

int GF256_Equal(uint32_t a, uint32_t b) { return a == b ? 1 : 0; }

// ---- polynomials -----------------------------------------------------------

void POLY_Init(Gf256Poly* p, int32_t d) {
  if (d < 0) d = 0;
  if (d >= kGf256PolyMax) d = kGf256PolyMax - 1;
  p->degree = p->capacity = d;
  std::memset(p->coefficient, 0, sizeof(uint32_t) * static_cast<size_t>(d + 1));
}

void POLY_Assign(Gf256Poly* dst, const Gf256Poly* src) {
  if (dst == src) return;
  dst->degree = src->degree;
  dst->capacity = src->capacity;
  std::memcpy(dst->coefficient, src->coefficient, sizeof(uint32_t) * static_cast<size_t>(src->capacity + 1));
}

void POLY_SetCoef(Gf256Poly* p, int32_t i, uint32_t v) {
  if (i < 0 || i > p->capacity) return;
  p->coefficient[i] = v;
  POLY_FixDegree(p);
}

uint32_t POLY_GetCoef(const Gf256Poly* p, int32_t i) {
  return (i < 0 || i > p->capacity) ? 0 : p->coefficient[i];
}

void POLY_FixDegree(Gf256Poly* p) {
  int32_t d = p->capacity;
  while (d > 0 && p->coefficient[d] == 0) --d;
  p->degree = d;
}

uint32_t POLY_Eval(const Gf256Poly* p, uint32_t x) {
  uint32_t sum = 0, power = 1;
  for (int32_t i = 0; i <= p->degree; ++i) {
    sum ^= GF256_Mul(p->coefficient[i], power);
    power = GF256_Mul(power, x);
  }
  return sum;
}

void POLY_Add(Gf256Poly* out, const Gf256Poly* a, const Gf256Poly* b) {
  const Gf256Poly* big = a->degree > b->degree ? a : b;
  const Gf256Poly* small = big == a ? b : a;
  Gf256Poly r;
  POLY_Assign(&r, big);
  // The copy keeps its degree even when the top coefficients cancel.
  for (int32_t i = 0; i <= small->degree; ++i) r.coefficient[i] = a->coefficient[i] ^ b->coefficient[i];
  POLY_Assign(out, &r);
}

void POLY_Mul(Gf256Poly* out, const Gf256Poly* a, const Gf256Poly* b) {
  Gf256Poly r;
  POLY_Init(&r, a->degree + b->degree);
  for (int32_t i = 0; i <= a->degree; ++i)
    for (int32_t j = 0; j <= b->degree && i + j <= r.capacity; ++j)
      r.coefficient[i + j] ^= GF256_Mul(a->coefficient[i], b->coefficient[j]);
  POLY_FixDegree(&r);
  POLY_Assign(out, &r);
}

// ---- points ----------------------------------------------------------------

void POINT_Clear(SharePoint* pt) { pt->x = pt->y = 0; }
void POINT_Set(SharePoint* pt, uint32_t x, uint32_t y) {
  pt->x = x;
  pt->y = y;
}

void POINTS_Init(SharePointList* list) {
  for (auto& pt : list->points) POINT_Clear(&pt);
  list->count = 0;
}

int POINTS_Append(SharePointList* list, uint32_t x, uint32_t y) {
  if (list->count >= kGf256PolyMax) return 0;
  POINT_Set(&list->points[list->count++], x, y);
  return 1;
}

int POINTS_DistinctX(const SharePointList* list) {
  for (int32_t i = 0; i < list->count; ++i)
    for (int32_t j = i + 1; j < list->count; ++j)
      if (list->points[i].x == list->points[j].x) return 0;
  return 1;
}

void POLY_LagrangeTerm(Gf256Poly* out, const SharePointList* points, int32_t k) {
  Gf256Poly p, l;
  POLY_Init(&p, 0);
  POLY_SetCoef(&p, 0, points->points[k].y);
  for (int32_t j = 0; j < points->count; ++j) {
    if (j == k) continue;
    // In characteristic 2, (X - x_j) / (x_k - x_j) = X/d + x_j/d with d = x_j + x_k.
    uint32_t d = points->points[j].x ^ points->points[k].x;
    POLY_Init(&l, 1);
    POLY_SetCoef(&l, 1, GF256_Div(1, d));
    POLY_SetCoef(&l, 0, GF256_Div(points->points[j].x, d));
    POLY_Mul(&p, &p, &l);
  }
  POLY_Assign(out, &p);
}

void POLY_Interpolate(Gf256Poly* out, const SharePointList* points) {
  Gf256Poly sum, term;
  POLY_Init(&sum, 0);
  for (int32_t k = 0; k < points->count; ++k) {
    POLY_LagrangeTerm(&term, points, k);
    POLY_Add(&sum, &sum, &term);
  }
  POLY_Assign(out, &sum);
}

// ---- splitting ---------------------------------------------------------------

int SHARE_InitContext(ShareContext* ctx, int32_t n, int32_t t) {
  std::memset(ctx, 0, sizeof *ctx);
  if (n < 1 || n > kShareMaxShares || t < 1 || t > n) return 0;
  ctx->n = n;
  ctx->t = t;
  ctx->capacity = kShareStagingCapacity;
  return 1;
}

int SHARE_AllocBuffers(ShareContext* ctx) {
  for (int32_t i = 0; i < ctx->n; ++i) {
    ctx->staging[i] = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(ctx->capacity), 1));
    ctx->staged[i] = ctx->written[i] = 0;
    if (!ctx->staging[i]) {
      SHARE_FreeBuffers(ctx);
      return 0;
    }
  }
  return 1;
}

void SHARE_FreeBuffers(ShareContext* ctx) {
  for (int32_t i = 0; i < ctx->n; ++i) {
    if (ctx->staging[i]) {
      zd::secureWipe(ctx->staging[i], static_cast<size_t>(ctx->capacity));
      std::free(ctx->staging[i]);
    }
    ctx->staging[i] = nullptr;
  }
}

int SHARE_ContainsX(const uint32_t* xs, int32_t last, uint32_t x) {
  for (int32_t i = 0; i < last; ++i)
    if (xs[i] == x) return 1;
  return 0;
}

int SHARE_Flush(ShareContext* ctx, ShareBuffer* shares) {
  for (int32_t i = 0; i < ctx->n; ++i) {
    if (ctx->staged[i] == 0) continue;
    if (shares[i].len < ctx->written[i] + ctx->staged[i]) return 0;
    std::memcpy(shares[i].data + ctx->written[i], ctx->staging[i], static_cast<size_t>(ctx->staged[i]));
    ctx->written[i] += ctx->staged[i];
    ctx->staged[i] = 0;
  }
  return 1;
}

// a x for every a and each of the 64 x values (row k is x = 2k + 1): one
// lookup a product, where the tables of logarithms take three and a
// reduction.  Built by the compiler.
struct ShareXProducts {
  uint8_t row[kShareXCount][256];
};

constexpr ShareXProducts shareMakeXProducts() {
  ShareXProducts p{};
  for (int k = 0; k < kShareXCount; ++k) {
    const uint32_t logX = kGf256Tables.log[2 * k + 1];
    for (int a = 1; a < 256; ++a) p.row[k][a] = static_cast<uint8_t>(kGf256Tables.exp[(kGf256Tables.log[a] + logX) % 255]);
  }
  return p;
}

constexpr ShareXProducts kShareXProducts = shareMakeXProducts();

int SHARE_EmitPoints(ShareContext* ctx, const Gf256Poly* poly, ShareBuffer* shares) {
  ShareRandom* r = ctx->random;
  if (!r || !ShareDrawXs(r, ctx->n)) return 0;
  // f(x) of every share's x by Horner's rule, the shares side by side so
  // that their chains of lookups overlap.
  const int32_t n = ctx->n;
  const uint8_t* rows[kShareMaxShares];
  uint8_t ys[kShareMaxShares];
  const int32_t degree = poly->degree < 0 ? 0 : poly->degree;
  for (int32_t j = 0; j < n; ++j) {
    rows[j] = kShareXProducts.row[r->xs[j] >> 1];
    ys[j] = static_cast<uint8_t>(poly->coefficient[degree]);
  }
  for (int32_t i = degree - 1; i >= 0; --i) {
    const uint8_t c = static_cast<uint8_t>(poly->coefficient[i]);
    for (int32_t j = 0; j < n; ++j) ys[j] = static_cast<uint8_t>(rows[j][ys[j]] ^ c);
  }
  for (int32_t j = 0; j < n; ++j) {
    uint8_t* st = ctx->staging[j];
    st[ctx->staged[j]++] = r->xs[j];
    st[ctx->staged[j]++] = ys[j];
    if (ctx->staged[j] >= ctx->capacity && !SHARE_Flush(ctx, shares)) return 0;
  }
  return 1;
}

int SHARE_SplitByte(ShareContext* ctx, uint32_t v, ShareBuffer* shares) {
  if (!ctx->random) return 0;
  Gf256Poly f;
  POLY_Init(&f, ctx->t - 1);
  POLY_SetCoef(&f, 0, v);
  // Coefficients are uniform over the non-zero elements, so the polynomial has
  // degree exactly t - 1 and every set of fewer than t shares says nothing.
  int ok = 1;
  for (int32_t i = 1; ok && i < ctx->t; ++i) {
    uint32_t c = 0;
    while (ok && c == 0) ok = ShareRandomOctet(ctx->random, &c);
    POLY_SetCoef(&f, i, c);
  }
  if (ok) ok = SHARE_EmitPoints(ctx, &f, shares);
  zd::secureWipe(f.coefficient, sizeof(uint32_t) * static_cast<size_t>(f.capacity + 1));
  return ok;
}

int SHARE_Split(ShareContext* ctx, const ShareBuffer* secret, ShareBuffer* shares) {
  if (ctx->n < 1 || !SHARE_AllocBuffers(ctx)) return 0;
  ShareRandom* r = new (std::nothrow) ShareRandom;
  if (!r) {
    SHARE_FreeBuffers(ctx);
    return 0;
  }
  r->pos = r->len = 0;
  r->octetsLeft = secret->len;
  // t - 1 coefficients (a zero drawn again) and eight octets per group of
  // the shuffle.
  int32_t groups = 0;
  for (int32_t from = 0; from < ctx->n; ++groups) from = ShareGroupEnd(from, ctx->n);
  r->perOctet = ctx->t + 8 * groups;
  for (int32_t i = 0; i < kShareXCount; ++i) r->xs[i] = static_cast<uint8_t>(2 * i + 1);
  ctx->random = r;
  int ok = 1;
  for (int32_t i = 0; ok && i < secret->len; ++i, --r->octetsLeft) ok = SHARE_SplitByte(ctx, secret->data[i], shares);
  if (ok) ok = SHARE_Flush(ctx, shares);
  if (ok)
    for (int32_t i = 0; i < ctx->n; ++i) shares[i].len = ctx->written[i];
  ctx->random = nullptr;
  zd::secureWipe(r, sizeof *r);
  delete r;
  SHARE_FreeBuffers(ctx);
  return ok;
}

// ---- combining ---------------------------------------------------------------

int SHARE_CombineByte(ShareContext* ctx, ShareBuffer* out, const SharePoint* points) {
  const int32_t t = ctx->t;
  uint8_t set[32] = {};
  for (int32_t k = 0; k < t; ++k) {
    const uint32_t x = points[k].x & 0xFF;
    if (set[x >> 3] & (1u << (x & 7))) return 0;  // two shares at one x
    set[x >> 3] = static_cast<uint8_t>(set[x >> 3] | (1u << (x & 7)));
  }
  if (std::memcmp(set, ctx->lagrangeSet, sizeof set) != 0) {
    // L_k(0) = prod over j != k of x_j / (x_j - x_k), with - being + here;
    // summed as logarithms.
    for (int32_t k = 0; k < t; ++k) {
      const uint32_t xk = points[k].x & 0xFF;
      int32_t log = 0;
      bool zero = false;  // another point at x = 0 makes the product 0
      for (int32_t j = 0; j < t; ++j) {
        if (j == k) continue;
        const uint32_t xj = points[j].x & 0xFF;
        zero = zero || xj == 0;
        log += static_cast<int32_t>(Gf256LogTable[xj]) - static_cast<int32_t>(Gf256LogTable[xj ^ xk]);
      }
      log %= 255;
      if (log < 0) log += 255;
      ctx->lagrange[xk] = zero ? 0 : static_cast<uint8_t>(Gf256ExpTable[log]);
    }
    std::memcpy(ctx->lagrangeSet, set, sizeof set);
  }
  uint32_t v = 0;
  for (int32_t k = 0; k < t; ++k) v ^= GF256_Mul(points[k].y & 0xFF, ctx->lagrange[points[k].x & 0xFF]);
  int32_t& count = ctx->written[0];
  if (out->len < count + 1) return 0;
  out->data[count++] = static_cast<uint8_t>(v);
  return 1;
}

int SHARE_Combine(ShareContext* ctx, const ShareBuffer* shares, ShareBuffer* out) {
  if (ctx->t < 1 || ctx->t > kShareMaxShares) {
    out->len = 0;
    return 0;
  }
  int32_t pos[kShareMaxShares] = {};
  SharePoint pts[kShareMaxShares];
  ctx->written[0] = 0;
  std::memset(ctx->lagrangeSet, 0, sizeof ctx->lagrangeSet);  // no set of x values yet
  for (;;) {
    for (int32_t k = 0; k < ctx->t; ++k) {
      const ShareBuffer& s = shares[k];
      uint32_t x = 0, y = 0;
      // A pair whose x is 0 carries nothing (the split never writes one).
      for (;;) {
        if (pos[k] + 2 > s.len) {
          out->len = ctx->written[0];
          return 1;
        }
        GF256_FromInt(&x, static_cast<int8_t>(s.data[pos[k]]));
        GF256_FromInt(&y, static_cast<int8_t>(s.data[pos[k] + 1]));
        pos[k] += 2;
        if (x != 0) break;
      }
      POINT_Set(&pts[k], x, y);
    }
    if (!SHARE_CombineByte(ctx, out, pts)) {
      out->len = ctx->written[0];
      return 0;
    }
  }
}

int SHARE_Encode(const ShareBuffer* secret, ShareBuffer shares[], int n, int t) {
  ShareContext ctx;
  if (!SHARE_InitContext(&ctx, n, t)) return 0;
  return SHARE_Split(&ctx, secret, shares);
}

int SHARE_Decode(const ShareBuffer shares[], int count, ShareBuffer* out) {
  ShareContext ctx;
  if (!SHARE_InitContext(&ctx, count, count)) {
    out->len = 0;
    return 0;
  }
  return SHARE_Combine(&ctx, shares, out);
}

// ---- engine entry points ---------------------------------------------------

int ZEFT_SecretShareEncode(unsigned char* out, int* totalLen, int* shareLen, const unsigned char* secret,
                           int len, int n, int t) {
  if (!out || !totalLen || !shareLen || len < 0 || (len > 0 && !secret)) return 1;
  if (n < 1 || n > kShareMaxShares || t < 1 || t > n) return 1;
  // All n shares, and the total length reported, must fit an int.
  if ((2 * static_cast<int64_t>(len) + 1) * n > INT32_MAX) return 1;
  ShareBuffer shares[kShareMaxShares] = {};
  const size_t room = 2 * static_cast<size_t>(len) + 1;
  int rc = 1;
  for (int i = 0; i < n; ++i) {
    shares[i].data = static_cast<uint8_t*>(std::calloc(room, 1));
    shares[i].len = 2 * len;
    if (!shares[i].data) goto done;
  }
  {
    ShareBuffer s{const_cast<uint8_t*>(secret), len};
    if (!SHARE_Encode(&s, shares, n, t)) goto done;
  }
  *shareLen = shares[0].len;
  *totalLen = n * shares[0].len;
  for (int i = 0; i < n; ++i)
    std::memcpy(out + static_cast<size_t>(i) * static_cast<size_t>(*shareLen), shares[i].data,
                static_cast<size_t>(*shareLen));
  rc = 0;
done:
  for (int i = 0; i < n; ++i)
    if (shares[i].data) {
      zd::secureWipe(shares[i].data, room);
      std::free(shares[i].data);
    }
  return rc;
}

int ZEFT_SecretShareDecode(unsigned char* out, int* outLen, const unsigned char* shares, int sharesLen,
                           int count) {
  if (!out || !outLen || sharesLen < 0 || (sharesLen > 0 && !shares)) return 1;
  if (count < 1 || count > kShareMaxShares || sharesLen % count != 0) return 1;
  const int each = sharesLen / count;
  ShareBuffer in[kShareMaxShares];
  for (int i = 0; i < count; ++i)
    in[i] = ShareBuffer{const_cast<uint8_t*>(shares) + static_cast<size_t>(i) * static_cast<size_t>(each), each};
  uint8_t* area = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(sharesLen) + 1, 1));
  if (!area) return 1;
  ShareBuffer res{area, each};
  int rc = 1;
  if (SHARE_Decode(in, count, &res)) {
    std::memcpy(out, area, static_cast<size_t>(res.len));
    *outLen = res.len;
    rc = 0;
  }
  zd::secureWipe(area, static_cast<size_t>(sharesLen) + 1);
  std::free(area);
  return rc;
}
