// The earlier star of a polynomial, the one of the builds with
// config::StarPoly::earlier.
//
// For a polynomial of finite monomials it builds the star at once as one
// series {epsilon} (+) Q (x) R*: the monomials of least slope set the period R
// (their stars are products of a few powers by a common period), and each
// steeper monomial m contributes only its first powers, those that a power of
// the first monomial of least slope does not already dominate (see
// star_earlier).  Those contributions are merged in a staircase keyed by g
// that holds only what is not dominated, so the work is that of the pattern.
// The special cases are the same as in the star of a product of stars
// (star.cpp).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "internal.h"
#include "serie.h"
#include "tools.h"
#include "vars.h"

namespace kelo {

namespace {

using i64 = std::int64_t;

inline const gd& at(const poly& P, i64 i) { return P.getpol(static_cast<int>(i)); }
inline i64 count(const poly& P) { return static_cast<i64>(P.getn()); }

using exact::compare_slopes;

// The pattern of the steeper monomials: a staircase keyed by g (g and d
// strictly increase), exact in 64 bits.  A monomial that one with a g at most
// its own and a d at least its own dominates is never kept.
class Staircase {
 public:
  Staircase() { at_[0] = 0; }  // e
  void insert(i64 g, i64 d) {
    auto next = at_.upper_bound(g);
    if (next != at_.begin() && std::prev(next)->second >= d) return;
    while (next != at_.end() && next->second <= d) next = at_.erase(next);
    at_[g] = d;
    require_within_copy_limit(at_.size());
  }
  std::vector<std::pair<i64, i64>> monomials() const { return {at_.begin(), at_.end()}; }

 private:
  std::map<i64, i64> at_;
};

}  // namespace

// P by value: the caller's polynomial is never changed.  The Top polynomial
// gives the Top series; a polynomial with a negative exponent throws the
// text of the star of a polynomial.  The result is canonical.  Exponents are
// exact: a pattern or a period past the 32-bit range throws
// taille_incorrecte(2).
//
// With R the first monomial of least slope, each steeper monomial m has
// m^k below a power of R for every k >= kmin0 = ceil(R.g R.d / (R.d m.g -
// R.g m.d)), and m^T (T = R.g / gcd(m.g, R.g)) lies below R^(lcm / R.g), so
// m^j (x) R* lies below m^(j - T) (x) R*: the powers m^j, j < min(kmin0, T),
// times R*, give every power of m times R*.  Products whose g reaches the
// largest m.g kmin0 lie below the pattern times R* and are not formed.
serie star_earlier(poly P) {
  if (P.getn() == 0) P = poly();  // an empty polynomial is the zero polynomial
  P.simpli();
  serie result;  // the default series, not flagged canonical

  if (at(P, 0).getg() == minus_infinity) {
    serie_internal::set(result, poly(), poly(Top), gd(0, 0), 1);
    return result;
  }
  star_detail::require_causal(P);
  if (star_detail::special_cases(P, result)) return result;

  // Every monomial left has 0 < g and 0 < d < +inf.  The first monomial of
  // least slope.
  i64 nj = 0;
  for (i64 i = 1; i < count(P); ++i)
    if (compare_slopes(at(P, i), at(P, nj)) < 0) nj = i;
  const gd rtemp = at(P, nj);
  const i64 gr = rtemp.getg(), dr = rtemp.getd();

  // For each steeper monomial, the number of its powers that count, and the
  // bound on the g of the products formed.
  std::vector<i64> powers;
  i64 cut = 0;
  for (i64 i = 0; i < count(P); ++i) {
    const gd m = at(P, i);
    if (compare_slopes(m, rtemp) <= 0) continue;
    const i64 ki = dr * m.getg() - gr * m.getd();  // > 0
    const i64 kmin0 = (gr * dr + ki - 1) / ki;
    const i64 T = gr / std::gcd<i64>(m.getg(), gr);
    powers.push_back(std::min(kmin0, T));
    cut = std::max(cut, kmin0 > INT64_MAX / m.getg() ? INT64_MAX : kmin0 * m.getg());
  }

  // The powers of each steeper monomial times the pattern so far.
  Staircase table;
  std::size_t n = 0;
  for (i64 i = 0; i < count(P); ++i) {
    const gd m = at(P, i);
    if (compare_slopes(m, rtemp) <= 0) continue;
    const auto q = table.monomials();
    const i64 J = powers[n++];
    for (i64 j = 1; j < J && j * m.getg() < cut; ++j)
      for (const auto& [g, d] : q) {
        const i64 zg = g + j * m.getg();
        if (zg >= cut) break;  // q goes up in g: so do the next products
        table.insert(zg, d + j * m.getd());
      }
    P.popj(static_cast<unsigned int>(i));
    if (i < nj) --nj;
    --i;
  }
  {
    const auto q = table.monomials();
    std::vector<gd> pattern;
    pattern.reserve(q.size());
    for (const auto& [g, d] : q) pattern.emplace_back(exact::narrow(g), exact::narrow(d));
    result.getq().init(static_cast<unsigned int>(pattern.size()), pattern.data(), 2);
  }
  result.getr() = rtemp;

  // Only monomials of least slope are left, P[nj] first.  A monomial whose g
  // is a whole multiple of an earlier one's is a power of it: removed.
  for (i64 i = nj + 1; i < count(P); ++i) {
    for (i64 k = nj; k < i; ++k) {
      if (at(P, i).getg() % at(P, k).getg() == 0) {
        P.popj(static_cast<unsigned int>(i));
        k = i;
        --i;
      }
    }
  }

  // The common period of their stars, and for each, the powers below it.
  for (i64 i = nj + 1; i < count(P); ++i) {
    const gd r = result.getr();
    result.getr() = gd(exact::lcm(r.getg(), at(P, i).getg()), exact::lcm(r.getd(), at(P, i).getd()));
  }
  for (i64 i = nj; i < count(P); ++i) {
    const gd m = at(P, i);
    const i64 ki = result.getr().getg() / m.getg();
    std::vector<gd> below{e};
    for (i64 j = 1; j < ki; ++j) below.push_back(exact::power(m, j));
    poly qtemp;
    qtemp.init(static_cast<unsigned int>(below.size()), below.data(), 2);
    poly product = exact::otimes(result.getq(), qtemp);
    result.getq() = product;
  }

  result.canon();
  return result;
}

}  // namespace kelo
