// closure-demo: the Kleene star (closure) of the matrices of two small timed
// systems.  A four-state system split by kind of entry (A0: no event shift,
// A1: one event shift, B0: negative delays reversing two entries of A0), and
// a two-state system (WA0, WA1, WB1) with its sum and the star of the sum.
#include <iostream>

#include "smatrix.h"
#include "vars.h"

using namespace kelo;

int main() {
  try {
    const int n1 = 4;
    const int n2 = 2;
    smatrix A0(n1, n1), A1(n1, n1), B0(n1, n1);
    smatrix A0s, A1s, B0s;
    smatrix S, Sstar;
    smatrix WA0(n2, n2), WA1(n2, n2), WB1(n2, n2);
    smatrix WA0s, WA1s, WB1s;
    smatrix WS, WSstar;

    A0(0, 1) = gd(0, 2);
    A0(2, 0) = gd(0, 0);
    A0(2, 3) = gd(0, 1);
    std::cout << " A0 " << A0 << std::endl;

    A1(1, 0) = gd(1, 0);
    A1(3, 2) = gd(1, 0);
    std::cout << " A1 " << A1 << std::endl;

    B0(1, 0) = gd(0, -2);
    B0(3, 2) = gd(0, -1);
    std::cout << " B0 " << B0 << std::endl;

    A0s = star(A0);
    A1s = star(A1);
    B0s = star(B0);
    std::cout << " A0s " << A0s << std::endl;
    std::cout << " A1s " << A1s << std::endl;
    std::cout << " B0s " << B0s << std::endl;

    // The sum of the three and its star are computed but not printed.
    S = oplus(A0, A1);
    S = oplus(S, B0);
    Sstar = star(S);

    std::cout << "****************" << std::endl;

    WA0(1, 0) = gd(0, 0);
    std::cout << " WA0 " << WA0 << std::endl;

    WA1(0, 0) = gd(1, 2);
    WA1(1, 1) = gd(1, 1);
    std::cout << " WA1 " << WA1 << std::endl;

    WB1(0, 0) = gd(1, 2);
    WB1(1, 1) = gd(1, 1);
    std::cout << " WB1 " << WB1 << std::endl;

    WA0s = star(WA0);
    WA1s = star(WA1);
    WB1s = star(WB1);
    std::cout << " WA0s " << WA0s << std::endl;
    std::cout << " WA1s " << WA1s << std::endl;
    std::cout << " WB1s " << WB1s << std::endl;

    WS = oplus(WA0, WA1);
    WS = oplus(WS, WB1);
    std::cout << " WS " << WS << std::endl;

    WSstar = star(WS);
    std::cout << " WSstar " << WSstar << std::endl;
    return 0;
  } catch (mem_limite m) {
    std::cout << "Exception : too many coefficent in polynom " << m.memoire << std::endl;
    return 1;
  } catch (taille_incorrecte t) {
    std::cout << "Exception  " << t.erreur << std::endl;
    return 1;
  }
}
