// The value of monomials, polynomials and series, computed by enumeration,
// independently of the library's algorithms: the oracle of the value tests.
//
// API first (namespace kelo::testing):
//   NEG, POS                 D = -infinity (nothing reached), D = +infinity
//   Value                    D(g) for the integers g of a window [g0, g0 + d.size())
//   value_of(m | P | s, g0, g1)   the value of a monomial, polynomial or series on [g0, g1)
//   vsum, vmeet              pointwise max (the sum) and min (the greatest lower bound)
//   vproduct                 max-plus convolution (the product), windows starting at 0
//   vleq                     the dioid order, pointwise <=
//   to_string                text for failure messages
//   random_causal_poly, random_causal_serie   small random operands for property tests
//
// Representation.  A monomial (g, d) lies below (g', d') when g >= g' and
// d <= d', so an element of the dioid is determined by its down-set, that is
// by the non-decreasing function
//   D(g) = the largest d of a monomial (g0, d0) of the element with g0 <= g,
// NEG when there is none, POS when such a monomial has d = +infinity.  The
// value on a window [g0, g1) is EXACT once every monomial with g < g1 has been
// enumerated; the monomials with g < g0 all count at g0.
//
// Sentinels are read by the rules of the dioid, never by 32-bit arithmetic:
// a monomial with d = minus_infinity or g = plus_infinity contributes nothing
// (epsilon among them); g = minus_infinity with d > -infinity reaches d at
// every g of every window (Top, (-inf, +inf), gives POS everywhere); and
// d = plus_infinity gives POS from its g on.  Sums of finite exponents are
// taken in int64 and never wrap, so this is the value the library means, not
// what 32-bit wrap-around makes of it; finite values are clamped to
// [-FIN, FIN] (far outside the 32-bit range), so they never reach NEG or POS.
//
// Only the stored fields are read, through getn(), getpol(i), getp(), getq(),
// getr(), getg() and getd(): no operation of the library (simpli, oplus,
// otimes, canon, ...) is called, so an operand may be in any stored form
// (unsorted, with dominated monomials, not canonical).
//
// The value of a series p + q.r* is p (+) q (+) q(x)r (+) q(x)r^2 (+) ..., by
// its period r:
//   r.g = plus_infinity, or r.d = 0 (r = (0,0) among them): r* = e, the value
//                          is p (+) q;
//   r.g = 0, r.d > 0:      each monomial of q spreads to POS from its g on;
//   0 < r.g, r.d = +inf:   each monomial (g, d) of q adds POS from g + r.g on;
//   0 < r.g < +inf, 0 < r.d < +inf (proper): q(x)r^k for k = 0, 1, ... while
//                          the shifted g stays below g1 (a monomial of q with
//                          g = minus_infinity makes the value POS everywhere,
//                          as its d grows without bound).
// A period with a negative exponent (which the period check refuses, but
// serie_internal::set can store) throws std::invalid_argument.
// Note: this is the value of the stored series as written, which canon()
// keeps (a monomial with d = plus_infinity in p or q included: canon() turns
// the series into the vertical tail of that same value).
//
// Windows: g0 <= g1, |g0|, |g1| <= 2^40 and g1 - g0 <= 2^24, or
// std::invalid_argument.  vsum, vmeet and vleq need two windows with the same
// g0 and the same length; vproduct needs both to start at g0 = 0 with the same
// length, and is exact there for CAUSAL operands, those whose monomials all
// have g >= 0 (or g = plus_infinity): the product's D at g only depends on
// monomials with g' <= g, and such monomials of a causal element are all in
// the window [0, g + 1).  (It is not exact for an operand with a monomial of
// negative g, whose part before the window is folded into D(0).)
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "gd.h"
#include "poly.h"
#include "serie.h"

