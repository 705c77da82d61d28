// circuit-transfer-demo: the transfer C A* B of a two-state timed system with
// one circuit (state 1 acts on state 0 with one event shift and delay 5,
// state 0 on state 1 with delay 2), fed with delay 6 into state 0.
#include <cmath>
#include <cstdio>
#include <iostream>

#include "smatrix.h"
#include "vars.h"

using namespace kelo;

int main() {
  try {
    const int n = 2;
    smatrix A0(n, n), B0(n, 1), C0(1, n);
    smatrix AB, CAB, As;

    A0(0, 1) = gd(1, 5);
    A0(1, 0) = gd(0, 2);
    B0(0, 0) = gd(0, 6);
    C0(0, 1) = gd(0, 0);
    std::cout << " A0 " << A0 << std::endl;
    std::cout << " B0 " << B0 << std::endl;

    As = star(A0);
    std::cout << " As " << As << std::endl;
    AB = otimes(As, B0);
    std::cout << " AB " << AB << std::endl;
    CAB = otimes(C0, AB);
    std::cout << " CAB " << CAB << std::endl;

    std::cout.flush();  // the formatted print comes after everything above
    std::printf("%f \n", std::log(static_cast<double>(5)));
    return 0;
  } catch (mem_limite m) {
    std::cout << "Exception : too many coefficent in polynom " << m.memoire << std::endl;
    return 1;
  } catch (taille_incorrecte t) {
    std::cout << "Exception  " << t.erreur << std::endl;
    return 1;
  }
}
