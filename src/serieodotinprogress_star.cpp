// The earlier star of a polynomial, the one of the builds with
// config::StarPoly::earlier.
//
// For a polynomial of finite monomials it builds the star at once as one
// series {epsilon} (+) Q (x) R*: the monomials of least slope set the period R
// (their stars are products of a few powers by a common period), and each
// steeper monomial m contributes only e (+) m (+) ... (+) m^(kmin - 1), its
// powers before the first of the unbroken run that the powers of the first
// monomial of least slope dominate.  Those contributions are merged in a
// table indexed by g that keeps the best monomial per g.  The special cases
// are the same as in the star of a product of stars (star.cpp).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "internal.h"
#include "serie.h"
#include "tools.h"
#include "vars.h"

namespace kelo {

namespace {

inline const gd& at(const poly& P, std::int64_t i) { return P.getpol(static_cast<int>(i)); }
inline std::int64_t count(const poly& P) { return static_cast<std::int64_t>(P.getn()); }

inline double slope(const gd& m) { return static_cast<double>(m.getg()) / static_cast<double>(m.getd()); }

// A double brought into the exponent range before its conversion (NaN gives 0).
exponent to_exponent(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<exponent>(x);
}

// Whether the power m^k lies below rtemp^a, a = floor(k m.g / rtemp.g): the
// d of that power of rtemp (32-bit product) at least the d of m^k.
bool dominated(const gd& m, const gd& rtemp, exponent k) {
  const exponent a = to_exponent(std::floor(static_cast<double>(m.getg()) * static_cast<double>(k) /
                                            static_cast<double>(rtemp.getg())));
  const exponent test1 = wrap::mul(rtemp.getd(), a);
  const exponent test2 = wrap::mul(m.getd(), k);
  return static_cast<double>(test1) >= static_cast<double>(test2);
}

}  // namespace

// P by value: the caller's polynomial is never changed.  The Top polynomial
// gives the Top series; a polynomial with a negative exponent throws the
// text of the star of a polynomial.  The result is canonical.  mem_limite 13
// or 14 when the table of first dominated powers or the table of best
// monomials by g cannot be allocated.
serie star_earlier(poly P) {
  if (P.getn() == 0) P = poly();  // an empty polynomial is the zero polynomial
  P.simpli();
  serie result;  // the default series, not flagged canonical

  if (at(P, 0).getg() == minus_infinity) {
    serie_internal::set(result, poly(), poly(Top), gd(0, 0), 1);
    return result;
  }
  // The tables below are indexed by the g of products of monomials, which
  // only stay in range for causal monomials.
  star_detail::require_causal(P);
  if (star_detail::special_cases(P, result)) return result;

  // Every monomial left has 0 < g and 0 < d < +inf.  Least slope and the
  // first monomial of that slope.
  double pente = 2147483647.0;
  std::int64_t nj = 0;
  for (std::int64_t i = 0; i < count(P); ++i) {
    const double pente1 = slope(at(P, i));
    if (pente1 < pente) {
      pente = pente1;
      nj = i;
    }
  }
  const gd rtemp = at(P, nj);
  const exponent k1 = wrap::mul(rtemp.getg(), rtemp.getd());
  exponent gammakmax = 0;
  std::size_t nb_pente_inferieure = 0;

  std::unique_ptr<exponent[]> tabki(new (std::nothrow) exponent[P.getn()]);
  if (!tabki) throw mem_limite(13);

  // For each steeper monomial m, kmin: from a bound past which every power
  // of m is dominated, walk down to the first power of the unbroken run of
  // dominated ones.
  for (std::int64_t i = 0; i < count(P); ++i) {
    const gd m = at(P, i);
    if (!(slope(m) > pente)) continue;
    const exponent ki = wrap::sub(wrap::mul(rtemp.getd(), m.getg()), wrap::mul(rtemp.getg(), m.getd()));
    exponent kmin = to_exponent(std::ceil(static_cast<double>(std::max<exponent>(k1, 0)) / static_cast<double>(ki)));
    while (dominated(m, rtemp, kmin) && kmin > 0) --kmin;
    kmin = wrap::add(kmin, 1);
    const exponent gammakmin = wrap::mul(m.getg(), kmin);
    if (gammakmin > gammakmax) gammakmax = gammakmin;
    tabki[nb_pente_inferieure] = kmin;
    ++nb_pente_inferieure;
  }

  result.getr() = rtemp;
  result.getq() = e;
  // gammakmax >= 0, so the size is at least 1 and at most 2^31.
  const std::size_t table_size = static_cast<std::size_t>(std::int64_t{gammakmax} + 1);
  std::unique_ptr<gd[]> tabgd(new (std::nothrow) gd[table_size]);  // every entry epsilon
  if (!tabgd) throw mem_limite(14);
  tabgd[0] = e;
  std::size_t n = 0;

  // The powers of each steeper monomial before its kmin, times the pattern
  // gathered so far, merged into the table (best monomial per g below
  // gammakmax); the pattern becomes the table's monomials in increasing g.
  // The table is not cleared between two steeper monomials.
  for (std::int64_t i = 0; i < count(P); ++i) {
    const gd m = at(P, i);
    if (!(slope(m) > pente)) continue;
    poly qtemp(e);
    for (exponent j = 1; j < tabki[n]; ++j) qtemp.add(gd(wrap::mul(m.getg(), j), wrap::mul(m.getd(), j)));
    ++n;
    poly& q = result.getq();
    for (unsigned int x = 0; x < qtemp.getn(); ++x) {
      for (unsigned int y = 0; y < q.getn(); ++y) {
        const gd z = otimes(qtemp.getpol(static_cast<int>(x)), q.getpol(static_cast<int>(y)));
        if (z.getg() >= gammakmax) break;  // q goes up in g: so do the next products
        // A g wrapped below 0 (exponents far out of range) has no entry.
        if (z.getg() >= 0 && z >= tabgd[static_cast<std::size_t>(z.getg())])
          tabgd[static_cast<std::size_t>(z.getg())] = z;
      }
    }
    poly pattern(tabgd[0]);
    for (exponent k = 1; k < gammakmax; ++k)
      if (tabgd[static_cast<std::size_t>(k)] != epsilon) pattern.add(tabgd[static_cast<std::size_t>(k)]);
    q = pattern;
    // m is done with.  Removing a monomial before nj moves nj down with it.
    P.popj(static_cast<unsigned int>(i));
    if (i < nj) --nj;
    --i;
  }
  tabgd.reset();
  tabki.reset();
  result.getq().simpli();

  // Only monomials of least slope are left, P[nj] first.  A monomial whose g
  // is a whole multiple of an earlier one's is a power of it: removed.
  for (std::int64_t i = nj + 1; i < count(P); ++i) {
    for (std::int64_t k = nj; k < i; ++k) {
      if (at(P, i).getg() % at(P, k).getg() == 0) {
        P.popj(static_cast<unsigned int>(i));
        k = i;
        --i;
      }
    }
  }

  // The common period of their stars, and for each, the powers below it.
  for (std::int64_t i = nj + 1; i < count(P); ++i) {
    const gd r = result.getr();
    result.getr() = gd(lcm(r.getg(), at(P, i).getg()), lcm(r.getd(), at(P, i).getd()));
  }
  for (std::int64_t i = nj; i < count(P); ++i) {
    const gd m = at(P, i);
    const exponent ki = result.getr().getg() / m.getg();
    poly qtemp(e);
    for (exponent j = 1; j < ki; ++j) qtemp.add(gd(wrap::mul(m.getg(), j), wrap::mul(m.getd(), j)));
    qtemp.setsimple();
    poly product = otimes(result.getq(), qtemp);
    result.getq() = product;
  }

  result.canon();
  return result;
}

}  // namespace kelo
