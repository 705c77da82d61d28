// Monomials: the seven operations with their sentinel rules, the two orders,
// wrap-around, the text form, the global values and the exception objects.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "gd.h"
#include "internal.h"
#include "vars.h"

using namespace kelo;

namespace {

// The sentinels are symmetric, 2147483647 and -2147483647, so -2^31 is not one of them.
constexpr exponent P = plus_infinity;
constexpr exponent M = minus_infinity;

std::string text(const gd& m) {
  std::ostringstream out;
  out << m;
  return out.str();
}

struct BinaryCase {
  const char* what;
  // The exact signature matters: it selects the monomial overload when a row names an overloaded
  // operation such as otimes.
  gd (*op)(const gd&, const gd&);
  gd a, b, expected;
};

TEST(Monomial, OperationsOnTwoMonomials) {
  // Finite rows show the rules in numbers: frac subtracts both exponents, (5-2, 7-3) = (3, 4); inf
  // keeps the larger g and the smaller d; odot adds the g and keeps the smaller d, (1+2, min(5,
  // 3)) = (3, 3). In fracodotsharp the d becomes +inf once it reaches the divisor's, as 4 does
  // against 4, while 3 stays 3.
  const std::vector<BinaryCase> cases = {
      {"otimes finite", otimes, {2, 3}, {4, 5}, {6, 8}},
      {"otimes epsilon absorbs Top", otimes, epsilon, Top, epsilon},
      {"otimes Top", otimes, Top, {1, 1}, Top},
      {"otimes +inf d", otimes, {1, 2}, {3, P}, {4, P}},
      {"frac eps/eps", frac, epsilon, epsilon, Top},
      {"frac finite", frac, {5, 7}, {2, 3}, {3, 4}},
      {"frac by epsilon", frac, {5, 7}, epsilon, Top},
      {"frac by Top", frac, {5, 7}, Top, epsilon},
      {"frac Top by Top", frac, Top, Top, Top},
      {"Dualfrac Top/Top", Dualfrac, Top, Top, epsilon},
      {"Dualfrac finite", Dualfrac, {5, 7}, {2, 3}, {3, 4}},
      {"Dualfrac eps/eps", Dualfrac, epsilon, epsilon, epsilon},
      {"inf Top", inf, Top, {2, 3}, {2, 3}},
      {"inf finite", inf, {1, 5}, {4, 2}, {4, 2}},
      {"odot finite", odot, {1, 5}, {2, 3}, {3, 3}},
      {"odot +inf g", odot, {P, 5}, {2, 3}, {P, 3}},
      {"sharp d reached", fracodotsharp, {5, 4}, {2, 4}, {3, P}},
      {"sharp d below", fracodotsharp, {5, 3}, {2, 4}, {3, 3}},
      {"sharp -inf g", fracodotsharp, {M, 3}, {2, 4}, {M, 3}},
      {"sharp -inf d", fracodotsharp, {5, M}, {2, 4}, {3, M}},
      {"flat finite", fracodotflat, {5, 3}, {2, 4}, {3, 3}},
      {"flat by -inf g", fracodotflat, {5, 3}, {M, 4}, {5, 3}},
      // Sentinels never go through a subtraction: -inf g stays -inf, and a
      // divisor with +inf g gives -inf, as frac and fracodotsharp do.
      {"flat -inf g", fracodotflat, {M, 3}, {2, 4}, {M, 3}},
      {"flat by +inf g", fracodotflat, {5, 3}, {P, 4}, {M, 3}},
      {"flat +inf g", fracodotflat, {P, 3}, {P, 4}, {P, 3}},
  };
  for (const auto& c : cases) {
    const gd r = c.op(c.a, c.b);
    EXPECT_EQ(r.getg(), c.expected.getg()) << c.what;
    EXPECT_EQ(r.getd(), c.expected.getd()) << c.what;
  }
}

// Here the dividend's d, 5, exceeds the divisor's, 3, whereas the finite row of the table has 3
// against 4 and keeps its d. The message goes to standard output, so the capture has to start
// before the call.
TEST(Monomial, FlatResiduationOutsideItsDomainWarnsAndGivesTop) {
  testing::internal::CaptureStdout();
  const gd r = fracodotflat(gd(5, 5), gd(2, 3));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "not defined fracodotflat( g^5 d^5, g^2 d^3)\n");
  EXPECT_EQ(r, Top);
}

