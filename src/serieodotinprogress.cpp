// The general odot product of two series, its overloads with a polynomial and
// with a monomial, and the two residuations of the odot product of series.
// Only the odot-fixed-point build has these functions.
//
// API (declared in serie.h and internal.h):
//   odot_general(s1, s2)             the odot product of any two series
//   odot(s, P), odot(P, s)           a series and a polynomial
//   odot(m, s), odot(s, m)           a series and a monomial
//   fracodotsharp(num, den)          the greatest x with x (.) den <= num
//   fracodotflat(num, den)           the least x with x (.) den >= num
//
// The odot of two monomials adds their g and keeps the smaller d.  Seen on a
// series as the function "first g at which d is reached", g(d), the odot
// adds these functions level by level: g_{a(.)b}(d) = g_a(d) + g_b(d).  For
// two ultimately periodic operands the sum is periodic with the d of the
// least common multiple of their periods' d, which is why both operands are
// unrolled over one common period past the later start of their patterns.
//
// Exponents: monomials and periods are formed with 32-bit wrap-around
// (kelo::wrap); loop bounds, horizons and the least common multiple of two
// periods are kept in 64 bits, so that no test compares a wrapped value.
#include <cstdint>
#include <iostream>

#include "internal.h"
#include "tools.h"
#include "vars.h"

namespace kelo {

namespace {

inline const gd& first(const poly& P) { return P.getpol(0); }
inline const gd& last(const poly& P) { return P.getpol(static_cast<int>(P.getn()) - 1); }
inline const gd& at(const poly& P, unsigned int i) { return P.getpol(static_cast<int>(i)); }

inline std::int64_t wide(exponent x) { return static_cast<std::int64_t>(x); }

// A 64-bit count taken as a 32-bit exponent, wrapping around.
inline exponent narrow(std::int64_t x) {
  return static_cast<exponent>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(x)));
}

