// Greatest lower bound, residuation, odot product and causal projection of
// periodic series.
//
// The greatest lower bound (meet) of two series is split into the meet of the
// transients, the cross terms of each transient with the other periodic part
// (through the meet of a series and a polynomial), and the meet of the two
// periodic parts, which depends on how their slopes compare.  The residuation
// of two series is the meet of the residuations by every monomial of the
// divisor, unrolled over enough periods of the divisor.
//
// Slopes r.g / r.d are compared exactly (cross products in 64 bits), so two
// different rational slopes are never taken for equal ones.  Every ceiling of
// a double quotient is clamped to the 32-bit range before it becomes an
// integer.  Exponent products and sums are 32-bit wrap-around (kelo::wrap);
// the loops that follow the start of successive copies of a pattern compare
// the exact, 64-bit values, so they always end.
#include <cmath>
#include <cstdint>
#include <iostream>

#include "internal.h"
#include "serie.h"
#include "tools.h"
#include "vars.h"

namespace kelo {

namespace {

inline const gd& first(const poly& P) { return P.getpol(0); }
inline const gd& last(const poly& P) { return P.getpol(static_cast<int>(P.getn()) - 1); }
inline const gd& at(const poly& P, unsigned int i) { return P.getpol(static_cast<int>(i)); }

inline std::int64_t wide(exponent x) { return static_cast<std::int64_t>(x); }

// The monomial r^c = (r.g c, r.d c), 32-bit products with no infinity rules.
gd power(const gd& r, std::int64_t c) {
  const exponent k = static_cast<exponent>(c);  // modular for counts past the 32-bit range
  return gd(wrap::mul(r.getg(), k), wrap::mul(r.getd(), k));
}

// The monomial inverse (-m.g, -m.d), plain negation (+inf and -inf swap).
gd inverse(const gd& m) { return gd(wrap::neg(m.getg()), wrap::neg(m.getd())); }

// A ceiling as a 32-bit integer, clamped to the 32-bit range first (an
// infinite quotient, from a division by 0, clamps too; 0 / 0 gives 0).
exponent ceil_to_exponent(double x) {
  const double c = std::ceil(x);
  if (std::isnan(c)) return 0;
  if (c >= 2147483647.0) return plus_infinity;
  if (c <= -2147483648.0) return INT32_MIN;
  return static_cast<exponent>(c);
}

// The ceiling of the double quotient num / den as a 32-bit integer.
exponent ceil_quotient(exponent num, exponent den) {
  return ceil_to_exponent(static_cast<double>(num) / static_cast<double>(den));
}

// The sign of r1.g / r1.d - r2.g / r2.d for two proper periods, exactly.
int compare_slopes(const gd& r1, const gd& r2) {
  const std::int64_t left = wide(r1.getg()) * wide(r2.getd());
  const std::int64_t right = wide(r2.getg()) * wide(r1.getd());
  return left < right ? -1 : (left > right ? 1 : 0);
}

// The zero series and the Top series, flagged canonical.
serie zero_series() {
  serie s;
  serie_internal::set(s, poly(), poly(), gd(0, 0), 1);
  return s;
}

serie top_series() {
  serie s;
  serie_internal::set(s, poly(), poly(Top), gd(0, 0), 1);
  return s;
}

// The series (p, q, r) with its fields set directly and the given flag.
serie make_series(const poly& p, const poly& q, const gd& r, int flag) {
  serie s;
  serie_internal::set(s, p, q, r, flag);
  return s;
}

// The series of the polynomial X split by hand: q = {X[last]}, p = X less its
// last monomial ({epsilon} when X has one), period r, flagged canonical.
serie split_polynomial(const poly& X, const gd& r) {
  poly p(X);
  poly q(last(X));
  p.pop();
  return make_series(p, q, r, 1);
}

// The series assigned from the polynomial X (a vertical tail when X ends
// with d = +inf, else a polynomial series), flagged canonical.
serie from_poly(const poly& X) {
  serie s;
  s = X;
  return s;
}

inline bool is_zero(const serie& s) { return first(s.getq()).getg() == plus_infinity; }
inline bool is_top(const serie& s) { return first(s.getq()).getg() == minus_infinity; }

// The residuation of s by m monomial by monomial, with the monomial
// operation `op` (frac or Dualfrac), s read as stored.
template <typename Op>
serie divide_by_monomial(const serie& s, const gd& m, Op op) {
  serie result;
  std::optional<poly> zero_p, zero_q;  // stand-ins, built only for an empty part
  const poly& sp = s.getp().getn() == 0 ? zero_p.emplace() : s.getp();
  const poly& sq = s.getq().getn() == 0 ? zero_q.emplace() : s.getq();
  poly p, q;
  p = op(first(sp), m);  // kept even when it is epsilon
  for (unsigned int i = 1; i < sp.getn(); ++i) p.add(op(at(sp, i), m));
  q = op(first(sq), m);
  for (unsigned int i = 1; i < sq.getn(); ++i) q.add(op(at(sq, i), m));
  // A part of one monomial keeps the simple flag of the monomial assignment;
  // clear it so that canon() brings a quotient such as (g, -inf) to simple
  // form (the zero polynomial) instead of keeping it as a pattern.
  for (poly* part : {&p, &q})
    if (part->getn() == 1) {
      const gd only = part->getpol(0);
      part->init(1, &only, 1);
    }
  serie_internal::set(result, p, q, s.getr(), 0);
  result.canon();
  return result;
}

// A canonical series of one monomial: p = {epsilon} and q = {m}, with the
// period (0, 0), or (0, +inf) when m is vertical (m = (g, +inf)).
bool is_one_monomial(const serie& s) {
  if (!(first(s.getp()) == epsilon) || s.getp().getn() != 1 || s.getq().getn() != 1) return false;
  const gd& r = s.getr();
  return r == gd(0, 0) || (r == gd(0, plus_infinity) && first(s.getq()).getd() == plus_infinity);
}

// The restricted odot of a canonical single monomial m by a series s2: the
// monomials (m.g + g, min(m.d, d)) of s2's monomials (g, d), that is
// gamma^(m.g) (x) inf(s2, gamma^g0 delta^(m.d)) with g0 the least g of s2.
// As the monomial odot gives it, an epsilon on either side gives the zero
// series, and otherwise a Top on either side the Top series.
serie monomial_odot(const gd& m, serie& s2) {
  s2.canon();
  if (m.getg() == plus_infinity || m.getd() == minus_infinity || is_zero(s2)) return zero_series();
  if (m.getg() == minus_infinity || is_top(s2)) return top_series();
  const poly& p2 = s2.getp();
  const exponent g0 = first(p2) == epsilon ? first(s2.getq()).getg() : first(p2).getg();
  serie cut = inf(s2, gd(g0, m.getd()));
  return otimes(gd(m.getg(), 0), cut);
}

}  // namespace

// ---------------------------------------------------------------------------
// Greatest lower bound

// The meet of a series and a polynomial.  P is brought to simple form and s
// to canonical form in place (values unchanged).  P zero or s zero: the zero
// series; P Top: a copy of s; s Top: the series of P.  Otherwise the result
// is canonical: a polynomial series when s is one or P ends at a finite d.
serie inf(serie& s, poly& P0) {
  std::optional<poly> zero;
  poly& P = nonempty(P0, zero);
  P.simpli();
  s.canon();

  if (first(P) == epsilon || is_zero(s)) return zero_series();
  if (first(P).getg() == minus_infinity) return s;
  if (is_top(s)) return from_poly(P);

  const gd r = s.getr();
  if (r == gd(0, 0) || r.getd() == plus_infinity) {
    // A polynomial or a vertical tail: the meet of two polynomials, a
    // vertical tail again when the meet still ends vertically.
    poly sum = oplus(s.getp(), s.getq());
    poly X = inf(sum, P);
    const bool vertical = r.getd() == plus_infinity && last(X).getd() == plus_infinity;
    return split_polynomial(X, vertical ? gd(0, plus_infinity) : gd(0, 0));
  }

  // A proper period: the transient meets P, and so does every copy of the
  // pattern that P reaches.
  poly p = inf(s.getp(), P);
  poly& q = s.getq();
  const gd& tail = last(P);

  if (tail.getd() == plus_infinity) {
    // P ends with the vertical (G, +inf): the copies that start at g >= G
    // lie below it and pass unchanged; those before are met with P.
    const std::int64_t G = tail.getg();
    poly O;
    std::int64_t c = 0;
    for (; wide(first(q).getg()) + wide(r.getg()) * c < G; ++c) {
      poly copy = otimes(q, power(r, c));
      O = oplus(O, copy);
    }
    poly cut = inf(P, O);
    p = oplus(p, cut);
    poly rest = otimes(q, power(r, c));
    serie result = make_series(p, rest, r, 0);
    result.canon();
    return result;
  }

  // P ends at a finite d: the powers of r up to the first whose copy of the
  // pattern starts above that d (later copies are met into monomials that
  // this one dominates).  The powers form a staircase.
  poly O(e);
  const std::int64_t limit = tail.getd();
  // reached: the exact d of O's last power, r^(i-1)
  for (std::int64_t i = 1, reached = 0; reached + wide(first(q).getd()) <= limit; ++i) {
    O.add(power(r, i));
    reached = wide(r.getd()) * i;
  }
  O.setsimple();
  O = otimes(O, q);
  O = inf(O, P);
  serie result = make_series(p, poly(), gd(0, 0), 0);
  return oplus(result, O);
}

// The same with the operands exchanged.
serie inf(poly& P, serie& s) { return inf(s, P); }

// The meet with the one-monomial polynomial {m}; s is canonicalised in place.
serie inf(const gd& m, serie& s) {
  poly P;
  P = m;
  return inf(s, P);
}

// The same with the operands exchanged.
serie inf(serie& s, const gd& m) {
  poly P;
  P = m;
  return inf(s, P);
}

// The meet of two series, s1 then s2 canonicalised in place.  A zero operand
// gives the zero series (before any Top); a Top operand returns a copy of the
// other one as it is stored.  Otherwise the result is canonical.
serie inf(serie& s1, serie& s2) {
  s1.canon();
  s2.canon();

  if (is_zero(s1) || is_zero(s2)) return zero_series();
  if (is_top(s1)) return s2;
  if (is_top(s2)) return s1;

  const gd r1 = s1.getr(), r2 = s2.getr();

  // Polynomials and vertical tails: the meet of two polynomials.
  if (r1.getg() == 0 && r2.getg() == 0) {
    poly sum1 = oplus(s1.getp(), s1.getq());
    poly sum2 = oplus(s2.getp(), s2.getq());
    poly X = inf(sum1, sum2);
    const bool vertical = r1.getd() == plus_infinity && r2.getd() == plus_infinity;
    return split_polynomial(X, vertical ? gd(0, plus_infinity) : gd(0, 0));
  }
  if (r1.getg() == 0) {
    poly sum1 = oplus(s1.getp(), s1.getq());
    return inf(s2, sum1);
  }
  if (r2.getg() == 0) {
    poly sum2 = oplus(s2.getp(), s2.getq());
    return inf(s1, sum2);
  }

  // Two proper periods.  The transients meet each other and the other
  // series' periodic part.
  poly W = inf(s1.getp(), s2.getp());
  serie periodic2 = make_series(poly(), s2.getq(), r2, 1);
  serie periodic1 = make_series(poly(), s1.getq(), r1, 1);
  serie M1 = inf(periodic2, s1.getp());
  serie M2 = inf(periodic1, s2.getp());
  serie M = oplus(M1, M2);
  M = oplus(W, M);

  const int order = compare_slopes(r1, r2);
  if (order != 0) {
    // Different slopes: A has the smaller one.  Past k periods of B, B's
    // copies lie below A's pattern, so the meet is B's pattern from there
    // on; the k copies before are met with A's periodic part.
    serie& A = order > 0 ? s2 : s1;
    serie& B = order > 0 ? s1 : s2;
    const gd ra = A.getr(), rb = B.getr();
    const gd a0 = first(A.getq()), b0 = first(B.getq());
    const exponent blast_d = last(B.getq()).getd();
    const exponent num =
        wrap::add(wrap::mul(ra.getg(), wrap::sub(wrap::add(ra.getd(), blast_d), a0.getd())),
                  wrap::mul(wrap::sub(a0.getg(), b0.getg()), ra.getd()));
    const exponent den = wrap::sub(wrap::mul(ra.getd(), rb.getg()), wrap::mul(rb.getd(), ra.getg()));
    const exponent a = ceil_quotient(num, den);
    const exponent b = ceil_quotient(wrap::sub(a0.getg(), b0.getg()), rb.getg());
    const exponent a_pos = a > 0 ? a : 0;
    const exponent k = a_pos > b ? a_pos : b;

    poly shifted = otimes(B.getq(), power(rb, k));
    serie L = make_series(poly(), shifted, rb, 0);
    poly Wk(e);
    for (std::int64_t i = 1; i < k; ++i) Wk.add(power(rb, i));
    Wk.setsimple();
    poly copies = otimes(B.getq(), Wk);
    serie periodicA = make_series(poly(), A.getq(), ra, 1);
    serie K = inf(periodicA, copies);
    serie LK = oplus(L, K);
    serie result = oplus(LK, M);
    result.canon();
    return result;
  }

  // Equal slopes: over the common period R, each copy a of s1's pattern
  // meets the copies b, b R, ..., b R^c of s2's; larger shifts give meets
  // that the one for c absorbs.
  const gd R(lcm(r1.getg(), r2.getg()), lcm(r1.getd(), r2.getd()));
  const exponent u1 = R.getg() / r1.getg();
  const exponent u2 = R.getg() / r2.getg();
  const poly& q1 = s1.getq();
  const poly& q2 = s2.getq();
  poly m;
  for (unsigned int ix = 0; ix < q1.getn(); ++ix) {
    for (unsigned int iy = 0; iy < q2.getn(); ++iy) {
      const gd& x = at(q1, ix);
      const gd& y = at(q2, iy);
      for (exponent kk = 0; kk < u2; ++kk) {
        for (exponent l = 0; l < u1; ++l) {
          gd a(wrap::add(x.getg(), wrap::mul(r1.getg(), l)), wrap::add(x.getd(), wrap::mul(r1.getd(), l)));
          gd b(wrap::add(y.getg(), wrap::mul(r2.getg(), kk)), wrap::add(y.getd(), wrap::mul(r2.getd(), kk)));
          if (a.getg() < b.getg()) {
            const gd t = a;
            a = b;
            b = t;
          }
          std::int64_t c = ceil_quotient(wrap::sub(a.getd(), b.getd()), R.getd());
          if (c < 1) c = 0;
          for (std::int64_t t = 0; t <= c; ++t) {
            const gd bt = power(R, t);
            const exponent g = wrap::add(b.getg(), bt.getg());
            const exponent d = wrap::add(b.getd(), bt.getd());
            m.add(gd(a.getg() > g ? a.getg() : g, a.getd() < d ? a.getd() : d));
          }
        }
      }
    }
  }
  m.simpli();
  serie L = make_series(poly(), m, R, 0);
  serie result = oplus(L, M);
  result.canon();
  return result;
}

// ---------------------------------------------------------------------------
// Residuation

// The residuation s / m, monomial by monomial with the period kept; s is read
// as stored (not canonicalised).  The result is canonicalised; by epsilon it
// is the Top series.
serie frac(serie& s, const gd& m) {
  return divide_by_monomial(s, m, [](const gd& a, const gd& b) { return frac(a, b); });
}

// The dual residuation of s by m, built like frac(s, m) with the monomial
// dual residuation; s is read as stored.
serie Dualfrac(serie& s, const gd& m) {
  return divide_by_monomial(s, m, [](const gd& a, const gd& b) { return Dualfrac(a, b); });
}

// The residuation by the series of the polynomial P (a vertical tail when P
// ends at d = +inf); P is not changed, s is canonicalised in place.
serie frac(serie& s, poly& P) {
  serie T;
  T = P;
  return frac(s, T);
}

// The residuation s1 / s2, the greatest x with x (x) s2 <= s1; s1 then s2
// canonicalised in place.  s1 Top or s2 zero: the Top series; s1 zero or s2
// Top: the zero series; so is every pair whose divisor outgrows the
// numerator (a polynomial by a series with a period, a proper series by a
// vertical tail or by one of smaller slope).
serie frac(serie& s1, serie& s2) {
  s1.canon();
  s2.canon();

  if (is_top(s1) || is_zero(s2)) return top_series();
  if (is_zero(s1) || is_top(s2)) return zero_series();

  const gd r1 = s1.getr(), r2 = s2.getr();

  // A polynomial by a series with a period, or a proper series by a
  // vertical tail: nothing times the divisor stays below the numerator.
  if (r1 == gd(0, 0) && r2.getd() != 0) return zero_series();
  if (r1.getg() > 0 && r2.getd() == plus_infinity) return zero_series();

  // Polynomials and vertical tails: the residuation of two polynomials,
  // brought to simple form first.  A divisor monomial with d = +inf turns
  // every finite d into -inf, and the quotient holds these zero monomials
  // (g, -inf) flagged simple; split as they stand they would remain in p.
  if (r1.getg() == 0 && r2.getg() == 0) {
    poly num = oplus(s1.getp(), s1.getq());
    poly den = oplus(s2.getp(), s2.getq());
    poly quotient = frac(num, den);
    poly X;
    X.init(quotient.getn(), quotient.getdata(), 0);
    return from_poly(X);
  }

  // A proper series by a polynomial: the meet of the residuations by its
  // monomials.
  if (r2 == gd(0, 0)) {
    poly M = oplus(s2.getp(), s2.getq());
    serie result = frac(s1, first(M));
    for (unsigned int i = 1; i < M.getn(); ++i) {
      serie part = frac(s1, at(M, i));
      result = inf(result, part);
    }
    result.canon();
    return result;
  }

  // A vertical tail by a proper series: the residuations of its polynomial
  // by the copies of the divisor's pattern that reach it, the result ending
  // vertically.
  if (r1.getg() == 0 && r1.getd() == plus_infinity) {
    poly M = oplus(s1.getp(), s1.getq());
    poly T = frac(M, s2.getp());
    const exponent n = ceil_quotient(wrap::sub(last(M).getg(), first(M).getg()), r2.getg());
    poly O(M);
    for (std::int64_t i = 1; i <= n; ++i) {
      poly shifted = frac(M, power(r2, i));
      O = inf(shifted, O);
    }
    const poly& q2 = s2.getq();
    poly part = frac(O, first(q2));
    serie P = from_poly(part);
    for (unsigned int i = 1; i < q2.getn(); ++i) {
      poly next = frac(O, at(q2, i));
      P = inf(P, next);
    }
    serie result = inf(P, T);
    result.getr() = gd(0, plus_infinity);
    return result;
  }

  // Two proper periods.  A numerator of larger slope grows too slowly for
  // any multiple of the divisor.
  if (compare_slopes(r1, r2) > 0) return zero_series();

  // Division by the transient of the divisor (the Top series when it is
  // {epsilon}, which the final meet ignores).
  const poly& p2 = s2.getp();
  serie result = frac(s1, first(p2));
  for (unsigned int i = 1; i < p2.getn(); ++i) {
    serie part = frac(s1, at(p2, i));
    result = inf(result, part);
  }

  // Division by the periodic part: N shifts by the divisor's period use the
  // whole numerator, the c0 shifts after them the numerator without its
  // transient.
  const poly& p1 = s1.getp();
  const exponent c0 = lcm(r1.getg(), r2.getg()) / r2.getg();
  const exponent a = ceil_quotient(wrap::sub(last(p1).getd(), first(p1).getd()), r2.getd());
  const exponent g1 = first(p1).getg();
  const exponent b = (g1 == plus_infinity || g1 == minus_infinity)
                         ? 0
                         : ceil_quotient(wrap::sub(first(s1.getq()).getg(), g1), r2.getg());
  const exponent N = a > b ? a : b;

  serie P(s1);
  for (std::int64_t j = 0; j < N; ++j) {
    serie shifted = otimes(power(r2, -j), s1);
    P = inf(P, shifted);
  }
  serie Nq = make_series(poly(), s1.getq(), r1, 1);
  for (std::int64_t j = N; j < wide(N) + wide(c0); ++j) {
    serie shifted = otimes(power(r2, -j), Nq);
    P = inf(P, shifted);
  }

  const poly& q2 = s2.getq();
  serie Q = otimes(inverse(first(q2)), P);
  for (unsigned int i = 1; i < q2.getn(); ++i) {
    serie shifted = otimes(inverse(at(q2, i)), P);
    Q = inf(Q, shifted);
  }

  result = inf(result, Q);
  result.canon();
  return result;
}

// ---------------------------------------------------------------------------
// odot and causal projection

// The odot product of two series.  In the build with the general odot, that
// one.  Otherwise the restricted one: a first operand holding more than one
// monomial in p or q (as stored) gets a two-line warning on the standard
// output; s1 is canonicalised in place.  A Top operand (s1 canonical, s2 as
// stored) gives the Top series, not flagged canonical, unless the other
// operand is the zero series, which gives the zero series; a first operand of
// one monomial m, a vertical one included, gives the odot m (.) s2 (s2
// canonicalised in place); any other first operand the product s1 (x) s2.
serie odot(serie& s1, serie& s2) {
  if constexpr (config::odot == config::Odot::general) {
    return odot_general(s1, s2);
  } else {
    if (s1.getp().getn() > 1 || s1.getq().getn() > 1) {
      std::cout << " odot product is only defined between a monomial and a series" << std::endl;
      std::cout << "hence the first argument has to be a monomial" << std::endl;
    }
    s1.canon();

    // Top on either side gives Top, unless the other operand is the zero
    // series (s2 read in a canonical copy, s2 itself left as stored).
    serie T = make_series(poly(), poly(Top), gd(0, 0), 0);
    if (s2 == T) return is_zero(s1) ? zero_series() : T;
    if (s1 == T) {
      serie canonical2(s2);
      canonical2.canon();
      return is_zero(canonical2) ? zero_series() : T;
    }

    // One monomial m: its true odot with s2.  Several monomials, for which
    // the diagnostic above has said the operation is not defined: the
    // product.
    if (is_one_monomial(s1)) return monomial_odot(first(s1.getq()), s2);
    return otimes(s1, s2);
  }
}

// The causal projection: the greatest series below s with no negative
// exponent (a monomial with g < 0 and d >= 0 counts as (0, d)).  s is
// canonicalised in place; the result is canonical.  The Top series gives the
// vertical tail (0, +inf).
serie prcaus(serie& s) {
  s.canon();
  serie result(s);

  serie zero;
  zero.init(epsilon, epsilon, e);
  if (result == zero) return result;

  const gd r = s.getr();
  if (r == gd(0, 0) || r == gd(0, plus_infinity)) {
    poly sum = oplus(s.getp(), s.getq());
    result = prcaus(sum);
    return result;
  }

  // A proper period.
  const poly& q = s.getq();
  const double N0 = first(q).getg();
  const double T0 = first(q).getd();
  if (N0 >= 0 && T0 >= 0) {
    result.getp() = prcaus(result.getp());
    serie_internal::set_canonise(result, 0);
    result.canon();
    return result;
  }

  // The least number i of periods that brings q's first monomial to g >= 0
  // and d >= 0; the copy before it is projected into the transient (the
  // earlier copies and s's own transient are dominated by that projection).
  const exponent by_g = ceil_to_exponent(-N0 / static_cast<double>(r.getg()));
  const exponent by_d = ceil_to_exponent(-T0 / static_cast<double>(r.getd()));
  const exponent larger = by_g > by_d ? by_g : by_d;
  const exponent i = larger > 0 ? larger : 0;
  poly& sq = s.getq();
  result.getq() = otimes(sq, power(r, i));
  poly before = otimes(sq, power(r, wide(i) - 1));
  result.getp() = prcaus(before);
  serie_internal::set_canonise(result, 0);
  result.canon();
  return result;
}

}  // namespace kelo