TEST(Monomial, FiniteArithmeticWrapsAroundAsTwosComplement) {
  const gd wrapped = otimes(gd(2147483600, 0), gd(100, 0));
  // 2147483600 + 100 = 2147483700, and subtracting 2^32 gives -2147483596.
  EXPECT_EQ(wrapped.getg(), -2147483596);
  // A finite sum landing exactly on the sentinel is read as +inf from then on.
  const gd landed = otimes(gd(2147483640, 1), gd(7, 1));
  EXPECT_EQ(landed.getg(), P);
  // Ordinary addition would give 2147483642; the sum stays +inf because the sentinel absorbs the
  // finite -5.
  EXPECT_EQ(otimes(landed, gd(-5, 1)).getg(), P);
  EXPECT_EQ(frac(gd(M + 1, 0), gd(5, 0)).getg(), 2147483645);  // wraps below -2^31
}

// Two different orders: < sorts by increasing g and, at equal g, by decreasing d, while <= is
// dominance, needing a g at least as large and a d at most as large. So (1, 3) sorts before (2, 5)
// yet is not <= it, since its g is smaller.
TEST(Monomial, Orders) {
  EXPECT_TRUE(gd(1, 5) < gd(1, 3));
  EXPECT_TRUE(gd(1, 3) < gd(2, 0));
  EXPECT_FALSE(gd(1, 3) < gd(1, 3));
  EXPECT_EQ(gd(2, 3) <= gd(1, 5), 1);
  EXPECT_EQ(gd(1, 5) >= gd(2, 3), 1);
  EXPECT_EQ(gd(1, 3) <= gd(2, 5), 0);
  EXPECT_EQ(epsilon <= gd(4, -9), 1);
  EXPECT_EQ(gd(4, -9) <= Top, 1);
  EXPECT_EQ(gd(1, 2) == gd(1, 2), 1);
  EXPECT_EQ(gd(1, 2) != gd(1, 3), 1);
}

TEST(Monomial, ConstructionAndAssignment) {
  EXPECT_EQ(gd(), epsilon);
  gd m(3, 4);
  m = m;
  EXPECT_EQ(m, gd(3, 4));
  m.init(-1, 7);
  EXPECT_EQ(m, gd(-1, 7));
  m(P, 2);  // stored verbatim, nothing normalises
  EXPECT_EQ(m.getg(), P);
  EXPECT_EQ(m.getd(), 2);
}

TEST(Monomial, TextForm) {
  // Each exponent is written as a plain number, sentinels included, and the text starts with a
  // space.
  EXPECT_EQ(text(e), " g^0 d^0");
  EXPECT_EQ(text(epsilon), " g^2147483647 d^-2147483647");
  EXPECT_EQ(text(Top), " g^-2147483647 d^2147483647");
  EXPECT_EQ(text(gd(-3, 12)), " g^-3 d^12");
}

TEST(Globals, StartValues) {
  EXPECT_EQ(forcage, 0);
  EXPECT_EQ(Top, gd(-2147483647, 2147483647));
  EXPECT_EQ(epsilon, gd(2147483647, -2147483647));
  EXPECT_EQ(e, gd(0, 0));
  // ASSERT rather than EXPECT, so that a wrong count ends the test before getpol(0) reads a
  // monomial.
  ASSERT_EQ(eps.getp().getn(), 1u);
  ASSERT_EQ(eps.getq().getn(), 1u);
  EXPECT_EQ(eps.getp().getpol(0), epsilon);
  EXPECT_EQ(eps.getq().getpol(0), epsilon);
  EXPECT_EQ(eps.getr(), gd(0, 0));
  EXPECT_EQ(serie_internal::canonise(eps), 0);
}

TEST(Exceptions, CarryTheirCode) {
  try {
    throw mem_limite(7);
  } catch (mem_limite m) {
    EXPECT_EQ(m.memoire, 7);
  }
  try {
    throw taille_incorrecte(1);
  } catch (taille_incorrecte t) {
    EXPECT_EQ(t.erreur, 1);
  }
}

}  // namespace
