// Library-internal access to the fields of the value classes, and the
// variant operations that the build profiles select.  Not installed; the
// library's sources and its tests include it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <new>
#include <numeric>
#include <optional>
#include <type_traits>

#include "gd.h"
#include "poly.h"
#include "profile.h"
#include "serie.h"
#include "smatrix.h"

namespace kelo {

struct poly_internal {
  // Loads v[0..n), n >= 1, into P as the appends of poly::add would leave
  // them (no copy limit: nothing is copied from another polynomial), flagged
  // simple.  Without storage it writes add's message and throws mem_limite(5).
  static void load_appended(poly& P, unsigned int n, const gd* v);
  // Loads n >= 1 monomials, written in place by fill(gd*), into P in one
  // array of whole blocks, flagged simple (no copy limit: the caller applies
  // it first).  Returns false, with P unchanged, when there is no storage.
  template <typename Fill>
  static bool load_written(poly& P, unsigned int n, Fill fill);
  static unsigned int simple(const poly& P) { return P.simple; }
  static unsigned int nblock(const poly& P) { return P.nblock; }
  static bool has_storage(const poly& P) { return P.data != nullptr; }
};

struct serie_internal {
  static int canonise(const serie& s) { return s.canonise; }
  static void set_canonise(serie& s, int flag) { s.canonise = flag; }
  // Sets the fields directly (no period check, no canonicalisation).
  static void set(serie& s, const poly& p, const poly& q, const gd& r, int flag) {
    s.affecte(p, q, r, flag);
  }
};

struct smatrix_internal {
  static int rows(const smatrix& m) { return m.row; }
  static int cols(const smatrix& m) { return m.col; }
  // Entry (i, j) of the storage, without index test.
  static serie& at(smatrix& m, int i, int j) { return m.data[i][j]; }
  static const serie& at(const smatrix& m, int i, int j) { return m.data[i][j]; }
};

// A polynomial without monomial storage is read as the zero polynomial by
// the operations; this returns p itself, or, when p is empty, a zero
// polynomial built in `zero`.  The stand-in is built only then, so that an
// operation on ordinary operands allocates nothing for it (a failed
// allocation of the stand-in throws the zero polynomial's code, 2).
inline poly& nonempty(poly& p, std::optional<poly>& zero) {
  return p.getn() == 0 ? zero.emplace() : p;
}

// Monomial storage obtained through the nothrow array new (as every monomial
// array of the library is) without filling it: the caller writes each slot
// before anything reads it.  Null when there is no storage.  Released by
// release_monomials.
inline gd* raw_monomials(std::size_t count) {
  return static_cast<gd*>(::operator new[](count * sizeof(gd), std::nothrow));
}
inline void release_monomials(gd* p) noexcept { ::operator delete[](p); }

template <typename Fill>
bool poly_internal::load_written(poly& P, unsigned int n, Fill fill) {
  const unsigned int blocks = n / config::poly_block + 1;
  gd* fresh = raw_monomials(static_cast<std::size_t>(blocks) * config::poly_block);
  if (fresh == nullptr) return false;
  try {
    fill(fresh);
  } catch (...) {
    release_monomials(fresh);
    throw;
  }
  P.release();
  P.data = fresh;
  P.n = n;
  P.nblock = blocks;
  P.simple = 1;
  return true;
}

// What an operation does when its work storage cannot be obtained: writes
// `message` (unless null) and throws mem_limite(code).
[[noreturn]] inline void no_work_storage(const char* message, int code) {
  if (message != nullptr) std::cout << message << std::endl;
  throw mem_limite(code);
}

struct monomials_release {
  void operator()(gd* p) const noexcept { release_monomials(p); }
};
using monomial_buffer = std::unique_ptr<gd[], monomials_release>;

// A work array of `count` monomials, owned by the caller, whose slot 0 holds
// epsilon (what mymerge requires of its output) and whose other slots are
// written before they are read.  When there is no storage it writes `message`
// (unless null) and throws mem_limite(code).
inline monomial_buffer work_monomials(std::size_t count, const char* message, int code) {
  monomial_buffer t(raw_monomials(count));
  if (!t) no_work_storage(message, code);
  if (count > 0) t[0] = gd();
  return t;
}

// The work storage of an operation: a table of `count` default elements
// (monomial arrays hold epsilon in every slot), owned by the caller.  When
// there is no storage it writes `message` (unless null) and throws
// mem_limite(code).
template <typename T>
std::unique_ptr<T[]> work_table(std::size_t count, const char* message, int code) {
  std::unique_ptr<T[]> t(new (std::nothrow) T[count]);
  if (!t) no_work_storage(message, code);
  return t;
}

// Exact exponent arithmetic of the series operations.  The series
// operations never store a wrapped exponent: they compute in 64 bits, and a
// period, a count or a finite exponent of the series they return that leaves
// the 32-bit range, or lands on one of the two sentinels, throws
// taille_incorrecte(2) before any operand or result is changed.  (The
// operations on monomials and polynomials on their own keep the 32-bit wrap.)
namespace exact {

inline constexpr std::int64_t lowest = -2147483646;   // minus_infinity + 1
inline constexpr std::int64_t highest = 2147483646;   // plus_infinity - 1

inline bool storable(std::int64_t v) { return v >= lowest && v <= highest; }

[[noreturn]] inline void out_of_range() { throw taille_incorrecte(2); }

// v as a finite 32-bit exponent or count, or taille_incorrecte(2).
inline exponent narrow(std::int64_t v) {
  if (!storable(v)) out_of_range();
  return static_cast<exponent>(v);
}

inline bool finite(exponent x) { return x != plus_infinity && x != minus_infinity; }

// The power r^k = (k r.g, k r.d) of a period with finite exponents, k >= 0.
inline gd power(const gd& r, std::int64_t k) {
  return gd(narrow(k * static_cast<std::int64_t>(r.getg())), narrow(k * static_cast<std::int64_t>(r.getd())));
}

// m (x) s, the monomial product with its sentinel rules, where the sum of
// two finite exponents is exact (taille_incorrecte(2) when not storable).
inline gd product(const gd& m, const gd& s) {
  auto part = [](exponent x, exponent y, exponent first, exponent second) -> exponent {
    if (x == first || y == first) return first;
    if (x == second || y == second) return second;
    return narrow(static_cast<std::int64_t>(x) + static_cast<std::int64_t>(y));
  };
  return gd(part(m.getg(), s.getg(), plus_infinity, minus_infinity),
            part(m.getd(), s.getd(), minus_infinity, plus_infinity));
}

// The least common multiple of two positive periods' exponents, exact
// (taille_incorrecte(2) when it is not storable).
inline exponent lcm(exponent a, exponent b) {
  const std::int64_t divisor = std::gcd(std::int64_t{a}, std::int64_t{b});
  if (divisor == 0) return 0;
  return narrow((std::int64_t{a} / divisor) * std::int64_t{b});
}

// The floor and the ceiling of the exact quotient a / b, for b > 0, in 64
// bits or in the wider type of the two (nothing is formed past the
// operands' range).
template <typename A, typename B>
constexpr auto floor_div(A a, B b) {
  using T = std::common_type_t<A, B, std::int64_t>;
  const T q = T{a} / T{b};
  return T{a} % T{b} < 0 ? q - 1 : q;
}
template <typename A, typename B>
constexpr auto ceil_div(A a, B b) {
  using T = std::common_type_t<A, B, std::int64_t>;
  const T q = T{a} / T{b};
  return T{a} % T{b} > 0 ? q + 1 : q;
}

// The sign of r1.g / r1.d - r2.g / r2.d for two monomials of positive d,
// compared exactly (cross products in 64 bits).
inline int compare_slopes(const gd& r1, const gd& r2) {
  const std::int64_t left = std::int64_t{r1.getg()} * r2.getd();
  const std::int64_t right = std::int64_t{r2.getg()} * r1.getd();
  return (left > right) - (left < right);
}

// The least and the largest finite g and finite d of the monomials of P
// (an empty range when P has none).
struct finite_span {
  std::int64_t g_lo = INT64_MAX, g_hi = INT64_MIN, d_lo = INT64_MAX, d_hi = INT64_MIN;
};
inline finite_span span_of(const poly& P) {
  finite_span s;
  for (unsigned int i = 0; i < P.getn(); ++i) {
    const gd& m = P.getpol(static_cast<int>(i));
    if (m.getg() == plus_infinity || m.getd() == minus_infinity) continue;  // of value zero
    if (finite(m.getg())) {
      s.g_lo = std::min<std::int64_t>(s.g_lo, m.getg());
      s.g_hi = std::max<std::int64_t>(s.g_hi, m.getg());
    }
    if (finite(m.getd())) {
      s.d_lo = std::min<std::int64_t>(s.d_lo, m.getd());
      s.d_hi = std::max<std::int64_t>(s.d_hi, m.getd());
    }
  }
  return s;
}

// Whether every sum of a finite exponent of A and one of B (the g with the
// g, the d with the d) is storable; require_exact_product throws
// taille_incorrecte(2) unless it is.  Then the polynomial products A (x) B,
// and A (x) m for a one-monomial B, compute every finite exponent exactly.
inline bool product_is_exact(const poly& A, const poly& B) {
  const finite_span a = span_of(A), b = span_of(B);
  auto exact_sums = [](std::int64_t alo, std::int64_t ahi, std::int64_t blo, std::int64_t bhi) {
    return alo > ahi || blo > bhi || (storable(alo + blo) && storable(ahi + bhi));
  };
  return exact_sums(a.g_lo, a.g_hi, b.g_lo, b.g_hi) && exact_sums(a.d_lo, a.d_hi, b.d_lo, b.d_hi);
}
inline void require_exact_product(const poly& A, const poly& B) {
  if (!product_is_exact(A, B)) out_of_range();
}
inline void require_exact_product(const poly& A, const gd& m) {
  const poly B(m);
  require_exact_product(A, B);
}

// The polynomial products A (x) B and A (x) m, the build's own, with every
// finite exponent exact: taille_incorrecte(2) before the product is formed
// when one would not be storable.
inline poly otimes(poly& A, poly& B) {
  require_exact_product(A, B);
  return kelo::otimes(A, B);
}
inline poly otimes(poly& A, const gd& m) {
  require_exact_product(A, m);
  return kelo::otimes(A, m);
}

}  // namespace exact

// Two periodic parts q1.r1* and q2.r2* of equal slopes (proper periods,
// patterns as a canonical series stores them: finite, strictly increasing,
// within one period).  Along the slope's direction (u, v) = r / gcd(r.g, r.d)
// the offset H(g) = D(g) u - g v of a periodic part's staircase D repeats
// with its own period in g, so whether one part lies above the other far on
// depends only on g modulo c = gcd(r1.g, r2.g): every pair of positions in
// the two periods that agree modulo c comes back together.
namespace periodic {

// True when every copy y (x) r2^k of a monomial y of q2 that lies at or
// after the start of q1 (y.g + k r2.g >= q1[0].g) lies below q1.r1*: for
// each y, the least offset of q1.r1* at the g of y's class modulo c (on
// each step of q1's staircase, at the last such g of the step) is at least
// y's own offset.  Then q1.r1* >= q2.r2* at every g from the later of the
// two starts past one period of r2, and from there the sum of the two is
// q1.r1* and their meet q2.r2*.  Costs |q1| |q2|.
inline bool lies_above(const poly& q1, const gd& r1, const poly& q2, const gd& r2) {
  using i128 = __int128;
  const std::int64_t w = std::gcd(std::int64_t{r1.getg()}, std::int64_t{r1.getd()});
  const i128 u = r1.getg() / w, v = r1.getd() / w;
  const std::int64_t c = std::gcd(std::int64_t{r1.getg()}, std::int64_t{r2.getg()});
  auto offset = [&](std::int64_t g, std::int64_t d) { return i128{d} * u - i128{g} * v; };
  const unsigned int n1 = q1.getn();
  for (unsigned int j = 0; j < q2.getn(); ++j) {
    const gd& y = q2.getpol(static_cast<int>(j));
    const std::int64_t t = y.getg();
    bool seen = false;
    i128 least = 0;
    for (unsigned int i = 0; i < n1; ++i) {
      const gd& x = q1.getpol(static_cast<int>(i));
      const std::int64_t end = i + 1 < n1 ? std::int64_t{q1.getpol(static_cast<int>(i + 1)).getg()}
                                          : std::int64_t{q1.getpol(0).getg()} + r1.getg();
      // The last g below `end` congruent to t modulo c.
      const std::int64_t g = end - 1 - ((end - 1 - t) % c + c) % c;
      if (g < x.getg()) continue;
      const i128 h = offset(g, x.getd());
      if (!seen || h < least) least = h;
      seen = true;
    }
    if (!seen || least < offset(y.getg(), y.getd())) return false;
  }
  return true;
}

// Of two periodic parts of equal slopes, the one found above the other by
// lies_above (1 the first, 2 the second, 0 neither).  The test is tried
// when it costs no more than the common period's copies of both patterns
// ((r2.g / c) |q1| + (r1.g / c) |q2|), or when that period is not storable.
inline int upper(const poly& q1, const gd& r1, const poly& q2, const gd& r2) {
  const std::int64_t c = std::gcd(std::int64_t{r1.getg()}, std::int64_t{r2.getg()});
  const std::int64_t n1 = q1.getn(), n2 = q2.getn();
  const std::int64_t copies = r2.getg() / c * n1 + r1.getg() / c * n2;
  const bool common_storable = exact::storable(std::int64_t{r1.getg()} / c * r2.getg()) &&
                               exact::storable(std::int64_t{r1.getd()} / std::gcd(std::int64_t{r1.getd()}, std::int64_t{r2.getd()}) * r2.getd());
  if (common_storable && 2 * n1 * n2 > copies) return 0;
  if (lies_above(q1, r1, q2, r2)) return 1;
  if (lies_above(q2, r2, q1, r1)) return 2;
  return 0;
}

}  // namespace periodic

// Written by the flat residuations of the odot when the divisor does not
// dominate the operand (then followed by endl).
inline constexpr const char* flat_precondition_message = " fracodotflat (p1,p2) needs p2=>p1; it's not the case";

// The copy limit of the build for a copy of n monomials into a new
// polynomial: stops the process or throws as poly::affecte does there (and
// mem_limite(1) for more monomials than a polynomial can count); returns
// when the copy may be made.
void require_within_copy_limit(std::uint64_t n);

// True when a copy of n monomials into a new polynomial passes the build's
// copy limit (require_within_copy_limit would not return).
bool passes_copy_limit(std::uint64_t n);

// The product limit of the build's polynomial product for operands of c1
// and c2 monomials in simple form whose shifted rows no merge shortens (a
// staircase times the copies of a pattern): stops the process as that
// product would before it is formed; returns when it would go on.
void require_within_product_limit(std::uint64_t c1, std::uint64_t c2);
void require_within_pairwise_limit(std::uint64_t c1, std::uint64_t c2);  // pairwise builds

// Variants selected by the build profile (defined only in the builds that use them).
poly otimes_pairwise(poly& poly1, poly& poly2);  // pairwise-merge product
serie star_earlier(poly P);                      // earlier star of a polynomial
serie odot_general(serie& s1, serie& s2);        // general odot of two series

// Shared by the two stars of a polynomial (defined in star.cpp).
namespace star_detail {

// The text thrown (as a const char*) by the stars of a polynomial or a
// monomial that is not causal.
extern const char* const non_causal_text;

// Throws non_causal_text unless P, in simple form, is causal: equal to its
// causal part, so that no monomial has a negative exponent (the zero
// polynomial passes, the Top polynomial does not).
void require_causal(const poly& P);

// The special cases shared by both stars of a polynomial, on P causal and in
// simple form.  Drops from P its monomials with g = +inf or d = 0; returns
// true with `result` set to the star when P gives it directly (the unit
// series, the vertical tail from 0, or the case of a monomial with
// d = +inf), false when every monomial left in P has 0 < g and
// 0 < d < +inf (then `result` is untouched).
bool special_cases(poly& P, serie& result);

}  // namespace star_detail

}  // namespace kelo