namespace kelo::testing {

inline constexpr std::int64_t NEG = INT64_MIN / 4;  // D = -infinity (nothing reached)
inline constexpr std::int64_t POS = INT64_MAX / 4;  // D = +infinity
inline constexpr std::int64_t FIN = POS / 2;        // finite values stay in [-FIN, FIN]

struct Value {  // D(g) for g in [g0, g0 + d.size())
  std::int64_t g0;
  std::vector<std::int64_t> d;
  bool operator==(const Value&) const = default;
};

inline Value value_of(const kelo::gd& m, std::int64_t g0, std::int64_t g1);
inline Value value_of(const kelo::poly& P, std::int64_t g0, std::int64_t g1);
inline Value value_of(const kelo::serie& s, std::int64_t g0, std::int64_t g1);
inline Value vsum(const Value& a, const Value& b);      // pointwise max (same window)
inline Value vmeet(const Value& a, const Value& b);     // pointwise min (same window)
inline Value vproduct(const Value& a, const Value& b);  // max-plus convolution, windows [0, H)
inline bool vleq(const Value& a, const Value& b);       // a <= b in the dioid: pointwise <=
inline std::string to_string(const Value& v);           // "[g0: d d d ...]", -inf / +inf for NEG / POS

// Random small causal operands, drawn from the given generator, stored as
// drawn: 1..max_monomials monomials with g and d in [0, 9], in random order and
// possibly with dominated or repeated monomials, loaded by init mode 1 (flagged
// not simple).  Bring it to simple form first where an operation needs it
// (prcaus).
inline kelo::poly random_causal_poly(std::mt19937& rng, int max_monomials = 4);
// p and q random_causal_poly(rng, 4), r.g and r.d in [1, 5], built with the
// serie(const poly&, const poly&, const gd&) constructor: not canonicalised.
inline kelo::serie random_causal_serie(std::mt19937& rng);

// ---------------------------------------------------------------------------
// Details.

namespace detail {

inline bool is_pinf(kelo::exponent x) { return x == kelo::plus_infinity; }
inline bool is_minf(kelo::exponent x) { return x == kelo::minus_infinity; }

inline std::int64_t clamp_finite(std::int64_t x) { return std::clamp(x, -FIN, FIN); }

// The D values of one window, filled by the monomials that reach it: each
// monomial raises the slot of its g (slot 0 for every g at or before g0), and
// the running maximum makes D non-decreasing.
class Accumulator {
 public:
  Accumulator(std::int64_t g0, std::int64_t g1) : g0_(g0), g1_(g1) {
    constexpr std::int64_t bound = std::int64_t{1} << 40;
    if (g1 < g0 || g0 < -bound || g1 > bound || g1 - g0 > (std::int64_t{1} << 24))
      throw std::invalid_argument("kelo::testing: bad window");
    at_.assign(static_cast<std::size_t>(g1 - g0), NEG);
  }

  // Reaches d (already decoded: NEG, POS or finite) from g on.
  void reach(std::int64_t g, std::int64_t d) {
    if (g >= g1_ || at_.empty()) return;
    std::size_t slot = g <= g0_ ? 0 : static_cast<std::size_t>(g - g0_);
    at_[slot] = std::max(at_[slot], d);
  }
  void reach_everywhere(std::int64_t d) { reach(g0_, d); }

  // Adds the monomial (g, d) as stored, by the sentinel rules.
  void monomial(kelo::exponent g, kelo::exponent d) {
    if (is_minf(d) || is_pinf(g)) return;  // nothing reached
    std::int64_t v = is_pinf(d) ? POS : d;
    if (is_minf(g))
      reach_everywhere(v);
    else
      reach(g, v);
  }

  Value result() const {
    Value v{g0_, at_};
    for (std::size_t i = 1; i < v.d.size(); ++i) v.d[i] = std::max(v.d[i], v.d[i - 1]);
    return v;
  }

  std::int64_t g0() const { return g0_; }
  std::int64_t g1() const { return g1_; }

