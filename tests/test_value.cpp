// Hand-checked values for the enumeration oracle of tests/value.h.  Each
// expected D was worked out on paper from the monomials, not from the oracle.
#include "value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms.h"
#include "gd.h"
#include "internal.h"
#include "poly.h"
#include "serie.h"

namespace {

using kelo::gd;
using kelo::minus_infinity;
using kelo::plus_infinity;
using kelo::poly;
using kelo::serie;
using kelo::testing::NEG;
using kelo::testing::POS;
using kelo::testing::Value;
using kelo::testing::to_string;
using kelo::testing::value_of;

constexpr std::int64_t I = POS;   // short names for the expected tables
constexpr std::int64_t Z = NEG;

using kelo::testforms::as_given;  // exactly these monomials in this order, not simplified

struct MonomialCase {
  const char* name;
  gd m;
  std::int64_t g0, g1;
  std::vector<std::int64_t> expected;
};

TEST(ValueOracle, Monomials) {
  const std::vector<MonomialCase> cases = {
      {"finite", gd(2, 3), 0, 5, {Z, Z, 3, 3, 3}},
      {"epsilon", gd(), 0, 3, {Z, Z, Z}},
      {"Top", gd(minus_infinity, plus_infinity), -2, 1, {I, I, I}},
      {"g -inf, finite d", gd(minus_infinity, 4), 0, 3, {4, 4, 4}},
      {"g -inf, d -inf", gd(minus_infinity, minus_infinity), 0, 2, {Z, Z}},
      {"vertical", gd(2, plus_infinity), 0, 4, {Z, Z, I, I}},
      {"g +inf, finite d", gd(plus_infinity, 5), 0, 3, {Z, Z, Z}},
      {"finite g, d -inf", gd(1, minus_infinity), 0, 3, {Z, Z, Z}},
      {"before the window", gd(-3, 1), 0, 3, {1, 1, 1}},
      {"after the window", gd(7, 1), 0, 3, {Z, Z, Z}},
      {"negative exponents", gd(-2, -5), -4, 0, {Z, Z, -5, -5}},
      {"empty window", gd(0, 0), 4, 4, {}},
  };
  for (const MonomialCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(value_of(c.m, c.g0, c.g1), (Value{c.g0, c.expected}));
  }
}

TEST(ValueOracle, PolynomialsReadAsStored) {
  // Unsorted, with (2,1) dominated by (2,5) and (4,6) by (3,7): the value is
  // the sum of the monomials whatever the stored order.
  EXPECT_EQ(value_of(as_given({gd(3, 7), gd(1, 2), gd(2, 5), gd(2, 1), gd(4, 6)}), 0, 6),
            (Value{0, {Z, 2, 5, 7, 7, 7}}));
  // The zero polynomial holds epsilon; epsilon in front of other monomials adds nothing.
  EXPECT_EQ(value_of(poly(), 0, 3), (Value{0, {Z, Z, Z}}));
  EXPECT_EQ(value_of(as_given({gd(), gd(1, 2)}), 0, 3), (Value{0, {Z, 2, 2}}));
  // A Top monomial anywhere makes everything +inf.
  EXPECT_EQ(value_of(as_given({gd(1, 2), gd(minus_infinity, plus_infinity)}), 0, 3), (Value{0, {I, I, I}}));
  // A polynomial without monomials (a copy of zero monomials) is zero.
  poly empty;
  empty.affecte(0, nullptr, 0);
  ASSERT_EQ(empty.getn(), 0u);
  EXPECT_EQ(value_of(empty, 0, 2), (Value{0, {Z, Z}}));
}

struct SerieCase {
  const char* name;
  std::vector<gd> p, q;
  gd r;
  std::int64_t g0, g1;
  std::vector<std::int64_t> expected;
};

TEST(ValueOracle, SeriesByKindOfPeriod) {
  const gd E = gd();
  const std::vector<SerieCase> cases = {
      // (0,0)* = e, (1,2)* = (0,0) + (1,2) + (2,4) + ...: D(g) = 2g
      {"slope 2", {E}, {gd(0, 0)}, gd(1, 2), 0, 6, {0, 2, 4, 6, 8, 10}},
      // (0,0), (1,3), (3,4), (4,7), (6,8), (7,11), ...
      {"two-monomial pattern", {E}, {gd(0, 0), gd(1, 3)}, gd(3, 4), 0, 8, {0, 3, 3, 4, 7, 7, 8, 11}},
      // the same far on: (99,132), (100,135), (102,136)
      {"window after many periods", {E}, {gd(0, 0), gd(1, 3)}, gd(3, 4), 100, 103, {135, 135, 136}},
      {"window before the pattern", {E}, {gd(0, 0), gd(1, 3)}, gd(3, 4), -2, 1, {Z, Z, 0}},
      // a transient above the start of the pattern, then overtaken
      {"transient", {gd(0, 5)}, {gd(1, 0)}, gd(1, 2), 0, 6, {5, 5, 5, 5, 6, 8}},
      // (-3,-5), (-1,-4), (1,-3), (3,-2)
      {"negative pattern", {E}, {gd(-3, -5)}, gd(2, 1), 0, 4, {-4, -3, -3, -2}},
      {"unsorted pattern with a dominated monomial", {E}, {gd(2, 1), gd(0, 2)}, gd(2, 2), 0, 4, {2, 2, 4, 4}},
      {"polynomial", {gd(0, 1)}, {gd(2, 3)}, gd(0, 0), 0, 4, {1, 1, 3, 3}},
      {"r.d = 0", {gd(0, 1)}, {gd(2, 3)}, gd(4, 0), 0, 8, {1, 1, 3, 3, 3, 3, 3, 3}},
      {"r.g = +inf", {gd(0, 1)}, {gd(2, 3)}, gd(plus_infinity, 3), 0, 4, {1, 1, 3, 3}},
      {"vertical tail", {gd(0, 0)}, {gd(2, plus_infinity)}, gd(0, plus_infinity), 0, 4, {0, 0, I, I}},
      {"r.g = 0, finite r.d", {gd(0, 1)}, {gd(2, 3)}, gd(0, 7), 0, 4, {1, 1, I, I}},
      {"r.d = +inf", {E}, {gd(1, 2), gd(3, 5)}, gd(2, plus_infinity), 0, 5, {Z, 2, 2, I, I}},
      {"zero pattern", {gd(1, 1)}, {E}, gd(2, 2), 0, 3, {Z, 1, 1}},
      {"pattern at g -inf", {E}, {gd(minus_infinity, 0)}, gd(1, 1), 0, 2, {I, I}},
      {"pattern at g -inf, r* = e", {E}, {gd(minus_infinity, 0)}, gd(1, 0), 0, 2, {0, 0}},
      {"Top series", {E}, {gd(minus_infinity, plus_infinity)}, gd(0, 0), 0, 2, {I, I}},
      // the shifts pass 2^31 - 1 without wrapping and without being read as +inf
      {"shifts past the 32-bit range", {E}, {gd(2147483640, 0)}, gd(5, 1), 2147483644, 2147483652,
       {0, 1, 1, 1, 1, 1, 2, 2}},
  };
  for (const SerieCase& c : cases) {
    SCOPED_TRACE(c.name);
    serie s(as_given(c.p), as_given(c.q), c.r);
    EXPECT_EQ(value_of(s, c.g0, c.g1), (Value{c.g0, c.expected})) << to_string(value_of(s, c.g0, c.g1));
  }
}

TEST(ValueOracle, ZeroAndTopSeries) {
  EXPECT_EQ(value_of(serie(), -1, 2), (Value{-1, {Z, Z, Z}}));
  EXPECT_EQ(value_of(serie(gd(minus_infinity, plus_infinity)), -1, 2), (Value{-1, {I, I, I}}));
}

TEST(ValueOracle, RefusesWhatItCannotEvaluate) {
  serie s;
  kelo::serie_internal::set(s, poly(), poly(0, 0), gd(1, -1), 0);
  EXPECT_THROW(value_of(s, 0, 3), std::invalid_argument);
  EXPECT_THROW(value_of(gd(0, 0), 3, 2), std::invalid_argument);
  EXPECT_THROW(value_of(gd(0, 0), 0, std::int64_t{1} << 41), std::invalid_argument);
  const Value a{0, {1, 2}};
  EXPECT_THROW(kelo::testing::vsum(a, Value{1, {1, 2}}), std::invalid_argument);
  EXPECT_THROW(kelo::testing::vmeet(a, Value{0, {1}}), std::invalid_argument);
  EXPECT_THROW(kelo::testing::vleq(a, Value{0, {1, 2, 3}}), std::invalid_argument);
  EXPECT_THROW(kelo::testing::vproduct(Value{1, {1, 2}}, Value{1, {1, 2}}), std::invalid_argument);
}

TEST(ValueOracle, PointwiseSumMeetAndOrder) {
  const Value a{0, {Z, 1, 5, I}};
  const Value b{0, {0, 3, 4, 7}};
  EXPECT_EQ(kelo::testing::vsum(a, b), (Value{0, {0, 3, 5, I}}));
  EXPECT_EQ(kelo::testing::vmeet(a, b), (Value{0, {Z, 1, 4, 7}}));
  EXPECT_TRUE(kelo::testing::vleq(kelo::testing::vmeet(a, b), a));
  EXPECT_TRUE(kelo::testing::vleq(a, kelo::testing::vsum(a, b)));
  EXPECT_FALSE(kelo::testing::vleq(a, b));
  EXPECT_FALSE(kelo::testing::vleq(b, a));
  EXPECT_TRUE(kelo::testing::vleq(a, a));
}

TEST(ValueOracle, ProductOfTwoStars) {
  // (1,1)* has D(g) = g and (2,3)* has D(g) = 3 floor(g/2); their product
  // takes the steeper one as far as it goes: 3g/2 for even g, 1 + 3(g-1)/2 for odd g.
  serie s1(as_given({gd()}), as_given({gd(0, 0)}), gd(1, 1));
  serie s2(as_given({gd()}), as_given({gd(0, 0)}), gd(2, 3));
  const Value v1 = value_of(s1, 0, 7), v2 = value_of(s2, 0, 7);
  ASSERT_EQ(v1, (Value{0, {0, 1, 2, 3, 4, 5, 6}}));
  ASSERT_EQ(v2, (Value{0, {0, 0, 3, 3, 6, 6, 9}}));
  EXPECT_EQ(kelo::testing::vproduct(v1, v2), (Value{0, {0, 1, 3, 4, 6, 7, 9}}));
  EXPECT_EQ(kelo::testing::vproduct(v2, v1), kelo::testing::vproduct(v1, v2));
}

TEST(ValueOracle, ProductUnitZeroAndInfinities) {
  const Value a{0, {Z, 2, 2, I}};
  EXPECT_EQ(kelo::testing::vproduct(a, value_of(gd(0, 0), 0, 4)), a);       // e is the unit
  EXPECT_EQ(kelo::testing::vproduct(a, value_of(gd(), 0, 4)), (Value{0, {Z, Z, Z, Z}}));  // zero absorbs
  // a shift by (1,3), and POS wins over finite values but not over NEG
  EXPECT_EQ(kelo::testing::vproduct(a, value_of(gd(1, 3), 0, 4)), (Value{0, {Z, Z, 5, 5}}));
  EXPECT_EQ(kelo::testing::vproduct(Value{0, {I, I}}, Value{0, {Z, -4}}), (Value{0, {Z, I}}));
}

TEST(ValueOracle, TextForm) {
  EXPECT_EQ(to_string(Value{-2, {Z, 3, I}}), "[-2: -inf 3 +inf]");
  EXPECT_EQ(to_string(Value{0, {}}), "[0:]");
}

TEST(ValueOracle, RandomCausalOperands) {
  std::mt19937 rng(12345);
  auto in_range = [](const poly& P) {
    if (P.getn() < 1 || P.getn() > 4) return false;
    for (unsigned int i = 0; i < P.getn(); ++i) {
      const gd& m = P.getpol(static_cast<int>(i));
      if (m.getg() < 0 || m.getg() > 9 || m.getd() < 0 || m.getd() > 9) return false;
    }
    return true;
  };
  bool saw_unsimplified = false;
  for (int trial = 0; trial < 200; ++trial) {
    serie s = kelo::testing::random_causal_serie(rng);
    ASSERT_TRUE(in_range(s.getp()));
    ASSERT_TRUE(in_range(s.getq()));
    ASSERT_GE(s.getr().getg(), 1);
    ASSERT_LE(s.getr().getg(), 5);
    ASSERT_GE(s.getr().getd(), 1);
    ASSERT_LE(s.getr().getd(), 5);
    ASSERT_EQ(kelo::serie_internal::canonise(s), 0);
    poly P = kelo::testing::random_causal_poly(rng, 2);
    ASSERT_GE(P.getn(), 1u);
    ASSERT_LE(P.getn(), 2u);
    ASSERT_EQ(kelo::poly_internal::simple(P), 0u);
    const poly& q = s.getq();
    for (unsigned int i = 1; i < q.getn(); ++i)
      if (!(q.getpol(static_cast<int>(i - 1)) < q.getpol(static_cast<int>(i)))) saw_unsimplified = true;
  }
  // The pattern is stored as drawn: some draws are out of order or repeat a g.
  EXPECT_TRUE(saw_unsimplified);
  // The draw depends on the generator alone.
  std::mt19937 a(7), b(7);
  EXPECT_EQ(kelo::testing::random_causal_serie(a) == kelo::testing::random_causal_serie(b), 1);
}

}  // namespace
