// star-product-check: the stars of five monomials on the line d = 2g,
// multiplied together one factor at a time (every product is one of two
// series of equal slopes), and last the star of the polynomial of the five,
// which must equal the running product.
#include <iostream>
#include <vector>

#include "poly.h"
#include "serie.h"
#include "vars.h"

using namespace kelo;

int main() {
  try {
    poly p;
    int n = 5;
    std::vector<gd> tab(n);
    std::vector<serie> s(n);

    tab[0].init(6, 12);
    tab[1].init(7, 14);
    tab[2].init(11, 22);
    tab[3].init(16, 32);
    tab[4].init(17, 34);
    p(6, 12)(7, 14)(11, 22)(16, 32)(17, 34);
    std::cout << p << std::endl;

    for (int i = 0; i < n; i++) s[i] = star(tab[i]);

    serie result(s[0]);
    for (int i = 0; i < n; i++) {
      result = otimes(result, s[i]);
      std::cout << "result p " << result.getp().getn() << " q " << result.getq().getn() << " r "
                << result.getr() << std::endl;
      std::cout << "result " << result << std::endl;
    }

    result = star(poly(p));
    std::cout << result << std::endl;
    return 0;
  } catch (mem_limite m) {
    std::cout << "Exception : too many coefficent in polynom " << m.memoire << std::endl;
    return 1;
  } catch (taille_incorrecte t) {
    std::cout << "Exception  " << t.erreur << std::endl;
    return 1;
  } catch (const char* text) {
    std::cout << "Exception  " << text << std::endl;
    return 1;
  }
}
