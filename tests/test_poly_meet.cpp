// Greatest lower bound, residuation and causal part of polynomials, the odot
// product of polynomials and its two residuations: hand-worked cases, the
// empty polynomial as an operand, refused allocations, and value properties
// on random polynomials checked against the enumeration oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iostream>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "forms.h"
#include "fault_allocation.h"
#include "internal.h"
#include "poly.h"
#include "value.h"

// Refusal of one chosen allocation: the library obtains its monomial
// storage and work tables through the nothrow array form of new; once
// armed, the one numbered `refused` (counting from 0) returns no storage.
namespace {
long refused = -1;  // -1: refuse nothing
long seen = 0;
}  // namespace

bool fault::refuse(std::size_t, bool nothrow_array) {
  return nothrow_array && refused >= 0 && seen++ == refused;
}

using namespace kelo;

namespace kelo::testing {
// "[g0: d d ...]" in failure messages.
void PrintTo(const Value& v, std::ostream* out) {
  *out << "[" << v.g0 << ":";
  for (std::int64_t x : v.d) {
    if (x == NEG)
      *out << " -inf";
    else if (x == POS)
      *out << " +inf";
    else
      *out << " " << x;
  }
  *out << "]";
}
}  // namespace kelo::testing

using kelo::testing::NEG;
using kelo::testing::POS;
using kelo::testing::Value;
using kelo::testing::value_of;
using kelo::testing::vleq;
using kelo::testing::vmeet;

namespace {

constexpr exponent PI = plus_infinity;
constexpr exponent MI = minus_infinity;
constexpr gd kTop{MI, PI};
constexpr gd kEps{PI, MI};
constexpr gd kE{0, 0};

std::vector<gd> monomials(const poly& p) {
  std::vector<gd> v;
  for (unsigned int i = 0; i < p.getn(); ++i) v.push_back(p.getpol(static_cast<int>(i)));
  return v;
}

using kelo::testforms::as_given;  // exactly these monomials, flagged not simple

poly simple_of(const std::vector<gd>& v) {  // brought to simple form
  poly p;
  p.init(static_cast<unsigned int>(v.size()), v.data(), 0);
  return p;
}

std::string text(const std::vector<gd>& v) {
  std::ostringstream out;
  for (const gd& m : v) out << m << ";";
  return out.str();
}

::testing::AssertionResult holds(const poly& p, const std::vector<gd>& expected) {
  const std::vector<gd> got = monomials(p);
  bool same = got.size() == expected.size();
  for (std::size_t i = 0; same && i < got.size(); ++i) same = got[i] == expected[i];
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "holds" << text(got) << " instead of" << text(expected);
}

// Standard output captured for the lifetime of the object.
class CapturedStdout {
 public:
  CapturedStdout() : old_(std::cout.rdbuf(buffer_.rdbuf())) {}
  ~CapturedStdout() { std::cout.rdbuf(old_); }
  std::string text() const { return buffer_.str(); }