 private:
  std::int64_t g0_, g1_;
  std::vector<std::int64_t> at_;
};

inline void add_poly(Accumulator& acc, const kelo::poly& P) {
  for (unsigned int i = 0; i < P.getn(); ++i) {
    const kelo::gd& m = P.getpol(static_cast<int>(i));
    acc.monomial(m.getg(), m.getd());
  }
}

// q (x) r^k for k >= 1, for one monomial m = (g, d) of q (q itself, k = 0, is
// added with p).
inline void add_period_tail(Accumulator& acc, const kelo::gd& m, const kelo::gd& r) {
  const kelo::exponent g = m.getg(), d = m.getd(), rg = r.getg(), rd = r.getd();
  if (is_minf(d) || is_pinf(g)) return;  // this monomial reaches nothing, nor do its shifts
  if (is_pinf(rg) || rd == 0) return;    // r^k is (+inf, .) or lies below e: r* = e
  if (rg == 0) {                         // r^k = (0, k r.d): d grows without bound at g
    if (is_minf(g))
      acc.reach_everywhere(POS);
    else
      acc.reach(g, POS);
    return;
  }
  if (is_minf(g)) {  // (-inf, d + k r.d): +inf at every g
    acc.reach_everywhere(POS);
    return;
  }
  if (is_pinf(rd)) {  // (g + k r.g, +inf): the first shift decides
    acc.reach(std::int64_t{g} + rg, POS);
    return;
  }
  if (is_pinf(d)) return;  // already POS from g on
  // Proper period.  Shifts whose g is at or before g0 all count at g0, where
  // the last of them dominates the others (larger d), so start there.
  std::int64_t k = 1;
  if (g < acc.g0()) k = std::max<std::int64_t>(1, (acc.g0() - g) / rg);
  for (; std::int64_t{g} + k * rg < acc.g1(); ++k) {
    // k r.d, saturated far beyond the 32-bit range
    std::int64_t shift = k > FIN / rd ? FIN : k * rd;
    acc.reach(std::int64_t{g} + k * rg, clamp_finite(std::int64_t{d} + shift));
  }
}

inline std::int64_t add_values(std::int64_t a, std::int64_t b) {
  if (a == NEG || b == NEG) return NEG;  // nothing times anything is nothing
  if (a == POS || b == POS) return POS;
  return clamp_finite(a + b);
}

inline void same_window(const Value& a, const Value& b) {
  if (a.g0 != b.g0 || a.d.size() != b.d.size())
    throw std::invalid_argument("kelo::testing: values on different windows");
}

}  // namespace detail

inline Value value_of(const kelo::gd& m, std::int64_t g0, std::int64_t g1) {
  detail::Accumulator acc(g0, g1);
  acc.monomial(m.getg(), m.getd());
  return acc.result();
}

inline Value value_of(const kelo::poly& P, std::int64_t g0, std::int64_t g1) {
  detail::Accumulator acc(g0, g1);
  detail::add_poly(acc, P);
  return acc.result();
}

inline Value value_of(const kelo::serie& s, std::int64_t g0, std::int64_t g1) {
  const kelo::gd& r = s.getr();
  if (r.getg() < 0 || r.getd() < 0) throw std::invalid_argument("kelo::testing: negative period");
  detail::Accumulator acc(g0, g1);
  detail::add_poly(acc, s.getp());
  detail::add_poly(acc, s.getq());
  const kelo::poly& q = s.getq();
  for (unsigned int i = 0; i < q.getn(); ++i)
    detail::add_period_tail(acc, q.getpol(static_cast<int>(i)), r);
  return acc.result();
}

inline Value vsum(const Value& a, const Value& b) {
  detail::same_window(a, b);
  Value v = a;
  for (std::size_t i = 0; i < v.d.size(); ++i) v.d[i] = std::max(a.d[i], b.d[i]);
  return v;
}

inline Value vmeet(const Value& a, const Value& b) {
  detail::same_window(a, b);
  Value v = a;
  for (std::size_t i = 0; i < v.d.size(); ++i) v.d[i] = std::min(a.d[i], b.d[i]);
  return v;
}

inline Value vproduct(const Value& a, const Value& b) {
  detail::same_window(a, b);
  if (a.g0 != 0) throw std::invalid_argument("kelo::testing: vproduct needs windows starting at 0");
  Value v{0, std::vector<std::int64_t>(a.d.size(), NEG)};
  for (std::size_t g = 0; g < v.d.size(); ++g)
    for (std::size_t ga = 0; ga <= g; ++ga)
      v.d[g] = std::max(v.d[g], detail::add_values(a.d[ga], b.d[g - ga]));
  return v;
}

inline bool vleq(const Value& a, const Value& b) {
  detail::same_window(a, b);
  for (std::size_t i = 0; i < a.d.size(); ++i)
    if (a.d[i] > b.d[i]) return false;
  return true;
}

inline std::string to_string(const Value& v) {
  std::string out = "[";
  out += std::to_string(v.g0);
  out += ':';
  for (std::int64_t x : v.d) {
    out += ' ';
    out += x == NEG ? std::string("-inf") : x == POS ? std::string("+inf") : std::to_string(x);
  }
  out += ']';
  return out;
}

inline kelo::poly random_causal_poly(std::mt19937& rng, int max_monomials) {
  std::uniform_int_distribution<int> count(1, std::max(1, max_monomials));
  std::uniform_int_distribution<kelo::exponent> exponent(0, 9);
  std::vector<kelo::gd> monomials(static_cast<std::size_t>(count(rng)));
  for (kelo::gd& m : monomials) {
    kelo::exponent g = exponent(rng);
    m = kelo::gd(g, exponent(rng));
  }
  kelo::poly P;
  P.init(static_cast<unsigned int>(monomials.size()), monomials.data(), 1);
  return P;
}

inline kelo::serie random_causal_serie(std::mt19937& rng) {
  kelo::poly p = random_causal_poly(rng, 4);
  kelo::poly q = random_causal_poly(rng, 4);
  std::uniform_int_distribution<kelo::exponent> period(1, 5);
  kelo::exponent rg = period(rng);
  kelo::gd r(rg, period(rng));
  return kelo::serie(p, q, r);
}

}  // namespace kelo::testing
