// Greatest lower bound, residuation, odot product and causal projection of
// periodic series: worked cases as tables, and properties checked in value
// against the enumeration oracle on small random series.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "equal_slopes.h"
#include "forms.h"
#include "internal.h"
#include "serie.h"
#include "value.h"
#include "vars.h"
#include "watchdog.h"

using namespace kelo;
namespace oracle = kelo::testing;

namespace {

constexpr exponent INF = plus_infinity;

// A test process that runs past two minutes (a meet or a residuation that
// walks a period at a time) fails instead of stalling the suite.
const kelo::testing::Watchdog watchdog("test_serie_meet", std::chrono::minutes(2));

using testforms::fields;
using testforms::Form;
using testforms::has_form;
using testforms::kTop;
using testforms::kZero;
using testforms::raw;
using testforms::stored;

::testing::AssertionResult same_form(const serie& a, const serie& b) {
  if (a == b && serie_internal::canonise(a) == serie_internal::canonise(b))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << fields(a) << " (flag " << serie_internal::canonise(a) << ")  vs  "
                                       << fields(b) << " (flag " << serie_internal::canonise(b) << ")";
}

const Form kDiag{{}, {{0, 0}}, {1, 1}};  // gamma^k delta^k for every k >= 0

// ---------------------------------------------------------------------------
// Greatest lower bound: worked cases

TEST(SerieInf, WithPolynomial) {
  struct Case {
    const char* what;
    Form s;
    std::vector<gd> P;
    Form result;
  };
  const std::vector<Case> cases = {
      {"vertical tail, meet ends finite", {{}, {{2, INF}}, {0, INF}}, {{1, 5}, {3, 9}}, {{{2, 5}}, {{3, 9}}, {0, 0}}},
      {"vertical tail, meet stays vertical", {{}, {{2, INF}}, {0, INF}}, {{1, 5}, {4, INF}},
       {{{2, 5}}, {{4, INF}}, {0, INF}}},
      {"proper period, P ends finite", kDiag, {{0, 5}},
       {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, {{5, 5}}, {0, 0}}},
      {"proper period, P ends vertical", kDiag, {{0, 5}, {3, INF}}, kDiag},
      {"proper period with a transient, cut inside the pattern", {{{0, 1}}, {{2, 4}, {3, 5}}, {2, 3}}, {{1, 7}},
       {{{1, 1}, {2, 4}, {3, 5}}, {{4, 7}}, {0, 0}}},
      {"polynomial series", {{{0, 3}}, {{4, 8}}, {0, 0}}, {{2, 6}}, {{{2, 3}}, {{4, 6}}, {0, 0}}},
      {"polynomial series and a vertical P stay a polynomial", {{}, {{1, 2}}, {0, 0}}, {{0, 1}, {5, INF}},
       {{{1, 1}}, {{5, 2}}, {0, 0}}},
      {"zero polynomial", kDiag, {epsilon}, kZero},
      {"zero series", kZero, {{1, 1}}, kZero},
      {"Top polynomial: the series, canonicalised", {{{0, 0}}, {{3, 3}}, {3, 3}}, {Top}, {{}, {{0, 0}}, {3, 3}}},
      {"Top series: the series of P", kTop, {{3, 9}, {1, 5}}, {{{1, 5}}, {{3, 9}}, {0, 0}}},
      {"Top series, P ends vertical", kTop, {{1, 5}, {4, INF}}, {{{1, 5}}, {{4, INF}}, {0, INF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // inf(serie&, poly&), inf(poly&, serie&), and the monomial overloads
    // when P is one monomial.
    {
      serie s = stored(c.s);
      poly P = raw(c.P);
      EXPECT_TRUE(has_form(inf(s, P), c.result));
    }
    {
      serie s = stored(c.s);
      poly P = raw(c.P);
      EXPECT_TRUE(has_form(inf(P, s), c.result));
    }
    if (c.P.size() == 1) {
      serie s1 = stored(c.s), s2 = stored(c.s);
      EXPECT_TRUE(has_form(inf(c.P[0], s1), c.result));
      EXPECT_TRUE(has_form(inf(s2, c.P[0]), c.result));
    }
  }
}

TEST(SerieInf, TwoSeries) {
  struct Case {
    const char* what;
    Form a, b, result;
    int flag;
  };
  const Form vertical_tail_poly{{{1, 2}}, {{3, INF}}, {0, 0}};  // flagged canonical as stored
  const std::vector<Case> cases = {
      {"two vertical tails", {{}, {{2, INF}}, {0, INF}}, {{}, {{5, INF}}, {0, INF}}, {{}, {{5, INF}}, {0, INF}}, 1},
      {"polynomial and vertical tail", {{{0, 2}}, {{4, 6}}, {0, 0}}, {{}, {{1, INF}}, {0, INF}},
       {{{1, 2}}, {{4, 6}}, {0, 0}}, 1},
      {"vertical tail and proper period", {{}, {{3, INF}}, {0, INF}}, kDiag, {{}, {{3, 3}}, {1, 1}}, 1},
      {"proper period and vertical tail", kDiag, {{}, {{3, INF}}, {0, INF}}, {{}, {{3, 3}}, {1, 1}}, 1},
      {"different slopes, A the second", kDiag, {{}, {{0, 0}}, {1, 2}}, kDiag, 1},
      {"different slopes, A the first", {{}, {{0, 0}}, {1, 2}}, kDiag, kDiag, 1},
      {"different slopes, the cut before B's pattern survives", {{}, {{0, 0}}, {1, 2}}, {{}, {{0, 3}}, {1, 1}},
       {{{0, 0}, {1, 2}, {2, 4}}, {{3, 6}}, {1, 1}}, 1},
      {"equal slopes, common period", kDiag, {{}, {{0, 1}}, {2, 2}}, kDiag, 1},
      {"equal slopes, shifted copies", {{}, {{0, 0}}, {2, 2}}, {{}, {{1, 0}}, {2, 2}}, {{}, {{1, 0}}, {2, 2}}, 1},
      {"zero and Top", kZero, kTop, kZero, 1},
      {"Top and zero", kTop, kZero, kZero, 1},
      {"Top and a series: the series, canonicalised", kTop, {{{0, 0}}, {{3, 3}}, {3, 3}}, {{}, {{0, 0}}, {3, 3}}, 1},
      {"a series and Top", {{{0, 0}}, {{3, 3}}, {3, 3}}, kTop, {{}, {{0, 0}}, {3, 3}}, 1},
  };
  for (const Case& c : cases) {
    serie a = stored(c.a), b = stored(c.b);
    EXPECT_TRUE(has_form(inf(a, b), c.result, c.flag)) << c.what;
  }
  // A Top operand returns the other one in its stored form, even one that
  // canon() would write differently.
  serie top = stored(kTop), kept = stored(vertical_tail_poly, 1);
  EXPECT_TRUE(has_form(inf(top, kept), vertical_tail_poly));
}

// Periods (99999998, 99999999) and (99999999, 100000000) have the same double
// slope, but the first is the smaller: the meet takes the different-slope
// path, where k = 0 here, and the second series, which starts below the
// first and grows more slowly, is the meet everywhere.
TEST(SerieInf, SlopesAreComparedExactly) {
  ASSERT_EQ(99999998.0 / 99999999.0, 99999999.0 / 100000000.0);
  const Form slower{{}, {{0, -99999999}}, {99999999, 100000000}};
  const Form faster{{}, {{0, 0}}, {99999998, 99999999}};
  for (const bool exchanged : {false, true}) {
    serie a = stored(exchanged ? faster : slower), b = stored(exchanged ? slower : faster);
    EXPECT_TRUE(has_form(inf(a, b), slower)) << (exchanged ? "exchanged" : "");
  }
}

// ---------------------------------------------------------------------------
// Residuation: worked cases

TEST(SerieFrac, ByMonomial) {
  struct Case {
    const char* what;
    Form s;
    gd m;
    Form frac_result, dual_result;
  };
  const std::vector<Case> cases = {
      {"finite shift", kDiag, {2, 3}, {{}, {{-2, -3}}, {1, 1}}, {{}, {{-2, -3}}, {1, 1}}},
      {"by e: the series, canonicalised", {{{0, 0}}, {{3, 3}}, {3, 3}}, e, {{}, {{0, 0}}, {3, 3}},
       {{}, {{0, 0}}, {3, 3}}},
      {"by epsilon", kDiag, epsilon, kTop, kTop},
      {"Top series by Top", kTop, Top, kTop, kZero},
      {"vertical tail by a finite monomial", {{{0, 1}}, {{2, INF}}, {0, INF}}, {1, 5},
       {{{-1, -4}}, {{1, INF}}, {0, INF}}, {{{-1, -4}}, {{1, INF}}, {0, INF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    serie s = stored(c.s);
    EXPECT_TRUE(has_form(frac(s, c.m), c.frac_result));
    EXPECT_TRUE(has_form(Dualfrac(s, c.m), c.dual_result));
  }
  // The dual residuation of a vertical tail by a vertical monomial reaches
  // nothing: its one pattern monomial (1, -inf) is simplified away, and the
  // result is the canonical zero series (not a pattern starting at g = 1,
  // which the other operations would read as a vertical tail).
  serie s = stored({{{0, 1}}, {{2, INF}}, {0, INF}});
  EXPECT_TRUE(has_form(frac(s, gd(1, INF)), {{}, {{1, INF}}, {0, INF}}));
  const serie dual = Dualfrac(s, gd(1, INF));
  EXPECT_EQ(oracle::value_of(dual, -5, 20), oracle::value_of(kelo::eps, -5, 20)) << fields(dual);
  EXPECT_TRUE(has_form(dual, kZero));
  serie tail = stored({{}, {{3, INF}}, {0, INF}}, 1);
  serie dual_copy = dual;
  EXPECT_TRUE(has_form(oplus(dual_copy, tail), {{}, {{3, INF}}, {0, INF}}));
}

TEST(SerieFrac, TwoSeries) {
  struct Case {
    const char* what;
    Form a, b, result;
  };
  const Form poly_series{{}, {{1, 1}}, {0, 0}};
  const Form vertical{{}, {{0, INF}}, {0, INF}};
  const std::vector<Case> cases = {
      {"by the zero series", kDiag, kZero, kTop},
      {"of the Top series", kTop, kDiag, kTop},
      {"Top by Top", kTop, kTop, kTop},
      {"zero by zero", kZero, kZero, kTop},
      {"of the zero series", kZero, kDiag, kZero},
      {"by the Top series", kDiag, kTop, kZero},
      {"polynomial by vertical tail", poly_series, vertical, kZero},
      {"polynomial by proper series", poly_series, kDiag, kZero},
      {"proper series by vertical tail", kDiag, vertical, kZero},
      {"larger slope by smaller slope", kDiag, {{}, {{0, 0}}, {1, 2}}, kZero},
      {"smaller slope by larger slope", {{}, {{0, 0}}, {1, 2}}, kDiag, {{}, {{0, 0}}, {1, 2}}},
      {"proper series by a monomial series", kDiag, poly_series, {{}, {{-1, -1}}, {1, 1}}},
      {"proper series by a polynomial", kDiag, {{{0, 0}}, {{2, 3}}, {0, 0}}, {{}, {{0, -1}}, {1, 1}}},
      {"vertical tail by proper series", {{}, {{2, INF}}, {0, INF}}, kDiag, {{}, {{2, INF}}, {0, INF}}},
      {"polynomial by polynomial", {{{0, 2}}, {{3, 5}}, {0, 0}}, poly_series, {{{-1, 1}}, {{2, 4}}, {0, 0}}},
      {"vertical tail by polynomial", {{{0, 2}}, {{3, INF}}, {0, INF}}, poly_series,
       {{{-1, 1}}, {{2, INF}}, {0, INF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    serie a = stored(c.a), b = stored(c.b);
    EXPECT_TRUE(has_form(frac(a, b), c.result));
    // The residuation by a polynomial is that by the polynomial's series.
    if (c.b.r == gd(0, 0) && !c.b.q.empty() && c.b.q[0] != Top) {
      serie a2 = stored(c.a);
      std::vector<gd> all = c.b.p;
      all.insert(all.end(), c.b.q.begin(), c.b.q.end());
      poly P = raw(all);
      EXPECT_TRUE(has_form(frac(a2, P), c.result));
    }
  }
}

// Two slopes that differ by one part in 10^16 have the same double: the
// numerator's (99999999 / 100000000) is the larger, so nothing times the
// divisor stays below it.
TEST(SerieFrac, SlopesAreComparedExactly) {
  ASSERT_EQ(99999999.0 / 100000000.0, 99999998.0 / 99999999.0);
  serie num = stored({{}, {{0, 0}}, {99999999, 100000000}});
  serie den = stored({{}, {{0, 0}}, {99999998, 99999999}});
  EXPECT_TRUE(has_form(frac(num, den), kZero));
}

// ---------------------------------------------------------------------------
// odot

struct OdotOutcome {
  serie result;
  std::string printed;
};

OdotOutcome run_odot(serie& a, serie& b) {
  ::testing::internal::CaptureStdout();
  serie result = odot(a, b);
  return {result, ::testing::internal::GetCapturedStdout()};
}

const char* const kOdotWarning =
    " odot product is only defined between a monomial and a series\n"
    "hence the first argument has to be a monomial\n";

TEST(SerieOdot, OneMonomialFirst) {
  struct Case {
    const char* what;
    Form a, b, result;
    int flag;
  };
  const Form noncanonical_top{{{1, 1}}, {Top}, {0, 0}};
  const std::vector<Case> cases = {
      // gamma^(1+k) delta^min(2, k); the product would give {eps} / {(1,2)} / (1,1).
      {"monomial by a proper series", {{}, {{1, 2}}, {0, 0}}, kDiag, {{{1, 0}, {2, 1}}, {{3, 2}}, {0, 0}}, 1},
      {"monomial by a polynomial", {{}, {{2, 5}}, {0, 0}}, {{{0, 1}}, {{3, 7}}, {0, 0}},
       {{{2, 1}}, {{5, 5}}, {0, 0}}, 1},
      {"monomial by a vertical tail", {{}, {{1, 3}}, {0, 0}}, {{}, {{2, INF}}, {0, INF}}, {{}, {{3, 3}}, {0, 0}}, 1},
      // The product would give {eps} / {(2,8)} / (2,3).
      {"monomial by a proper series, the cut inside", {{}, {{2, 7}}, {0, 0}}, {{}, {{0, 1}}, {2, 3}},
       {{{2, 1}, {4, 4}}, {{6, 7}}, {0, 0}}, 1},
      {"zero series built by serie()", kZero, kDiag, kZero, 1},
      {"zero by the Top series", kZero, kTop, kZero, 1},
      {"Top by a series", kTop, kDiag, kTop, 0},
      {"Top not canonical by a series", noncanonical_top, kDiag, kTop, 0},
      {"a series by Top", {{}, {{1, 2}}, {0, 0}}, kTop, kTop, 0},
      // The Top test reads the second operand as stored; past it, the zero
      // series wins over Top as in the odot of two monomials.
      {"zero by a Top not in canonical form", kZero, noncanonical_top, kZero, 1},
      {"monomial by a Top not in canonical form", {{}, {{1, 2}}, {0, 0}}, noncanonical_top, kTop, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    serie a = stored(c.a), b = stored(c.b);
    const OdotOutcome out = run_odot(a, b);
    EXPECT_EQ(out.printed, "");
    EXPECT_TRUE(has_form(out.result, c.result, c.flag));
  }
}

TEST(SerieOdot, SeveralMonomialsFirstGiveTheProduct) {
  struct Case {
    const char* what;
    Form a;
    bool warns;
  };
  const std::vector<Case> cases = {
      {"two monomials in q", {{}, {{0, 0}, {1, 2}}, {0, 0}}, true},
      {"two monomials in p", {{{0, 0}, {1, 2}}, {{3, 4}}, {0, 0}}, true},
      {"one monomial each in p and q", {{{1, 2}}, {{3, 4}}, {0, 0}}, false},
      {"a pattern with a period", {{}, {{0, 1}}, {2, 1}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    serie a = stored(c.a), b = stored({{{0, 1}}, {{2, 4}}, {1, 2}});
    serie a2 = stored(c.a), b2 = stored({{{0, 1}}, {{2, 4}}, {1, 2}});
    const OdotOutcome out = run_odot(a, b);
    EXPECT_EQ(out.printed, c.warns ? kOdotWarning : "");
    EXPECT_TRUE(same_form(out.result, otimes(a2, b2)));
  }
}

// ---------------------------------------------------------------------------
// Causal projection: worked cases

TEST(SeriePrcaus, Cases) {
  struct Case {
    const char* what;
    Form s, result;
  };
  const std::vector<Case> cases = {
      {"zero series", kZero, kZero},
      {"polynomial", {{{-1, 3}}, {{2, 5}}, {0, 0}}, {{{0, 3}}, {{2, 5}}, {0, 0}}},
      {"Top series", kTop, {{}, {{0, INF}}, {0, INF}}},
      {"vertical tail", {{{-2, 1}}, {{3, INF}}, {0, INF}}, {{{0, 1}}, {{3, INF}}, {0, INF}}},
      {"pattern two periods before causality", {{}, {{-3, -5}}, {2, 3}}, {{}, {{1, 1}}, {2, 3}}},
      {"pattern one period before, projected into p", {{}, {{-1, 4}}, {2, 3}}, {{{0, 4}}, {{1, 7}}, {2, 3}}},
      {"causal pattern, p projected alone", {{{-2, 1}}, {{1, 3}}, {2, 3}}, {{{0, 1}}, {{1, 3}}, {2, 3}}},
      {"causal pattern, p dropped", {{{-2, -1}}, {{1, 3}}, {2, 3}}, {{}, {{1, 3}}, {2, 3}}},
  };
  for (const Case& c : cases) {
    serie s = stored(c.s);
    EXPECT_TRUE(has_form(prcaus(s), c.result)) << c.what;
  }
}

// ---------------------------------------------------------------------------
// What each operation does to its operands

TEST(SerieMeetOperands, CanonicalisedOrLeftAsStored) {
  const Form loose{{{0, 0}}, {{3, 3}, {1, 0}}, {3, 3}};  // not canonical
  const std::vector<gd> loose_poly{{3, 3}, {1, 0}, {2, 0}};
  struct Case {
    const char* what;
    std::function<void(serie&, serie&, poly&)> op;
    bool first_canonical, second_canonical, poly_simple;
  };
  const std::vector<Case> cases = {
      {"inf(serie, poly)", [](serie& a, serie&, poly& P) { inf(a, P); }, true, false, true},
      {"inf(poly, serie)", [](serie& a, serie&, poly& P) { inf(P, a); }, true, false, true},
      {"inf(serie, serie)", [](serie& a, serie& b, poly&) { inf(a, b); }, true, true, false},
      {"frac(serie, gd)", [](serie& a, serie&, poly&) { frac(a, gd(1, 1)); }, false, false, false},
      {"Dualfrac(serie, gd)", [](serie& a, serie&, poly&) { Dualfrac(a, gd(1, 1)); }, false, false, false},
      {"frac(serie, poly)", [](serie& a, serie&, poly& P) { frac(a, P); }, true, false, false},
      {"frac(serie, serie)", [](serie& a, serie& b, poly&) { frac(a, b); }, true, true, false},
      {"prcaus(serie)", [](serie& a, serie&, poly&) { prcaus(a); }, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    serie a = stored(loose), b = stored(loose);
    poly P = raw(loose_poly);
    c.op(a, b, P);
    const serie untouched = stored(loose);
    serie canonical = stored(loose);
    canonical.canon();
    EXPECT_TRUE(same_form(a, c.first_canonical ? canonical : untouched));
    EXPECT_TRUE(same_form(b, c.second_canonical ? canonical : untouched));
    if (c.poly_simple) {
      EXPECT_TRUE(P == raw({{1, 0}, {3, 3}})) << P;
    } else {
      EXPECT_TRUE(P == raw(loose_poly)) << P;
    }
  }
}

// ---------------------------------------------------------------------------
// Properties in value, on small random operands

// A random causal series of one of the three kinds: mostly a proper period,
// else the same p and q as a polynomial or a vertical tail; not canonical.
serie random_operand(std::mt19937& rng) {
  serie s = oracle::random_causal_serie(rng);
  const int kind = std::uniform_int_distribution<int>(0, 5)(rng);
  if (kind == 4) s.getr() = gd(0, 0);
  if (kind == 5) s.getr() = gd(0, plus_infinity);
  return s;
}

// A random causal polynomial, ending vertically one time in three.
poly random_poly(std::mt19937& rng) {
  poly P = oracle::random_causal_poly(rng, 4);
  if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) {
    P.add(gd(std::uniform_int_distribution<exponent>(0, 12)(rng), plus_infinity));
  }
  return P;
}

constexpr std::int64_t H = 160;  // the window [0, H) of the meet checks

TEST(SerieMeetLaws, MeetOfTwoSeriesIsThePointwiseMinimum) {
  std::mt19937 rng(20240611);
  for (int trial = 0; trial < 400; ++trial) {
    serie a = random_operand(rng), b = random_operand(rng);
    const std::string operands = fields(a) + "  with  " + fields(b);
    const oracle::Value va = oracle::value_of(a, 0, H), vb = oracle::value_of(b, 0, H);
    const serie m = inf(a, b);
    const oracle::Value vm = oracle::value_of(m, 0, H);
    ASSERT_TRUE(oracle::vleq(vm, va) && oracle::vleq(vm, vb)) << operands << "\n  gives " << fields(m);
    ASSERT_EQ(vm, oracle::vmeet(va, vb)) << operands << "\n  gives " << fields(m);
  }
}

TEST(SerieMeetLaws, MeetWithPolynomialIsThePointwiseMinimum) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 400; ++trial) {
    serie s = random_operand(rng);
    poly P = random_poly(rng);
    const std::string operands = fields(s) + "  with  " + [&] {
      std::ostringstream out;
      out << P;
      return out.str();
    }();
    const oracle::Value expected = oracle::vmeet(oracle::value_of(s, 0, H), oracle::value_of(P, 0, H));
    const serie m = inf(s, P);
    ASSERT_EQ(oracle::value_of(m, 0, H), expected) << operands << "\n  gives " << fields(m);
  }
}

// The residuation in value: x = frac(a, b) is the greatest x with x (x) b <= a,
// that is D_x(g) = min over h >= 0 of D_a(g + h) - D_b(h) (h where b reaches
// something).  Computed on a window, the minimum is an upper bound of the
// true one, and equal to it where the minimum is reached inside the window.
struct Residual {
  std::int64_t g0, g1;
  std::vector<std::int64_t> d;  // the bound for g in [g0, g1)
};

Residual oracle_frac(const oracle::Value& a, const oracle::Value& b, std::int64_t g1) {
  // a on [g0, g0 + n), b on [0, n - g0 ... ) as the caller gives them
  Residual x{a.g0, g1, {}};
  const std::int64_t end = a.g0 + static_cast<std::int64_t>(a.d.size());
  for (std::int64_t g = a.g0; g < g1; ++g) {
    std::int64_t best = oracle::POS;
    for (std::int64_t h = 0; g + h < end && h < static_cast<std::int64_t>(b.d.size()); ++h) {
      const std::int64_t bd = b.d[static_cast<std::size_t>(h)];
      const std::int64_t ad = a.d[static_cast<std::size_t>(g + h - a.g0)];
      if (bd == oracle::NEG) continue;
      std::int64_t bound;
      if (bd == oracle::POS)
        bound = ad == oracle::POS ? oracle::POS : oracle::NEG;
      else if (ad == oracle::POS || ad == oracle::NEG)
        bound = ad;
      else
        bound = ad - bd;
      best = std::min(best, bound);
    }
    x.d.push_back(best);
  }
  return x;
}

// x (x) b <= a on the window: every D_x(g) + D_b(h) with g + h inside.
bool product_below(const oracle::Value& x, const oracle::Value& b, const oracle::Value& a) {
  const std::int64_t end = a.g0 + static_cast<std::int64_t>(a.d.size());
  for (std::size_t i = 0; i < x.d.size(); ++i) {
    const std::int64_t g = x.g0 + static_cast<std::int64_t>(i);
    for (std::int64_t h = 0; g + h < end && h < static_cast<std::int64_t>(b.d.size()); ++h) {
      const std::int64_t xd = x.d[i], bd = b.d[static_cast<std::size_t>(h)];
      if (xd == oracle::NEG || bd == oracle::NEG) continue;
      const std::int64_t sum = (xd == oracle::POS || bd == oracle::POS) ? oracle::POS : xd + bd;
      if (sum > a.d[static_cast<std::size_t>(g + h - a.g0)]) return false;
    }
  }
  return true;
}

bool slope_greater(const gd& r1, const gd& r2) {
  return std::int64_t{r1.getg()} * r2.getd() > std::int64_t{r2.getg()} * r1.getd();
}

bool proper(const gd& r) { return r.getg() > 0 && r.getd() > 0 && r.getd() < plus_infinity; }

TEST(SerieMeetLaws, ResidualIsTheGreatestSolution) {
  constexpr std::int64_t G0 = -12, G1 = 220, CHECKED = 40;
  std::mt19937 rng(99);
  for (int trial = 0; trial < 300; ++trial) {
    serie a = random_operand(rng), b = random_operand(rng);
    const std::string operands = fields(a) + "  by  " + fields(b);
    const oracle::Value va = oracle::value_of(a, G0, G1);
    const oracle::Value vb = oracle::value_of(b, 0, G1 - G0);
    const serie x = frac(a, b);  // a and b are now canonical
    const std::string message = operands + "\n  gives " + fields(x);

    // Nothing below G0, so the window holds all of x before G1.
    ASSERT_EQ(oracle::value_of(x, G0 - 1, G0).d[0], oracle::NEG) << message;
    const oracle::Value vx = oracle::value_of(x, G0, G1);
    ASSERT_TRUE(product_below(vx, vb, va)) << message;

    if (proper(b.getr()) && (a.getr() == gd(0, 0) || (proper(a.getr()) && slope_greater(a.getr(), b.getr())))) {
      // a grows slower than any multiple of b (a polynomial does not grow):
      // only the zero series fits, which no finite window shows.
      ASSERT_EQ(vx, oracle::value_of(kelo::eps, G0, G1)) << message;
      continue;
    }
    // The greatest: no monomial increment of x passes, as it would if x were
    // below the bound somewhere.
    const Residual bound = oracle_frac(va, vb, CHECKED);
    for (std::int64_t g = G0; g < CHECKED; ++g)
      ASSERT_EQ(vx.d[static_cast<std::size_t>(g - G0)], bound.d[static_cast<std::size_t>(g - G0)])
          << message << "\n  at g = " << g << ", x " << oracle::to_string(vx);
  }
}

TEST(SerieMeetLaws, ResidualByPolynomialIsByItsSeries) {
  std::mt19937 rng(5);
  for (int trial = 0; trial < 200; ++trial) {
    serie a = random_operand(rng);
    serie a2(a);
    poly P = random_poly(rng);
    const poly stored_P(P);
    serie T;
    T = P;
    const serie x = frac(a, P);
    EXPECT_TRUE(P == stored_P);
    EXPECT_TRUE(same_form(x, frac(a2, T))) << fields(a);
  }
}

TEST(SerieMeetLaws, OdotOfAMonomial) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 300; ++trial) {
    const gd m(std::uniform_int_distribution<exponent>(0, 5)(rng), std::uniform_int_distribution<exponent>(0, 14)(rng));
    serie a(m), b = random_operand(rng);
    const std::string operands = fields(b);
    const oracle::Value vb = oracle::value_of(b, 0, H);
    // gamma^(m.g + g) delta^min(m.d, d) for every monomial (g, d) of b.
    oracle::Value expected{0, std::vector<std::int64_t>(static_cast<std::size_t>(H), oracle::NEG)};
    for (std::int64_t g = m.getg(); g < H; ++g)
      expected.d[static_cast<std::size_t>(g)] =
          std::min<std::int64_t>(m.getd(), vb.d[static_cast<std::size_t>(g - m.getg())]);
    const OdotOutcome out = run_odot(a, b);
    ASSERT_EQ(out.printed, "");
    ASSERT_EQ(oracle::value_of(out.result, 0, H), expected)
        << "(" << m.getg() << "," << m.getd() << ") odot " << operands << "\n  gives " << fields(out.result);
  }
}

// A first operand of one vertical monomial (g, +inf), in the stored form
// ({eps}, {(g, +inf)}, (0, 0)) that canonicalises to a vertical tail, or
// already in that form: its odot shifts the second operand by g in g.  And a
// zero operand wins over a Top one, in either order.  Checked in value.
TEST(SerieMeetLaws, OdotOfAVerticalMonomialAndOfZeroByTop) {
  {
    serie a = stored({{}, {{3, INF}}, {0, 0}}), b = stored(kDiag);
    const OdotOutcome out = run_odot(a, b);
    EXPECT_EQ(out.printed, "");
    EXPECT_TRUE(has_form(out.result, {{}, {{3, 0}}, {1, 1}}, 1)) << fields(out.result);
  }
  std::mt19937 rng(29);
  for (int trial = 0; trial < 200; ++trial) {
    const exponent G = std::uniform_int_distribution<exponent>(0, 6)(rng);
    const Form vertical = trial % 2 == 0 ? Form{{}, {{G, INF}}, {0, 0}} : Form{{}, {{G, INF}}, {0, INF}};
    serie a = stored(vertical), b = random_operand(rng);
    const std::string operands = fields(b);
    const oracle::Value vb = oracle::value_of(b, 0, H);
    // gamma^(G + g) delta^d for every monomial (g, d) of b.
    oracle::Value expected{0, std::vector<std::int64_t>(static_cast<std::size_t>(H), oracle::NEG)};
    for (std::int64_t g = G; g < H; ++g)
      expected.d[static_cast<std::size_t>(g)] = vb.d[static_cast<std::size_t>(g - G)];
    const OdotOutcome out = run_odot(a, b);
    ASSERT_EQ(out.printed, "");
    ASSERT_EQ(oracle::value_of(out.result, 0, H), expected)
        << "(" << G << ",+inf) odot " << operands << "\n  gives " << fields(out.result);
  }
  const oracle::Value zero{0, std::vector<std::int64_t>(static_cast<std::size_t>(H), oracle::NEG)};
  const Form zero_with_a_period{{}, {}, {1, 1}};  // the zero series, not in canonical form
  const std::vector<std::pair<Form, Form>> pairs = {
      {kZero, kTop}, {kTop, kZero}, {zero_with_a_period, kTop}, {kTop, zero_with_a_period}};
  for (const auto& [fa, fb] : pairs) {
    SCOPED_TRACE(fields(fa) + " odot " + fields(fb));
    serie a = stored(fa), b = stored(fb);
    const OdotOutcome out = run_odot(a, b);
    EXPECT_EQ(out.printed, "");
    EXPECT_EQ(oracle::value_of(out.result, 0, H), zero) << fields(out.result);
    EXPECT_TRUE(has_form(out.result, kZero, 1)) << fields(out.result);
  }
}

TEST(SerieMeetLaws, CausalProjection) {
  std::mt19937 rng(3);
  for (int trial = 0; trial < 400; ++trial) {
    serie base = random_operand(rng);
    // Shift the stored monomials down by (a, b), so that some are not causal.
    const bool shifted = trial % 4 != 0;
    const exponent dg = shifted ? std::uniform_int_distribution<exponent>(0, 12)(rng) : 0;
    const exponent dd = shifted ? std::uniform_int_distribution<exponent>(0, 12)(rng) : 0;
    auto shift = [&](const poly& P) {
      std::vector<gd> v;
      for (unsigned int i = 0; i < P.getn(); ++i) {
        const gd& m = P.getpol(static_cast<int>(i));
        v.push_back(gd(m.getg() - dg, m.getd() - dd));
      }
      return raw(v);
    };
    serie s;
    serie_internal::set(s, shift(base.getp()), shift(base.getq()), base.getr(), 0);
    const std::string operand = fields(s);
    const oracle::Value vs = oracle::value_of(s, 0, H);
    const serie pr = prcaus(s);
    const std::string message = operand + "\n  gives " + fields(pr);

    // Causal as stored, and nothing before g = 0.
    for (const poly* P : {&pr.getp(), &pr.getq()})
      for (unsigned int i = 0; i < P->getn(); ++i) {
        const gd& m = P->getpol(static_cast<int>(i));
        if (m != epsilon) {
          ASSERT_TRUE(m.getg() >= 0 && m.getd() >= 0) << message;
        }
      }
    ASSERT_EQ(oracle::value_of(pr, -1, 0).d[0], oracle::NEG) << message;

    // The greatest causal element below s: s where it reaches d >= 0.
    oracle::Value expected = vs;
    for (std::int64_t& d : expected.d)
      if (d < 0) d = oracle::NEG;
    const oracle::Value vp = oracle::value_of(pr, 0, H);
    ASSERT_TRUE(oracle::vleq(vp, vs)) << message;
    ASSERT_EQ(vp, expected) << message;

    // A causal series comes back in its canonical form.
    if (!shifted) {
      ASSERT_TRUE(same_form(pr, s)) << message;
    }
  }
}

// Residuation of a vertical tail by a vertical tail: the divisor's vertical
// turns the finite d of the numerator into -inf, and those zero monomials
// must not stay in the quotient's transient.  The result is the canonical
// form of the residual: it prints without them and compares equal to the
// same value canonicalised from scratch.
TEST(SerieFrac, TwoVerticalTailsGiveACanonicalQuotient) {
  struct Case {
    const char* what;
    Form a, b, result;
  };
  const std::vector<Case> cases = {
      {"transient dropped", {{{0, 0}}, {{5, INF}}, {0, INF}}, {{}, {{2, INF}}, {0, INF}}, {{}, {{3, INF}}, {0, INF}}},
      {"transients on both sides", {{{0, 0}, {1, 4}}, {{6, INF}}, {0, INF}}, {{{0, 1}}, {{2, INF}}, {0, INF}},
       {{{4, 3}}, {{6, INF}}, {0, INF}}},
      {"quotient before g = 0", {{{0, 0}}, {{5, INF}}, {0, INF}}, {{}, {{7, INF}}, {0, INF}},
       {{}, {{-2, INF}}, {0, INF}}},
  };
  constexpr std::int64_t G0 = -12, G1 = 60, CHECKED = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    serie a = stored(c.a), b = stored(c.b);
    const oracle::Value va = oracle::value_of(a, G0, G1), vb = oracle::value_of(b, 0, G1 - G0);
    const serie x = frac(a, b);
    EXPECT_TRUE(has_form(x, c.result));
    EXPECT_TRUE(testforms::is_canonical(x));
    EXPECT_EQ(testforms::text(x).find("-2147483647"), std::string::npos) << testforms::text(x);
    serie same_value = stored(c.result);
    same_value.canon();
    EXPECT_EQ(x == same_value, 1) << fields(x) << "  vs  " << fields(same_value);
    // In value: the greatest x with x (x) b <= a.
    const oracle::Value vx = oracle::value_of(x, G0, G1);
    EXPECT_TRUE(product_below(vx, vb, va)) << fields(x);
    const Residual bound = oracle_frac(va, vb, CHECKED);
    for (std::int64_t g = G0; g < CHECKED; ++g)
      EXPECT_EQ(vx.d[static_cast<std::size_t>(g - G0)], bound.d[static_cast<std::size_t>(g - G0)])
          << fields(x) << " at g = " << g;
  }
}


// ---------------------------------------------------------------------------
// Results past the 32-bit range, large periods and far polynomials

constexpr exponent BIG = 2147483000;  // near the top of the range

// The code of the taille_incorrecte thrown by op, or -1 when it returns.
int error_code(const std::function<void()>& op) {
  try {
    op();
  } catch (const taille_incorrecte& t) {
    return t.erreur;
  }
  return -1;
}

// Each operation needs a period, a count or an exponent that does not fit in
// 32 bits (or lands on a sentinel): it throws code 2, and its operands keep
// their values.
TEST(SerieMeetRange, ResultsPastTheRangeThrowCode2) {
  struct Case {
    const char* what;
    Form a, b;
    std::function<void(serie&, serie&)> op;
  };
  auto meet = [](serie& a, serie& b) { inf(a, b); };
  auto residual = [](serie& a, serie& b) { frac(a, b); };
  const std::vector<Case> cases = {
      // lcm(46349, 46351) = 2148322499: the common period does not fit.
      {"equal slopes, common period past the range", {{}, {{0, 0}}, {46349, 46349}}, {{}, {{0, 1}}, {46351, 46351}},
       meet},
      {"equal slopes, the same exchanged", {{}, {{0, 1}}, {46351, 46351}}, {{}, {{0, 0}}, {46349, 46349}}, meet},
      // The meet is the first series up to g = 2147483000 and the second one
      // after: its pattern would start at d = 2 * 2147483000.
      {"different slopes, pattern pushed past the range", {{}, {{0, 0}}, {1, 2}}, {{}, {{0, 2147483000}}, {1, 1}},
       meet},
      {"residuation by a series far below", {{}, {{BIG, BIG}}, {1, 1}}, {{}, {{-BIG, -BIG}}, {1, 1}}, residual},
      {"residuation by a monomial far below", {{}, {{BIG, BIG}}, {1, 1}}, kZero,
       [](serie& a, serie&) { frac(a, gd(-BIG, 0)); }},
      {"dual residuation by a monomial far above", {{}, {{-BIG, 0}}, {1, 1}}, kZero,
       [](serie& a, serie&) { Dualfrac(a, gd(BIG, 0)); }},
      // The shift count 2147483646 brings q to (0, 2 * 2147483646).
      {"causal projection, shift count past the range", {{}, {{-2147483646, 0}}, {1, 2}}, kZero,
       [](serie& a, serie&) { prcaus(a); }},
      {"causal projection, shifted pattern past the range", {{}, {{-1, 2147483000}}, {1, 1000}}, kZero,
       [](serie& a, serie&) { prcaus(a); }},
      // (BIG, 5) odot the series: its monomials up to (5000, 5), shifted by BIG.
      {"odot of a monomial shifting past the range", {{}, {{BIG, 5}}, {0, 0}}, {{}, {{0, 0}}, {1000, 1}},
       [](serie& a, serie& b) { odot(a, b); }},
  };
  constexpr std::int64_t W = 64;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    serie a = stored(c.a), b = stored(c.b);
    const serie a0 = stored(c.a), b0 = stored(c.b);
    ::testing::internal::CaptureStdout();
    const int code = error_code([&] { c.op(a, b); });
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 2);
    for (const std::int64_t g0 : {std::int64_t{-W}, std::int64_t{2147483000} - W, std::int64_t{-2147483646} - W}) {
      EXPECT_EQ(oracle::value_of(a, g0, g0 + 2 * W), oracle::value_of(a0, g0, g0 + 2 * W)) << fields(a);
      EXPECT_EQ(oracle::value_of(b, g0, g0 + 2 * W), oracle::value_of(b0, g0, g0 + 2 * W)) << fields(b);
    }
  }
}

// Results that stay in the range although the operands are near its ends.
TEST(SerieMeetRange, ResultsNearTheEndsAreExact) {
  struct Case {
    const char* what;
    Form a, b;
    std::function<serie(serie&, serie&)> op;
    Form result;
  };
  const std::vector<Case> cases = {
      {"meet far up", {{}, {{BIG, BIG}}, {3, 3}}, {{}, {{BIG, BIG + 1}}, {3, 3}},
       [](serie& a, serie& b) { return inf(a, b); }, {{}, {{BIG, BIG}}, {3, 3}}},
      {"meet far down", {{}, {{-BIG, -BIG}}, {2, 3}}, {{}, {{-BIG + 1, -BIG}}, {2, 3}},
       [](serie& a, serie& b) { return inf(a, b); }, {{}, {{-BIG + 1, -BIG}}, {2, 3}}},
      {"residuation of two far series", {{}, {{BIG, BIG}}, {1, 1}}, {{}, {{BIG - 5, BIG - 7}}, {1, 1}},
       [](serie& a, serie& b) { return frac(a, b); }, {{}, {{5, 7}}, {1, 1}}},
      // lcm(46349, 46351) = 2148322499 leaves the range, the residual's own
      // period (1, 1) does not.
      {"residuation whose operands' common period is past the range", {{}, {{0, 0}}, {46349, 46349}},
       {{}, {{0, 0}}, {46351, 46351}}, [](serie& a, serie& b) { return frac(a, b); }, {{}, {{0, -46348}}, {1, 1}}},
      {"causal projection from far below", {{}, {{-BIG, -BIG}}, {1, 1}}, kZero,
       [](serie& a, serie&) { return prcaus(a); }, kDiag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    serie a = stored(c.a), b = stored(c.b);
    EXPECT_TRUE(has_form(c.op(a, b), c.result));
  }
}

// Equal slopes with coprime periods: the common period is their product (or
// a large multiple), and the meet is checked in value over two common
// periods, in both operand orders.
struct SlopePair {
  const char* what;
  Form a, b;
};

void check_equal_slopes(const std::vector<SlopePair>& cases) {
  for (const SlopePair& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool exchanged : {false, true}) {
      serie a = stored(exchanged ? c.b : c.a), b = stored(exchanged ? c.a : c.b);
      const std::int64_t R = std::lcm(std::int64_t{a.getr().getg()}, std::int64_t{b.getr().getg()});
      const std::int64_t g1 = 2 * R + 5000;
      const oracle::Value expected = oracle::vmeet(oracle::value_of(a, -10, g1), oracle::value_of(b, -10, g1));
      const serie m = inf(a, b);
      EXPECT_TRUE(oracle::value_of(m, -10, g1) == expected) << fields(m);
      EXPECT_TRUE(testforms::is_canonical(m));
    }
  }
}

TEST(SerieMeetLarge, EqualSlopesWithCoprimePeriods) {
  check_equal_slopes({
      {"one monomial each", {{}, {{0, 0}}, {300, 300}}, {{}, {{0, 1}}, {301, 301}}},
      // Slope 2/3 on both sides, common period (40200, 60300).
      {"patterns of several monomials and transients", {{{-3, -2}}, {{0, 0}, {5, 70}, {120, 150}}, {200, 300}},
       {{{0, 1}, {2, 5}}, {{7, 9}, {30, 35}, {90, 140}, {100, 180}, {300, 400}}, {402, 603}}},
  });
}

// The same with periods of a few thousand (common period 4002000): the meet
// and the canonical form of its pattern cost what the pattern holds.
TEST(SerieMeetLarge, EqualSlopesWithPeriodsOfAFewThousand) {
  check_equal_slopes({
      {"one monomial each", {{}, {{0, 0}}, {2000, 2000}}, {{}, {{0, 1}}, {2001, 2001}}},
      {"patterns of several monomials and transients", {{{-3, -2}}, {{0, 0}, {5, 700}, {1200, 1500}}, {2000, 3000}},
       {{{0, 1}, {2, 5}}, {{7, 9}, {300, 350}, {900, 1400}, {1000, 1800}, {3000, 4000}}, {4002, 6003}}},
  });
}

// Polynomials whose last monomial lies far out (g ~ 10^8): the meet costs
// what it holds, and is right in value near 0 and near the far end.
TEST(SerieMeetLarge, PolynomialEndingFarAway) {
  constexpr exponent F = 100000000;
  struct Case {
    const char* what;
    Form s;
    std::vector<gd> P;
    std::optional<Form> result;  // the stored form, when it is short to write
  };
  const std::vector<Case> cases = {
      {"vertical far, never cut: the series", kDiag, {{0, F}, {F, INF}}, kDiag},
      {"vertical far, cut near 0 and near the end", kDiag, {{0, 5}, {F, F + 10}, {F + 20, INF}},
       Form{{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {F, F}, {F + 1, F + 1}, {F + 2, F + 2}, {F + 3, F + 3},
             {F + 4, F + 4}, {F + 5, F + 5}, {F + 6, F + 6}, {F + 7, F + 7}, {F + 8, F + 8}, {F + 9, F + 9},
             {F + 10, F + 10}},
            {{F + 20, F + 20}},
            {1, 1}}},
      {"vertical far, pattern of two monomials", {{{-5, -9}}, {{0, 0}, {2, 5}}, {3, 7}}, {{1, 3}, {F, 2 * F}, {F + 1, INF}},
       std::nullopt},
      {"finite far: a short polynomial", kDiag, {{F, F + 5}}, Form{{{F, F}, {F + 1, F + 1}, {F + 2, F + 2},
                                                                      {F + 3, F + 3}, {F + 4, F + 4}},
                                                                     {{F + 5, F + 5}},
                                                                     {0, 0}}},
      {"finite far, cut in both pieces", {{}, {{0, 0}, {1, 3}}, {2, 5}}, {{0, 2}, {F, 20}}, std::nullopt},
      {"finite, a large period", {{}, {{0, 0}}, {F, F}}, {{1, 5}, {3 * F, 5 * F}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    serie s = stored(c.s);
    poly P = raw(c.P);
    const serie s0 = stored(c.s);
    const poly P0 = raw(c.P);
    const serie m = inf(s, P);
    if (c.result) {
      EXPECT_TRUE(has_form(m, *c.result)) << fields(m);
    }
    for (const std::int64_t g0 : {std::int64_t{-20}, std::int64_t{F} - 1000, std::int64_t{2} * F - 1000,
                                  std::int64_t{3} * F - 1000}) {
      const std::int64_t g1 = g0 + 4000;
      EXPECT_EQ(oracle::value_of(m, g0, g1),
                oracle::vmeet(oracle::value_of(s0, g0, g1), oracle::value_of(P0, g0, g1)))
          << "window at " << g0 << ": " << fields(m);
    }
  }
}

// Random operands near the range: small random series scaled by a factor up
// to 2^14 (2^3 for the residuation) and shifted near the ends of the 32-bit range.  Each meet and
// residuation is right in value on windows where the values lie, or throws
// code 2 with its operands unchanged in value; never a wrong series.
struct Scaled {
  serie s;
  std::int64_t f, og, od;  // scale and shift
};

// A shift near one end of the range, or near 0, or anywhere in between.
std::int64_t pick_shift(std::mt19937& rng) {
  const int where = std::uniform_int_distribution<int>(0, 3)(rng);
  const std::int64_t slack = std::uniform_int_distribution<std::int64_t>(0, std::int64_t{1} << 20)(rng);
  if (where == 0) return std::uniform_int_distribution<std::int64_t>(-1000, 1000)(rng);
  if (where == 1) return 2147483646 - (std::int64_t{10} << 14) - slack;
  if (where == 2) return -2147483646 + slack;
  return std::uniform_int_distribution<std::int64_t>(-(std::int64_t{1} << 30), std::int64_t{1} << 30)(rng);
}

// A random operand scaled by f and shifted by (og, od) plus a few scaled
// units.
Scaled near_range(std::mt19937& rng, std::int64_t f, std::int64_t og0, std::int64_t od0) {
  serie base = random_operand(rng);
  base.canon();  // small exponents: the canonical form is exact, and scaled it stays canonical
  std::uniform_int_distribution<std::int64_t> unit(-3, 3);
  const std::int64_t og = og0 + unit(rng) * f, od = od0 + unit(rng) * f;
  auto scale = [&](const poly& P) {
    std::vector<gd> v;
    for (unsigned int i = 0; i < P.getn(); ++i) {
      const gd& m = P.getpol(static_cast<int>(i));
      if (m == epsilon) continue;
      const exponent d = m.getd() == plus_infinity ? plus_infinity : static_cast<exponent>(m.getd() * f + od);
      v.push_back(gd(static_cast<exponent>(m.getg() * f + og), d));
    }
    return raw(v);
  };
  const gd& r = base.getr();
  const gd rs(static_cast<exponent>(r.getg() * f),
              r.getd() == plus_infinity ? plus_infinity : static_cast<exponent>(r.getd() * f));
  serie s;
  serie_internal::set(s, scale(base.getp()), scale(base.getq()), rs, 1);
  return {s, f, og, od};
}

TEST(SerieMeetLaws, NearTheRangeRightOrCode2) {
  std::mt19937 rng(20260101);
  int exact_results = 0, refusals = 0;
  for (int trial = 0; trial < 600; ++trial) {
    // The residual's oracle is quadratic in the window: smaller scales there.
    const int op = trial % 3;
    const int max_log_scale = op == 2 ? 3 : 14;
    const std::int64_t og = pick_shift(rng), od = pick_shift(rng);
    // Both operands on one scale, so that their meet holds what the small
    // one holds (a result past the copy limit would end the process).
    const std::int64_t scale = std::int64_t{1} << std::uniform_int_distribution<int>(0, max_log_scale)(rng);
    Scaled x = near_range(rng, scale, og, od), y = near_range(rng, scale, og, od);
    serie& a = x.s;
    serie& b = y.s;
    const serie a0(a), b0(b);
    const std::string operands = fields(a) + "  with  " + fields(b);
    const std::int64_t f = std::max(x.f, y.f);
    // Windows where the meet and the residual have their values.
    const std::int64_t start = std::max(x.og, y.og) - 3 * f;
    const std::int64_t length = 160 * f;
    auto unchanged = [&] {
      for (const std::int64_t g0 : {x.og - f, y.og - f, start})
        if (!(oracle::value_of(a, g0, g0 + length) == oracle::value_of(a0, g0, g0 + length)) ||
            !(oracle::value_of(b, g0, g0 + length) == oracle::value_of(b0, g0, g0 + length)))
          return false;
      return true;
    };
    try {
      if (op == 0 || op == 1) {
        const serie m = op == 0 ? inf(a, b) : inf(b, a);
        const oracle::Value expected =
            oracle::vmeet(oracle::value_of(a0, start, start + length), oracle::value_of(b0, start, start + length));
        ASSERT_EQ(oracle::value_of(m, start, start + length), expected) << operands << "\n  gives " << fields(m);
      } else {
        const serie q = frac(a, b);
        // The residual in value, by the enumeration: the window of a seen
        // from b's start, as the oracle of the small residuation does.
        const std::int64_t G0 = -12 * f, G1 = 220 * f, CHECKED = 40 * f;
        // b's window starts at or before its first monomial.
        const std::int64_t b_start = y.og - 3 * y.f;
        oracle::Value va = oracle::value_of(a0, x.og + G0, x.og + G1);
        const oracle::Value vb = oracle::value_of(b0, b_start, b_start + (G1 - G0));
        va.g0 -= b_start;  // g + h in a's window with h counted from b's window
        const std::int64_t shift = x.og - b_start;
        const oracle::Value vq = oracle::value_of(q, shift + G0, shift + G1);
        ASSERT_TRUE(product_below(vq, vb, va)) << operands << "\n  gives " << fields(q);
        const bool only_zero =
            proper(b.getr()) && (a.getr() == gd(0, 0) || (proper(a.getr()) && slope_greater(a.getr(), b.getr())));
        if (!only_zero) {
          const Residual bound = oracle_frac(va, vb, shift + CHECKED);
          for (std::size_t i = 0; i < bound.d.size(); ++i)
            ASSERT_EQ(vq.d[i], bound.d[i]) << operands << "\n  gives " << fields(q) << " at g = " << shift + G0 + i;
        }
      }
      ++exact_results;
    } catch (const taille_incorrecte& t) {
      ASSERT_EQ(t.erreur, 2) << operands;
      ASSERT_TRUE(unchanged()) << operands;
      ++refusals;
    }
  }
  // Both outcomes occur on these operands.
  EXPECT_GT(exact_results, 0);
  EXPECT_GT(refusals, 0);
}

// ---------------------------------------------------------------------------
// Residuation of two series with proper periods, at the cost of its result

// The residual from its definition: a / b is the meet over the monomials
// (h, e) of b of a / (h, e), whose D at g is D_a(g + h) - e.  Each monomial
// of b's stored p, q and q (x) r^k with h below `horizon` is enumerated, and
// D_a read by the oracle on the window [g0 + h, g1 + h).  The minimum over
// these monomials is at least the residual, and equal to it where the
// monomials that reach the minimum lie below the horizon.
std::vector<std::int64_t> residual_by_monomials(const serie& a, const serie& b, std::int64_t g0, std::int64_t g1,
                                                std::int64_t horizon) {
  std::vector<std::int64_t> x(static_cast<std::size_t>(g1 - g0), oracle::POS);
  auto divide = [&](const gd& m, std::int64_t k) {
    const gd& r = b.getr();
    const std::int64_t h = std::int64_t{m.getg()} + k * r.getg(), e = std::int64_t{m.getd()} + k * r.getd();
    const oracle::Value va = oracle::value_of(a, g0 + h, g1 + h);
    for (std::size_t i = 0; i < x.size(); ++i) {
      const std::int64_t v = va.d[i];
      x[i] = std::min(x[i], v == oracle::NEG || v == oracle::POS ? v : v - e);
    }
  };
  for (unsigned int i = 0; i < b.getp().getn(); ++i)
    if (!(b.getp().getpol(static_cast<int>(i)) == epsilon)) divide(b.getp().getpol(static_cast<int>(i)), 0);
  for (unsigned int i = 0; i < b.getq().getn(); ++i) {
    const gd& m = b.getq().getpol(static_cast<int>(i));
    for (std::int64_t k = 0; m.getg() + k * b.getr().getg() < horizon; ++k) divide(m, k);
  }
  return x;
}

// The worked families: (0,N)(N,N)* by (0,0)(N+1,N+1)*, whose common period
// N(N+1) leaves the range at N = 10^5, and two series near the top of the
// d range.  Each returns its short residual well within the deadline, right
// in value on a window: exactly where the monomials of the divisor that
// reach the minimum are enumerated (every shift up to the common period),
// and below the enumerated bound for the largest N.
TEST(SerieFracLarge, ResidualsOfOneMonomialInTheirPeriod) {
  struct Case {
    const char* what;
    Form a, b, result;
    std::int64_t horizon;  // of the divisor's monomials enumerated
    bool exact;            // the horizon reaches every shift that counts
  };
  auto family = [](exponent n) { return Form{{}, {{0, n}}, {n, n}}; };
  auto divisor = [](exponent n) { return Form{{}, {{0, 0}}, {n + 1, n + 1}}; };
  const Form unit_step{{}, {{0, 1}}, {1, 1}};
  const std::vector<Case> cases = {
      {"N = 100", family(100), divisor(100), unit_step, 101 * 101, true},
      {"N = 10^4", family(10000), divisor(10000), unit_step, std::int64_t{10001} * 10001, true},
      {"N = 10^5: the common period past the range", family(100000), divisor(100000), unit_step, 2000 * 100001,
       false},
      {"near the top of the d range", {{}, {{30, 2147481677}}, {46351, 46351}},
       {{}, {{26, 2147481687}}, {4, 4}}, {{}, {{4, -46360}}, {1, 1}}, 4 * 46351 + 30, true},
      {"common period past the range, residual in it", {{}, {{0, 0}}, {46349, 46349}},
       {{}, {{0, 0}}, {46351, 46351}}, {{}, {{0, -46348}}, {1, 1}}, std::int64_t{46351} * 46351, false},
  };
  constexpr std::int64_t G0 = -4, G1 = 12;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    serie a = stored(c.a), b = stored(c.b);
    const auto start = std::chrono::steady_clock::now();
    const serie x = frac(a, b);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
    EXPECT_TRUE(has_form(x, c.result)) << fields(x);
    const oracle::Value vx = oracle::value_of(x, G0, G1);
    const std::vector<std::int64_t> bound = residual_by_monomials(a, b, G0 + c.result.q[0].getg(),
                                                                  G1 + c.result.q[0].getg(), c.horizon);
    const oracle::Value vx_at = oracle::value_of(x, G0 + c.result.q[0].getg(), G1 + c.result.q[0].getg());
    for (std::size_t i = 0; i < bound.size(); ++i) {
      if (c.exact)
        EXPECT_EQ(vx_at.d[i], bound[i]) << "at g = " << vx_at.g0 + static_cast<std::int64_t>(i);
      else
        EXPECT_LE(vx_at.d[i], bound[i]) << "at g = " << vx_at.g0 + static_cast<std::int64_t>(i);
    }
    EXPECT_EQ(vx.d.front(), oracle::NEG);
  }
}

// A random operand with a proper period (r.g, r.d) = (k sg, k sd): a
// transient and a pattern of up to three monomials each, as drawn (not
// canonical).
serie random_with_period(std::mt19937& rng, std::int64_t rg, std::int64_t rd, bool transient) {
  std::uniform_int_distribution<int> count(1, 3), g(0, static_cast<int>(2 * rg)), d(0, static_cast<int>(2 * rd));
  auto draw = [&] {
    std::vector<gd> v;
    for (int i = count(rng); i > 0; --i) v.push_back(gd(g(rng), d(rng)));
    return raw(v);
  };
  const poly p = transient ? draw() : raw({});
  return serie(p, draw(), gd(static_cast<exponent>(rg), static_cast<exponent>(rd)));
}

// Random pairs of proper series: equal slopes with periods that share little
// (their common period up to a few hundred times theirs), a numerator equal
// to the divisor's pattern raised (one operand above the other), and a
// numerator of larger slope.  Each residual is the minimum over the
// divisor's monomials on a window, with every shift up to the transients and
// two common periods enumerated.
TEST(SerieFracLaws, RandomProperPairsAgainstTheMonomials) {
  std::mt19937 rng(2020);
  std::uniform_int_distribution<int> small(1, 4), multiple(1, 23), kind(0, 2);
  for (int trial = 0; trial < 300; ++trial) {
    const std::int64_t sg = small(rng), sd = small(rng);
    const int k = kind(rng);
    const std::int64_t k1 = multiple(rng), k2 = multiple(rng);
    serie b = random_with_period(rng, k2 * sg, k2 * sd, small(rng) > 2);
    serie a;
    if (k == 0) {
      a = random_with_period(rng, k1 * sg, k1 * sd, small(rng) > 2);
    } else if (k == 1) {
      // b's own pattern raised by c and repeated k1 times: above b everywhere.
      b.canon();
      const std::int64_t c = small(rng) - 1;
      std::vector<gd> q;
      for (std::int64_t j = 0; j < k1; ++j)
        for (unsigned int i = 0; i < b.getq().getn(); ++i) {
          const gd& m = b.getq().getpol(static_cast<int>(i));
          q.push_back(gd(static_cast<exponent>(m.getg() + j * b.getr().getg()),
                         static_cast<exponent>(m.getd() + c + j * b.getr().getd())));
        }
      const gd r(static_cast<exponent>(k1 * b.getr().getg()), static_cast<exponent>(k1 * b.getr().getd()));
      a = serie(b.getp(), raw(q), r);
    } else {
      a = random_with_period(rng, k1 * sg, k1 * sd + small(rng), small(rng) > 2);
    }
    const std::string operands = fields(a) + "  by  " + fields(b);
    const serie a0(a), b0(b);
    const serie x = frac(a, b);
    ASSERT_TRUE(testforms::is_canonical(x)) << operands;
    const std::int64_t common = std::lcm(std::int64_t{a.getr().getg()}, std::int64_t{b.getr().getg()});
    constexpr std::int64_t G0 = -60, G1 = 60;
    const std::vector<std::int64_t> expected = residual_by_monomials(a0, b0, G0, G1, 2 * common + 400);
    const oracle::Value vx = oracle::value_of(x, G0, G1);
    for (std::size_t i = 0; i < expected.size(); ++i)
      ASSERT_EQ(vx.d[i], expected[i]) << operands << "\n  gives " << fields(x) << " at g = " << G0 + std::int64_t(i);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Meets of a series and a polynomial with a large result: the build's limits
// at once, in their order, or the meet itself in value.

#include "build_limits.h"

namespace {

using oracle::LimitOutcome;

serie periodic_pattern(const std::vector<gd>& q, exponent rg, exponent rd) {
  poly Q;
  Q.init(static_cast<unsigned int>(q.size()), q.data(), 0);
  serie s;
  s.init(poly(), Q, gd(rg, rd));
  return s;
}

poly polynomial_of(const std::vector<gd>& v) {
  poly P;
  P.init(static_cast<unsigned int>(v.size()), v.data(), 0);
  return P;
}

struct LargeMeet {
  const char* what;
  serie s;
  poly P;
  std::uint64_t corners;  // monomials of the meet's transient
  // In the sorted-product builds the meet with a finite last d stands for
  // the product of the pattern by e + r + ... + r^k, whose limit acts first.
  std::uint64_t product_pairs;  // 0 when P ends vertically
};

std::vector<LargeMeet> large_meets() {
  return {
      // The corners (2c, 3c) from g = 139083 until 3c passes 2147481673, and
      // the powers (2c, 3c) of the period with 3c up to 2147481673.
      {"(0,0)(2,3)* meet (139083, 2147481673)", periodic_pattern({{0, 0}}, 2, 3), polynomial_of({{139083, 2147481673}}),
       715757685, 715827226},
      // Every g below 3e6 is a corner; P's vertical cuts the series there.
      {"(0,0)(1,1)* meet (0, 2999990) + (3000000, +inf)", periodic_pattern({{0, 0}}, 1, 1),
       polynomial_of({{0, 2999990}, {3000000, INF}}), 2999991, 0},
  };
}

TEST(SerieMeetLimits, LargeMeetsMeetTheBuildsLimitsAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (LargeMeet& c : large_meets()) {
    const LimitOutcome outcome = oracle::outcome_of_copy(c.corners);
    ASSERT_NE(outcome, LimitOutcome::answers) << c.what;
    const auto start = std::chrono::steady_clock::now();
    if constexpr (config::product == config::Product::sorted) {
      if (c.product_pairs > config::product_limit) {
        EXPECT_EXIT(oracle::run_to_exit([&] { inf(c.s, c.P); }), ::testing::ExitedWithCode(1),
                    oracle::product_limit_pattern())
            << c.what;
        continue;
      }
    }
    if (outcome == LimitOutcome::exits_10) {
      EXPECT_EXIT(oracle::run_to_exit([&] { inf(c.s, c.P); }), ::testing::ExitedWithCode(10),
                  oracle::copy_limit_pattern())
          << c.what;
      continue;
    }
    const std::string before_s = fields(c.s);
    auto text_of = [](const poly& P) {
      std::ostringstream out;
      out << P;
      return out.str();
    };
    const std::string before_p = text_of(c.P);
    EXPECT_EQ(kelo::testing::memoire_of([&] { inf(c.s, c.P); }), 0) << c.what;
    EXPECT_EQ(fields(c.s), before_s) << c.what;
    EXPECT_EQ(text_of(c.P), before_p) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.what;
  }
}

// Meets whose transient holds tens of thousands of copies of a pattern that
// stays below the polynomial's levels, within every limit: in value.
TEST(SerieMeetLimits, LongMeetsWithinTheLimitsInValue) {
  struct Case {
    const char* what;
    serie s;
    poly P;
  };
  std::vector<Case> cases = {
      {"one monomial, one level", periodic_pattern({{0, 0}}, 2, 3), polynomial_of({{7, 150000}})},
      {"two monomials, three levels", periodic_pattern({{0, 0}, {1, 2}}, 3, 4),
       polynomial_of({{0, 5000}, {20000, 40000}, {30000, 90000}})},
      {"a vertical end", periodic_pattern({{0, 0}, {2, 1}}, 5, 3), polynomial_of({{1, 20000}, {60000, INF}})},
      {"pattern above, then below", periodic_pattern({{0, 0}, {1, 5}}, 2, 7),
       polynomial_of({{0, 3}, {10, 100000}, {40000, 160000}})},
  };
  for (Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const oracle::Value vs = oracle::value_of(c.s, 0, 200000);
    const oracle::Value vp = oracle::value_of(c.P, 0, 200000);
    const serie m = inf(c.s, c.P);
    EXPECT_EQ(testforms::show(oracle::value_of(m, 0, 200000)), testforms::show(oracle::vmeet(vs, vp))) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Equal slopes, one periodic part above the other

// The meet of (0,N)(N,N)* and (0,0)(N+1,N+1)*: the second lies below the
// first everywhere, so the meet is the second, whatever the common period
// N (N + 1) (past the range at N = 10^5).  (The meet of (0,0)(46349,46349)*
// and (0,1)(46351,46351)*, whose own period is the common one, still throws
// code 2: ResultsPastTheRangeThrowCode2.)
TEST(SerieMeetRange, EqualSlopesOneAboveTheOther) {
  oracle::check_staircases([](serie& x, serie& y) { return inf(x, y); }, oracle::vmeet, false);
}

// Random pairs of one slope whose periodic parts lie one above the other
// (or, with slack -1, possibly not), small periods and large ones (common
// periods mostly past the range): the meet is right in value, canonical,
// and never refused when one lies above.
TEST(SerieMeetLaws, EqualSlopesOneAboveTheOther) {
  oracle::check_one_above_the_other(1789, [](serie& x, serie& y) { return inf(x, y); }, oracle::vmeet);
}

// ---------------------------------------------------------------------------
// Residuation by a polynomial that ends vertically (a vertical tail as a
// series): the greatest solution, through the residuation of the two
// polynomials.  The worked case, then random vertical tails against the
// enumeration; the series of the divisor gives the same stored form.
TEST(SerieFrac, ByAPolynomialEndingVertically) {
  {
    serie a = stored({{{2, 2}, {3, 10}, {4, 11}}, {{10, INF}}, {0, INF}});
    poly P = raw({{1, 2}, {3, 11}, {8, INF}});
    const serie x = frac(a, P);
    EXPECT_TRUE(has_form(x, {{{2, 0}, {7, 9}}, {{9, INF}}, {0, INF}})) << fields(x);
    EXPECT_EQ(testforms::text(x), " g^2 d^0+ g^7 d^9+( g^9 d^2147483647)[ g^0 d^2147483647]*");
  }
  constexpr std::int64_t G0 = -12, G1 = 120, CHECKED = 40;
  std::mt19937 rng(1906);
  std::uniform_int_distribution<exponent> count(1, 9), step(1, 2), past(1, 4), few(1, 3), g9(0, 9), d30(0, 30);
  for (int trial = 0; trial < 600; ++trial) {
    // A staircase that ends vertically, by a few steep monomials and a
    // vertical one: the meet of the quotients by the finite monomials often
    // holds fewer monomials than the numerator.
    std::vector<gd> num;
    exponent ng = 0, nd = 0;
    for (int i = count(rng); i > 0; --i, ng += step(rng), nd += step(rng)) num.emplace_back(ng, nd);
    num.emplace_back(ng - 1 + past(rng), INF);
    std::vector<gd> den;
    for (int i = few(rng); i > 0; --i) {
      const exponent dg = g9(rng);
      den.emplace_back(dg, d30(rng));
    }
    den.emplace_back(g9(rng), INF);
    const poly pa = raw(num);
    serie a, a2;
    a = pa;
    a2 = pa;
    poly P = raw(den);
    serie T;
    T = P;
    const std::string operands = fields(a) + "  by  " + fields(T);
    const oracle::Value va = oracle::value_of(a, G0, G1), vb = oracle::value_of(T, 0, G1 - G0);
    const serie x = frac(a, P);
    const std::string message = operands + "\n  gives " + fields(x);
    EXPECT_TRUE(testforms::is_canonical(x)) << message;
    EXPECT_TRUE(same_form(x, frac(a2, T))) << message;
    const oracle::Value vx = oracle::value_of(x, G0, G1);
    ASSERT_TRUE(product_below(vx, vb, va)) << message;
    const Residual bound = oracle_frac(va, vb, CHECKED);
    for (std::int64_t g = G0; g < CHECKED; ++g)
      ASSERT_EQ(vx.d[static_cast<std::size_t>(g - G0)], bound.d[static_cast<std::size_t>(g - G0)])
          << message << "\n  at g = " << g;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Meets of different slopes whose lower pattern runs long below the other
// series: the copies that the meet keeps as they are are not formed, and
// where the corners pass the copy limit, the limits of the products the
// meet stands for act first.

#include "build_limits.h"

namespace {

using oracle::LimitOutcome;

// The series p + q.r*, canonical (an empty p is {epsilon}).
serie series_of(const std::vector<gd>& p, const std::vector<gd>& q, const gd& r) {
  poly P, Q;
  if (!p.empty()) P.init(static_cast<unsigned int>(p.size()), p.data(), 0);
  Q.init(static_cast<unsigned int>(q.size()), q.data(), 0);
  serie s;
  s.init(P, Q, r);
  return s;
}

// a lies below b everywhere (b's transient monomial reaches 2147482844 over
// the 30 million copies of a before b's pattern starts): the meet is a,
// within a second in every build (it used to pass the copy or product limit,
// or run for seconds).
TEST(SerieMeetLimits, LowerPatternBelowAFarTransientIsKeptAtOnce) {
  serie a = series_of({}, {{-2147482270, -2147482263}}, gd(142, 142));
  serie b = series_of({{-2147483054, 2147482844}},
                      {{-2147482262, -2147482271}, {-2147482086, -2147482235}, {-2147481995, -2147481951}},
                      gd(436, 654));
  const std::string expected = fields(a);
  for (const bool swap : {false, true}) {
    serie m;
    const double seconds = oracle::seconds_taken([&] { m = swap ? inf(b, a) : inf(a, b); });
    EXPECT_EQ(fields(m), expected) << swap;
    EXPECT_TRUE(testforms::is_canonical(m)) << swap;
    EXPECT_LT(seconds, 1.0) << swap;
  }
}

// Corners past the copy limit of the reference and star_sorted builds: the
// limit of the product of B's pattern by the powers of its period acts there
// first (exit 1); the other builds answer, right in value.
TEST(SerieMeetLimits, DifferentSlopesMeetTheProductLimitFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  serie a = series_of({}, {{1722223, 752530}, {1722230, 752566}, {1722254, 752571}}, gd(3, 14));
  serie b = series_of({{5531, 7046}, {603454, 103426}}, {{850793, 151034}}, gd(18, 49));
  const std::string name = config::active.name;
  if (name == "reference" || name == "star_sorted") {
    EXPECT_EXIT(oracle::run_to_exit([&] { inf(a, b); }), ::testing::ExitedWithCode(1),
                oracle::product_limit_pattern());
    return;
  }
  serie m;
  const double seconds = oracle::seconds_taken([&] { m = inf(a, b); });
  EXPECT_LT(seconds, 5.0);
  EXPECT_TRUE(testforms::is_canonical(m));
  for (const std::int64_t g0 : {std::int64_t{0}, std::int64_t{1700000}, std::int64_t{3400000}}) {
    const std::int64_t g1 = g0 + (1 << 18);
    EXPECT_EQ(testforms::show(oracle::value_of(m, g0, g1)),
              testforms::show(oracle::vmeet(oracle::value_of(a, g0, g1), oracle::value_of(b, g0, g1))))
        << "on [" << g0 << ", " << g1 << ")";
  }
}

// Random pairs of different slopes with long transients and far patterns
// (slopes apart enough that no build's limit is reached): the meet is right
// in value on windows around both patterns' starts, and canonical.
TEST(SerieMeetLaws, DifferentSlopesWithFarPatternsInValue) {
  const oracle::Watchdog watchdog("DifferentSlopesWithFarPatternsInValue", std::chrono::minutes(2));
  std::mt19937_64 rng(4242);
  auto draw = [&](std::int64_t lo, std::int64_t hi) {
    return static_cast<exponent>(std::uniform_int_distribution<std::int64_t>(lo, hi)(rng));
  };
  auto random_series = [&] {
    std::vector<gd> p, q;
    for (int i = draw(0, 3); i > 0; --i) p.push_back(gd(draw(0, 3000), draw(0, 3000)));
    const exponent g = draw(0, 5000), d = draw(0, 5000);
    for (int i = draw(1, 4); i > 0; --i) q.push_back(gd(g + draw(0, 12), d + draw(0, 12)));
    return series_of(p, q, gd(draw(1, 12), draw(1, 12)));
  };
  int checked = 0;
  for (int round = 0; round < 300; ++round) {
    serie a = random_series(), b = random_series();
    const gd ra = a.getr(), rb = b.getr();
    if (std::abs(std::int64_t{ra.getd()} * rb.getg() - std::int64_t{rb.getd()} * ra.getg()) < 8) continue;
    const std::string before = fields(a) + " ; " + fields(b);
    serie m = inf(a, b);
    ++checked;
    EXPECT_TRUE(testforms::is_canonical(m)) << before;
    for (const std::int64_t g0 : {std::int64_t{0}, std::int64_t{5000}}) {
      const std::int64_t g1 = g0 + 20000;
      EXPECT_EQ(testforms::show(oracle::value_of(m, g0, g1)),
                testforms::show(oracle::vmeet(oracle::value_of(a, g0, g1), oracle::value_of(b, g0, g1))))
          << before << " on [" << g0 << ", " << g1 << ")";
    }
  }
  EXPECT_GT(checked, 150);
}

}  // namespace
