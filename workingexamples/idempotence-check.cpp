// idempotence-check: a growth test of one polynomial (330000 single appends,
// one stored monomial written every 10000, then the simple form), and an
// idempotence test of the star of a periodic series: (s*)* must equal s*.
#include <iostream>

#include "poly.h"
#include "serie.h"
#include "vars.h"

using namespace kelo;

int main() {
  try {
    poly p;
    p.init(10, 7)(14, 8)(15, 11)(17, 14)(19, 16)(20, 18);
    poly q;
    q.init(23, 30)(26, 34)(30, 38)(31, 41)(35, 43)(38, 46)(41, 49)(42, 53);
    gd r;
    r.init(22, 25);

    int i = 330000;
    poly ptest;
    for (int j = 0; j < i; j++) {
      ptest.add(gd(j + 2, j + 1));
      if (j % 10000 == 0) std::cout << "ptest" << ptest.getpol(j) << std::endl;
    }
    ptest.simpli();

    serie s, sstar, sstarstar;
    s.init(p, q, r);
    sstar = star(s);
    std::cout << "s" << s << std::endl;
    std::cout << "sstar" << sstar << std::endl;

    poly qr;
    qr = oplus(sstar.getr(), sstar.getq());
    std::cout << " qr " << qr << std::endl;

    serie sqr;
    sqr = star(poly(qr));  // computed, not written

    sstarstar = star(sstar);
    std::cout << "sstarstar" << sstarstar << std::endl;
    if (sstarstar == sstar) std::cout << " starstar ok " << std::endl;
    return 0;
  } catch (mem_limite m) {
    std::cout << "Exception : too many coefficent in polynom " << m.memoire << std::endl;
    return 1;
  } catch (taille_incorrecte t) {
    std::cout << "Exception  " << t.erreur << std::endl;
    return 1;
  }
}
