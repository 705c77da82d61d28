// cascade-transfer-demo: the transfer of a two-state timed system whose
// states each carry a self-loop, state 0 feeding state 1; computed once
// through the matrix star (C A* B) and once as the product of the two stars.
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

    A0(0, 0) = gd(7, 15);
    A0(1, 1) = gd(1, 2);
    A0(1, 0) = gd(0, 0);
    std::cout << " A0 " << A0 << std::endl;

    B0(0, 0) = gd(0, 0);
    C0(0, 1) = gd(0, 0);
    std::cout << " B0 " << B0 << std::endl;

    As = star(A0);
    std::cout << " As " << As << std::endl;
    AB = otimes(As, B0);
    std::cout << " AB " << AB << std::endl;
    CAB = otimes(C0, AB);
    std::cout << " CAB " << CAB << std::endl;

    std::cout << " A0(0,0) " << A0(0, 0) << std::endl;
    smatrix A0s(1, 1);
    A0s(0, 0) = star(A0(0, 0));
    std::cout << " A0s " << A0s << std::endl;

    std::cout << " A0(1,1) " << A0(1, 1) << std::endl;
    smatrix A1s(1, 1);
    A1s(0, 0) = star(A0(1, 1));
    std::cout << " A1s " << A1s << std::endl;

    smatrix result;
    result = otimes(A0s, A1s);
    std::cout << " result " << result << std::endl;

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
