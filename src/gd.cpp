// Monomials: the seven operations on two monomials with their sentinel
// rules, and the text form (the members are inline in gd.h).
#include "gd.h"

#include <iostream>

namespace kelo {

namespace {
constexpr exponent pinf = plus_infinity;
constexpr exponent minf = minus_infinity;
}  // namespace

// Takes the larger g and the smaller d, each on its own: (1, 5) and (3, 4) give (3, 4).
gd inf(const gd& a, const gd& b) {
  gd result(a);
  exponent g = a.getg(), d = a.getd();
  if (b.getg() > g) g = b.getg();
  if (b.getd() < d) d = b.getd();
  result.init(g, d);
  return result;
}

// Finite exponents subtract, so (5, 9) by (2, 4) gives (3, 5). Equal infinities cannot be
// subtracted: they give g = -inf and d = +inf, the exponents of Top.
gd frac(const gd& a, const gd& b) {
  exponent g, d;
  if (a.getg() == minf)
    g = minf;
  else if (a.getg() == pinf)
    g = b.getg() == pinf ? minf : pinf;
  else if (b.getg() == minf)
    g = pinf;
  else if (b.getg() == pinf)
    g = minf;
  else
    g = wrap::sub(a.getg(), b.getg());

  if (a.getd() == minf)
    d = b.getd() == minf ? pinf : minf;
  else if (a.getd() == pinf)
    d = pinf;
  else if (b.getd() == minf)
    d = pinf;
  else if (b.getd() == pinf)
    d = minf;
  else
    d = wrap::sub(a.getd(), b.getd());
  return gd(g, d);
}

// Differs from frac only where both exponents are the same infinity: here g becomes +inf and d
// becomes -inf, the exponents of epsilon.
gd Dualfrac(const gd& a, const gd& b) {
  exponent g, d;
  if (a.getg() == minf)
    g = b.getg() == minf ? pinf : minf;
  else if (a.getg() == pinf)
    g = pinf;
  else if (b.getg() == minf)
    g = pinf;
  else if (b.getg() == pinf)
    g = minf;
  else
    g = wrap::sub(a.getg(), b.getg());

  if (a.getd() == minf)
    d = minf;
  else if (a.getd() == pinf)
    d = b.getd() == pinf ? minf : pinf;
  else if (b.getd() == minf)
    d = pinf;
  else if (b.getd() == pinf)
    d = minf;
  else
    d = wrap::sub(a.getd(), b.getd());
  return gd(g, d);
}

gd odot(const gd& a, const gd& b) {
  const exponent d = a.getd() < b.getd() ? a.getd() : b.getd();
  return gd(sentinel_sum(a.getg(), b.getg(), pinf, minf), d);  // g as in the product
}

gd fracodotsharp(const gd& a, const gd& b) {
  exponent d = a.getd() >= b.getd() ? pinf : a.getd();
  // Matters when both d are -inf: the line above has then chosen +inf, and this puts -inf back.
  if (a.getd() == minf) d = minf;
  exponent g;
  if (a.getg() == minf || b.getg() == pinf)
    g = minf;
  else if (a.getg() == pinf || b.getg() == minf)
    g = pinf;
  else
    g = wrap::sub(a.getg(), b.getg());
  return gd(g, d);
}

gd fracodotflat(const gd& a, const gd& b) {
  // The d of an odot is the smaller of the two, so no factor can lift b's d up to a larger a's d.
  if (a.getd() > b.getd()) {
    std::cout << "not defined fracodotflat(" << a << "," << b << ")" << std::endl;
    return gd(minf, pinf);
  }
  // The order of the tests matters: +inf by +inf stays +inf here, whereas frac gives -inf. With
  // finite values, (5, 2) by (3, 4) gives (2, 2).
  exponent g;
  if (a.getg() == pinf)
    g = pinf;
  else if (b.getg() == minf)
    g = a.getg();
  else if (a.getg() == minf || b.getg() == pinf)
    g = minf;  // as frac and fracodotsharp do: never subtract a sentinel
  else
    g = wrap::sub(a.getg(), b.getg());
  return gd(g, a.getd());
}

std::ostream& operator<<(std::ostream& flot, const gd& gd1) {
  flot << " g^" << gd1.getg() << " d^" << gd1.getd();
  return flot;
}

std::fstream& operator<<(std::fstream& flot, const gd& gd1) {
  // The cast selects the ostream overload; without it this operator would call itself endlessly.
  static_cast<std::ostream&>(flot) << gd1;
  return flot;
}

}  // namespace kelo