 private:
  std::ostringstream buffer_;
  std::streambuf* old_;
};

// The empty polynomial (no monomial storage) with the given simple flag.
poly empty_poly(unsigned int flag) {
  CapturedStdout quiet;  // init's diagnostic for zero monomials
  poly p;
  if (flag == 0) p.add(gd(1, 2));  // clears the flag, which a copy of nothing keeps
  p.init(0, nullptr, 1);
  return p;
}

// Window of the value comparisons; every random operand lies well inside.
// G1 lies past every g that a product of two operands reaches, so that a
// failed inequality is seen inside the window.
constexpr std::int64_t G0 = -40, G1 = 200;
Value val(const poly& p) { return value_of(p, G0, G1); }

// The monomials m1 (x) m2 or odot(m1, m2) of every pair, for finite operands,
// computed here from the exponents (not by the library).
poly all_pairs(const poly& a, const poly& b, bool odot_pairs) {
  std::vector<gd> v;
  for (const gd& x : monomials(a))
    for (const gd& y : monomials(b)) {
      if (x.getg() == PI || x.getg() == MI || y.getg() == PI || y.getg() == MI || x.getd() == MI ||
          y.getd() == MI) {
        ADD_FAILURE() << "all_pairs takes finite g and d > -inf:" << x << y;
        continue;
      }
      const exponent g = x.getg() + y.getg();
      exponent d;
      if (odot_pairs)
        d = std::min(x.getd(), y.getd());
      else
        d = (x.getd() == PI || y.getd() == PI) ? PI : x.getd() + y.getd();
      v.emplace_back(g, d);
    }
  return as_given(v);
}

bool finite(const poly& p) {
  for (const gd& m : monomials(p))
    if (m.getg() == PI || m.getg() == MI || m.getd() == MI) return false;
  return true;
}

// A staircase of 1..max_count monomials with g and d strictly increasing by
// random steps from small starts, flagged simple.
poly random_staircase(std::mt19937& rng, int max_count, int step) {
  std::uniform_int_distribution<int> count(1, max_count), start(-5, 5), inc(1, step);
  std::vector<gd> v;
  exponent g = start(rng), d = start(rng);
  for (int i = count(rng); i > 0; --i) {
    v.emplace_back(g, d);
    g += inc(rng);
    d += inc(rng);
  }
  poly p;
  p.init(static_cast<unsigned int>(v.size()), v.data(), 3);
  return p;
}

// ---------------------------------------------------------------------------
// Greatest lower bound

TEST(PolyInf, TwoPolynomials) {
  struct Case {
    const char* name;
    std::vector<gd> a, b, expected;
  };
  const std::vector<Case> cases = {
      {"one row along the first operand", {{1, 5}, {3, 8}}, {{2, 6}}, {{2, 5}, {3, 6}}},
      {"equal g: the larger d replaces", {{5, 10}}, {{1, 2}, {3, 4}, {7, 12}}, {{5, 4}, {7, 10}}},
      {"row cut at the repeated d", {{5, 3}}, {{1, 2}, {3, 4}, {7, 12}}, {{5, 3}}},
      {"equal counts, rows merged", {{0, 4}, {6, 9}}, {{2, 3}, {5, 10}}, {{2, 3}, {5, 4}, {6, 9}}},
      {"Top is the unit", {kTop}, {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}},
      {"zero absorbs", {kEps}, {{1, 2}, {3, 4}, {5, 6}}, {kEps}},
      {"zero absorbs on the right", {{1, 2}, {3, 4}}, {kEps}, {kEps}},
      {"operands simplified first", {{3, 8}, {1, 5}, {2, 1}, {3, 8}}, {{2, 6}, {0, 0}}, {{1, 0}, {2, 5}, {3, 6}}},
      {"vertical end", {{1, PI}}, {{0, 3}, {4, 7}}, {{1, 3}, {4, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool swapped : {false, true}) {
      SCOPED_TRACE(swapped ? "operands exchanged" : "as given");
      poly a = as_given(swapped ? c.b : c.a);
      poly b = as_given(swapped ? c.a : c.b);
      const std::vector<gd> a_simple = monomials(simple_of(swapped ? c.b : c.a));
      const std::vector<gd> b_simple = monomials(simple_of(swapped ? c.a : c.b));
      poly r = inf(a, b);
      EXPECT_TRUE(holds(r, c.expected));
      EXPECT_EQ(poly_internal::simple(r), 1u);
      // Both operands brought to simple form in place.
      EXPECT_TRUE(holds(a, a_simple));
      EXPECT_TRUE(holds(b, b_simple));
      EXPECT_EQ(poly_internal::simple(a), 1u);
      EXPECT_EQ(poly_internal::simple(b), 1u);
    }
  }
}

TEST(PolyInf, MonomialAndPolynomial) {
  struct Case {
    const char* name;
    gd m;
    std::vector<gd> p, expected;
  };
  const std::vector<Case> cases = {
      {"second bound repeats g and d", {5, 5}, {{1, 6}, {2, 7}}, {{5, 5}}},
      {"equal g: the larger d replaces", {5, 10}, {{1, 2}, {3, 4}, {7, 12}}, {{5, 4}, {7, 10}}},
      {"replacement, then cut", {5, 3}, {{1, 2}, {3, 4}, {7, 12}}, {{5, 3}}},
      {"no cut", {0, 20}, {{1, 2}, {3, 4}, {7, 12}}, {{1, 2}, {3, 4}, {7, 12}}},
      {"epsilon absorbs", kEps, {{1, 2}, {3, 4}}, {kEps}},
      {"Top is the unit", kTop, {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}},
      {"zero polynomial", {2, 3}, {kEps}, {kEps}},
      {"operand simplified first", {2, 9}, {{4, 5}, {1, 2}, {4, 1}}, {{2, 2}, {4, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<gd> p_simple = monomials(simple_of(c.p));
    poly p1 = as_given(c.p);
    poly r1 = inf(c.m, p1);
    EXPECT_TRUE(holds(r1, c.expected));
    EXPECT_EQ(poly_internal::simple(r1), 0u);  // loaded as computed
    EXPECT_TRUE(holds(p1, p_simple));
    poly p2 = as_given(c.p);
    poly r2 = inf(p2, c.m);
    EXPECT_TRUE(holds(r2, c.expected));
    EXPECT_EQ(poly_internal::simple(r2), 0u);
    EXPECT_TRUE(holds(p2, p_simple));
  }
}

// A polynomial without monomial storage has no monomial 0 to read, whatever
// its simple flag says.
TEST(PolyInf, MonomialAndEmptyPolynomialIsRefused) {
  for (unsigned int flag : {0u, 1u}) {
    SCOPED_TRACE(flag);
    for (bool monomial_first : {true, false}) {
      poly p = empty_poly(flag);
      CapturedStdout out;
      try {
        poly r = monomial_first ? inf(gd(1, 2), p) : inf(p, gd(1, 2));
        ADD_FAILURE() << "no exception";
      } catch (const mem_limite& x) {
        EXPECT_EQ(x.memoire, 9);
      }
      EXPECT_EQ(out.text(), "poly::inf(const gd &,const poly &)\n");
      EXPECT_EQ(p.getn(), 0u);
    }
  }
}

// ---------------------------------------------------------------------------
// Residuation

TEST(PolyFrac, ByMonomial) {
  struct Case {
    const char* name;
    std::vector<gd> p;
    gd m;
    std::vector<gd> expected;
  };
  const std::vector<Case> cases = {
      {"shift", {{3, 5}, {6, 9}}, {1, 2}, {{2, 3}, {5, 7}}},
      {"unit", {{3, 5}, {6, 9}}, kE, {{3, 5}, {6, 9}}},
      {"negative shift", {{3, 5}}, {-2, -4}, {{5, 9}}},
      {"by epsilon: one Top per monomial", {{3, 5}, {6, 9}}, kEps, {kTop, kTop}},
      {"by Top", {{3, 5}, {6, 9}}, kTop, {kEps, kEps}},
      {"zero by a finite monomial", {kEps}, {1, 2}, {kEps}},
      {"operand simplified first", {{6, 9}, {3, 5}, {6, 2}}, {1, 2}, {{2, 3}, {5, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poly p = as_given(c.p);
    poly r = frac(p, c.m);
    EXPECT_TRUE(holds(r, c.expected));
    EXPECT_EQ(poly_internal::simple(r), 1u);
    EXPECT_TRUE(holds(p, monomials(simple_of(c.p))));
    // The same divisor as a one-monomial polynomial.
    poly p2 = as_given(c.p);
    poly d = c.m;
    EXPECT_TRUE(holds(frac(p2, d), c.expected));
  }
  poly p = as_given({{3, 5}, {6, 9}});
  std::ostringstream out;
  out << frac(p, kEps);
  EXPECT_EQ(out.str(), " g^-2147483647 d^2147483647+ g^-2147483647 d^2147483647");
}

TEST(PolyFrac, ByPolynomial) {
  struct Case {
    const char* name;
    std::vector<gd> num, den, expected;
  };
  const std::vector<Case> cases = {
      // By (1,2): (2,3), (5,7); by (2,6): (1,-1), (4,3); their bound.
      {"two divisor monomials", {{3, 5}, {6, 9}}, {{1, 2}, {2, 6}}, {{2, -1}, {4, 3}}},
      {"divisor simplified first", {{3, 5}, {6, 9}}, {{2, 6}, {1, 2}, {2, 0}}, {{2, -1}, {4, 3}}},
      {"by itself", {{0, 0}, {2, 3}}, {{0, 0}, {2, 3}}, {{0, 0}}},
      {"by the unit polynomial", {{1, 1}, {4, 6}}, {kE}, {{1, 1}, {4, 6}}},
      {"by zero", {{1, 1}, {4, 6}}, {kEps}, {kTop, kTop}},
      // A divisor that ends vertically: the greatest solution.  (2,0) times
      // the divisor is (3,2) + (5,11) + (10,+inf), below the numerator.
      {"vertical divisor", {{2, 2}, {3, 10}, {4, 11}, {10, PI}}, {{1, 2}, {3, 11}, {8, PI}}, {{2, 0}, {7, 9}, {9, PI}}},
      {"a vertical monomial alone", {{2, 2}, {3, 10}, {10, PI}}, {{8, PI}}, {{2, PI}}},
      {"vertical by vertical", {{5, PI}}, {{2, PI}}, {{3, PI}}},
      {"a quotient before g = 0", {{1, 4}, {3, PI}}, {{5, 0}, {7, PI}}, {{-4, 4}, {-2, PI}}},
      {"nothing vertical to divide", {{3, 5}, {6, 9}}, {{1, 2}, {4, PI}}, {kEps}},
      {"zero by a vertical divisor", {kEps}, {{1, 2}, {4, PI}}, {kEps}},
      {"Top by a vertical divisor", {kTop}, {{1, 2}, {4, PI}}, {kTop}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poly num = as_given(c.num), den = as_given(c.den);
    poly r = frac(num, den);
    EXPECT_TRUE(holds(r, c.expected));
    EXPECT_EQ(poly_internal::simple(r), 1u);
    EXPECT_TRUE(holds(num, monomials(simple_of(c.num))));
    EXPECT_TRUE(holds(den, monomials(simple_of(c.den))));
  }
}

TEST(PolyFrac, MonomialByPolynomialIsItsOneMonomialPolynomial) {
  struct Case {
    gd m;
    std::vector<gd> den;
  };
  const std::vector<Case> cases = {
      {{4, 7}, {{1, 2}, {2, 6}}},
      {kEps, {{1, 2}}},
      {kTop, {{1, 2}, {3, 3}}},
      {{4, 7}, {kEps}},
      {{PI, 5}, {{0, 1}}},  // stored unchanged, not simplified away
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(text({c.m}));
    poly den1 = as_given(c.den), den2 = as_given(c.den);
    poly one = c.m;
    EXPECT_TRUE(holds(frac(c.m, den1), monomials(frac(one, den2))));
  }
}

// ---------------------------------------------------------------------------
// Causal part

TEST(PolyCausalPart, Cases) {
  struct Case {
    const char* name;
    std::vector<gd> p, expected;
  };
  const std::vector<Case> cases = {
      {"projection of the last cut monomial", {{-2, 1}, {1, 3}, {4, 5}}, {{0, 1}, {1, 3}, {4, 5}}},
      {"negative d cut without projection", {{-3, -1}, {2, 4}}, {{2, 4}}},
      {"all causal", {{0, 0}, {1, 3}, {4, 5}}, {{0, 0}, {1, 3}, {4, 5}}},
      {"zero", {kEps}, {kEps}},
      {"nothing causal", {{-5, -2}}, {kEps}},
      {"Top", {kTop}, {{0, PI}}},
      {"vertical end kept", {{-1, 2}, {3, PI}}, {{0, 2}, {3, PI}}},
      {"d of zero is causal", {{-4, 0}}, {{0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poly p = as_given(c.p);
    p.setsimple();
    EXPECT_TRUE(holds(prcaus(p), c.expected));
  }
}

TEST(PolyCausalPart, OperandIsOnlyRead) {
  const std::vector<gd> stored = {{4, 5}, {-2, 1}, {1, 3}, {1, 3}};
  poly p = as_given(stored);
  poly r = prcaus(p);
  EXPECT_TRUE(holds(p, stored));
  EXPECT_EQ(poly_internal::simple(p), 0u);
}

// ---------------------------------------------------------------------------
// odot product

TEST(PolyOdot, Cases) {
  struct Case {
    const char* name;
    std::vector<gd> a, b, expected;
  };
  const std::vector<Case> cases = {
      {"one row along the first operand", {{0, 1}, {2, 3}}, {{1, 2}}, {{1, 1}, {3, 2}}},
      // Products (1,2), (2,5), (4,2), (5,8).
      {"equal counts", {{0, 5}, {3, 8}}, {{1, 2}, {2, 9}}, {{1, 2}, {2, 5}, {5, 8}}},
      {"row cut at the repeated d", {{1, 3}}, {{0, 1}, {2, 4}, {5, 9}}, {{1, 1}, {3, 3}}},
      {"zero absorbs", {{0, 1}, {2, 3}}, {kEps}, {kEps}},
      {"Top absorbs", {{0, 1}, {2, 3}}, {kTop}, {kTop}},
      {"unit keeps d below 0", {{0, -1}, {2, 3}}, {kE}, {{0, -1}, {2, 0}}},
      {"operands not simple", {{2, 3}, {0, 1}, {2, 3}}, {{1, 2}, {1, 0}}, {{1, 1}, {3, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool swapped : {false, true}) {
      SCOPED_TRACE(swapped ? "operands exchanged" : "as given");
      const poly a = as_given(swapped ? c.b : c.a);
      const poly b = as_given(swapped ? c.a : c.b);
      poly r = odot(a, b);
      EXPECT_TRUE(holds(r, c.expected));
      EXPECT_EQ(poly_internal::simple(r), 1u);
      // The operands are never changed: order, duplicates and flag.
      EXPECT_TRUE(holds(a, swapped ? c.b : c.a));
      EXPECT_TRUE(holds(b, swapped ? c.a : c.b));
      EXPECT_EQ(poly_internal::simple(a), 0u);
      EXPECT_EQ(poly_internal::simple(b), 0u);
    }
  }
}

TEST(PolyOdotResiduation, Sharp) {
  struct Case {
    const char* name;
    std::vector<gd> num, den, expected;
  };
  const std::vector<Case> cases = {
      {"vertical end", {{3, 5}, {6, 9}}, {{1, 7}}, {{2, 5}, {5, PI}}},
      // By (1,4): (2,+inf); by (2,7): (1,5), (4,+inf); their bound.
      {"two divisor monomials", {{3, 5}, {6, 9}}, {{1, 4}, {2, 7}}, {{2, 5}, {4, PI}}},
      {"row ends at its second +inf", {{0, 1}, {2, 6}, {5, 8}}, {{0, 3}}, {{0, 1}, {2, PI}}},
      {"by zero", {{3, 5}, {6, 9}}, {kEps}, {kTop}},
      {"Top by zero", {kTop}, {kEps}, {kTop}},
      {"zero by finite", {kEps}, {{1, 2}, {3, 4}}, {kEps}},
      {"operands simplified first", {{6, 9}, {3, 5}, {3, 1}}, {{1, 7}, {1, 7}}, {{2, 5}, {5, PI}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poly num = as_given(c.num), den = as_given(c.den);
    poly r = fracodotsharp(num, den);
    EXPECT_TRUE(holds(r, c.expected));
    EXPECT_EQ(poly_internal::simple(r), 1u);
    EXPECT_TRUE(holds(num, monomials(simple_of(c.num))));
    EXPECT_TRUE(holds(den, monomials(simple_of(c.den))));
  }
  // Zero by zero: the residuation of the one monomial pair has d = -inf, so
  // the result is the zero polynomial in value.
  poly z1, z2;
  EXPECT_EQ(val(fracodotsharp(z1, z2)), val(poly()));
}

// A quotient of value zero is the zero polynomial as stored, whichever
// monomial the one-monomial row gives: (-inf, -inf) for epsilon by epsilon,
// (+inf, 5) for (3,5) by Top.  No x but zero has x odot b <= a here.
TEST(PolyOdotResiduation, SharpZeroQuotientIsTheZeroPolynomial) {
  struct Case {
    const char* name;
    std::vector<gd> num, den;
  };
  const std::vector<Case> cases = {
      {"zero by zero", {kEps}, {kEps}},
      {"finite by Top", {{3, 5}}, {kTop}},
      {"two finite monomials by Top", {{3, 5}, {6, 9}}, {kTop}},
  };
  const poly zero;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poly num = as_given(c.num), den = as_given(c.den);
    const poly r = fracodotsharp(num, den);
    EXPECT_EQ(val(r), val(zero));
    EXPECT_TRUE(holds(r, {kEps}));
    EXPECT_EQ(poly_internal::simple(r), 1u);
    EXPECT_EQ(r == zero, 1);
    std::ostringstream printed, expected;
    printed << r;
    expected << zero;
    EXPECT_EQ(printed.str(), expected.str());
  }
}

TEST(PolyOdotResiduation, Flat) {
  struct Case {
    const char* name;
    std::vector<gd> num, den, expected;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"first monomial reaching each d", {{3, 5}, {6, 9}}, {{1, 7}, {2, 12}}, {{2, 5}, {4, 9}}, false},
      {"by itself", {{1, 2}, {3, 4}, {5, 6}}, {{1, 2}, {3, 4}, {5, 6}}, {{0, 6}}, false},
      {"equal d reached exactly", {{4, 7}}, {{1, 3}, {2, 7}}, {{2, 7}}, false},
      {"zero by anything", {kEps}, {{1, 2}}, {kEps}, false},
      {"by Top: g kept", {{3, 5}, {6, 9}}, {kTop}, {{3, 5}, {6, 9}}, false},
      {"operands simplified first", {{6, 9}, {3, 5}}, {{2, 12}, {1, 7}, {1, 0}}, {{2, 5}, {4, 9}}, false},
      {"not dominated", {{1, 9}}, {{2, 5}}, {kTop}, true},
      {"dominated only in part", {{3, 5}, {6, 13}}, {{1, 7}, {2, 12}}, {kTop}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poly num = as_given(c.num), den = as_given(c.den);
    CapturedStdout out;
    poly r = fracodotflat(num, den);
    EXPECT_EQ(out.text(), c.refused ? " fracodotflat (p1,p2) needs p2=>p1; it's not the case\n" : "");
    EXPECT_TRUE(holds(r, c.expected));
    EXPECT_EQ(poly_internal::simple(r), 1u);
    EXPECT_TRUE(holds(num, monomials(simple_of(c.num))));
    EXPECT_TRUE(holds(den, monomials(simple_of(c.den))));
  }
}

// One polynomial given as both operands gives what two copies of it give.
TEST(PolyMeetSameOperand, BothOperandsOneObject) {
  struct Case {
    const char* name;
    std::function<poly(poly&, poly&)> op;
  };
  const std::vector<Case> cases = {
      {"inf", [](poly& a, poly& b) { return inf(a, b); }},
      {"frac", [](poly& a, poly& b) { return frac(a, b); }},
      {"odot", [](poly& a, poly& b) { return odot(a, b); }},
      {"sharp", [](poly& a, poly& b) { return fracodotsharp(a, b); }},
      {"flat", [](poly& a, poly& b) { return fracodotflat(a, b); }},
  };
  const std::vector<gd> stored = {{4, 6}, {0, 1}, {2, 3}, {4, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poly a = as_given(stored), b = as_given(stored), p = as_given(stored);
    const std::vector<gd> expected = monomials(c.op(a, b));
    EXPECT_TRUE(holds(c.op(p, p), expected));
  }
}

// ---------------------------------------------------------------------------
// The empty polynomial as an operand reads as the zero polynomial.

TEST(PolyMeetEmptyOperand, ReadAsZero) {
  const std::vector<gd> P = {{1, 2}, {3, 4}};
  struct Case {
    const char* name;
    std::function<poly(poly&)> op;  // the operation with x in one operand position
  };
  const std::vector<Case> cases = {
      {"inf left", [&](poly& x) { poly p = as_given(P); return inf(x, p); }},
      {"inf right", [&](poly& x) { poly p = as_given(P); return inf(p, x); }},
      {"frac by monomial", [](poly& x) { return frac(x, gd(1, 2)); }},
      {"frac numerator", [&](poly& x) { poly p = as_given(P); return frac(x, p); }},
      {"frac divisor", [&](poly& x) { poly p = as_given(P); return frac(p, x); }},
      {"frac monomial by", [](poly& x) { return frac(gd(1, 2), x); }},
      {"prcaus", [](poly& x) { return prcaus(x); }},
      {"odot left", [&](poly& x) { return odot(x, as_given(P)); }},
      {"odot right", [&](poly& x) { return odot(as_given(P), x); }},
      {"sharp numerator", [&](poly& x) { poly p = as_given(P); return fracodotsharp(x, p); }},
      {"sharp divisor", [&](poly& x) { poly p = as_given(P); return fracodotsharp(p, x); }},
      {"flat numerator", [&](poly& x) { poly p = as_given(P); return fracodotflat(x, p); }},
      {"flat divisor", [&](poly& x) { poly p = as_given(P); return fracodotflat(p, x); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poly zero;
    std::string zero_out;
    std::vector<gd> with_zero;
    {
      CapturedStdout out;
      with_zero = monomials(c.op(zero));
      zero_out = out.text();
    }
    for (unsigned int flag : {0u, 1u}) {
      SCOPED_TRACE(flag);
      poly empty = empty_poly(flag);
      CapturedStdout out;
      poly r = c.op(empty);
      EXPECT_TRUE(holds(r, with_zero));
      EXPECT_EQ(out.text(), zero_out);
      EXPECT_EQ(empty.getn(), 0u);
      EXPECT_FALSE(poly_internal::has_storage(empty));
    }
  }
}

// ---------------------------------------------------------------------------
// Refused allocations: each nothrow array allocation made by an operation is
// refused in turn.  The work storage of the operation gives its message and
// mem_limite(9); polynomial storage gives its own codes (1 to 4 without a
// message, 5 with the message of poly::add).  The operands keep their value,
// and nothing leaks (checked by the sanitizer build).

struct RefusalCase {
  const char* name;
  std::vector<std::string> messages;  // each written before mem_limite(9), each expected
  std::function<void(poly&, poly&)> op;
};

TEST(PolyMeetStorage, EachRefusedAllocationIsReported) {
  const std::vector<RefusalCase> cases = {
      {"inf", {"poly::inf(const poly &,const poly &)"}, [](poly& a, poly& b) { inf(a, b); }},
      {"inf monomial", {"poly::inf(const gd &,const poly &)"}, [](poly&, poly& b) { inf(gd(2, 4), b); }},
      {"frac monomial", {"poly::frac(const poly &,const gd &)"}, [](poly& a, poly&) { frac(a, gd(1, 1)); }},
      {"frac", {"poly::frac(const poly &,const gd &)", "poly::inf(const poly &,const poly &)"},
       [](poly& a, poly& b) { frac(a, b); }},
      {"odot", {"poly::odot(const poly &,const poly &)"}, [](poly& a, poly& b) { odot(a, b); }},
      {"sharp", {"poly::inf(const poly &,const poly &)"}, [](poly& a, poly& b) { fracodotsharp(a, b); }},
  };
  // Five rows along six monomials: three merge passes, two with a lone row.
  const std::vector<gd> A = {{9, 9}, {0, 0}, {2, 3}, {4, 5}, {6, 7}, {8, 10}, {11, 13}};
  const std::vector<gd> B = {{1, 1}, {3, 4}, {5, 8}, {7, 11}, {10, 12}};
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bool> message_seen(c.messages.size(), false);
    bool completed = false;
    for (long k = 0; k < 1000 && !completed; ++k) {
      poly a = as_given(A), b = as_given(B);
      const Value va = val(a), vb = val(b);
      CapturedStdout out;
      int code = -1;
      seen = 0;
      refused = k;
      try {
        c.op(a, b);
        completed = true;
      } catch (const mem_limite& x) {
        code = x.memoire;
      }
      refused = -1;
      EXPECT_EQ(val(a), va);
      EXPECT_EQ(val(b), vb);
      if (completed) break;
      SCOPED_TRACE(k);
      if (code == 9) {
        bool known = false;
        for (std::size_t i = 0; i < c.messages.size(); ++i)
          if (out.text() == c.messages[i] + "\n") known = message_seen[i] = true;
        EXPECT_TRUE(known) << out.text();
      } else if (code == 5) {
        EXPECT_EQ(out.text(), "poly::add(const gd &)\n");
      } else {
        EXPECT_TRUE(code >= 1 && code <= 4) << code;
        EXPECT_EQ(out.text(), "");
      }
    }
    EXPECT_TRUE(completed);
    for (std::size_t i = 0; i < c.messages.size(); ++i)
      EXPECT_TRUE(message_seen[i]) << "never refused: " << c.messages[i];
  }
}

// ---------------------------------------------------------------------------
// Value properties on random polynomials (fixed seed), against the oracle.

class PolyMeetValue : public ::testing::Test {
 protected:
  std::mt19937 rng{20240611};
  // Small causal operands as drawn (unsorted, dominated monomials), or longer
  // staircases that need several merge passes.
  poly operand(int trial) {
    return trial % 2 == 0 ? kelo::testing::random_causal_poly(rng, 6) : random_staircase(rng, 12, 4);
  }
};

TEST_F(PolyMeetValue, InfIsTheGreatestCommonLowerBound) {
  std::uniform_int_distribution<int> pick(0, 1000), shift(0, 2);
  for (int trial = 0; trial < 400; ++trial) {
    poly a = operand(trial), b = operand(trial + 1);
    const Value va = val(a), vb = val(b);
    const poly r = inf(a, b);
    const Value vr = val(r);
    ASSERT_EQ(vr, vmeet(va, vb)) << "a" << a << " b" << b;
    EXPECT_TRUE(vleq(vr, va));
    EXPECT_TRUE(vleq(vr, vb));
    // Common lower bounds: bounds of monomial pairs pushed further down, and
    // random polynomials that happen to lie below both.
    std::vector<gd> below;
    for (int i = 0; i < 3; ++i) {
      const gd& x = a.getpol(pick(rng) % static_cast<int>(a.getn()));
      const gd& y = b.getpol(pick(rng) % static_cast<int>(b.getn()));
      below.emplace_back(std::max(x.getg(), y.getg()) + shift(rng), std::min(x.getd(), y.getd()) - shift(rng));
    }
    const poly pushed = as_given(below);
    ASSERT_TRUE(vleq(val(pushed), va) && vleq(val(pushed), vb));
    EXPECT_TRUE(vleq(val(pushed), vr)) << "candidate" << pushed;
    const poly drawn = kelo::testing::random_causal_poly(rng, 3);
    if (vleq(val(drawn), va) && vleq(val(drawn), vb)) {
      EXPECT_TRUE(vleq(val(drawn), vr)) << "candidate" << drawn;
    }
  }
}

TEST_F(PolyMeetValue, InfWithAMonomialIsTheLowerEnvelope) {
  std::uniform_int_distribution<exponent> ex(0, 9);
  for (int trial = 0; trial < 300; ++trial) {
    poly p = operand(trial);
    const gd m(ex(rng), ex(rng));
    const Value expected = vmeet(value_of(m, G0, G1), val(p));
    ASSERT_EQ(val(inf(m, p)), expected) << "m" << m << " p" << p;
    ASSERT_EQ(val(inf(p, m)), expected);
  }
}

// frac(a, b) is the greatest x with x (x) b <= a: it passes, and raising any
// one of its monomials (one less g, or one more d) fails.
TEST_F(PolyMeetValue, FracIsTheGreatestResiduation) {
  for (int trial = 0; trial < 300; ++trial) {
    poly a = operand(trial), b = operand(trial + 1);
    const Value va = val(a);
    const poly r = frac(a, b);
    ASSERT_TRUE(finite(r)) << r;
    ASSERT_TRUE(vleq(val(all_pairs(r, b, false)), va)) << "a" << a << " b" << b << " r" << r;
    const std::vector<gd> mr = monomials(r);
    for (std::size_t i = 0; i < mr.size(); ++i) {
      for (const gd& up : {gd(mr[i].getg() - 1, mr[i].getd()), gd(mr[i].getg(), mr[i].getd() + 1)}) {
        std::vector<gd> raised = mr;
        raised[i] = up;
        EXPECT_FALSE(vleq(val(all_pairs(as_given(raised), b, false)), va))
            << "a" << a << " b" << b << " r" << r << " raised to" << up;
      }
    }
  }
}

// The products x (x) y of the monomials of x and y in value, for causal y:
// the zero monomials of x (d = -inf) give nothing, d = +inf absorbs.
poly products(const std::vector<gd>& x, const poly& y) {
  std::vector<gd> v{kEps};
  for (const gd& a : x) {
    if (a.getd() == MI || a.getg() == PI) continue;
    for (const gd& b : monomials(y))
      v.emplace_back(a.getg() + b.getg(), a.getd() == PI || b.getd() == PI ? PI : a.getd() + b.getd());
  }
  return as_given(v);
}

// A divisor that ends with a vertical monomial: frac is the greatest x with
// x (x) b <= a.  It passes, and every monomial just above it in the window
// fails: (g, D(g) + 1) where x reaches D(g) at g, or any (g, d) where x
// reaches nothing.  The result is in simple form.  The divisors' finite
// monomials climb steeply (d up to 30), so that the meet of their quotients
// often holds fewer monomials than the numerator.
TEST_F(PolyMeetValue, FracByAVerticalDivisorIsTheGreatestSolution) {
  std::uniform_int_distribution<exponent> past(1, 4), coin(0, 3), count(1, 3), g9(0, 9), d30(0, 30);
  constexpr std::int64_t CHECKED = 60;  // every product of a candidate lies below G1
  int nonzero = 0;
  for (int trial = 0; trial < 600; ++trial) {
    // A staircase, most often ending vertically past its last monomial.
    poly a = random_staircase(rng, 9, 2);
    if (coin(rng) != 0) a.add(gd(a.getpol(static_cast<int>(a.getn()) - 1).getg() + past(rng), PI));
    std::vector<gd> v;
    for (int i = count(rng); i > 0; --i) {
      const exponent g = g9(rng);
      v.emplace_back(g, d30(rng));
    }
    v.emplace_back(g9(rng), PI);
    poly b = as_given(v);
    const Value va = val(a);
    std::ostringstream operands;
    operands << "a" << a << " b" << b;
    const poly r = frac(a, b);
    const std::vector<gd> mr = monomials(r);
    ASSERT_TRUE(vleq(val(products(mr, b)), va)) << operands.str() << " r" << r;
    EXPECT_EQ(poly_internal::simple(r), 1u);
    EXPECT_TRUE(holds(r, monomials(simple_of(mr)))) << operands.str();
    const Value vr = val(r);
    for (std::int64_t g = G0; g < CHECKED; ++g) {
      const std::int64_t d = vr.d[static_cast<std::size_t>(g - G0)];
      if (d == POS) continue;
      std::vector<gd> raised = mr;
      raised.emplace_back(static_cast<exponent>(g), d == NEG ? -1000 : static_cast<exponent>(d + 1));
      ASSERT_FALSE(vleq(val(products(raised, b)), va)) << operands.str() << " r" << r << " raised by" << raised.back();
    }
    if (vr.d.back() != NEG) ++nonzero;
  }
  EXPECT_GT(nonzero, 300);  // most quotients are not zero
}

TEST_F(PolyMeetValue, OdotIsTheSetOfAllPairProducts) {
  for (int trial = 0; trial < 400; ++trial) {
    const poly a = operand(trial), b = operand(trial + 1);
    const std::vector<gd> sa = monomials(a), sb = monomials(b);
    const unsigned int fa = poly_internal::simple(a), fb = poly_internal::simple(b);
    const poly r = odot(a, b);
    ASSERT_EQ(val(r), val(all_pairs(a, b, true))) << "a" << a << " b" << b << " r" << r;
    EXPECT_TRUE(holds(a, sa));
    EXPECT_TRUE(holds(b, sb));
    EXPECT_EQ(poly_internal::simple(a), fa);
    EXPECT_EQ(poly_internal::simple(b), fb);
  }
}

// fracodotsharp(a, b) is the greatest x with x odot b <= a.
TEST_F(PolyMeetValue, SharpResiduationIsTheGreatest) {
  for (int trial = 0; trial < 300; ++trial) {
    poly a = operand(trial), b = operand(trial + 1);
    const Value va = val(a);
    const poly r = fracodotsharp(a, b);
    ASSERT_TRUE(vleq(val(all_pairs(r, b, true)), va)) << "a" << a << " b" << b << " r" << r;
    const std::vector<gd> mr = monomials(r);
    for (std::size_t i = 0; i < mr.size(); ++i) {
      std::vector<gd> ups = {gd(mr[i].getg() - 1, mr[i].getd())};
      if (mr[i].getd() != PI) ups.emplace_back(mr[i].getg(), mr[i].getd() + 1);
      for (const gd& up : ups) {
        std::vector<gd> raised = mr;
        raised[i] = up;
        EXPECT_FALSE(vleq(val(all_pairs(as_given(raised), b, true)), va))
            << "a" << a << " b" << b << " r" << r << " raised to" << up;
      }
    }
  }
}

// fracodotflat(a, b) answers exactly when a <= b, and then gives an x with
// x odot b >= a.
TEST_F(PolyMeetValue, FlatResiduationCoversTheNumerator) {
  std::uniform_int_distribution<int> shift(0, 2), coin(0, 2);
  for (int trial = 0; trial < 300; ++trial) {
    poly b = operand(trial);
    // Below b most of the time: monomials of b pushed down.
    std::vector<gd> v;
    for (const gd& m : monomials(b)) v.emplace_back(m.getg() + shift(rng), m.getd() - shift(rng));
    poly a = coin(rng) == 0 ? operand(trial + 1) : as_given(v);
    const Value va = val(a), vb = val(b);
    CapturedStdout out;
    const poly r = fracodotflat(a, b);
    if (vleq(va, vb)) {
      ASSERT_EQ(out.text(), "") << "a" << a << " b" << b;
      EXPECT_TRUE(vleq(va, val(all_pairs(r, b, true)))) << "a" << a << " b" << b << " r" << r;
    } else {
      ASSERT_EQ(out.text(), " fracodotflat (p1,p2) needs p2=>p1; it's not the case\n") << "a" << a << " b" << b;
      EXPECT_TRUE(holds(r, {kTop}));
    }
  }
}

TEST_F(PolyMeetValue, CausalPartKeepsTheValueAtNonNegativeGAndD) {
  std::uniform_int_distribution<int> count(1, 6);
  std::uniform_int_distribution<exponent> ex(-6, 9);
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<gd> v(static_cast<std::size_t>(count(rng)));
    for (gd& m : v) {
      const exponent g = ex(rng);
      m = gd(g, ex(rng));
    }
    const poly p = simple_of(v);
    Value expected = val(p);
    for (std::size_t i = 0; i < expected.d.size(); ++i)
      if (expected.g0 + static_cast<std::int64_t>(i) < 0 || expected.d[i] < 0) expected.d[i] = NEG;
    ASSERT_EQ(val(prcaus(p)), expected) << "p" << p << " gives" << prcaus(p);
  }
}

// Operands past one block of monomials, many rows and merge passes.
TEST_F(PolyMeetValue, LongOperands) {
  for (int trial = 0; trial < 3; ++trial) {
    poly a = random_staircase(rng, 700, 3), b = random_staircase(rng, 300, 3);
    const exponent ga = a.getpol(static_cast<int>(a.getn()) - 1).getg();
    const exponent gb = b.getpol(static_cast<int>(b.getn()) - 1).getg();
    const std::int64_t g1 = std::int64_t{ga} + gb + 10;
    const Value va = value_of(a, -20, g1), vb = value_of(b, -20, g1);
    EXPECT_EQ(value_of(inf(a, b), -20, g1), vmeet(va, vb));
    EXPECT_EQ(value_of(odot(a, b), -20, g1), value_of(all_pairs(a, b, true), -20, g1));
  }
}

}  // namespace
