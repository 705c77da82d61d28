// Sum and product of periodic series (and with polynomial or monomial
// operands), gcd and lcm: worked cases as tables, and the algebraic laws on
// random series, checked in value against the enumeration oracle.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "forms.h"
#include "internal.h"
#include "serie.h"
#include "tools.h"
#include "value.h"
#include "vars.h"

using namespace kelo;
namespace oracle = kelo::testing;

namespace {

constexpr exponent INF = plus_infinity;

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

}  // namespace
