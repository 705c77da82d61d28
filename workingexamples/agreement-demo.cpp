// agreement-demo: two three-state timed systems drawn at random (the
// generator is seeded with the clock), their transfers H1 and H2, and by a
// fixed-point iteration of at most 20 steps the two precompensators P1 and
// P2 under which both systems agree (H1 P1 = H2 P2); then the largest common
// behaviour Hmax, a feedback Fopt and the closed loop (G11 Fopt)* G11.
#include <stdio_ext.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <iostream>
#include <utility>

#include "smatrix.h"
#include "vars.h"

using namespace kelo;

namespace {

exponent draw_d() { return static_cast<exponent>(std::rand() % 10); }
exponent draw_g() { return static_cast<exponent>(std::rand() % 4 + 1); }

// Fills a, b and c with one drawn system: eight draws in a fixed order.
void draw_system(smatrix& a, smatrix& b, smatrix& c) {
  a(1, 0) = gd(0, draw_d());
  a(0, 1) = gd(draw_g(), 0);  // replaced below: only the draw counts
  for (const auto& [i, j] : {std::pair{0, 1}, std::pair{1, 1}, std::pair{2, 1}}) {
    const exponent d = draw_d();
    const exponent g = draw_g();
    a(i, j) = gd(g, d);
  }
  b(0, 0) = gd(0, 0);
  c(0, 2) = gd(0, 0);
}

// Discards pending standard input, then waits for one character.
void wait_for_a_character() {
  if (isatty(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);  // what was typed ahead
  __fpurge(stdin);                                            // what the stream holds unread
  std::getchar();
}

}  // namespace

int main() {
  try {
    smatrix a(3, 3), as(3, 3), b(3, 1), c(1, 3);
    smatrix asb, H1, H2;
    smatrix G1(2, 2), G2(2, 2), K0(2, 1);

    std::srand(static_cast<unsigned int>(std::time(nullptr)));
    draw_system(a, b, c);
    as = star(a);
    asb = otimes(as, b);
    H1 = otimes(c, asb);

    draw_system(a, b, c);
    std::cout << "Transfer of the system H1 \n" << H1 << std::endl;
    as = star(a);
    asb = otimes(as, b);
    H2 = otimes(c, asb);
    std::cout << "Transfer of the system H2 \n" << H2 << std::endl;

    smatrix s(1, 1), s2(1, 1);
    s = oplus(H1, H2);
    s2 = lfrac(s, H2);
    K0(1, 0) = s2(0, 0);
    s2 = lfrac(s, H1);
    K0(0, 0) = s2(0, 0);
    G1(0, 0) = H1(0, 0);
    G1(1, 1) = H2(0, 0);
    G2(0, 1) = H2(0, 0);
    G2(1, 0) = H1(0, 0);

    smatrix K1, K;
    int n = 0;
    K1 = prcaus(K0);
    for (;;) {
      K0 = K1;
      K = otimes(G1, K0);
      K = lfrac(K, G2);
      K1 = otimes(G2, K0);
      K1 = lfrac(K1, G1);
      K1 = inf(K, K1);
      K1 = inf(K1, K0);
      K1 = prcaus(K1);
      n = n + 1;
      if (K1 == K0) break;
      if (n > 19) break;
    }

    if (n <= 9) {
      std::cout << "P1 : " << K1(0, 0) << std::endl;
      std::cout << "P2 : " << K1(1, 0) << std::endl;
    } else {
      std::cout << " K0 " << K0 << std::endl;
      std::cout << " K1 " << K1 << std::endl;
      std::cout << " n " << n << std::endl;
    }

    smatrix Hmax, Htestmax, H3;
    s = smatrix(prcaus(K1(0, 0)));
    Hmax = otimes(H1, s);
    s2 = smatrix(prcaus(K1(1, 0)));
    Htestmax = otimes(H2, s2);

    wait_for_a_character();

    if (Htestmax == Hmax) std::cout << " until now it is ok, Hmax==H1P1==H2P2 " << Hmax << "\n";
    H3 = otimes(Hmax, Hmax);
    std::cout << "H3" << H3 << std::endl;
    std::cout << "Hmax^2 " << Hmax << std::endl;

    smatrix Fopt(2, 2);
    s = lfrac(Hmax, Hmax);
    s = rfrac(s, Hmax);
    Fopt(0, 0) = s(0, 0);
    Fopt(0, 1) = s(0, 0);
    Fopt(1, 0) = s(0, 0);
    Fopt(1, 1) = s(0, 0);
    Fopt = prcaus(Fopt);
    std::cout << " Fopt : " << Fopt << std::endl;

    smatrix GFSG, G11(2, 2);
    G11(0, 0) = Hmax(0, 0);
    G11(1, 1) = Hmax(0, 0);
    GFSG = otimes(G11, Fopt);
    GFSG = star(GFSG);
    GFSG = otimes(GFSG, G11);
    std::cout << " (G1F)*G1 : " << GFSG << std::endl;
    return 0;
  } catch (mem_limite m) {
    std::cout << "Exception : too many coefficent in polynom " << m.memoire << std::endl;
    return 1;
  } catch (taille_incorrecte t) {
    std::cout << "Exception  " << t.erreur << std::endl;
    return 1;
  }
}