// Ceiling of the exact quotient a / b, for b > 0.
inline std::int64_t ceil_div(std::int64_t a, std::int64_t b) {
  return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// The least common multiple of two proper period lengths (both in
// [1, plus_infinity)), formed in 64 bits: the quotient by the gcd comes first.
inline std::int64_t period_lcm(exponent a, exponent b) { return wide(a) / gcd(a, b) * wide(b); }

// r^k = (k r.g, k r.d), 32-bit wrap-around products.
inline gd power(const gd& r, std::int64_t k) {
  return gd(wrap::mul(r.getg(), narrow(k)), wrap::mul(r.getd(), narrow(k)));
}

inline bool is_zero(const serie& s) { return first(s.getq()).getg() == plus_infinity; }
inline bool is_top(const serie& s) { return first(s.getq()).getg() == minus_infinity; }
inline bool is_proper(const serie& s) { return s.getr().getg() != 0; }

// The zero series, flagged canonical.
serie zero_series() {
  serie s;
  serie_internal::set(s, poly(), poly(), gd(0, 0), 1);
  return s;
}

// The value Top as these operations return it: p = {Top}, q = {Top},
// r = (0, 0), flagged canonical.  It is read as Top by q's first monomial.
serie top_value() {
  serie s;
  serie_internal::set(s, poly(Top), poly(Top), gd(0, 0), 1);
  return s;
}

// X split into a series flagged canonical: q = {X's last monomial}, p = the
// others ({epsilon} when X has one monomial), the period r as given.
serie split_last(const poly& X, const gd& r) {
  serie s;
  poly p(X);
  const poly q(last(X));
  p.pop();
  serie_internal::set(s, p, q, r, 1);
  return s;
}

// A polynomial value as a canonical series: Top gives the Top series (as the
// canonical form makes it), anything else the polynomial series, or the
// vertical tail when X ends with d = plus_infinity (serie::operator=).
serie series_of(const poly& X) {
  serie s;
  if (first(X).getg() == minus_infinity) {
    serie_internal::set(s, poly(), poly(Top), gd(0, 0), 0);
    s.canon();
  } else {
    s = X;
  }
  return s;
}

// p (+) q (+) q r (+) q r^2 (+) ... of a series with a proper period, one
// more period per pass, until `enough` holds of the last monomial.  Each
// pass raises the pattern by r.d > 0 in d and r.g > 0 in g, so the last
// monomial changes at every pass; once the exponents pass the 32-bit range
// the wrapped copies no longer do, and the unrolling stops there.
template <typename Enough>
poly unroll(serie& s, Enough enough) {
  poly p1(s.getp());
  poly q1(s.getq());
  while (!enough(last(p1))) {
    const gd before = last(p1);
    p1 = oplus(p1, q1);
    q1 = otimes(q1, s.getr());
    if (last(p1) == before) break;
  }
  return p1;
}

// The unrolled part of a proper series up to a monomial with d >= bound.
poly unroll_to_d(serie& s, std::int64_t bound) {
  return unroll(s, [bound](const gd& m) { return wide(m.getd()) >= bound; });
}

// Splits X at two levels of d into the result's p and q: p receives the
// monomials with d < dmin (the first one replaces the zero polynomial), q
// those from the first with d >= dmin up to and including the first with
// d >= dmax.  Each scan stops at the last monomial of X at the latest.
void split_at(const poly& X, std::int64_t dmin, std::int64_t dmax, serie& result) {
  poly& p = result.getp();
  poly& q = result.getq();
  const unsigned int n = X.getn();
  unsigned int i = 0;
  while (i + 1 < n && wide(at(X, i).getd()) < dmin) {
    if (i == 0)
      p = at(X, i);
    else
      p.add(at(X, i));
    ++i;
  }
  q = at(X, i);
  while (i + 1 < n && wide(at(X, i).getd()) < dmax) {
    ++i;
    q.add(at(X, i));
  }
}

// The largest finite d of a polynomial in simple form (its last d when
// finite, else the one before); false when it has none.
bool largest_finite_d(const poly& P, std::int64_t& d) {
  const unsigned int n = P.getn();
  if (last(P).getd() != plus_infinity) {
    d = wide(last(P).getd());
    return true;
  }
  if (n < 2) return false;
  d = wide(at(P, n - 2).getd());
  return true;
}

enum class Kind { sharp, flat };

poly residuate(poly& num, poly& den, Kind kind) {
  return kind == Kind::sharp ? fracodotsharp(num, den) : fracodotflat(num, den);
}

// The residuations where num or den is a polynomial or a vertical tail (and
// neither is the zero series or Top).  A proper operand is unrolled past the
// levels of d at which the other one stops changing the result; the
// polynomial residuation of the unrolled parts is then exact, and where the
// result keeps a period, the period of num continues it.
serie residuate_unproper(serie& num, serie& den, Kind kind) {
  if (!is_proper(num) && !is_proper(den)) {
    poly Pn = oplus(num.getp(), num.getq());
    poly Pd = oplus(den.getp(), den.getq());
    return series_of(residuate(Pn, Pd, kind));
  }

  if (!is_proper(num)) {
    // den periodic.  Only den's monomials up to the first whose d passes the
    // largest finite d of num take part: beyond it every row of the sharp
    // residuation is num shifted further (and the first such row is below
    // them all), and the flat one reaches all of num's levels by then.
    poly Pn = oplus(num.getp(), num.getq());
    std::int64_t nfin = wide(minus_infinity);
    largest_finite_d(Pn, nfin);
    poly Pd = unroll(den, [nfin](const gd& m) { return wide(m.getd()) > nfin; });
    return series_of(residuate(Pn, Pd, kind));
  }

  // num periodic, den a polynomial or a vertical tail.
  poly Pd = oplus(den.getp(), den.getq());
  std::int64_t dfin = 0;
  const bool has_finite = largest_finite_d(Pd, dfin);
  const gd& r = num.getr();
  const gd q0 = first(num.getq());

  if (last(Pd).getd() != plus_infinity) {
    // den bounded in d.  Sharp: once num passes every d of den, x may go up
    // to +inf: a vertical tail.  Flat: num passes den, which never reaches
    // those levels: no solution (the polynomial residuation says so).
    poly Pn = unroll(num, [dfin](const gd& m) { return wide(m.getd()) > dfin; });
    return series_of(residuate(Pn, Pd, kind));
  }

  // den a vertical tail from g0 on.  Past the levels of den's finite
  // monomials the result is num shifted by -g0 in g; that part continues
  // periodically from the k-th copy of num's pattern.
  const std::int64_t g0 = wide(last(Pd).getg());
  std::int64_t k = 0;
  poly X;
  if (kind == Kind::sharp) {
    // x(g) = min(D_num(g + g0), D_num(g + gb) for each finite (gb, db) of den
    // with D_num(g + gb) < db).  From gp on no finite monomial binds; gp is
    // the first g with D_num(g + den's first g) >= dfin.
    if (has_finite) {
      poly Pn = unroll_to_d(num, dfin);
      unsigned int j = 0;
      while (j + 1 < Pn.getn() && wide(at(Pn, j).getd()) < dfin) ++j;
      const std::int64_t gp = wide(at(Pn, j).getg()) - wide(first(Pd).getg());
      k = ceil_div(gp + g0 - wide(q0.getg()), r.getg());
      if (k < 0) k = 0;
    }
    // Unrolled up to the start of the k-th copy: below it the truncated
    // residuation is exact, and from it on the shifted copies are.
    poly Pn = unroll_to_d(num, wide(q0.getd()) + k * wide(r.getd()));
    X = fracodotsharp(Pn, Pd);
  } else {
    // x = the sum, over the monomials (g, d) of num, of (g - gden(d), d) with
    // gden(d) the first g of den reaching d; gden(d) = g0 for d > dfin.  The
    // precondition num <= den is decided below g0, so num is unrolled past it.
    // (epsilon, the zero transient, has g = +inf but reaches nothing.)
    poly Pn = unroll(num, [&](const gd& m) {
      return m.getd() != minus_infinity && wide(m.getg()) >= g0 && (!has_finite || wide(m.getd()) > dfin);
    });
    X = fracodotflat(Pn, Pd);
    if (first(X).getg() == minus_infinity) return series_of(X);
    if (has_finite) {
      k = ceil_div(dfin + 1 - wide(q0.getd()), r.getd());
      if (k < 0) k = 0;
    }
  }
  serie result;
  const poly q = otimes(num.getq(), gd(wrap::sub(narrow(k * wide(r.getg())), narrow(g0)),
                                       narrow(k * wide(r.getd()))));
  serie_internal::set(result, X, q, r, 0);
  result.canon();
  return result;
}

// The two residuations: special operands first, then the unrolled polynomial
// residuation over one common period.
serie residuate(serie& num, serie& den, Kind kind) {
  serie result;
  num.canon();
  den.canon();

  // Zero and Top operands.  Sharp: the greatest x with x (.) den <= num is
  // Top when num is Top or den is zero, else zero when num is zero or den
  // is Top.  Flat: the least x with x (.) den >= num is zero when num is
  // zero; Top when num is Top (the only solution) or den is zero (none);
  // with den Top there is no least one, and zero bounds them all from below.
  if (kind == Kind::sharp) {
    if (is_top(num) || is_zero(den)) return top_value();
    if (is_zero(num) || is_top(den)) return zero_series();
  } else {
    if (is_zero(num)) return zero_series();
    if (is_top(num) || is_zero(den)) return top_value();
    if (is_top(den)) return zero_series();
  }
  if (!is_proper(num) || !is_proper(den)) return residuate_unproper(num, den, kind);

  // Two proper periods.  Slopes in single precision; a divisor of larger
  // slope gives the zero series.
  const gd rn = num.getr(), rd = den.getr();
  const float snum = static_cast<float>(rn.getg()) / static_cast<float>(rn.getd());
  const float sden = static_cast<float>(rd.getg()) / static_cast<float>(rd.getd());
  if (sden > snum) return zero_series();

  const std::int64_t a = period_lcm(rn.getd(), rd.getd());
  const std::int64_t I = a / rn.getd();
  const std::int64_t J = a / rd.getd();
  // Slopes equal in single precision may still differ: a divisor that is
  // steeper in exact terms would give a negative period.
  if (wide(rn.getg()) * I - wide(rd.getg()) * J < 0) return zero_series();
  result.getr() = gd(wrap::sub(wrap::mul(rn.getg(), narrow(I)), wrap::mul(rd.getg(), narrow(J))), narrow(a));

  if (kind == Kind::sharp) {
    // The trace of the sharp residuation; K is not a quantity of this
    // computation and is written as 0.
    std::cout << " I " << I << " J " << J << " K " << 0 << std::endl;
    std::cout << " r " << result.getr() << std::endl;
  }

  const std::int64_t dmin =
      first(num.getq()).getd() > first(den.getq()).getd() ? first(num.getq()).getd() : first(den.getq()).getd();
  const std::int64_t dmax = dmin + a + 1;
  poly p1 = unroll_to_d(num, dmax);
  poly p2 = unroll_to_d(den, dmax);
  const poly p3 = residuate(p1, p2, kind);
  split_at(p3, dmin, dmax, result);

  // The pattern: without the monomial at or past dmax; or, when the split left
  // it alone in q, a copy of the transient.
  poly& p = result.getp();
  poly& q = result.getq();
  if (q.getn() >= 2)
    q.pop();
  else if (!(p == poly()))
    q = p;
  p.simpli();
  q.simpli();
  result.canon();
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// General odot

// The odot product of any two series.  s1, then s2, is brought to canonical
// form in place when not flagged canonical (a polynomial-like operand also
// keeps its p and q in simple form).  Zero wins over Top; Top comes back as
// p = {Top}, q = {Top}, r = (0, 0).  The result is flagged canonical.
serie odot_general(serie& s1, serie& s2) {
  serie result;
  s1.canon();
  s2.canon();
  if (is_zero(s1) || is_zero(s2)) return zero_series();
  if (is_top(s1) || is_top(s2)) return top_value();

  const gd r1 = s1.getr(), r2 = s2.getr();
  if (r1.getg() == 0 && r2.getg() == 0) {
    // Two polynomials or vertical tails; two vertical tails stay one.
    poly P1 = oplus(s1.getp(), s1.getq());
    poly P2 = oplus(s2.getp(), s2.getq());
    const poly X = odot(P1, P2);
    const bool vertical = r1.getd() == plus_infinity && r2.getd() == plus_infinity;
    return split_last(X, vertical ? gd(0, plus_infinity) : gd(0, 0));
  }
  if (r1.getg() == 0) {
    poly P1 = oplus(s1.getp(), s1.getq());
    return odot(s2, P1);
  }
  if (r2.getg() == 0) {
    poly P2 = oplus(s2.getp(), s2.getq());
    return odot(s1, P2);
  }

  // Two proper periods.  ads1 is the operand whose pattern starts at the
  // smaller d (s1 on a tie).
  serie* ads1 = &s1;
  serie* ads2 = &s2;
  if (first(s2.getq()).getd() < first(s1.getq()).getd()) {
    ads1 = &s2;
    ads2 = &s1;
  }
  const gd ra = ads1->getr(), rb = ads2->getr();
  const std::int64_t a = period_lcm(ra.getd(), rb.getd());
  const std::int64_t I = a / ra.getd();
  const std::int64_t J = a / rb.getd();
  result.getr() = gd(wrap::add(wrap::mul(ra.getg(), narrow(I)), wrap::mul(rb.getg(), narrow(J))), narrow(a));

  // From dmin on both operands are periodic, so the product is; its pattern
  // is read off one common period, up to dmax.
  const std::int64_t dmin = first(ads2->getq()).getd();
  const std::int64_t dmax = dmin + a + 1;
  const poly p1 = unroll_to_d(*ads1, dmax);
  const poly p2 = unroll_to_d(*ads2, dmax);
  const poly p3 = odot(p1, p2);
  split_at(p3, dmin, dmax, result);
  result.canon();
  return result;
}

// ---------------------------------------------------------------------------
// odot of a series and a polynomial or a monomial

// The odot product of s1 and p2.  p2 is brought to simple form in place (an
// empty p2 is read as the zero polynomial); s1 to canonical form when not
// flagged canonical.  Zero and Top as in odot_general; the result is flagged
// canonical.
serie odot(serie& s1, poly& p2) {
  serie result;
  std::optional<poly> zero;
  poly& P = nonempty(p2, zero);
  P.simpli();
  s1.canon();
  if (first(P).getg() == plus_infinity || is_zero(s1)) return zero_series();
  if (first(P).getg() == minus_infinity || is_top(s1)) return top_value();

  const gd r = s1.getr();
  if (r.getg() == 0 && r.getd() == 0) {
    poly S = oplus(s1.getp(), s1.getq());
    return split_last(odot(S, P), gd(0, 0));
  }
  if (r.getd() == plus_infinity) {
    poly S = oplus(s1.getp(), s1.getq());
    const poly X = odot(S, P);
    return split_last(X, last(X).getd() == plus_infinity ? gd(0, plus_infinity) : gd(0, 0));
  }

  // Proper period.  The transient meets the whole polynomial; each copy
  // q r^i of the pattern meets it too.
  result.getp() = odot(s1.getp(), P);
  const exponent G = last(P).getg();
  const exponent D = last(P).getd();
  const gd q0 = first(s1.getq());

  if (D == plus_infinity) {
    // The last monomial (G, +inf) shifts every copy by G, d unchanged: that is
    // the pattern of the result.  The finite monomials of P also meet the
    // copies: a copy is needed while it starts below G, and for as long as
    // the copy before it does not start above the largest finite d of P
    // (copy 0 always): the later copies meet them at P's own d, further
    // right than the copy before them did.
    std::int64_t dfin = 0;
    const bool has_finite = largest_finite_d(P, dfin);
    poly temp;
    for (std::int64_t i = 0;; ++i) {
      const bool below_G = wide(q0.getg()) + wide(r.getg()) * i < wide(G);
      const bool meets_finite =
          has_finite && (i == 0 || wide(q0.getd()) + wide(r.getd()) * (i - 1) <= dfin);
      if (!below_G && !meets_finite) break;
      poly copy = otimes(s1.getq(), power(r, i));
      temp = oplus(temp, copy);
    }
    poly met = odot(P, temp);
    result.getp() = oplus(result.getp(), met);
    result.getq() = odot(s1.getq(), poly(gd(G, plus_infinity)));
    result.getr() = r;
    result.canon();
    return result;
  }

  // D finite: e, r, r^2, ..., up to the first power whose copy starts above D;
  // the later copies meet P at P's own d, further right.  The value is a
  // polynomial.
  const std::int64_t b = q0.getd();
  poly temp;
  temp.init(0, 0);
  for (std::int64_t j = 1; wide(r.getd()) * (j - 1) + b <= wide(D); ++j) temp.add(power(r, j));
  temp.setsimple();
  temp = otimes(temp, s1.getq());
  temp = odot(temp, P);
  return oplus(result, temp);
}

// The same product with the operands exchanged, or with the polynomial of
// the one monomial gd2 (stored unchanged, flagged simple).
serie odot(poly& p2, serie& s1) { return odot(s1, p2); }

serie odot(const gd& gd2, serie& s1) {
  poly p2;
  p2 = gd2;
  return odot(s1, p2);
}

serie odot(serie& s1, const gd& gd2) {
  poly p2;
  p2 = gd2;
  return odot(s1, p2);
}

// ---------------------------------------------------------------------------
// Residuations of the odot

// fracodotsharp: the greatest x with x (.) den <= num; fracodotflat: the
// least x with x (.) den >= num, defined when num <= den (otherwise the
// polynomial residuation's message and the Top series).  num, then den, is
// brought to canonical form in place when not flagged canonical.  With two
// proper periods the sharp one writes its two-line trace; the results are
// flagged canonical.  Special values: see residuate.
serie fracodotsharp(serie& num, serie& den) { return residuate(num, den, Kind::sharp); }

serie fracodotflat(serie& num, serie& den) { return residuate(num, den, Kind::flat); }

}  // namespace kelo
