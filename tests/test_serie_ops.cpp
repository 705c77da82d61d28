// Sum and product of periodic series (and with polynomial or monomial
// operands), gcd and lcm: worked cases as tables, and the algebraic laws on
// random series, checked in value against the enumeration oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "equal_slopes.h"
#include "forms.h"
#include "internal.h"
#include "serie.h"
#include "tools.h"
#include "value.h"
#include "vars.h"
#include "watchdog.h"

using namespace kelo;
namespace oracle = kelo::testing;

namespace {

constexpr exponent INF = plus_infinity;

// The operations near the 32-bit range walk periods of up to 2^30: a fault
// there could loop for a very long time, so the binary stops itself.
const kelo::testing::Watchdog watchdog("test_serie_ops", std::chrono::minutes(3));

using testforms::fields;
using testforms::Form;
using testforms::has_form;
using testforms::is_canonical;
using testforms::kTop;
using testforms::kZero;
using testforms::raw;
using testforms::show;
using testforms::stored;

// ---------------------------------------------------------------------------
// gcd and lcm

TEST(Tools, GcdAndLcm) {
  struct Case {
    int a, b, gcd, lcm;
  };
  const std::vector<Case> cases = {
      {12, 18, 6, 36},
      {1071, 462, 21, 23562},
      {7, 7, 7, 7},
      {1, 9, 1, 9},
      {7, 0, 7, 0},
      {0, 5, 5, 0},
      {0, 0, 0, 0},
      {5, -3, 5, -3},       // a second argument of 0 or less returns the first
      {-4, 6, 6, 0},        // a negative first argument is swapped in and stops the loop
      {100000, 100000, 100000, 100000},  // the product of the two would pass 32 bits
      {65536, 98304, 32768, 196608},
      {2000000000, 3, 1, 1705032704},  // 6000000000 wrapped to 32 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gcd(c.a, c.b), c.gcd) << "gcd(" << c.a << ", " << c.b << ")";
    EXPECT_EQ(lcm(c.a, c.b), c.lcm) << "lcm(" << c.a << ", " << c.b << ")";
  }
}

// ---------------------------------------------------------------------------
// Worked cases

struct BinaryCase {
  const char* what;
  Form a, b, result;
};

void check(const std::vector<BinaryCase>& cases, const std::function<serie(serie&, serie&)>& op) {
  for (const BinaryCase& c : cases) {
    serie a = stored(c.a), b = stored(c.b);
    const serie result = op(a, b);
    EXPECT_TRUE(has_form(result, c.result)) << c.what << ": " << fields(c.a) << "  with  " << fields(c.b);
  }
}

serie sum(serie& a, serie& b) { return oplus(a, b); }
serie product(serie& a, serie& b) { return otimes(a, b); }

TEST(SerieSum, Cases) {
  check({
            {"different slopes, A first", {{}, {{0, 0}}, {1, 2}}, {{}, {{0, 1}}, {1, 1}}, {{{0, 1}}, {{1, 2}}, {1, 2}}},
            {"different slopes, k from the second ceiling", {{}, {{0, 0}}, {1, 1}}, {{}, {{4, 50}}, {1, 2}},
             {{{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {{4, 50}}, {1, 2}}},
            {"the same, exchanged", {{}, {{4, 50}}, {1, 2}}, {{}, {{0, 0}}, {1, 1}},
             {{{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {{4, 50}}, {1, 2}}},
            {"equal slopes, common period", {{}, {{0, 0}}, {1, 1}}, {{}, {{0, 1}}, {2, 2}}, {{}, {{0, 1}}, {2, 2}}},
            {"equal slopes, the pattern folds", {{}, {{0, 0}}, {2, 2}}, {{}, {{1, 2}}, {2, 2}},
             {{{0, 0}}, {{1, 2}}, {2, 2}}},
            {"equal slopes, both patterns kept", {{}, {{0, 0}}, {2, 3}}, {{}, {{1, 2}}, {2, 3}},
             {{}, {{0, 0}, {1, 2}}, {2, 3}}},
            {"equal slopes, the common period shrinks again", {{}, {{0, 0}}, {2, 2}}, {{}, {{1, 1}}, {2, 2}},
             {{}, {{0, 0}}, {1, 1}}},
            {"proper period and vertical tail", {{}, {{0, 0}}, {1, 1}}, {{}, {{3, INF}}, {0, INF}},
             {{{0, 0}, {1, 1}, {2, 2}}, {{3, INF}}, {0, INF}}},
            {"vertical tail and proper period", {{}, {{3, INF}}, {0, INF}}, {{}, {{0, 0}}, {1, 1}},
             {{{0, 0}, {1, 1}, {2, 2}}, {{3, INF}}, {0, INF}}},
            {"polynomial absorbed by a period", {{{0, 0}}, {{5, 3}}, {0, 0}}, {{}, {{1, 2}}, {2, 3}},
             {{{0, 0}}, {{1, 2}}, {2, 3}}},
            {"period and polynomial", {{}, {{1, 2}}, {2, 3}}, {{{0, 0}}, {{5, 3}}, {0, 0}}, {{{0, 0}}, {{1, 2}}, {2, 3}}},
            {"two polynomials", {{{0, 0}}, {{3, 3}}, {0, 0}}, {{{1, 1}}, {{3, 5}}, {0, 0}},
             {{{0, 0}, {1, 1}}, {{3, 5}}, {0, 0}}},
            {"polynomial and vertical tail", {{{0, 0}}, {{6, 7}}, {0, 0}}, {{{1, 1}}, {{3, INF}}, {0, INF}},
             {{{0, 0}, {1, 1}}, {{3, INF}}, {0, INF}}},
            {"two vertical tails", {{{0, 0}}, {{5, INF}}, {0, INF}}, {{{1, 3}}, {{4, INF}}, {0, INF}},
             {{{0, 0}, {1, 3}}, {{4, INF}}, {0, INF}}},
            {"zero and Top", kZero, kTop, kTop},
            {"Top and zero", kTop, kZero, kTop},
            {"Top and a series", kTop, {{}, {{0, 0}}, {1, 1}}, kTop},
            {"zero and a series", kZero, {{{0, 1}}, {{1, 3}}, {1, 2}}, {{}, {{0, 1}}, {1, 2}}},
            {"a series and zero", {{}, {{0, 0}, {1, 3}, {2, 5}}, {2, 4}}, kZero, {{{0, 0}}, {{1, 3}}, {1, 2}}},
            {"zero and zero", kZero, kZero, kZero},
        },
        sum);
}

TEST(SerieProduct, Cases) {
  check({
            {"different slopes, k = 0", {{}, {{0, 0}}, {1, 1}}, {{}, {{0, 0}}, {1, 2}}, {{}, {{0, 0}}, {1, 2}}},
            {"different slopes, k down from 4 to 1", {{}, {{0, 0}}, {2, 5}}, {{}, {{0, 0}}, {1, 1}},
             {{}, {{0, 0}, {1, 1}}, {2, 5}}},
            {"equal slopes, G = D = 1", {{}, {{0, 0}}, {2, 2}}, {{}, {{0, 0}}, {3, 3}}, {{{0, 0}}, {{2, 2}}, {1, 1}}},
            {"equal slopes, G = 1, D = 3", {{}, {{0, 0}}, {3, 9}}, {{}, {{0, 0}}, {5, 15}},
             {{{0, 0}, {3, 9}, {5, 15}, {6, 18}}, {{8, 24}}, {1, 3}}},
            {"polynomial and vertical tail", {{{0, 0}}, {{1, 3}}, {0, 0}}, {{}, {{2, INF}}, {0, INF}},
             {{}, {{2, INF}}, {0, INF}}},
            {"vertical tail and proper period", {{}, {{2, INF}}, {0, INF}}, {{}, {{0, 0}}, {1, 1}},
             {{}, {{2, INF}}, {0, INF}}},
            {"two polynomials", {{{0, 1}}, {{2, 3}}, {0, 0}}, {{{1, 1}}, {{4, 2}}, {0, 0}},
             {{{1, 2}, {3, 4}}, {{6, 5}}, {0, 0}}},
            {"polynomial and proper period", {{{0, 0}}, {{1, 3}}, {0, 0}}, {{}, {{0, 0}}, {2, 2}},
             {{{0, 0}}, {{1, 3}}, {2, 2}}},
            {"zero and Top", kZero, kTop, kZero},
            {"Top and zero", kTop, kZero, kZero},
            {"Top and a series", kTop, {{}, {{0, 0}}, {1, 1}}, kTop},
            {"zero and a series", kZero, {{}, {{0, 0}}, {1, 1}}, kZero},
        },
        product);
}

// Two periods whose slopes differ although their double quotients coincide:
// the series of the smaller slope starts high enough to absorb the other at
// once (k = 0).  Read as equal slopes, they would be merged over a common
// period of about 4e16.
TEST(SerieSum, SlopesAreComparedExactly) {
  const exponent n = 200000000;
  const Form a{{}, {{0, n}}, {n - 1, n}};  // slope (n-1)/n, the smaller
  const Form b{{}, {{0, 0}}, {n, n + 1}};  // slope n/(n+1)
  ASSERT_EQ(static_cast<double>(n - 1) / n, static_cast<double>(n) / (n + 1));
  check({{"smaller slope first", a, b, a}, {"smaller slope second", b, a, a}}, sum);
}

TEST(SerieOperands, WrappersAndCanonicalisation) {
  const Form periodic{{}, {{0, 0}}, {1, 1}};
  // A monomial operand, on either side.
  {
    serie s = stored(periodic);
    EXPECT_TRUE(has_form(oplus(gd(0, 5), s), {{{0, 5}}, {{6, 6}}, {1, 1}}));
    EXPECT_TRUE(has_form(oplus(s, gd(0, 5)), {{{0, 5}}, {{6, 6}}, {1, 1}}));
    EXPECT_TRUE(has_form(otimes(gd(0, 5), s), {{}, {{0, 5}}, {1, 1}}));
    EXPECT_TRUE(has_form(otimes(s, gd(0, 5)), {{}, {{0, 5}}, {1, 1}}));
    EXPECT_TRUE(has_form(otimes(s, epsilon), kZero));
    EXPECT_TRUE(has_form(oplus(Top, s), kTop));
  }
  // A polynomial operand, on either side, not in simple form: it is left as
  // it was; the series operand is left canonical.
  {
    const std::vector<gd> monomials = {{5, 3}, {0, 0}, {1, 1}, {2, 0}};
    poly P = raw(monomials);
    serie s = stored({{}, {{0, 0}, {1, 3}, {2, 5}}, {2, 4}});
    const Form canonical_s{{{0, 0}}, {{1, 3}}, {1, 2}};
    EXPECT_TRUE(has_form(oplus(P, s), {{{0, 0}}, {{1, 3}}, {1, 2}}));
    EXPECT_TRUE(has_form(s, canonical_s));
    EXPECT_EQ(P == raw(monomials), 1);
    EXPECT_EQ(poly_internal::simple(P), 0u);
    EXPECT_TRUE(has_form(oplus(s, P), {{{0, 0}}, {{1, 3}}, {1, 2}}));
    EXPECT_EQ(P == raw(monomials), 1);
    // Every monomial of P but (0,0) only adds what s already holds.
    EXPECT_TRUE(has_form(otimes(P, s), {{{0, 0}}, {{1, 3}}, {1, 2}}));
    EXPECT_TRUE(has_form(otimes(s, P), {{{0, 0}}, {{1, 3}}, {1, 2}}));
    EXPECT_EQ(P == raw(monomials), 1);
  }
  // Both series operands are brought to canonical form in place.
  {
    serie a = stored({{{0, 1}}, {{1, 3}, {2, 5}}, {2, 4}});
    serie b = stored({{{0, 0}}, {{3, 3}}, {3, 3}});
    otimes(a, b);
    EXPECT_TRUE(has_form(a, {{}, {{0, 1}}, {1, 2}}));
    EXPECT_TRUE(has_form(b, {{}, {{0, 0}}, {3, 3}}));
  }
}

// A polynomial series ending with d = +inf is a vertical tail: combined with
// a period, its vertical absorbs every later monomial.
TEST(SerieOperands, PolynomialEndingVerticalIsAVerticalTail) {
  poly P = raw({{0, 0}, {3, INF}});
  serie tail(P);
  serie periodic = stored({{}, {{0, 0}}, {1, 1}});
  const Form expected{{{0, 0}, {1, 1}, {2, 2}}, {{3, INF}}, {0, INF}};
  EXPECT_TRUE(has_form(oplus(tail, periodic), expected));
  EXPECT_TRUE(has_form(oplus(periodic, tail), expected));
  serie unit = stored({{}, {e}, {0, 0}});
  EXPECT_TRUE(has_form(otimes(tail, unit), {{{0, 0}}, {{3, INF}}, {0, INF}}));
}

// A polynomial operand whose last stored monomial has value zero: the
// monomials before it still count.  Each result is the sum or the product of
// the polynomial's value with the series, on either side; the polynomial is
// left as it was.
TEST(SerieOperands, PolynomialEndingInAZeroMonomial) {
  constexpr std::int64_t H = 40;
  const std::vector<std::vector<gd>> polynomials = {
      {{1, 1}, {INF, 5}},                // g = +inf last
      {{1, 1}, {3, minus_infinity}},     // d = -inf last
      {{0, 2}, {2, 4}, {INF, 1}},
      {{INF, 5}, {2, minus_infinity}},   // zero altogether
  };
  const std::vector<Form> series = {
      {{}, {{0, 0}}, {2, 1}},
      {{{0, 1}}, {{3, INF}}, {0, INF}},
      {{{0, 0}}, {{4, 6}}, {0, 0}},
  };
  struct Op {
    const char* name;
    bool sum;
    std::function<serie(poly&, serie&)> apply;
  };
  const std::vector<Op> ops = {
      {"oplus(P, s)", true, [](poly& P, serie& s) { return oplus(P, s); }},
      {"oplus(s, P)", true, [](poly& P, serie& s) { return oplus(s, P); }},
      {"otimes(P, s)", false, [](poly& P, serie& s) { return otimes(P, s); }},
      {"otimes(s, P)", false, [](poly& P, serie& s) { return otimes(s, P); }},
  };
  for (const std::vector<gd>& monomials : polynomials) {
    for (const Form& f : series) {
      for (const Op& op : ops) {
        poly P = raw(monomials);
        serie s = stored(f);
        const oracle::Value vP = oracle::value_of(P, 0, H), vs = oracle::value_of(s, 0, H);
        const std::string what = std::string(op.name) + " of P =" + testforms::text(P) + " and s = " + fields(f);
        const serie result = op.apply(P, s);
        const oracle::Value expected = op.sum ? oracle::vsum(vP, vs) : oracle::vproduct(vP, vs);
        EXPECT_EQ(show(oracle::value_of(result, 0, H)), show(expected)) << what << " gives " << fields(result);
        EXPECT_TRUE(is_canonical(result)) << what;
        EXPECT_EQ(P == raw(monomials), 1) << what;
        EXPECT_EQ(poly_internal::simple(P), 0u) << what;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Results past the 32-bit range

// The code of the taille_incorrecte that f throws, -1 when it returns, -2 for
// any other exception.
template <typename F>
int range_code(F f) {
  try {
    f();
  } catch (const taille_incorrecte& x) {
    return x.erreur;
  } catch (...) {
    return -2;
  }
  return -1;
}

// Series whose exact sum or product needs a period, a count or an exponent
// that 32 bits cannot hold: each throws taille_incorrecte(2) and leaves both
// operands as they were (these are already canonical).
TEST(SerieRange, ResultsPastTheRangeThrowCode2) {
  struct Case {
    const char* what;
    bool sum;
    Form a, b;
  };
  const std::vector<Case> cases = {
      // lcm(46349, 46351) = 2148322499.
      {"equal slopes, the common period past the range", true, {{}, {{0, 0}}, {46349, 46349}},
       {{}, {{0, 1}}, {46351, 46351}}},
      // The second is above the first at g = 0 already, and they interleave
      // over the common period 65536 x 65537.
      {"equal slopes, periods 65536 and 65537", true, {{}, {{0, 0}}, {65536, 65536}},
       {{}, {{0, 1}}, {65537, 65537}}},
      // The first overtakes the second only past g = 3e9: the transient of
      // the sum reaches that far.
      {"different slopes, crossing past the range", true, {{}, {{0, 0}}, {50000, 50001}},
       {{}, {{0, 60000}}, {50000, 50000}}},
      {"product, 2e9 + 2e9", false, {{}, {{0, 2000000000}}, {1, 1}}, {{}, {{0, 2000000000}}, {1, 1}}},
      {"product, a sum landing on +inf", false, {{}, {{0, 1000000000}}, {1, 1}}, {{}, {{0, 1147483647}}, {1, 1}}},
      {"product, transients past the range", false, {{{0, -2000000000}}, {{1, 0}}, {1, 1}},
       {{{0, -2000000000}}, {{1, 0}}, {1, 1}}},
      {"product, equal slopes, threshold past the range", false, {{}, {{0, 0}}, {65536, 65536}},
       {{}, {{0, 0}}, {65537, 65537}}},
  };
  for (const Case& c : cases) {
    for (int exchanged = 0; exchanged < 2; ++exchanged) {
      const Form& fa = exchanged ? c.b : c.a;
      const Form& fb = exchanged ? c.a : c.b;
      serie a = stored(fa), b = stored(fb);
      const std::string what = std::string(c.what) + ": " + fields(fa) + "  with  " + fields(fb);
      const int code = range_code([&] { c.sum ? oplus(a, b) : otimes(a, b); });
      EXPECT_EQ(code, 2) << what;
      EXPECT_TRUE(has_fields(a, fa)) << what;
      EXPECT_TRUE(has_fields(b, fb)) << what;
    }
  }
  // The product of a series by itself (one object as both operands).
  serie s = stored(cases[3].a);
  EXPECT_EQ(range_code([&] { otimes(s, s); }), 2);
  EXPECT_TRUE(has_fields(s, cases[3].a));
}

// A sum or a product of a and b, checked in value on a window given by
// `window` (its length, or where a second window starts).
struct WindowCase {
  const char* what;
  bool sum;
  Form a, b;
  std::int64_t window;
};

// Results that reach the edge of the range but stay in it: no exception, and
// the value of the exact result (windows from g = 0 and, for a sum, at
// `window` when it is not 0).
TEST(SerieRange, ResultsAtTheEdgeOfTheRange) {
  const exponent top = 2147483646;
  const std::vector<WindowCase> cases = {
      {"product, the sum lands on the largest finite d", false, {{}, {{0, 1000000000}}, {1, 1}},
       {{}, {{0, top - 1000000000}}, {1, 1}}, 0},
      {"product, the sum lands on the least finite d", false, {{{0, -1000000000}}, {{5, 0}}, {1, 2}},
       {{{0, -top + 1000000000}}, {{5, 0}}, {1, 2}}, 0},
      // Periods 3m and 2m, m = 357913940: the common period 6m is 6 below the
      // largest finite exponent; with m = 357913941 it is that exponent.
      {"sum, equal slopes, the common period near the edge", true, {{}, {{0, 0}}, {3 * 357913940, 3 * 357913940}},
       {{}, {{0, 1}}, {2 * 357913940, 2 * 357913940}}, top - 3000},
      {"sum, equal slopes, the common period on the edge", true, {{}, {{0, 0}}, {3 * 357913941, 3 * 357913941}},
       {{}, {{0, 1}}, {2 * 357913941, 2 * 357913941}}, top - 3000},
      {"sum, different slopes, A far above", true, {{}, {{0, 2000000000}}, {1000000000, 1000000001}},
       {{}, {{0, 0}}, {1000000000, 1000000000}}, 3000000000},
      // B.r = (1e9, 1e9) lies below A.r: r1* r2* = A.r*.
      {"product, different slopes, the other period absorbed", false, {{}, {{0, 0}}, {1000000000, 1000000001}},
       {{}, {{0, 0}}, {1000000000, 1000000000}}, 0},
  };
  constexpr std::int64_t H = 3000;
  for (const WindowCase& c : cases) {
    for (int exchanged = 0; exchanged < 2; ++exchanged) {
      serie a = stored(exchanged ? c.b : c.a), b = stored(exchanged ? c.a : c.b);
      const std::string what = std::string(c.what) + ": " + fields(a) + "  with  " + fields(b);
      serie result;
      ASSERT_EQ(range_code([&] { result = c.sum ? oplus(a, b) : otimes(a, b); }), -1) << what;
      EXPECT_TRUE(is_canonical(result)) << what;
      const oracle::Value va = oracle::value_of(a, 0, H), vb = oracle::value_of(b, 0, H);
      EXPECT_TRUE(oracle::value_of(result, 0, H) == (c.sum ? oracle::vsum(va, vb) : oracle::vproduct(va, vb)))
          << what << " gives " << fields(result);
      if (c.sum && c.window != 0) {
        const std::int64_t g0 = c.window, g1 = c.window + 2 * H;
        const oracle::Value fa = oracle::value_of(a, g0, g1), fb = oracle::value_of(b, g0, g1);
        EXPECT_TRUE(oracle::value_of(result, g0, g1) == oracle::vsum(fa, fb))
            << what << " gives " << fields(result) << " (far window)";
      }
    }
  }
}

// Equal slopes with coprime periods of a few thousand: the common period is
// their product, and the sum interleaves the two patterns over it.
TEST(SerieRange, EqualSlopesWithCoprimePeriods) {
  const std::vector<WindowCase> cases = {
      {"sum, periods 2000 and 2001", true, {{}, {{0, 0}}, {2000, 2000}}, {{}, {{0, 1}}, {2001, 2001}},
       3 * 2000 * 2001},
      {"sum, slope 2/3, periods (2000, 3000) and (2002, 3003)", true, {{{0, 0}}, {{3, 7}, {500, 800}}, {2000, 3000}},
       {{}, {{0, 4}, {700, 1200}}, {2002, 3003}}, 3 * 2000 * 1001},
      // Threshold (9900, 9900): o holds the sums of 100 and 101 below it.
      {"product, periods 100 and 101", false, {{}, {{0, 0}}, {100, 100}}, {{}, {{0, 1}, {50, 60}}, {101, 101}},
       10500},
      // G = 2, D = 3, threshold (4900, 7350).
      {"product, slope 2/3, periods (100, 150) and (102, 153)", false, {{{0, 0}}, {{3, 5}}, {100, 150}},
       {{}, {{1, 1}, {40, 70}}, {102, 153}}, 5500},
  };
  for (const WindowCase& c : cases) {
    serie a = stored(c.a), b = stored(c.b);
    const oracle::Value va = oracle::value_of(a, 0, c.window), vb = oracle::value_of(b, 0, c.window);
    const serie result = c.sum ? oplus(a, b) : otimes(a, b);
    const oracle::Value expected = c.sum ? oracle::vsum(va, vb) : oracle::vproduct(va, vb);
    EXPECT_TRUE(oracle::value_of(result, 0, c.window) == expected) << c.what << " gives " << fields(result);
    EXPECT_TRUE(is_canonical(result)) << c.what;
  }
}

// Random operands near the range: large periods, exponents near +-2^31, pairs
// of equal slopes.  Either the result has the right value where the oracle
// looks (windows near the operands' starts, their crossing, the result's
// own stored monomials, far points), or taille_incorrecte(2) is thrown; in
// both cases the operands keep their values.
class NearTheRange {
 public:
  explicit NearTheRange(std::uint64_t seed) : rng_(seed) {}

  std::int64_t between(std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng_);
  }

  // A base exponent: near 0, or up to +-2^29 (today's canonical form of an
  // operand whose pattern starts nearer the edges walks periods past them).
  std::int64_t exponent_near() {
    switch (between(0, 2)) {
      case 0: return between(-100, 100);
      case 1: return between(-(std::int64_t{1} << 29), std::int64_t{1} << 29);
      default: return (between(0, 1) ? 1 : -1) * between((std::int64_t{1} << 29) - (1 << 20), std::int64_t{1} << 29);
    }
  }

  // A scale for periods: small, medium or up to 2^28.
  std::int64_t scale() {
    switch (between(0, 2)) {
      case 0: return between(1, 10);
      case 1: return between(1, 1 << 16);
      default: return between(1 << 20, 1 << 28);
    }
  }

  // A period (a t, b t) of a small slope a / b; `like`, when given, lends its
  // slope (one time in three) and a scale within a factor of 4 of its own.
  gd period(const gd* like) {
    std::int64_t a = between(1, 5), b = between(1, 5), t = scale();
    if (like != nullptr) {
      const std::int64_t c = std::gcd<std::int64_t>(like->getg(), like->getd());
      if (between(0, 2) == 0) {
        a = like->getg() / c;
        b = like->getd() / c;
      }
      t = std::max<std::int64_t>(1, c * between(1, 4) / between(1, 4));
      t = std::min(t, std::int64_t{1} << 28);
    }
    return gd(static_cast<exponent>(a * t), static_cast<exponent>(b * t));
  }

  // A series with a proper period r, q within one period and starting within
  // a few periods of (g, d), p before q; every exponent finite and storable.
  serie operand(const gd& r, std::int64_t g, std::int64_t d) {
    auto in_range = [](std::int64_t x) { return std::clamp(x, exact::lowest, exact::highest); };
    const std::int64_t g0 = in_range(g + between(-3, 3) * r.getg() + between(0, r.getg()));
    const std::int64_t d0 = in_range(d + between(-3, 3) * r.getd() + between(0, r.getd()));
    std::vector<gd> q, p;
    g = g0;
    d = d0;
    const int nq = static_cast<int>(between(1, 3));
    for (int i = 0; i < nq && exact::storable(g) && exact::storable(d); ++i) {
      q.emplace_back(static_cast<exponent>(g), static_cast<exponent>(d));
      g += between(1, std::max<std::int64_t>(1, r.getg() / 4));
      d += between(1, std::max<std::int64_t>(1, r.getd() / 4));
      if (g >= g0 + r.getg() || d >= d0 + r.getd()) break;
    }
    g = g0;
    d = d0;
    const int np = static_cast<int>(between(0, 2));
    for (int i = 0; i < np; ++i) {
      g -= between(1, 2 * std::int64_t{r.getg()});
      d -= between(1, 4 * std::int64_t{r.getd()});
      if (!exact::storable(g) || !exact::storable(d)) break;
      p.insert(p.begin(), gd(static_cast<exponent>(g), static_cast<exponent>(d)));
    }
    return stored({p, q, r});
  }

 private:
  std::mt19937_64 rng_;
};

// The least finite g of the stored monomials of s.
std::int64_t least_g(const serie& s) {
  std::int64_t g = INT64_MAX;
  for (const poly* P : {&s.getp(), &s.getq()}) {
    const exact::finite_span span = exact::span_of(*P);
    g = std::min(g, span.g_lo);
  }
  return g;
}

// Window starts where the values of a sum are worth comparing.
std::vector<std::int64_t> sum_windows(const serie& a, const serie& b, NearTheRange& draw) {
  std::vector<std::int64_t> at;
  for (const serie* s : {&a, &b}) {
    at.push_back(least_g(*s) - 100);
    const gd& q0 = s->getq().getpol(0);
    at.push_back(std::int64_t{q0.getg()} + draw.between(0, 3) * s->getr().getg() - 100);
  }
  // Where the two patterns' lines meet, when they do.
  const gd ra = a.getr(), rb = b.getr(), qa = a.getq().getpol(0), qb = b.getq().getpol(0);
  const long double den = static_cast<long double>(ra.getd()) / ra.getg() - static_cast<long double>(rb.getd()) / rb.getg();
  if (den != 0) {
    const long double cross =
        (static_cast<long double>(qb.getd()) - qa.getd() + qa.getg() * static_cast<long double>(ra.getd()) / ra.getg() -
         qb.getg() * static_cast<long double>(rb.getd()) / rb.getg()) /
        den;
    if (cross > -1e12L && cross < 1e12L) at.push_back(static_cast<std::int64_t>(cross) - 2000);
  }
  at.push_back(draw.between(-(std::int64_t{1} << 34), std::int64_t{1} << 34));
  return at;
}

std::string window_text(std::int64_t g0) { return " on the window from g = " + std::to_string(g0); }

constexpr std::int64_t kNearWindow = 4096;

oracle::Value window_value(const serie& s, std::int64_t g0) {
  g0 = std::clamp<std::int64_t>(g0, -(std::int64_t{1} << 40), (std::int64_t{1} << 40) - kNearWindow);
  return oracle::value_of(s, g0, g0 + kNearWindow);
}

// The value of s on [from, from + length), written as a window from 0 (so
// that the causal product of the oracle applies to series that start at g =
// from).
oracle::Value rebased(const serie& s, std::int64_t from, std::int64_t length) {
  oracle::Value v = oracle::value_of(s, from, from + length);
  v.g0 = 0;
  return v;
}

// The product of two stars of equal slopes and nearly coprime periods holds
// about (a - 1)(b - 1) / 2 monomials in its transient (a and b the periods'
// d over their gcd): more than the copy limits of the builds, which end the
// process, for the periods drawn here.
bool long_product_transient(const gd& r1, const gd& r2) {
  if (std::int64_t{r1.getg()} * r2.getd() != std::int64_t{r2.getg()} * r1.getd()) return false;
  const std::int64_t D = std::gcd<std::int64_t>(r1.getd(), r2.getd());
  return (r1.getd() / D - 1) * (r2.getd() / D - 1) > 20000;
}

// The sum of two series of equal slopes holds N1 + N2 copies of their
// patterns (N the common period over each period) in its own pattern, as
// many as the copy limits allow for the nearly coprime periods drawn here.
bool long_common_pattern(const gd& r1, const gd& r2) {
  if (std::int64_t{r1.getg()} * r2.getd() != std::int64_t{r2.getg()} * r1.getd()) return false;
  const std::int64_t G = std::gcd<std::int64_t>(r1.getg(), r2.getg());
  return r1.getg() / G + r2.getg() / G > 6000;
}

TEST(SerieRange, RandomOperandsNearTheRange) {
  NearTheRange draw(20240611);
  int exact_results = 0, out_of_range = 0;
  for (int round = 0; round < 500; ++round) {
    const gd ra = draw.period(nullptr);
    const gd rb = draw.period(&ra);
    const std::int64_t g = draw.exponent_near(), d = draw.exponent_near();
    serie a = draw.operand(ra, g, d), b = draw.operand(rb, g, d);
    // The operands' own canonical form is not what is tried here.
    if (range_code([&] {
          a.canon();
          b.canon();
        }) != -1)
      continue;
    for (int op = 0; op < 4; ++op) {
      const bool sum = op < 2;
      if (sum ? long_common_pattern(ra, rb) : long_product_transient(ra, rb)) continue;
      serie x = op % 2 ? b : a, y = op % 2 ? a : b;
      const std::string what = std::string(sum ? "sum" : "product") + " of " + fields(x) + "  with  " + fields(y);
      const std::vector<std::int64_t> at = sum_windows(x, y, draw);
      std::vector<oracle::Value> vx, vy;
      for (std::int64_t g0 : at) {
        vx.push_back(window_value(x, g0));
        vy.push_back(window_value(y, g0));
      }
      const std::int64_t gx = least_g(x), gy = least_g(y), H = 1024;
      const oracle::Value px = rebased(x, gx, H), py = rebased(y, gy, H);
      serie result;
      const int code = range_code([&] {
        result = sum ? oplus(x, y) : otimes(x, y);
      });
      ASSERT_TRUE(code == -1 || code == 2) << what << " throws code " << code;
      for (std::size_t i = 0; i < at.size(); ++i) {
        ASSERT_TRUE(window_value(x, at[i]) == vx[i]) << what << ": the first operand changed" << window_text(at[i]);
        ASSERT_TRUE(window_value(y, at[i]) == vy[i]) << what << ": the second operand changed" << window_text(at[i]);
      }
      if (code == 2) {
        ++out_of_range;
        continue;
      }
      ++exact_results;
      {
        ASSERT_TRUE(is_canonical(result)) << what << " gives " << fields(result);
      }
      if (sum) {
        std::vector<std::int64_t> more = at;
        more.push_back(least_g(result) - 100);
        const gd& q0 = result.getq().getpol(0);
        more.push_back(std::int64_t{q0.getg()} - 100);
        if (result.getr().getg() > 0) more.push_back(std::int64_t{q0.getg()} + 2 * std::int64_t{result.getr().getg()} - 2000);
        for (std::int64_t g0 : more) {
          const oracle::Value expected = oracle::vsum(window_value(x, g0), window_value(y, g0));
          ASSERT_TRUE(window_value(result, g0) == expected) << what << " gives " << fields(result) << window_text(g0);
        }
      } else {
        ASSERT_TRUE(rebased(result, gx + gy, H) == oracle::vproduct(px, py))
            << what << " gives " << fields(result) << window_text(gx + gy);
      }
    }
  }
  // Both outcomes are tried often.
  EXPECT_GT(exact_results, 100);
  EXPECT_GT(out_of_range, 100);
}

// ---------------------------------------------------------------------------
// Laws, in value, on random series

constexpr std::int64_t kHorizon = 60;

oracle::Value value(const serie& s) { return oracle::value_of(s, 0, kHorizon); }

// Random causal operands of every kind: proper periods mostly, polynomial
// series, vertical tails and series with other periods besides.
serie random_operand(std::mt19937& rng) {
  std::uniform_int_distribution<int> pick(0, 11);
  std::uniform_int_distribution<exponent> period(1, 5), small(0, 9);
  const int kind = pick(rng);
  if (kind == 0) return serie();
  if (kind == 1) {
    poly P = oracle::random_causal_poly(rng, 4);
    return serie(P);
  }
  poly p = oracle::random_causal_poly(rng, 3);
  poly q = oracle::random_causal_poly(rng, 3);
  gd r(period(rng), period(rng));
  switch (kind) {
    case 2: r = gd(0, INF); break;
    case 3: r = gd(period(rng), INF); break;
    case 4: r = gd(0, period(rng)); break;
    case 5: q.getpol(0) = gd(small(rng), INF); break;
    default: break;
  }
  return serie(p, q, r);
}

TEST(SerieLaws, SumAndProductAgreeWithTheOracle) {
  std::mt19937 rng(7031);
  for (int round = 0; round < 1500; ++round) {
    serie a = random_operand(rng), b = random_operand(rng);
    const std::string what = fields(a) + "  with  " + fields(b);
    const oracle::Value va = value(a), vb = value(b);
    const serie s = oplus(a, b);
    ASSERT_EQ(show(value(s)), show(oracle::vsum(va, vb))) << "sum of " << what << " = " << fields(s);
    ASSERT_TRUE(is_canonical(s)) << "sum of " << what;
    const serie t = otimes(a, b);
    ASSERT_EQ(show(value(t)), show(oracle::vproduct(va, vb))) << "product of " << what << " = " << fields(t);
    ASSERT_TRUE(is_canonical(t)) << "product of " << what;
    // The operands keep their value (their stored form becomes canonical).
    ASSERT_EQ(show(value(a)), show(va));
    ASSERT_EQ(show(value(b)), show(vb));
  }
}

TEST(SerieLaws, PolynomialAndMonomialOperands) {
  std::mt19937 rng(90210);
  for (int round = 0; round < 500; ++round) {
    serie s = random_operand(rng);
    poly P = oracle::random_causal_poly(rng, 4);
    const poly before(P);
    const gd m = P.getpol(0);
    const oracle::Value vs = value(s), vP = oracle::value_of(P, 0, kHorizon), vm = oracle::value_of(m, 0, kHorizon);
    const std::string what = fields(s) + " and " + fields(serie(m));
    ASSERT_EQ(show(value(oplus(P, s))), show(oracle::vsum(vP, vs))) << what;
    ASSERT_EQ(show(value(oplus(s, P))), show(oracle::vsum(vP, vs))) << what;
    ASSERT_EQ(show(value(otimes(P, s))), show(oracle::vproduct(vP, vs))) << what;
    ASSERT_EQ(show(value(otimes(s, P))), show(oracle::vproduct(vP, vs))) << what;
    ASSERT_EQ(show(value(oplus(m, s))), show(oracle::vsum(vm, vs))) << what;
    ASSERT_EQ(show(value(otimes(s, m))), show(oracle::vproduct(vm, vs))) << what;
    ASSERT_EQ(P == before, 1);
  }
}

TEST(SerieLaws, SemiringLawsInValue) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 400; ++round) {
    serie a = random_operand(rng), b = random_operand(rng), c = random_operand(rng);
    const std::string what = fields(a) + " | " + fields(b) + " | " + fields(c);
    serie ab = oplus(a, b), ba = oplus(b, a);
    ASSERT_EQ(show(value(ab)), show(value(ba))) << "sum commutes: " << what;
    serie aa = oplus(a, a);
    ASSERT_EQ(show(value(aa)), show(value(a))) << "sum is idempotent: " << what;
    serie bc = oplus(b, c);
    serie ab_c = oplus(ab, c), a_bc = oplus(a, bc);
    ASSERT_EQ(show(value(ab_c)), show(value(a_bc))) << "sum associates: " << what;
    serie xab = otimes(a, b), xba = otimes(b, a);
    ASSERT_EQ(show(value(xab)), show(value(xba))) << "product commutes: " << what;
    serie xbc = otimes(b, c);
    serie xab_c = otimes(xab, c), xa_bc = otimes(a, xbc);
    ASSERT_EQ(show(value(xab_c)), show(value(xa_bc))) << "product associates: " << what;
    serie xac = otimes(a, c);
    serie left = otimes(a, bc), right = oplus(xab, xac);
    ASSERT_EQ(show(value(left)), show(value(right))) << "product distributes: " << what;
  }
}

// ---------------------------------------------------------------------------
// Results that fit although the exact computation passes the range

// Products whose operands' monomials multiply past the range, each such
// product absorbed by the result: no exception, the exact value, and (at the
// edge of the range) the stored form.  The same operands with the d of one
// of them brought down near 0 are the small scale, where every product of
// monomials is storable.
TEST(SerieRange, ProductsAbsorbedPastTheRange) {
  struct Case {
    const char* what;
    Form a, b;
    const char* text;  // of the result at the edge of the range
  };
  const std::vector<Case> cases = {
      // q1 q2 = (23, 2147483653) lies below p1 q2 r2* = (8, 2147483642)(1,4)*.
      {"proper periods", {{{8, 2147483615}}, {{23, 2147483626}}, {7, 3}},
       {{{-3, -2}, {-1, 12}}, {{0, 27}}, {1, 4}},
       " g^5 d^2147483613+ g^7 d^2147483627+( g^8 d^2147483642)[ g^1 d^4]*"},
      // p1 p2 holds (7, 2147483656) and (12, 2147483658), right of the
      // vertical p2 q1 = (3, +inf).
      {"vertical tails", {{{-3, -5}, {2, 7}, {4, 8}, {5, 25}}, {{8, INF}}, {0, INF}},
       {{{-5, 2147483619}, {2, 2147483631}, {7, 2147483633}}, {{9, INF}}, {0, INF}},
       " g^-8 d^2147483614+ g^-3 d^2147483626+ g^-1 d^2147483627+ g^0 d^2147483644+"
       "( g^3 d^2147483647)[ g^0 d^2147483647]*"},
  };
  auto lowered = [](Form f, exponent by) {
    for (std::vector<gd>* part : {&f.p, &f.q})
      for (gd& m : *part)
        if (m.getd() != INF) m = gd(m.getg(), m.getd() - by);
    return f;
  };
  constexpr std::int64_t H = 400;
  for (const Case& c : cases) {
    for (const exponent by : {exponent{0}, exponent{2147483500}}) {
      for (int exchanged = 0; exchanged < 2; ++exchanged) {
        const Form b = lowered(c.b, by);
        serie x = stored(exchanged ? b : c.a), y = stored(exchanged ? c.a : b);
        const std::string what = std::string(c.what) + ": " + fields(x) + "  with  " + fields(y);
        const std::int64_t gx = least_g(x), gy = least_g(y);
        const oracle::Value vx = rebased(x, gx, H), vy = rebased(y, gy, H);
        serie result;
        int code = 0;
        EXPECT_LT(oracle::seconds_taken([&] { code = range_code([&] { result = otimes(x, y); }); }), 5.0) << what;
        ASSERT_EQ(code, -1) << what;
        EXPECT_TRUE(is_canonical(result)) << what;
        EXPECT_TRUE(rebased(result, gx + gy, H) == oracle::vproduct(vx, vy)) << what << " gives " << fields(result);
        if (by == 0) {
          EXPECT_EQ(testforms::text(result), c.text) << what;
        }
      }
    }
  }
}

// The sum of (0,N)(N,N)* and (0,0)(N+1,N+1)*: the first lies above the
// second everywhere, so the sum is the first, whatever the common period
// N (N + 1) (past the range at N = 10^5).  (The sum of (0,0)(46349,46349)*
// and (0,1)(46351,46351)*, whose own period is the common one, still throws
// code 2: ResultsPastTheRangeThrowCode2.)
TEST(SerieRange, EqualSlopesOneAboveTheOther) {
  oracle::check_staircases([](serie& x, serie& y) { return oplus(x, y); }, oracle::vsum, true);
}

// Random pairs of one slope whose periodic parts lie one above the other
// (or, with slack -1, possibly not), small periods and large ones (common
// periods mostly past the range): the sum is right in value, canonical, and
// never refused when one lies above.
TEST(SerieLaws, SumOfEqualSlopesOneAboveTheOther) {
  oracle::check_one_above_the_other(5150, [](serie& x, serie& y) { return oplus(x, y); }, oracle::vsum);
}

}  // namespace

// ---------------------------------------------------------------------------
// Sums whose unrolled transient passes the copy limit: the build's outcome at
// once, or the sum itself where the build lets it through.

#include "build_limits.h"

namespace {

using oracle::LimitOutcome;

// The series (g, d).(rg, rd)*, canonical.
serie periodic_from(exponent g, exponent d, exponent rg, exponent rd) {
  serie s;
  s.init(poly(), gd(g, d), gd(rg, rd));
  return s;
}

struct LargeSum {
  const char* what;
  serie a, b;
  std::uint64_t held;  // monomials of the unrolled transient
  std::vector<std::int64_t> windows;  // starts of the value windows checked
};

std::vector<LargeSum> large_sums() {
  serie tail;
  tail = gd(2147483604, INF);
  return {
      // 2^29 / 1000 copies of (1000, 1000) before (2^29, 2^30)(1,2)* absorbs them.
      {"(0,0)(1000,1000)* + (2^29,2^30)(1,2)*", periodic_from(0, 0, 1000, 1000),
       periodic_from(1 << 29, 1 << 30, 1, 2), 536871, {0, (1 << 29) - (1 << 19)}},
      {"(0,0)(100,100)* + (2^29,2^30)(1,2)*", periodic_from(0, 0, 100, 100), periodic_from(1 << 29, 1 << 30, 1, 2),
       5368710, {0, (1 << 29) - (1 << 19)}},
      // ceil(2147483604 / 432) copies before the vertical.
      {"(0,0)(432,84)* + (2147483604,+inf)", periodic_from(0, 0, 432, 84), tail, 4971027,
       {0, 2147483604 - (1 << 19)}},
  };
}

TEST(SerieSumLimits, LargeTransientsMeetTheBuildsLimitAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (LargeSum& c : large_sums()) {
    const LimitOutcome outcome = oracle::outcome_of_copy(c.held);
    const std::string before_a = fields(c.a), before_b = fields(c.b);
    const auto start = std::chrono::steady_clock::now();
    if (outcome == LimitOutcome::exits_10) {
      EXPECT_EXIT(oracle::run_to_exit([&] { oplus(c.a, c.b); }), ::testing::ExitedWithCode(10),
                  oracle::copy_limit_pattern())
          << c.what;
      continue;
    }
    if (outcome == LimitOutcome::throws_code_0) {
      EXPECT_EQ(kelo::testing::memoire_of([&] { oplus(c.a, c.b); }), 0) << c.what;
      EXPECT_EQ(fields(c.a), before_a) << c.what;
      EXPECT_EQ(fields(c.b), before_b) << c.what;
    } else {
      const serie s = oplus(c.a, c.b);
      EXPECT_TRUE(is_canonical(s)) << c.what;
      for (const std::int64_t g0 : c.windows) {
        const std::int64_t g1 = g0 + (1 << 20);
        EXPECT_EQ(show(oracle::value_of(s, g0, g1)),
                  show(oracle::vsum(oracle::value_of(c.a, g0, g1), oracle::value_of(c.b, g0, g1))))
            << c.what << " on [" << g0 << ", " << g1 << ")";
      }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.what;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The sum of different slopes where the continuing series' transient absorbs
// the other series' copies: none of them is unrolled.

namespace {

// a's 30 million copies before b's pattern all lie below b's transient
// monomial (-2147483054, 2147482844), and b's pattern above a from its
// start: the sum is b, within a second in every build (it used to pass the
// copy limit, or run for seconds).
TEST(SerieSumLimits, CopiesBelowAFarTransientAreNotUnrolled) {
  serie a;
  a.init(poly(), poly(gd(-2147482270, -2147482263)), gd(142, 142));
  const std::vector<gd> bp{{-2147483054, 2147482844}};
  const std::vector<gd> bq{{-2147482262, -2147482271}, {-2147482086, -2147482235}, {-2147481995, -2147481951}};
  poly P, Q;
  P.init(1, bp.data(), 0);
  Q.init(3, bq.data(), 0);
  serie b;
  b.init(P, Q, gd(436, 654));
  const std::string expected = fields(b);
  for (const bool swap : {false, true}) {
    serie s;
    const double seconds = oracle::seconds_taken([&] { s = swap ? oplus(b, a) : oplus(a, b); });
    EXPECT_EQ(fields(s), expected) << swap;
    EXPECT_TRUE(is_canonical(s)) << swap;
    EXPECT_LT(seconds, 1.0) << swap;
  }
}

}  // namespace
