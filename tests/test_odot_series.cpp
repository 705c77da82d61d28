// The general odot product of series, its overloads with a polynomial and a
// monomial, and the sharp and flat residuations of the odot product of
// series: worked cases as tables, and values checked against the
// enumeration oracle (tests/value.h) on random operands.
//
// Values: an element is its function D(g), the largest d reached at or below
// g.  The odot of x and y is the set of the (g1 + g2, min(d1, d2)), so
//   D_{x(.)y}(g) = max over g1 of min(D_x(g1), D_y(g - g1)),
// computed here directly from the oracle's enumeration of both operands.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <mutex>
#include <numeric>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "forms.h"
#include "internal.h"
#include "serie.h"
#include "value.h"
#include "vars.h"
#include "watchdog.h"

using namespace kelo;
namespace oracle = kelo::testing;

namespace {

using i64 = std::int64_t;
constexpr exponent INF = plus_infinity;

// A test process that runs past two minutes (a loop that does not end in an
// unrolling or a residuation) fails instead of stalling the suite.
const kelo::testing::Watchdog watchdog("test_odot_series", std::chrono::minutes(2));
constexpr i64 NEG = oracle::NEG;
constexpr i64 POS = oracle::POS;

// ---------------------------------------------------------------------------
// Building and reading series

using testforms::fields;
using testforms::Form;
using testforms::has_form;
using testforms::kZero;
using testforms::raw;
using testforms::stored;
using testforms::text;

const Form kTopSeries{{}, {Top}, {0, 0}};  // the Top series of the class
const Form kTopValue{{Top}, {Top}, {0, 0}};  // Top as the odot operations return it

// The standard output written by f.
template <typename F>
std::string output_of(F f) {
  ::testing::internal::CaptureStdout();
  f();
  return ::testing::internal::GetCapturedStdout();
}

const std::string kFlatMessage = " fracodotflat (p1,p2) needs p2=>p1; it's not the case\n";

// ---------------------------------------------------------------------------
// Values

// D(g) on [g0, g0 + d.size()), NEG below g0: exact for an element with no
// monomial below g0.  Reading past the window is a test error.
struct Fn {
  i64 g0;
  std::vector<i64> d;
  i64 at(i64 g) const {
    if (g < g0) return NEG;
    if (g - g0 >= static_cast<i64>(d.size())) throw std::out_of_range("value read past its window");
    return d[static_cast<std::size_t>(g - g0)];
  }
  i64 end() const { return g0 + static_cast<i64>(d.size()); }
};

Fn fn(const oracle::Value& v) { return {v.g0, v.d}; }
Fn value(const serie& s, i64 g0, i64 g1) { return fn(oracle::value_of(s, g0, g1)); }
Fn value(const poly& P, i64 g0, i64 g1) { return fn(oracle::value_of(P, g0, g1)); }

// The smallest finite g among the stored monomials of s, and 0 when all are
// at g >= 0: the value of s is exact on windows starting there.
i64 lowest_g(const serie& s) {
  i64 low = 0;
  for (const poly* P : {&s.getp(), &s.getq()})
    for (unsigned int i = 0; i < P->getn(); ++i) {
      const exponent g = P->getpol(static_cast<int>(i)).getg();
      if (g != plus_infinity && g != minus_infinity) low = std::min<i64>(low, g);
    }
  return low;
}

// D of x (.) y on [lo, hi), from D_x (exact from x.g0 on) and D_y (exact
// from y.g0 on); y's window must reach hi - x.g0.
Fn odot_value(const Fn& x, const Fn& y, i64 lo, i64 hi) {
  Fn out{lo, std::vector<i64>(static_cast<std::size_t>(hi - lo), NEG)};
  for (i64 g = lo; g < hi; ++g) {
    i64 best = NEG;
    for (i64 g1 = x.g0; g1 <= g - y.g0; ++g1) best = std::max(best, std::min(x.at(g1), y.at(g - g1)));
    out.d[static_cast<std::size_t>(g - lo)] = best;
  }
  return out;
}

std::string show(const Fn& f) { return oracle::to_string(oracle::Value{f.g0, f.d}); }

// ---------------------------------------------------------------------------
// Random operands of the three kinds

enum class Kind { polynomial, vertical, proper };
const char* name(Kind k) {
  return k == Kind::polynomial ? "polynomial" : k == Kind::vertical ? "vertical tail" : "proper";
}

// Small causal operands, stored as drawn and not canonical: a polynomial
// (period (0,0)), a vertical tail (period (0,+inf)) or a proper period.
serie random_serie(std::mt19937& rng, Kind k) {
  if (k == Kind::proper) return oracle::random_causal_serie(rng);
  const poly p = oracle::random_causal_poly(rng, 3);
  const poly q = oracle::random_causal_poly(rng, 2);
  return serie(p, q, k == Kind::polynomial ? gd(0, 0) : gd(0, INF));
}

// A polynomial, ending with a vertical monomial (G, +inf) one time in two.
poly random_poly(std::mt19937& rng) {
  poly P = oracle::random_causal_poly(rng, 4);
  if (std::uniform_int_distribution<int>(0, 1)(rng) == 1) {
    const exponent G = std::uniform_int_distribution<exponent>(0, 9)(rng);
    P.add(gd(G, INF));
  }
  return P;
}

const Kind kKinds[] = {Kind::polynomial, Kind::vertical, Kind::proper};

// ===========================================================================
// General odot

struct OdotCase {
  const char* name;
  Form a, b;
  std::string want;  // the result's text form
};

TEST(GeneralOdot, WorkedCases) {
  const std::vector<OdotCase> cases = {
      {"zero by Top", kZero, kTopSeries, "eps"},
      {"Top by zero", kTopSeries, kZero, "eps"},
      {"zero by a proper series", kZero, {{}, {{0, 0}}, {1, 1}}, "eps"},
      {"Top by a proper series", kTopSeries, {{}, {{0, 0}}, {1, 1}},
       " g^-2147483647 d^2147483647+( g^-2147483647 d^2147483647)[ g^0 d^0]*"},
      {"a polynomial by Top", {{}, {{1, 2}}, {0, 0}}, kTopSeries,
       " g^-2147483647 d^2147483647+( g^-2147483647 d^2147483647)[ g^0 d^0]*"},
      {"two polynomials", {{{0, 1}}, {{2, 3}}, {0, 0}}, {{}, {{1, 2}}, {0, 0}}, " g^1 d^1+( g^3 d^2)[ g^0 d^0]*"},
      {"two vertical tails", {{{0, 0}}, {{2, INF}}, {0, INF}}, {{}, {{1, INF}}, {0, INF}},
       " g^1 d^0+( g^3 d^2147483647)[ g^0 d^2147483647]*"},
      {"a vertical tail by a polynomial", {{{0, 0}}, {{2, INF}}, {0, INF}}, {{}, {{1, 2}}, {0, 0}},
       " g^1 d^0+( g^3 d^2)[ g^0 d^0]*"},
      {"two proper periods", {{}, {{0, 0}}, {1, 1}}, {{}, {{0, 0}}, {1, 2}}, "( g^0 d^0+ g^2 d^1)[ g^3 d^2]*"},
      // The operand whose pattern starts at the smaller d is unrolled first;
      // the value does not depend on the order.
      {"two proper periods exchanged", {{}, {{0, 0}}, {1, 2}}, {{}, {{0, 0}}, {1, 1}},
       "( g^0 d^0+ g^2 d^1)[ g^3 d^2]*"},
      {"a proper series by a polynomial", {{}, {{0, 0}}, {1, 1}}, {{}, {{0, 3}}, {0, 0}},
       " g^0 d^0+ g^1 d^1+ g^2 d^2+( g^3 d^3)[ g^0 d^0]*"},
      {"a polynomial by a proper series", {{}, {{0, 3}}, {0, 0}}, {{}, {{0, 0}}, {1, 1}},
       " g^0 d^0+ g^1 d^1+ g^2 d^2+( g^3 d^3)[ g^0 d^0]*"},
      {"a vertical tail by a proper series", {{}, {{2, INF}}, {0, INF}}, {{}, {{0, 0}}, {1, 1}},
       "( g^2 d^0)[ g^1 d^1]*"},
  };
  for (const OdotCase& c : cases) {
    SCOPED_TRACE(c.name);
    serie a = stored(c.a), b = stored(c.b);
    const serie x = odot_general(a, b);
    EXPECT_EQ(text(x), c.want);
    EXPECT_EQ(serie_internal::canonise(x), 1);
    // The operands are left canonical.
    EXPECT_EQ(serie_internal::canonise(a), 1);
    EXPECT_EQ(serie_internal::canonise(b), 1);
  }
}

// The library's odot of two series is the general one in this build.
TEST(GeneralOdot, IsTheOdotOfSeries) {
  serie a = stored({{}, {{0, 0}}, {1, 1}}), b = stored({{}, {{0, 0}}, {1, 2}});
  EXPECT_EQ(text(odot(a, b)), "( g^0 d^0+ g^2 d^1)[ g^3 d^2]*");
}

// Top as the odot returns it differs in p from the Top series, yet the
// operations that read the first monomial of q take it for Top.
TEST(GeneralOdot, TopValueIsReadAsTop) {
  serie top = stored(kTopSeries), s = stored({{{0, 1}}, {{2, 3}}, {1, 1}});
  serie t = odot_general(top, s);
  EXPECT_TRUE(has_form(t, kTopValue));
  EXPECT_FALSE(t == stored(kTopSeries));
  serie u = stored({{}, {{4, 4}}, {2, 1}});
  EXPECT_TRUE(has_form(odot_general(t, u), kTopValue));
  EXPECT_TRUE(has_form(oplus(t, u), kTopSeries));
  serie zero = stored(kZero);
  EXPECT_TRUE(has_form(odot_general(t, zero), kZero));
}

// Periods whose d have a least common multiple inside 32 bits while their
// product is not: the common period is 3 x 2^16 in d.
TEST(GeneralOdot, CommonPeriodPastThe32BitProduct) {
  serie a = stored({{}, {{0, 0}}, {1, 65536}}), b = stored({{}, {{0, 0}}, {1, 98304}});
  const Fn va = value(a, 0, 40), vb = value(b, 0, 40);
  const serie x = odot_general(a, b);
  EXPECT_EQ(x.getr(), gd(5, 196608));
  EXPECT_EQ(show(value(x, 0, 40)), show(odot_value(va, vb, 0, 40)));
}

// The value of the general odot on random causal operands of every pair of
// kinds, against the odot computed from the enumeration.
TEST(GeneralOdot, ValueOnRandomOperands) {
  std::mt19937 rng(20240611);
  const i64 H = 90;
  for (Kind ka : kKinds)
    for (Kind kb : kKinds)
      for (int n = 0; n < 120; ++n) {
        serie a = random_serie(rng, ka), b = random_serie(rng, kb);
        SCOPED_TRACE(std::string(name(ka)) + " (.) " + name(kb) + ": " + text(a) + " (.) " + text(b));
        const Fn want = odot_value(value(a, 0, H), value(b, 0, H), 0, H);
        const serie x = odot_general(a, b);
        ASSERT_EQ(show(value(x, 0, H)), show(want)) << "result " << text(x);
        ASSERT_EQ(serie_internal::canonise(x), 1);
      }
}

// ===========================================================================
// odot of a series and a polynomial or a monomial

struct PolyCase {
  const char* name;
  Form s;
  std::vector<gd> P;  // given as listed, not simplified
  Form want;
};

TEST(OdotByPolynomial, WorkedCases) {
  const std::vector<PolyCase> cases = {
      {"the zero polynomial", {{}, {{0, 0}}, {1, 1}}, {epsilon}, kZero},
      {"the zero series", kZero, {{1, 1}}, kZero},
      {"zero wins over Top", kZero, {Top}, kZero},
      {"the Top polynomial", {{}, {{0, 0}}, {1, 1}}, {Top}, kTopValue},
      {"a polynomial series", {{{0, 1}}, {{2, 3}}, {0, 0}}, {{1, 2}}, {{{1, 1}}, {{3, 2}}, {0, 0}}},
      {"a vertical tail by a vertical polynomial", {{{0, 0}}, {{2, INF}}, {0, INF}}, {{1, 4}, {3, INF}},
       {{{1, 0}, {3, 4}}, {{5, INF}}, {0, INF}}},
      {"a vertical tail by a finite polynomial", {{{0, 0}}, {{2, INF}}, {0, INF}}, {{1, 4}, {3, 7}},
       {{{1, 0}, {3, 4}}, {{5, 7}}, {0, 0}}},
      // Finite polynomial: the copies of the pattern are taken up to the
      // first one that starts above the polynomial's last d; the result is a
      // polynomial series.
      {"a proper series by a finite polynomial", {{}, {{0, 0}}, {1, 1}}, {{0, 5}},
       {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, {{5, 5}}, {0, 0}}},
      {"a proper series by an unsorted polynomial", {{}, {{0, 0}}, {1, 1}}, {{2, 1}, {0, 5}, {0, 2}},
       {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, {{5, 5}}, {0, 0}}},
      // Vertical polynomial with no finite monomial: the pattern shifted by G.
      {"a proper series by one vertical monomial", {{{0, 1}}, {{1, 3}}, {2, 2}}, {{3, INF}},
       {{{3, 1}}, {{4, 3}}, {2, 2}}},
  };
  for (const PolyCase& c : cases) {
    SCOPED_TRACE(c.name);
    serie s = stored(c.s);
    poly P = raw(c.P);
    EXPECT_TRUE(has_form(odot(s, P), c.want));
    EXPECT_EQ(poly_internal::simple(P), 1u);  // brought to simple form in place
    EXPECT_EQ(serie_internal::canonise(s), 1);
  }
}

// A polynomial ending with (G, +inf): its finite monomials meet copies of the
// pattern far past G, as long as the copies start at a d that they reach.
// Each case is checked against the enumeration on the whole window.
TEST(OdotByPolynomial, VerticalPolynomialMeetsLaterCopies) {
  struct Case {
    const char* name;
    Form s;
    std::vector<gd> P;
    i64 g, d;  // one value of the result that the copies past G decide
  };
  const std::vector<Case> cases = {
      // D(5) = 5, from (5,5) (.) (0,5): the copies up to d = 5.
      {"copies up to the finite d", {{}, {{0, 0}}, {1, 1}}, {{0, 5}, {3, INF}}, 5, 5},
      // D(6) = 5, from (6,6) (.) (0,5): the copy that jumps past d = 5 counts.
      {"the copy that passes the finite d", {{}, {{0, 0}}, {3, 3}}, {{0, 5}, {1, INF}}, 6, 5},
      // D(-1) = 5, from (0,10) (.) (-1,5): the first copy already starts at
      // G and above the finite d.
      {"the first copy", {{}, {{0, 10}}, {1, 1}}, {{-1, 5}, {0, INF}}, -1, 5},
      // D(9) = 20, from (8,23) (.) (1,20): the third copy, well past G = 2.
      {"a transient and a longer pattern", {{{0, 2}}, {{1, 4}, {2, 9}}, {3, 7}}, {{0, 3}, {1, 20}, {2, INF}}, 9,
       20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serie s = stored(c.s);
    poly P = raw(c.P);
    const i64 lo = -2, hi = 60;
    const Fn want = odot_value(value(s, lo, hi - lo), value(P, lo, hi - lo), 2 * lo, hi);
    const serie x = odot(s, P);
    const Fn got = value(x, 2 * lo, hi);
    EXPECT_EQ(got.at(c.g), c.d) << text(x);
    EXPECT_EQ(show(got), show(want)) << text(x);
  }
}

// The overloads with the operands exchanged or with a monomial give the same
// stored result as odot(serie&, poly&).
TEST(OdotByPolynomial, OverloadsAgree) {
  const std::vector<Form> series = {
      {{}, {{0, 0}}, {1, 1}}, {{{0, 1}}, {{2, 3}, {3, 6}}, {2, 5}}, {{{0, 0}}, {{2, INF}}, {0, INF}},
      {{{0, 1}}, {{2, 3}}, {0, 0}}, kZero, kTopSeries};
  const std::vector<gd> monomials = {{0, 0}, {2, 3}, {-1, 4}, {4, INF}, epsilon};
  for (const Form& f : series)
    for (const gd& m : monomials) {
      SCOPED_TRACE(fields(stored(f)) + " with" + [&] {
        std::ostringstream o;
        o << m;
        return o.str();
      }());
      serie s1 = stored(f), s2 = stored(f), s3 = stored(f), s4 = stored(f);
      poly P1(m), P2(m);
      const serie want = odot(s1, P1);
      const serie by_poly_first = odot(P2, s2);
      const serie by_monomial_first = odot(m, s3);
      const serie by_monomial_second = odot(s4, m);
      EXPECT_TRUE(by_poly_first == want) << text(by_poly_first) << " vs " << text(want);
      EXPECT_TRUE(by_monomial_first == want) << text(by_monomial_first);
      EXPECT_TRUE(by_monomial_second == want) << text(by_monomial_second);
    }
}

// The value of odot(serie&, poly&) on random causal operands, with
// polynomials that end vertically one time in two.
TEST(OdotByPolynomial, ValueOnRandomOperands) {
  std::mt19937 rng(77031);
  const i64 H = 90;
  for (Kind k : kKinds)
    for (int n = 0; n < 200; ++n) {
      serie s = random_serie(rng, k);
      poly P = random_poly(rng);
      SCOPED_TRACE(std::string(name(k)) + ": " + text(s) + " (.) {" + [&] {
        std::ostringstream o;
        o << P;
        return o.str();
      }() + "}");
      const Fn want = odot_value(value(s, 0, H), value(P, 0, H), 0, H);
      const serie x = odot(s, P);
      ASSERT_EQ(show(value(x, 0, H)), show(want)) << "result " << text(x);
    }
}

// ===========================================================================
// Residuations: zero and Top operands, and the cases where one operand is a
// polynomial or a vertical tail

enum class Op { sharp, flat };

serie residuate(Op op, serie& num, serie& den) {
  return op == Op::sharp ? fracodotsharp(num, den) : fracodotflat(num, den);
}

TEST(Residuation, ZeroAndTopOperands) {
  struct Case {
    const char* name;
    Form num, den;
    Form sharp, flat;
  };
  const Form proper{{}, {{0, 0}}, {1, 1}};
  const Form polynomial{{{0, 1}}, {{2, 3}}, {0, 0}};
  const Form vertical{{}, {{2, INF}}, {0, INF}};
  // Sharp: the greatest x with x (.) den <= num.  Flat: the least x with
  // x (.) den >= num; Top when there is none (den zero) or when Top is the
  // only one (num Top); with den Top the solutions have no least one, and
  // zero is their greatest lower bound.
  const std::vector<Case> cases = {
      {"zero by zero", kZero, kZero, kTopValue, kZero},
      {"Top by Top", kTopSeries, kTopSeries, kTopValue, kTopValue},
      {"zero by Top", kZero, kTopSeries, kZero, kZero},
      {"Top by zero", kTopSeries, kZero, kTopValue, kTopValue},
      {"a proper series by zero", proper, kZero, kTopValue, kTopValue},
      {"a polynomial by zero", polynomial, kZero, kTopValue, kTopValue},
      {"zero by a proper series", kZero, proper, kZero, kZero},
      {"zero by a vertical tail", kZero, vertical, kZero, kZero},
      {"Top by a proper series", kTopSeries, proper, kTopValue, kTopValue},
      {"Top by a polynomial", kTopSeries, polynomial, kTopValue, kTopValue},
      {"a proper series by Top", proper, kTopSeries, kZero, kZero},
      {"a vertical tail by Top", vertical, kTopSeries, kZero, kZero},
      // Top as the odot returns it is Top here too.
      {"a polynomial by the odot's Top", polynomial, kTopValue, kZero, kZero},
  };
  for (const Case& c : cases)
    for (Op op : {Op::sharp, Op::flat}) {
      SCOPED_TRACE(std::string(c.name) + (op == Op::sharp ? ", sharp" : ", flat"));
      serie num = stored(c.num), den = stored(c.den);
      serie x;
      EXPECT_EQ(output_of([&] { x = residuate(op, num, den); }), "");
      EXPECT_TRUE(has_form(x, op == Op::sharp ? c.sharp : c.flat));
      EXPECT_EQ(serie_internal::canonise(num), 1);
      EXPECT_EQ(serie_internal::canonise(den), 1);
    }
}

// Worked residuations with a polynomial or a vertical tail.
TEST(Residuation, PolynomialAndVerticalOperands) {
  struct Case {
    const char* name;
    Op op;
    Form num, den;
    Form want;
    bool message;  // the flat residuation's message, written once
  };
  const std::vector<Case> cases = {
      {"two polynomials", Op::sharp, {{{3, 5}}, {{6, 9}}, {0, 0}}, {{}, {{1, 7}}, {0, 0}},
       {{{2, 5}}, {{5, INF}}, {0, INF}}, false},
      {"two polynomials, flat", Op::flat, {{{3, 5}}, {{6, 9}}, {0, 0}}, {{{1, 7}}, {{2, 12}}, {0, 0}},
       {{{2, 5}}, {{4, 9}}, {0, 0}}, false},
      {"a divisor that does not dominate", Op::flat, {{}, {{1, 9}}, {0, 0}}, {{}, {{2, 5}}, {0, 0}}, kTopSeries,
       true},
      // A proper numerator over a bounded divisor: x may reach +inf once the
      // numerator passes the divisor's d.
      {"a proper series by a polynomial", Op::sharp, {{}, {{0, 0}}, {1, 1}}, {{}, {{0, 5}}, {0, 0}},
       {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, {{5, INF}}, {0, INF}}, false},
      {"a proper series by a polynomial, flat", Op::flat, {{}, {{0, 0}}, {1, 1}}, {{}, {{0, 5}}, {0, 0}}, kTopSeries,
       true},
      // Over a vertical tail from g = 3 the numerator moves back by 3, except
      // where the finite monomial (0,5) binds first.
      {"a proper series by a vertical tail", Op::sharp, {{}, {{0, 0}}, {1, 1}}, {{{0, 5}}, {{3, INF}}, {0, INF}},
       {{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}, {{5, 8}}, {1, 1}}, false},
      {"a proper series by a vertical tail, flat", Op::flat, {{}, {{0, 0}}, {1, 1}},
       {{{0, 5}}, {{3, INF}}, {0, INF}}, {{{0, 0}, {1, 1}, {2, 2}}, {{3, 6}}, {1, 1}}, false},
      // A vertical numerator over a proper divisor: +inf from the numerator's
      // vertical g on, less the divisor's first g.
      {"a vertical tail by a proper series", Op::sharp, {{}, {{0, INF}}, {0, INF}}, {{}, {{0, 0}}, {1, 1}},
       {{}, {{0, INF}}, {0, INF}}, false},
      {"a polynomial by a proper series", Op::sharp, {{{0, 2}}, {{4, 6}}, {0, 0}}, {{}, {{0, 0}}, {1, 1}},
       {{{0, 2}}, {{1, 6}}, {0, 0}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serie num = stored(c.num), den = stored(c.den);
    serie x;
    const std::string out = output_of([&] { x = residuate(c.op, num, den); });
    EXPECT_EQ(out, c.message ? kFlatMessage : "");
    EXPECT_TRUE(has_form(x, c.want));
  }
}

// Where one operand is a polynomial or a vertical tail the residuations are
// exact: checked in value on random causal operands.  Sharp: x (.) den <= num,
// and raising D_x at any one g (by adding a monomial just above it) breaks
// that inequality within the window.
TEST(Residuation, SharpValueWithAPolynomialOrVerticalOperand) {
  std::mt19937 rng(5511);
  const i64 H = 120, HC = 30;
  for (Kind kn : kKinds)
    for (Kind kd : kKinds) {
      if (kn == Kind::proper && kd == Kind::proper) continue;
      for (int n = 0; n < 80; ++n) {
        serie num = random_serie(rng, kn), den = random_serie(rng, kd);
        SCOPED_TRACE(std::string(name(kn)) + " by " + name(kd) + ": " + text(num) + " by " + text(den));
        serie x;
        EXPECT_EQ(output_of([&] { x = fracodotsharp(num, den); }), "");
        SCOPED_TRACE("result " + text(x));
        const i64 G0 = lowest_g(x) - 2;
        const Fn vx = value(x, G0, H), vn = value(num, 0, H), vd = value(den, 0, H - G0);
        const Fn prod = odot_value(vx, vd, G0, H);
        for (i64 g = G0; g < H; ++g) ASSERT_LE(prod.at(g), vn.at(g)) << "x (.) den passes num at g = " << g;
        for (i64 g = G0; g < HC; ++g) {
          if (vx.at(g) == POS) continue;
          const i64 raised = vx.at(g) == NEG ? -oracle::FIN : vx.at(g) + 1;
          bool breaks = false;
          for (i64 gb = 0; g + gb < H && !breaks; ++gb) breaks = std::min(raised, vd.at(gb)) > vn.at(g + gb);
          ASSERT_TRUE(breaks) << "D_x(" << g << ") can be raised";
        }
      }
    }
}

// Flat: when num <= den, x (.) den >= num, and lowering any corner of D_x
// (by one in d) breaks it within the window; otherwise the message and Top.
// One divisor in two is num (+) den, so that most pairs are in the domain.
TEST(Residuation, FlatValueWithAPolynomialOrVerticalOperand) {
  std::mt19937 rng(90125);
  const i64 H = 120, HC = 30;
  int defined = 0, undefined = 0;
  for (Kind kn : kKinds)
    for (Kind kd : kKinds)
      for (int n = 0; n < 80; ++n) {
        serie num = random_serie(rng, kn), den = random_serie(rng, kd);
        if (n % 2 == 1) {
          serie copy = num;
          den = oplus(copy, den);
        }
        num.canon();
        den.canon();
        if (num.getr().getg() != 0 && den.getr().getg() != 0) continue;
        SCOPED_TRACE(text(num) + " by " + text(den));
        const Fn vn = value(num, 0, H), vdH = value(den, 0, H);
        bool in_domain = true;
        for (i64 g = 0; g < H; ++g) in_domain = in_domain && vn.at(g) <= vdH.at(g);
        serie x;
        const std::string out = output_of([&] { x = fracodotflat(num, den); });
        SCOPED_TRACE("result " + text(x));
        if (!in_domain) {
          ++undefined;
          EXPECT_EQ(out, kFlatMessage);
          ASSERT_TRUE(has_form(x, kTopSeries));
          continue;
        }
        ++defined;
        EXPECT_EQ(out, "");
        const i64 G0 = lowest_g(x) - 2;
        const Fn vx = value(x, G0, H), vd = value(den, 0, H - G0);
        const Fn prod = odot_value(vx, vd, 0, H);
        for (i64 g = 0; g < H; ++g) ASSERT_GE(prod.at(g), vn.at(g)) << "x (.) den misses num at g = " << g;
        for (i64 g = G0 + 1; g < HC; ++g) {
          if (vx.at(g) == NEG || vx.at(g) == vx.at(g - 1)) continue;  // not a corner
          Fn lowered = vx;
          const i64 below = vx.at(g) == POS ? oracle::FIN : vx.at(g) - 1;
          lowered.d[static_cast<std::size_t>(g - G0)] = std::max(vx.at(g - 1), below);
          const Fn lp = odot_value(lowered, vd, 0, H);
          bool breaks = false;
          for (i64 h = 0; h < H && !breaks; ++h) breaks = lp.at(h) < vn.at(h);
          ASSERT_TRUE(breaks) << "the corner of D_x at g = " << g << " can be lowered";
        }
      }
  // The draw reaches both the domain and its outside.
  EXPECT_GT(defined, 200);
  EXPECT_GT(undefined, 100);
}

// ===========================================================================
// Residuations of two proper periodic series

// Value checks for two proper operands, from the enumeration of num and den
// on a long window (their D is non-decreasing, so the least g at which they
// reach a level is a binary search) and of x from its lowest g on.
struct ProperValues {
  static constexpr i64 W = 40000;  // window of num and den
  static constexpr i64 H = 200;    // window of the products
  static constexpr i64 span = 40;  // monomials of x raised or lowered: g in [G0, G0 + span)
  const serie& x;
  i64 G0;
  Fn vx, vn, vd;
  ProperValues(const serie& x_, const serie& num, const serie& den)
      : x(x_), G0(lowest_g(x_) - 2), vx(value(x_, G0, W)), vn(value(num, 0, W)), vd(value(den, 0, W)) {}

  // The least g at which the operand reaches `level`, or W past the window.
  static i64 least_g(const Fn& v, i64 level) {
    return std::lower_bound(v.d.begin(), v.d.end(), level) - v.d.begin();
  }
  Fn product() const { return odot_value(vx, vd, G0, H); }

  // x (.) den <= num on the window, and x is the greatest: adding the monomial
  // (g, D_x(g) + 1) at any g breaks it, at the first g' where den reaches
  // that level (from nothing, a monomial at any level: -FIN stands for it).
  ::testing::AssertionResult greatest_sharp() const {
    const Fn prod = product();
    for (i64 g = G0; g < H; ++g)
      if (prod.at(g) > vn.at(g)) return ::testing::AssertionFailure() << "x (.) den passes num at g = " << g;
    for (i64 g = G0; g < G0 + span; ++g) {
      if (vx.at(g) == POS) continue;
      const i64 level = vx.at(g) == NEG ? -oracle::FIN : vx.at(g) + 1;
      const i64 gb = least_g(vd, level);
      if (gb >= W || g + gb >= W) return ::testing::AssertionFailure() << "window too small at g = " << g;
      if (!(level > vn.at(g + gb))) return ::testing::AssertionFailure() << "D_x(" << g << ") can be raised";
    }
    return ::testing::AssertionSuccess();
  }

  // x (.) den >= num on the window, and x is the least: lowering any corner
  // (g, D) of D_x to D - 1 loses the level D at g + G_den(D), where num
  // reaches it.  A vertical corner: some level above D_x(g - 1) is lost
  // where num reaches it.
  ::testing::AssertionResult least_flat() const {
    const Fn prod = product();
    for (i64 g = 0; g < H; ++g)
      if (prod.at(g) < vn.at(g)) return ::testing::AssertionFailure() << "x (.) den misses num at g = " << g;
    // D of x' (.) den at h, x' being x with D(g) lowered to `lowered`.
    auto lowered_at = [&](i64 g, i64 lowered, i64 h) {
      i64 best = NEG;
      for (i64 g1 = G0; g1 <= h; ++g1) best = std::max(best, std::min(g1 == g ? lowered : vx.at(g1), vd.at(h - g1)));
      return best;
    };
    for (i64 g = G0 + 1; g < G0 + span && g < H; ++g) {
      const i64 D = vx.at(g), before = vx.at(g - 1);
      if (D == NEG || D == before) continue;  // not a corner
      // The levels to try: D itself, or for a vertical corner those above
      // D_x(g - 1) (from 0 when x reaches nothing before g: the operands are
      // causal, so no lower level tells more).
      const i64 from = D != POS ? D : before == NEG ? 0 : before + 1;
      const i64 to = D != POS ? D : from + 400;
      bool breaks = false;
      for (i64 level = from; level <= to && !breaks; ++level) {
        const i64 h = g + least_g(vd, level);
        if (h >= W) break;
        breaks = vn.at(h) >= level && lowered_at(g, level - 1, h) < level;
      }
      if (!breaks) return ::testing::AssertionFailure() << "the corner of D_x at g = " << g << " can be lowered";
    }
    return ::testing::AssertionSuccess();
  }
};

// num <= den in value on the long window.
bool dominated(const serie& num, const serie& den) {
  const Fn vn = value(num, 0, ProperValues::W), vd = value(den, 0, ProperValues::W);
  return oracle::vleq(oracle::Value{vn.g0, vn.d}, oracle::Value{vd.g0, vd.d});
}

TEST(Residuation, ProperPeriodsWorkedCases) {
  struct Case {
    const char* name;
    Op op;
    Form num, den;
    std::string out;  // the trace, or the flat message
    Form want;
  };
  const Form unit11{{}, {{0, 0}}, {1, 1}};
  const Form unit12{{}, {{0, 0}}, {1, 2}};
  const Form vertical0{{}, {{0, INF}}, {0, INF}};
  const std::vector<Case> cases = {
      // The divisor's slope (1/1) is the larger: no trace; x (.) den = den <= num
      // for the vertical tail from 0.
      {"a divisor of larger slope", Op::sharp, unit12, unit11, "", vertical0},
      // den lies below num there, so the flat residuation is not defined.
      {"a divisor of larger slope, flat", Op::flat, unit12, unit11, kFlatMessage, kTopSeries},
      {"a series by itself", Op::sharp, unit11, unit11, " I 1 J 1 K 0\n r  g^0 d^1\n", vertical0},
      {"a series by itself, flat", Op::flat, unit11, unit11, "", vertical0},
      // The divisor starts at (1,0), above the numerator's (0,0).
      {"a divisor that does not dominate", Op::flat, unit11, {{}, {{1, 0}}, {1, 1}}, kFlatMessage, kTopSeries},
      // Equal slopes: the running maximum of G_num - G_den (0, -1, 0, ...) is 0.
      {"equal slopes", Op::sharp, unit11, {{}, {{0, 0}}, {2, 2}}, " I 2 J 1 K 0\n r  g^0 d^2\n", vertical0},
      // Equal slopes and a transient: G_num - G_den = -1, -2, -1, 0, ..., 4 up
      // to level 8 and 4 from there on.
      {"equal slopes, a rising transient", Op::sharp, {{}, {{2, 2}}, {1, 1}}, {{{3, 1}}, {{4, 8}}, {1, 1}},
       " I 1 J 1 K 0\n r  g^0 d^1\n", {{{-1, 3}, {0, 4}, {1, 5}, {2, 6}, {3, 7}}, {{4, INF}}, {0, INF}}},
      // Slopes 1 and 1/2: G_x(d) = d - ceil(d/2), the pattern (0,1) every (1,2).
      {"different slopes", Op::sharp, unit11, unit12, " I 2 J 1 K 0\n r  g^1 d^2\n", {{}, {{0, 1}}, {1, 2}}},
      {"different slopes, flat", Op::flat, unit11, unit12, "", {{}, {{0, 1}}, {1, 2}}},
      // G_num - G_den is 0 below level 1 and 1 from there on.
      {"a transient one level long", Op::sharp, {{{0, 0}}, {{1, 5}}, {1, 1}}, {{}, {{0, 5}}, {1, 1}},
       " I 1 J 1 K 0\n r  g^0 d^1\n", {{{0, 0}}, {{1, INF}}, {0, INF}}},
      {"a pattern of three levels", Op::sharp, {{}, {{0, 7}}, {3, 4}}, {{}, {{5, 6}}, {2, 3}},
       " I 3 J 4 K 0\n r  g^1 d^12\n", {{{-5, 7}}, {{-4, 11}}, {1, 12}}},
      // The greatest solution reaches D = 0, 4, 8, 20, 32, ... from g = -2.
      {"the pattern after the running maximum", Op::sharp, {{}, {{0, 0}}, {3, 4}}, {{}, {{2, 0}}, {2, 3}},
       " I 3 J 4 K 0\n r  g^1 d^12\n", {{{-2, 0}, {-1, 4}}, {{0, 8}}, {1, 12}}},
      // G_num - G_den is 0 below level 1, then k - 6 and k - 8 at levels 2k + 1
      // and 2k: the running maximum stays 0 for seven periods.
      {"a running maximum that catches up late", Op::sharp, {{}, {{0, 0}}, {3, 2}}, {{{0, 0}}, {{9, 1}}, {1, 1}},
       " I 1 J 2 K 0\n r  g^1 d^2\n", {{}, {{0, 14}}, {1, 2}}},
      // The two operands' unrolled parts end at different levels; num <= den.
      {"flat, periods that differ", Op::flat, {{}, {{0, 0}}, {2, 3}}, {{}, {{0, 0}}, {1, 2}}, "",
       {{}, {{0, 3}}, {1, 6}}},
      // Equal slopes in single precision, a steeper divisor in exact terms:
      // the trace has the period's negative g, and G_num - G_den never
      // passes its value 0 below level 1.
      {"a divisor steeper than single precision shows", Op::sharp, unit11, {{}, {{0, 0}}, {16777217, 16777216}},
       " I 16777216 J 1 K 0\n r  g^-1 d^16777216\n", vertical0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    serie num = stored(c.num), den = stored(c.den);
    serie x;
    EXPECT_EQ(output_of([&] { x = residuate(c.op, num, den); }), c.out);
    EXPECT_TRUE(has_form(x, c.want)) << text(x);
    EXPECT_EQ(serie_internal::canonise(num), 1);
    EXPECT_EQ(serie_internal::canonise(den), 1);
    if (c.op == Op::sharp) {
      EXPECT_TRUE(ProperValues(x, num, den).greatest_sharp());
    } else if (c.out.empty()) {
      EXPECT_TRUE(ProperValues(x, num, den).least_flat());
    } else {
      EXPECT_FALSE(dominated(num, den));
    }
  }
}

// Random proper pairs whose slopes compare as `sign` (num's minus den's),
// canonical.  With `early`, den also reaches a level up to 30 at g = 0, so
// that G_num - G_den is large on the first levels and the running maximum
// catches up only after several periods.
std::pair<serie, serie> random_proper_pair(std::mt19937& rng, int sign, bool early) {
  for (;;) {
    serie num = oracle::random_causal_serie(rng), den = oracle::random_causal_serie(rng);
    if (early) {
      serie m(gd(0, std::uniform_int_distribution<exponent>(5, 30)(rng)));
      den = oplus(den, m);
    }
    num.canon();
    den.canon();
    const gd rn = num.getr(), rd = den.getr();
    if (rn.getg() == 0 || rd.getg() == 0) continue;
    const i64 cross = i64{rn.getg()} * rd.getd() - i64{rd.getg()} * rn.getd();
    if ((cross > 0) - (cross < 0) == sign) return {num, den};
  }
}

// Sharp, on random proper pairs with c < 0, c = 0 and c > 0 (the sign of c
// is that of the slopes' difference), periods that differ and transients
// that delay the running maximum: the greatest solution in value.
TEST(Residuation, ProperPeriodsSharpIsTheGreatestSolution) {
  std::mt19937 rng(60417);
  for (int sign : {-1, 0, 1})
    for (int n = 0; n < 120; ++n) {
      auto [num, den] = random_proper_pair(rng, sign, n % 2 == 1);
      SCOPED_TRACE(text(num) + " by " + text(den));
      serie x;
      output_of([&] { x = fracodotsharp(num, den); });
      SCOPED_TRACE("result " + text(x));
      ASSERT_EQ(serie_internal::canonise(x), 1);
      ASSERT_TRUE(ProperValues(x, num, den).greatest_sharp());
      // c <= 0: a polynomial ending with a vertical monomial.
      if (sign <= 0) {
        ASSERT_EQ(x.getr(), gd(0, INF));
      }
    }
}

// Flat, on random proper pairs, den = num (+) another series one time in
// two: the least solution in value when num <= den, else the message once and
// the Top series; never a trace.
TEST(Residuation, ProperPeriodsFlatIsTheLeastSolution) {
  std::mt19937 rng(80111);
  int defined = 0, undefined = 0;
  for (int sign : {-1, 0, 1})
    for (int n = 0; n < 120; ++n) {
      auto [num, den] = random_proper_pair(rng, sign, n % 3 == 2);
      if (n % 2 == 1) {
        serie copy = num;
        den = oplus(copy, den);
        den.canon();
        if (den.getr().getg() == 0) continue;
      }
      SCOPED_TRACE(text(num) + " by " + text(den));
      serie x;
      const std::string out = output_of([&] { x = fracodotflat(num, den); });
      SCOPED_TRACE("result " + text(x));
      if (!dominated(num, den)) {
        ++undefined;
        ASSERT_EQ(out, kFlatMessage);
        ASSERT_TRUE(has_form(x, kTopSeries));
        continue;
      }
      ++defined;
      ASSERT_EQ(out, "");
      ASSERT_EQ(serie_internal::canonise(x), 1);
      ASSERT_TRUE(ProperValues(x, num, den).least_flat());
    }
  EXPECT_GT(defined, 100);
  EXPECT_GT(undefined, 100);
}

// Whether f throws taille_incorrecte with code 2, and its standard output.
std::pair<bool, std::string> throws_code_2(const std::function<void()>& f) {
  bool thrown = false;
  const std::string out = output_of([&] {
    try {
      f();
    } catch (const taille_incorrecte& t) {
      thrown = t.erreur == 2;
    }
  });
  return {thrown, out};
}

// Results that need exponents past the 32-bit range throw code 2, with the
// operands unchanged in value and nothing cut.  A common period near 2^47
// (16777218 and 16777216 in d; the slopes round the other way in single
// precision: no trace), a period whose g leaves the range (never written
// wrapped: it throws before the trace), and an unrolling horizon past the
// range (the trace, then code 2).  The flat one throws too, except where
// the divisor's exact slope is the larger (c < 0): not defined, the message
// and the Top series.
TEST(Residuation, ProperPeriodsPastTheExponentRange) {
  struct Case {
    const char* name;
    Form num, den;
    std::string trace;  // of the sharp residuation
    bool flat_defined;
  };
  const std::vector<Case> cases = {
      {"lcm near 2^47", {{}, {{0, 0}}, {16777217, 16777218}}, {{}, {{0, 0}}, {16777215, 16777216}}, "", true},
      {"lcm near 2^47, c < 0", {{}, {{0, 0}}, {16777215, 16777216}}, {{}, {{0, 0}}, {16777217, 16777218}}, "",
       false},
      {"period g past the range", {{}, {{0, 0}}, {1073741824, 3}}, {{}, {{0, 0}}, {1, 5}}, "", true},
      {"horizon past the range", {{}, {{0, 2147483000}}, {3, 1000}}, {{}, {{0, 0}}, {1, 1000}},
       " I 1 J 1 K 0\n r  g^2 d^1000\n", true},
  };
  for (const Case& c : cases)
    for (bool sharp : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (sharp ? " sharp" : " flat"));
      serie num = stored(c.num), den = stored(c.den);
      const Fn vn = value(num, 0, 60), vd = value(den, 0, 60);
      serie x;
      const auto [thrown, out] = throws_code_2([&] { x = sharp ? fracodotsharp(num, den) : fracodotflat(num, den); });
      if (sharp || c.flat_defined) {
        EXPECT_TRUE(thrown);
        EXPECT_EQ(out, sharp ? c.trace : "");
      } else {
        EXPECT_FALSE(thrown);
        EXPECT_EQ(out, kFlatMessage);
        EXPECT_TRUE(has_form(x, kTopSeries));
      }
      EXPECT_EQ(show(value(num, 0, 60)), show(vn));
      EXPECT_EQ(show(value(den, 0, 60)), show(vd));
    }
}

// A result with more monomials than a polynomial may hold: num = (0,0)(1,1)*
// over a divisor that stays at g = 1 for three million levels gives a G_x
// that rises at each of them.  The polynomial copy limit of this build
// applies: mem_limite with code 0, after the trace.
TEST(Residuation, ProperPeriodsPastTheCopyLimit) {
  serie num = stored({{}, {{0, 0}}, {1, 1}}), den = stored({{}, {{1, 0}}, {1, 3000000}});
  int code = -1;
  const std::string out = output_of([&] {
    try {
      fracodotsharp(num, den);
    } catch (mem_limite m) {
      code = m.memoire;
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, " I 3000000 J 1 K 0\n r  g^2999999 d^3000000\n");
}

// The slope test, the common period and the trace on random proper pairs:
// a divisor of larger single-precision slope gives the zero series silently;
// otherwise the sharp residuation writes I, J, K = 0 and the period
// (num.r.g I - den.r.g J, lcm of the d), and the result is canonical.
TEST(Residuation, ProperPeriodsTrace) {
  std::mt19937 rng(3141);
  for (int n = 0; n < 400; ++n) {
    serie num = oracle::random_causal_serie(rng), den = oracle::random_causal_serie(rng);
    num.canon();
    den.canon();
    if (num.getr().getg() == 0 || den.getr().getg() == 0) continue;
    SCOPED_TRACE(text(num) + " by " + text(den));
    const gd rn = num.getr(), rd = den.getr();
    const float snum = static_cast<float>(rn.getg()) / static_cast<float>(rn.getd());
    const float sden = static_cast<float>(rd.getg()) / static_cast<float>(rd.getd());
    std::string want = "";
    if (!(sden > snum)) {
      const i64 a = std::lcm<i64, i64>(rn.getd(), rd.getd());
      const i64 I = a / rn.getd(), J = a / rd.getd();
      want = " I " + std::to_string(I) + " J " + std::to_string(J) + " K 0\n r  g^" +
             std::to_string(rn.getg() * I - rd.getg() * J) + " d^" + std::to_string(a) + "\n";
    }
    serie x;
    ASSERT_EQ(output_of([&] { x = fracodotsharp(num, den); }), want);
    ASSERT_EQ(serie_internal::canonise(x), 1);
    serie y;
    ASSERT_EQ(output_of([&] { y = fracodotflat(num, den); }).find(" I "), std::string::npos);
    ASSERT_EQ(serie_internal::canonise(y), 1);
  }
}

// num = s shifted by c in g, den = s: g_num - g_den is c at every level, so
// the sharp residuation is the vertical tail from c, and so is the flat one
// when c >= 0 (s shifted right lies below s); for c < 0 the flat one is
// outside its domain.  On random proper s, transients included.
TEST(Residuation, ProperPeriodsSeriesByItsShift) {
  std::mt19937 rng(2718);
  auto shifted = [](const poly& P, exponent c) {
    std::vector<gd> v;
    for (unsigned int i = 0; i < P.getn(); ++i) {
      const gd m = P.getpol(static_cast<int>(i));
      v.push_back(m == epsilon ? m : gd(m.getg() + c, m.getd()));
    }
    return v;
  };
  for (int n = 0; n < 150; ++n) {
    serie s = oracle::random_causal_serie(rng);
    s.canon();
    if (s.getr().getg() == 0) continue;
    const exponent c = std::uniform_int_distribution<exponent>(-4, 4)(rng);
    const Form shift{shifted(s.getp(), c), shifted(s.getq(), c), s.getr()};
    SCOPED_TRACE(text(s) + " shifted by " + std::to_string(c));
    const std::string trace = " I 1 J 1 K 0\n r  g^0 d^" + std::to_string(s.getr().getd()) + "\n";
    const Form vertical{{}, {{c, INF}}, {0, INF}};
    serie num = stored(shift), den = s, x;
    ASSERT_EQ(output_of([&] { x = fracodotsharp(num, den); }), trace);
    ASSERT_TRUE(has_form(x, vertical));
    serie num2 = stored(shift), den2 = s, y;
    ASSERT_EQ(output_of([&] { y = fracodotflat(num2, den2); }), c >= 0 ? "" : kFlatMessage);
    ASSERT_TRUE(has_form(y, c >= 0 ? vertical : kTopSeries));
  }
}


// ===========================================================================
// Operands near the exponent range

// A canonical proper series whose d reach near the top of the 32-bit range:
// its monomials have small g; its period a small g and a d small or large;
// with a large period, d small or near 2^31.  (A transient far past a small
// period makes today's canonical form walk it period by period: avoided.)
// Values on windows in g stay cheap to enumerate.
serie random_near_range(std::mt19937& rng) {
  std::uniform_int_distribution<int> coin(0, 1);
  for (;;) {
    const bool large = coin(rng) == 1;
    const exponent rd = large ? std::uniform_int_distribution<exponent>(1 << 20, 1 << 30)(rng)
                              : std::uniform_int_distribution<exponent>(1, 6)(rng);
    auto pick_d = [&] {
      return large && coin(rng) == 1 ? std::uniform_int_distribution<exponent>(2147483647 - (1 << 26), 2147483646)(rng)
                                     : std::uniform_int_distribution<exponent>(0, 20)(rng);
    };
    std::vector<gd> p, q;
    for (int i = std::uniform_int_distribution<int>(0, 2)(rng); i > 0; --i)
      p.emplace_back(std::uniform_int_distribution<exponent>(0, 12)(rng), pick_d());
    for (int i = std::uniform_int_distribution<int>(1, 2)(rng); i > 0; --i)
      q.emplace_back(std::uniform_int_distribution<exponent>(0, 12)(rng), pick_d());
    serie s = stored({p, q, gd(std::uniform_int_distribution<exponent>(1, 4)(rng), rd)});
    try {
      s.canon();
    } catch (const taille_incorrecte&) {
      continue;  // its canonical form itself leaves the range
    }
    if (s.getr().getg() != 0 && s.getr().getd() != INF) return s;
  }
}

// The general odot and both residuations on such operands: the right value
// (against the enumeration) or taille_incorrecte(2) with both operands
// unchanged in value; never a wrong series.  (A small period unrolled up to
// a pattern that starts near 2^31 makes more monomials than a polynomial may
// hold: the copy limit's mem_limite(0), also with the operands unchanged.)
TEST(NearTheRange, RightInValueOrCode2) {
  std::mt19937 rng(16016);
  const i64 H = 90;
  int computed = 0, refused = 0;
  for (int n = 0; n < 40; ++n) {
    const serie a0 = random_near_range(rng), b0 = random_near_range(rng);
    const std::string before_a = show(value(a0, 0, H)), before_b = show(value(b0, 0, H));
    for (int op = 0; op < 3; ++op) {
      serie a = a0, b = b0, x;
      SCOPED_TRACE(std::to_string(op) + ": " + text(a) + " with " + text(b));
      bool limit = false;
      const auto [thrown, out] = throws_code_2([&] {
        try {
          x = op == 0 ? odot_general(a, b) : op == 1 ? fracodotsharp(a, b) : fracodotflat(a, b);
        } catch (const mem_limite& m) {
          limit = m.memoire == 0;
          if (!limit) throw;
        }
      });
      if (thrown || limit) {
        ++refused;
        ASSERT_EQ(show(value(a, 0, H)), before_a);
        ASSERT_EQ(show(value(b, 0, H)), before_b);
        continue;
      }
      ++computed;
      SCOPED_TRACE("result " + text(x));
      if (op == 0) {
        ASSERT_EQ(show(value(x, 0, H)), show(odot_value(value(a, 0, H), value(b, 0, H), 0, H)));
      } else if (op == 1) {
        ASSERT_TRUE(ProperValues(x, a, b).greatest_sharp());
      } else if (dominated(a, b)) {
        ASSERT_TRUE(ProperValues(x, a, b).least_flat());
      } else {
        ASSERT_EQ(out, kFlatMessage);
        ASSERT_TRUE(has_form(x, kTopSeries));
      }
    }
  }
  EXPECT_GT(computed, 10);
  EXPECT_GT(refused, 10);
}


// ===========================================================================
// Costs that follow the operands and the result, not the distance

// Runs f and fails when it takes longer than `limit`; a run past four times
// the limit ends the process at once (a walk that does not end).
template <typename F>
void within_deadline(const std::string& what, std::chrono::seconds limit, F f) {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread guard([&] {
    std::unique_lock<std::mutex> lock(m);
    if (!cv.wait_for(lock, limit * 4, [&] { return done; })) {
      std::fprintf(stderr, "%s: deadline passed\n", what.c_str());
      std::_Exit(1);
    }
  });
  const auto start = std::chrono::steady_clock::now();
  auto finish = [&] {
    {
      std::lock_guard<std::mutex> lock(m);
      done = true;
    }
    cv.notify_one();
    guard.join();
  };
  try {
    f();
  } catch (...) {
    finish();
    throw;
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  finish();
  EXPECT_LT(elapsed, limit) << what;
}

constexpr std::chrono::seconds kDeadline{5};

// The monomials of the series written f with g below g1, from the
// definition of p + q r*: those of p, then q (x) r^k for k = 0, 1, ...
// (a proper period) while the g stays below g1.  epsilon is left out.
std::vector<gd> monomials_below(const Form& f, i64 g1) {
  std::vector<gd> out;
  for (const gd& m : f.p)
    if (m != epsilon && m.getg() < g1) out.push_back(m);
  for (i64 k = 0;; ++k) {
    bool any = false;
    for (const gd& m : f.q) {
      const i64 g = m.getg() + k * i64{f.r.getg()}, d = m.getd() + k * i64{f.r.getd()};
      if (g < g1) out.push_back(gd(static_cast<exponent>(g), static_cast<exponent>(d))), any = true;
    }
    if (!any || f.r.getg() == 0) break;
  }
  return out;
}

// D of A (.) b on [lo, hi) from the definition: the products of a monomial
// (g1, d1) of A with the monomials of b at or below g - g1 reach
// min(d1, D_b(g - g1)) at g, and D at g is the largest of these.  A lists
// every monomial of its operand with g below hi; D_b comes from the
// enumeration.
Fn odot_window(const std::vector<gd>& A, const serie& b, i64 lo, i64 hi) {
  Fn out{lo, std::vector<i64>(static_cast<std::size_t>(hi - lo), NEG)};
  for (const gd& m : A) {
    const Fn vb = value(b, lo - m.getg(), hi - m.getg());
    for (i64 g = lo; g < hi; ++g) {
      const i64 reach = std::min<i64>(m.getd() == INF ? POS : m.getd(), vb.at(g - m.getg()));
      i64& best = out.d[static_cast<std::size_t>(g - lo)];
      best = std::max(best, reach);
    }
  }
  return out;
}

// The odot of (0,0)(N,N)* and (0,0)(N+1,N+1)*: the result holds about 2N
// monomials (a corner at each level where either operand has one) over the
// common period of N(N+1) levels, which the product of the unrolled parts
// made N x N pairs of.  In value on windows at the start and around sample
// corners g = kN + k'(N+1), k' = k or k + 1, over three periods; and the
// odot of a proper series by a polynomial of N monomials.
TEST(Cost, OdotOfTwoStaircases) {
  std::mt19937 rng(777);
  for (const i64 N : {i64{100}, i64{1000}, i64{10000}}) {
    SCOPED_TRACE("N = " + std::to_string(N));
    const Form fa{{}, {{0, 0}}, {static_cast<exponent>(N), static_cast<exponent>(N)}};
    const Form fb{{}, {{0, 0}}, {static_cast<exponent>(N + 1), static_cast<exponent>(N + 1)}};
    serie a = stored(fa), b = stored(fb), x;
    within_deadline("odot of two staircases", kDeadline, [&] { x = odot_general(a, b); });
    ASSERT_EQ(serie_internal::canonise(x), 1);
    const i64 period_g = 2 * N * (N + 1);
    EXPECT_EQ(x.getr(), gd(static_cast<exponent>(period_g), static_cast<exponent>(N * (N + 1))));
    EXPECT_LE(i64{x.getp().getn()} + x.getq().getn(), 2 * N + 2);
    std::vector<i64> starts = {0};
    for (int n = 0; n < 6; ++n) {
      const i64 k = std::uniform_int_distribution<i64>(0, 3 * N)(rng);
      starts.push_back(k * N + (k + n % 2) * (N + 1) - 20);
    }
    const i64 W = 60;
    const std::vector<gd> A = monomials_below(fa, *std::max_element(starts.begin(), starts.end()) + W);
    for (const i64 lo : starts) {
      const i64 hi = std::max<i64>(lo, 0) + W;
      std::vector<gd> below;
      for (const gd& m : A)
        if (m.getg() < hi) below.push_back(m);
      ASSERT_EQ(show(value(x, std::max<i64>(lo, 0), hi)), show(odot_window(below, b, std::max<i64>(lo, 0), hi)))
          << "window from " << lo;
    }

    // (0,0)(1,1)* by the polynomial of the monomials (2k, 3k), k < N.
    std::vector<gd> pv;
    for (i64 k = 0; k < N; ++k) pv.emplace_back(static_cast<exponent>(2 * k), static_cast<exponent>(3 * k));
    poly P = raw(pv);
    serie s = stored({{}, {{0, 0}}, {1, 1}}), y;
    within_deadline("odot of a series by a polynomial", kDeadline, [&] { y = odot(s, P); });
    EXPECT_EQ(y.getr(), gd(0, 0));
    for (const i64 lo : {i64{0}, N, 3 * N - 30, 5 * N - 40})
      ASSERT_EQ(show(value(y, lo, lo + W)), show(odot_window(pv, s, lo, lo + W))) << "window from " << lo;
  }
}

// The residuations where one operand runs through many periods of its
// pattern under one step of the other: (10, D)(1,1)* and (D + 5, D)(1,1)* by
// (0,0)(1,1)*, D = 2^20 and 2^30, whose walks met every level up to D.  The
// results are vertical tails from G (flat by the first: not defined, the
// message and the Top series).  In value on windows of g around G and
// around num's first monomial: x (.) den, the vertical tail from G, reaches
// D_den(g - G) at g; sharp, it stays below num and the tail from G - 1 does
// not; flat, it covers num and the tail from G + 1 does not.
TEST(Cost, ResiduationsOverLongRuns) {
  const std::string trace = " I 1 J 1 K 0\n r  g^0 d^1\n";
  const Form den_form{{}, {{0, 0}}, {1, 1}};
  for (const i64 D : {i64{1} << 20, i64{1} << 30}) {
    struct Case {
      Op op;
      i64 g;  // num = (g, D)(1,1)*
      std::string out;
      i64 G;  // the vertical tail from G, or -1: the Top series
    };
    const std::vector<Case> cases = {
        {Op::sharp, 10, trace, 10},
        {Op::flat, 10, kFlatMessage, -1},
        {Op::sharp, D + 5, trace, D + 5},
        {Op::flat, D + 5, "", 5},
    };
    for (const Case& c : cases) {
      const std::string name = std::string(c.op == Op::sharp ? "sharp" : "flat") + " of (" + std::to_string(c.g) +
                               ", " + std::to_string(D) + ")(1,1)*";
      SCOPED_TRACE(name);
      const Form num_form{{}, {{static_cast<exponent>(c.g), static_cast<exponent>(D)}}, {1, 1}};
      serie num = stored(num_form), den = stored(den_form), x;
      std::string out;
      within_deadline(name, kDeadline, [&] { out = output_of([&] { x = residuate(c.op, num, den); }); });
      EXPECT_EQ(out, c.out);
      EXPECT_EQ(serie_internal::canonise(x), 1);
      if (c.G < 0) {
        EXPECT_TRUE(has_form(x, kTopSeries)) << text(x);
        // num passes den at its first monomial.
        EXPECT_GT(value(num, c.g, c.g + 1).d[0], value(den, c.g, c.g + 1).d[0]);
        continue;
      }
      EXPECT_TRUE(has_form(x, {{}, {{static_cast<exponent>(c.G), INF}}, {0, INF}})) << text(x);
      EXPECT_EQ(show(value(x, c.G - 1, c.G + 1)), show(Fn{c.G - 1, {NEG, POS}}));
      // D of (the vertical tail from G) (.) den on [lo, lo + 40).
      auto tail_odot = [&](i64 G, i64 lo) {
        Fn v = value(den, lo - G, lo - G + 40);
        v.g0 = lo;
        return v;
      };
      bool tighter_fails = false;
      for (const i64 lo : {c.G - 20, c.g - 20}) {
        const Fn vn = value(num, lo, lo + 40);
        const Fn here = tail_odot(c.G, lo);
        const Fn tighter = tail_odot(c.op == Op::sharp ? c.G - 1 : c.G + 1, lo);
        for (i64 g = lo; g < lo + 40; ++g) {
          if (c.op == Op::sharp) {
            ASSERT_LE(here.at(g), vn.at(g)) << "x (.) den passes num at g = " << g;
            tighter_fails = tighter_fails || tighter.at(g) > vn.at(g);
          } else {
            ASSERT_GE(here.at(g), vn.at(g)) << "x (.) den misses num at g = " << g;
            tighter_fails = tighter_fails || tighter.at(g) < vn.at(g);
          }
        }
      }
      EXPECT_TRUE(tighter_fails) << "x is not the " << (c.op == Op::sharp ? "greatest" : "least") << " solution";
    }
  }
}

}  // namespace
