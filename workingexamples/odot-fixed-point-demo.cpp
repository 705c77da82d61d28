// odot-fixed-point-demo: two four-state timed systems sharing a resource.
// It computes their transfers H1 and H2, the residual P1 = H1 \ H1, and by a
// fixed-point iteration started from H2 \ H2 a precompensator P2 for the
// second system, coupled with the first through P1, A1* B1 P1, gamma^2 and
// A2*(1,0).  The run waits twice for one character from standard input.
#include <cstdio>
#include <iostream>

#include "smatrix.h"
#include "vars.h"

using namespace kelo;

int main() {
  smatrix A1(4, 4), B1(4, 1), C1(1, 4), AS1(4, 4);
  smatrix A2(4, 4), B2(4, 1), C2(1, 4), AS2(4, 4);
  smatrix ASB1, ASB2, H1, H2, P1, P2, HP1, HP2;
  smatrix BETA(1, 1);
  BETA(0, 0) = gd(2, 0);

  A1(1, 0) = gd(0, 9);
  A1(0, 1) = gd(2, 0);
  A1(2, 1) = gd(0, 1);
  A1(3, 2) = gd(0, 28);
  A1(2, 3) = gd(3, 0);
  B1(0, 0) = e;
  C1(0, 3) = e;
  AS1 = star(A1);
  ASB1 = otimes(AS1, B1);
  H1 = otimes(C1, ASB1);

  A2(1, 0) = gd(0, 2);
  A2(2, 1) = gd(0, 1);
  A2(3, 2) = gd(0, 5);
  A2(2, 3) = gd(2, 0);
  B2(0, 0) = e;
  C2(0, 3) = e;
  AS2 = star(A2);
  ASB2 = otimes(AS2, B2);
  H2 = otimes(C2, ASB2);

  std::cout << "H1" << H1 << std::endl;
  std::cout << "H2" << H2 << std::endl;

  P1 = lfrac(H1, H1);
  std::cout << "P1" << P1 << std::endl;
  HP1 = otimes(ASB1, P1);
  std::cout << "HP1" << HP1 << std::endl;

  int step = 1;
  smatrix P2temp;
  serie s1, s2, s;
  HP2(0, 0) = AS2(1, 0);
  std::cout << "HP2(0,0)" << HP2(0, 0) << std::endl;
  P2 = lfrac(H2, H2);
  std::cout << "P2" << P2 << std::endl;
  P2temp = P2;

  // Until a pass leaves its iterate unchanged; there is no bound on the passes.
  for (;;) {
    P2 = P2temp;
    P2temp = odot(P1, P2);
    P2temp = lfrac(P2temp, BETA);
    s1 = P2temp(0, 0);
    s2 = HP1(1, 0);
    s = fracodotsharp(s1, s2);
    P2temp(0, 0) = s;
    P2temp = lfrac(P2temp, HP2);
    P2temp = inf(P2temp, P2);
    step = step + 1;
    std::cout << "step " << step << std::endl;
    std::cout << "P2" << P2 << std::endl;
    if (P2temp == P2) break;
  }

  std::getchar();
  std::cout << "P2" << P2 << std::endl;
  HP2 = otimes(H2, P2);
  std::getchar();
  std::cout << "HP2" << HP2 << std::endl;

  s = P2(0, 0);
  poly p(s.getq());
  gd offset(p.getpol(0));
  std::cout << "offset " << offset << std::endl;
  gd parallelism = frac(e, offset);
  smatrix M;
  M = parallelism;
  std::cout << " M " << M << std::endl;
  P2 = otimes(P2, M);
  smatrix H2P2;
  std::cout << "H2" << H2 << std::endl;
  std::cout << "P2" << P2 << std::endl;
  H2P2 = otimes(H2, P2);  // computed, not written
  std::cout << "HP2" << HP2 << std::endl;
  return 0;
}
