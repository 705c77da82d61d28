// Kleene star a* = e (+) a (+) a^2 (+) ... of a monomial, a polynomial and a
// periodic series.
//
// The star of a polynomial has two methods, chosen by the build profile:
// here the product of the stars of its single monomials, and in the builds
// with config::StarPoly::earlier the one that builds a pattern and a period
// from the monomials of least slope (serieodotinprogress_star.cpp).  Both
// share the causality test, the scan for the special monomials and the case
// of a monomial of infinite delay (star_detail, declared in internal.h).
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "internal.h"
#include "serie.h"
#include "vars.h"

namespace kelo {


// ---------------------------------------------------------------------------
// Details

namespace star_detail {

const char* const non_causal_text = "Star of non causal polynomial is prohibited\n";

}  // namespace star_detail

namespace {

inline const gd& at(const poly& P, std::size_t i) { return P.getpol(static_cast<int>(i)); }

// The series (p, q, r) flagged canonical as stored.
serie flagged(const poly& p, const poly& q, const gd& r) {
  serie s;
  serie_internal::set(s, p, q, r, 1);
  return s;
}

serie unit_series() { return flagged(poly(), poly(e), gd(0, 0)); }
serie top_series() { return flagged(poly(), poly(Top), gd(0, 0)); }

// The vertical tail from g0, in the stored form by which the series
// operations recognise one: q = {(g0, +inf)}, r = (0, +inf), p the
// monomials before it.
serie vertical_tail(const poly& before, exponent g0) {
  return flagged(before, poly(g0, plus_infinity), gd(0, plus_infinity));
}

// The staircase of S (+) S.m (+) S.m^2 (+) ... restricted to g < numax, for
// a staircase S (sorted, g and d strictly increasing) and m.g > 0.  The
// result T is produced in sort order by merging S with T.m, which is read
// back from T itself: every product of T.m has a larger g than its factor in
// T, so that factor is already there when the product is wanted.  A
// candidate that the last monomial kept dominates is dropped, and so are
// its multiples by m, which the multiples of the dominating one dominate.
std::vector<gd> close_under(const std::vector<gd>& S, const gd& m, exponent numax) {
  std::vector<gd> T;
  T.reserve(S.size());
  std::size_t si = 0, ti = 0;
  for (;;) {
    bool have_shift = false;
    gd shift;
    if (ti < T.size()) {
      const std::int64_t g = std::int64_t{T[ti].getg()} + m.getg();
      if (g < numax) {
        have_shift = true;
        // Every monomial kept is in the result: a d past the range throws.
        shift = gd(static_cast<exponent>(g), exact::narrow(std::int64_t{T[ti].getd()} + m.getd()));
      }
    }
    const bool have_s = si < S.size();
    if (!have_s && !have_shift) break;
    gd next;
    if (have_s && (!have_shift || S[si] < shift || !(shift < S[si]))) {
      next = S[si++];
      // The same monomial from both sources: take it once.
      if (have_shift && next == shift) ++ti;
    } else {
      next = shift;
      ++ti;
    }
    if (T.empty() || next.getd() > T.back().getd()) T.push_back(next);
  }
  return T;
}

// The star of P when P ends with a monomial of infinite delay: e, and every
// product of powers of the finite monomials of P whose g is below numax (the
// least g of a monomial with d = +inf), before the vertical tail from numax.
// P holds causal monomials with g > 0 (those with g = 0 or d = 0 have been
// dealt with).  Exponents are exact: a d past the 32-bit range throws
// taille_incorrecte(2).  The staircase is gathered in standard vectors: a
// growth that finds no storage is reported as the copy of the result's
// monomials would report it, mem_limite(1), never as std::bad_alloc.
serie infinite_delay(const poly& P, exponent numax) {
  std::vector<gd> S;
  try {
    S.push_back(e);
    for (std::size_t i = 0; i < P.getn(); ++i) {
      const gd& m = at(P, i);
      // The monomial of infinite delay, and any other not below numax, adds
      // nothing; g > 0 holds for the others, which bounds the powers.
      if (m.getg() >= numax || m.getg() <= 0) continue;
      S = close_under(S, m, numax);
    }
  } catch (const std::bad_alloc&) {
    throw mem_limite(1);
  }
  poly p;
  p.init(static_cast<unsigned int>(S.size()), S.data(), 2);  // already in sort order
  return vertical_tail(p, numax);
}

inline double slope(const gd& m) { return static_cast<double>(m.getg()) / static_cast<double>(m.getd()); }

// The star of a polynomial as the product of the stars of its monomials.
serie star_product_of_stars(poly P) {
  if (P.getn() == 0) P = poly();  // an empty polynomial is the zero polynomial
  P.simpli();
  star_detail::require_causal(P);

  serie result;
  if (star_detail::special_cases(P, result)) return result;

  // Every monomial left has 0 < g and 0 < d < +inf.  nj: the first of least
  // slope.
  double pente = 2147483647.0;
  std::size_t nj = 0;
  for (std::size_t i = 0; i < P.getn(); ++i) {
    const double x = slope(at(P, i));
    if (x < pente) {
      pente = x;
      nj = i;
    }
  }
  result = star(at(P, nj));

  // The monomials after nj with exactly the same slope are multiplied in
  // (result first) and removed.
  serie stemp;
  for (std::size_t i = nj + 1; i < P.getn();) {
    if (slope(at(P, i)) == pente) {
      stemp.init(epsilon, e, at(P, i));
      result = otimes(result, stemp);
      P.popj(static_cast<unsigned int>(i));
    } else {
      ++i;
    }
  }
  // Then the star of every monomial left, P[nj] among them (its star enters
  // twice, which leaves the value unchanged), each on the left.
  for (std::size_t i = 0; i < P.getn(); ++i) {
    stemp.init(epsilon, e, at(P, i));
    result = otimes(stemp, result);
  }
  return result;
}

}  // namespace

namespace star_detail {

void require_causal(const poly& P) {
  if (!(prcaus(P) == P)) throw non_causal_text;
}

bool special_cases(poly& P, serie& result) {
  exponent numax = plus_infinity;
  for (std::size_t i = 0; i < P.getn(); ++i) {
    const gd* m = &at(P, i);
    if (m->getg() == plus_infinity || m->getd() == 0) {
      // Below e (or epsilon): it adds nothing to the star.  The monomial
      // that moves into its place goes on with the two tests below.
      if (P.getn() < 2) {
        result = unit_series();
        return true;
      }
      P.popj(static_cast<unsigned int>(i));
      if (i >= P.getn()) break;
      m = &at(P, i);
    }
    if (m->getg() == 0 && m->getd() > 0) {
      // Its powers grow without bound at g = 0, and every causal monomial
      // lies below (0, +inf): the vertical tail from 0.
      result = vertical_tail(poly(), 0);
      return true;
    }
    if (m->getd() == plus_infinity && m->getg() < numax) numax = m->getg();
  }
  if (numax < plus_infinity) {
    result = infinite_delay(P, numax);
    return true;
  }
  return false;
}

}  // namespace star_detail

// ---------------------------------------------------------------------------
// The three stars

// Read only.  Flagged canonical.  The unit series for g = +inf, d = -inf or
// d = 0 (m is zero or lies below e, so m* = e); for (0, d > 0) the vertical
// tail from 0; for a monomial of infinite delay its value e (+) m, that is
// the Top series for Top and {e} / {(g, +inf)} / (0, +inf) for g > 0; for
// 0 < g, d < +inf the period m.  Any other monomial (a negative or
// minus_infinity exponent) is not causal: throws the text of the star of a
// polynomial.
serie star(const gd& m) {
  const exponent g = m.getg(), d = m.getd();
  if (g == plus_infinity || d == minus_infinity || d == 0) return unit_series();
  if (g == 0 && d > 0) return vertical_tail(poly(), 0);
  if (d == plus_infinity && g == minus_infinity) return top_series();
  if (d == plus_infinity && g > 0) return vertical_tail(poly(e), g);
  if (g < 0 || d < 0) throw star_detail::non_causal_text;
  return flagged(poly(), poly(e), m);
}

// P by value: the caller's polynomial is never changed.  Canonical result.
// Throws the non-causal text for a polynomial with a negative exponent (and
// in the builds with the product of stars for the Top polynomial too).
serie star(poly P) {
  if constexpr (config::star_poly == config::StarPoly::earlier) {
    return star_earlier(std::move(P));
  } else {
    return star_product_of_stars(std::move(P));
  }
}

// s* = p* (x) (e (+) q (x) (q (+) r)*).  Canonicalises s in place when it is
// not flagged canonical (also when the star then throws), and leaves its q in
// simple form.  Throws the non-causal text when p or q (+) r is not causal.
// In the build with the idempotence shortcut, a series with s (x) s = s and
// e (+) s = s (then s* = s) is returned as it stands.
//
// A vertical tail, q = {(g0, +inf)}: the product by e (+) q (x) (q (+) r)*,
// which is e (+) the tail from g0, keeps of p* only what lies below g0.  So
// p* is taken as the star of the polynomial p (+) q, whose monomial of
// infinite delay bounds the powers it forms: none past g0 is built (the star
// of p alone may hold a pattern of millions of monomials past g0).
serie star(serie& s) {
  s.canon();
  if constexpr (config::star_idempotence_shortcut) {
    serie square = otimes(s, s);
    if (square == s) {
      serie with_unit = oplus(e, s);
      if (with_unit == s) return s;
    }
  }
  poly X = oplus(s.getq(), s.getr());
  serie Y = star(X);
  serie T = otimes(s.getq(), Y);
  Y = oplus(e, T);
  serie Z;
  if (s.getr() == gd(0, plus_infinity)) {
    poly p = s.getp();
    Z = star(oplus(p, s.getq()));
  } else {
    Z = star(s.getp());
  }
  return otimes(Z, Y);
}

}  // namespace kelo
