// Kleene star of monomials, polynomials and series: worked cases as tables
// (stored forms), the refusal of operands that are not causal, the special
// stored forms read back by the other series operations, the idempotence
// shortcut, and the defining properties of the star on random operands,
// checked in value against the enumeration oracle.
//
// Compiled in every build profile: the tables that do not depend on the
// method of the star of a polynomial run everywhere, so both methods (the
// product of stars and the earlier one) must agree on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <sstream>
#include <string>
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

// A test process that runs past two minutes (a star that builds powers
// without end) fails instead of stalling the suite.
const kelo::testing::Watchdog watchdog("test_star", std::chrono::minutes(2));

constexpr exponent INF = plus_infinity;
constexpr exponent MINF = minus_infinity;
constexpr bool kProductOfStars = config::star_poly == config::StarPoly::product_of_stars;
constexpr bool kShortcut = config::star_idempotence_shortcut;
const std::string kNonCausal = "Star of non causal polynomial is prohibited\n";

using testforms::fields;
using testforms::Form;
using testforms::has_form;
using testforms::is_canonical;
using testforms::kTop;
using testforms::kZero;
using testforms::raw;
using testforms::stored;

const Form kUnit{{}, {{0, 0}}, {0, 0}};
const Form kTailFrom0{{}, {{0, INF}}, {0, INF}};

// A list of monomials in failure messages: the polynomial raw(v) in braces.
std::string text(const std::vector<gd>& v) {
  std::ostringstream out;
  out << "{" << raw(v) << " }";
  return out.str();
}

// The stored form is f, flagged canonical, and canon() run again from
// scratch on it changes nothing (so the form is the canonical one that the
// other operations expect).
::testing::AssertionResult has_canonical_form(const serie& s, const Form& f) {
  ::testing::AssertionResult form = has_form(s, f);
  if (!form) return form;
  return is_canonical(s);
}

::testing::AssertionResult throws_non_causal(const std::function<void()>& action) {
  try {
    action();
  } catch (const char* thrown) {
    if (thrown == kNonCausal) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "threw the text \"" << thrown << "\"";
  } catch (...) {
    return ::testing::AssertionFailure() << "threw something else than the text";
  }
  return ::testing::AssertionFailure() << "threw nothing";
}

// ---------------------------------------------------------------------------
// Values

constexpr std::int64_t H = 48;  // the window [0, H) of the value checks

oracle::Value unit_value() { return oracle::value_of(e, 0, H); }

// The least solution of S = e (+) X (x) S on [0, H), for a causal X: the sum
// e (+) X (+) X^2 (+) ... up to the horizon.  A monomial (0, d > 0) makes
// every power larger at g = 0: the star is +infinity everywhere.  Otherwise a
// factor at g = 0 adds nothing, so the powers past H add nothing below H and
// the iteration stops within H + 1 steps.
oracle::Value star_value(const oracle::Value& x) {
  if (x.d[0] > 0) return oracle::Value{0, std::vector<std::int64_t>(x.d.size(), oracle::POS)};
  const oracle::Value unit = unit_value();
  oracle::Value s = unit;
  for (std::int64_t step = 0; step <= H + 1; ++step) {
    oracle::Value next = oracle::vsum(unit, oracle::vproduct(x, s));
    if (next == s) return s;
    s = next;
  }
  ADD_FAILURE() << "the powers of " << oracle::to_string(x) << " do not settle";
  return s;
}

// S is the star of the element of value x: it contains e and x, it is
// idempotent, and it is the least such element (the oracle's sum of powers).
void expect_star_of(const oracle::Value& x, const serie& S, const std::string& what) {
  const oracle::Value v = oracle::value_of(S, 0, H);
  EXPECT_TRUE(oracle::vleq(unit_value(), v)) << what << ": e not below " << fields(S);
  EXPECT_TRUE(oracle::vleq(x, v)) << what << ": the operand not below " << fields(S);
  EXPECT_EQ(oracle::vproduct(v, v), v) << what << ": not idempotent: " << fields(S);
  const oracle::Value expected = star_value(x);
  EXPECT_EQ(v, expected) << what << ": " << fields(S) << "\n  value    " << oracle::to_string(v)
                         << "\n  expected " << oracle::to_string(expected);
}

// ---------------------------------------------------------------------------
// Star of a monomial

TEST(StarMonomial, Forms) {
  struct Case {
    gd m;
    Form star;
  };
  const std::vector<Case> cases = {
      {epsilon, kUnit},
      {e, kUnit},
      {{3, 0}, kUnit},                       // below e
      {{INF, 5}, kUnit},                     // g = +inf: nothing
      {{-2, 0}, kUnit},                      // d = 0 wins over the sign of g
      {{6, 12}, {{}, {{0, 0}}, {6, 12}}},    // a proper period
      {{1, INF - 1}, {{}, {{0, 0}}, {1, INF - 1}}},
      {{0, 5}, kTailFrom0},                  // its powers grow without bound at g = 0
      {{0, INF}, kTailFrom0},
      {{4, INF}, {{{0, 0}}, {{4, INF}}, {0, INF}}},  // e (+) m: m absorbs its own powers
      {Top, kTop},
  };
  for (const Case& c : cases) {
    const serie S = star(c.m);
    EXPECT_TRUE(has_canonical_form(S, c.star)) << "star of" << c.m;
    if (!(c.m == Top) && c.m.getg() >= 0)
      expect_star_of(oracle::value_of(c.m, 0, H), S, "star of a monomial");
  }
}

TEST(StarMonomial, NonCausalIsRefused) {
  const std::vector<gd> monomials = {{-1, 2}, {2, -1}, {0, -4}, {MINF, 5}, {-3, INF}};
  for (const gd& m : monomials) EXPECT_TRUE(throws_non_causal([&] { star(m); })) << "star of" << m;
}

// A monomial with d = -inf is zero whatever its g (a negative or infinite g
// included), so its star is e: the unit series, as the star of the
// polynomial of that monomial gives.
TEST(StarMonomial, ZeroValuedMonomialGivesTheUnit) {
  const std::vector<gd> monomials = {{5, MINF}, {MINF, MINF}, {0, MINF}, {-4, MINF}, {INF, MINF}};
  for (const gd& m : monomials) {
    serie S;
    try {
      S = star(m);
    } catch (const char* thrown) {
      ADD_FAILURE() << "star of" << m << " threw \"" << thrown << "\"";
      continue;
    }
    EXPECT_TRUE(has_canonical_form(S, kUnit)) << "star of" << m;
    EXPECT_EQ(oracle::value_of(S, 0, H), unit_value()) << "star of" << m;
    EXPECT_TRUE(star(raw({m})) == S) << "star of the polynomial {" << m << " }";
  }
}

// The stars of monomials that are not proper periods come back as vertical
// tails, the Top series or a proper period: the other operations must read
// each of them by its value.
TEST(StarMonomial, SpecialFormsAreReadByTheOtherOperations) {
  const std::vector<gd> monomials = {{0, 5}, {0, INF}, {4, INF}, {6, 12}, {3, 0}};
  const std::vector<Form> others = {
      {{}, {{2, 3}}, {0, 0}},                      // a monomial
      {{{0, 1}}, {{1, 3}, {2, 5}}, {2, 4}},        // a proper period
      {{{1, 2}}, {{5, INF}}, {0, INF}},            // a vertical tail
      {{{0, 0}, {2, 1}}, {{3, 7}}, {0, 0}},        // a polynomial
      {{}, {{0, 9}}, {1, 1}},
  };
  for (const gd& m : monomials) {
    const serie S = star(m);
    const oracle::Value vs = oracle::value_of(S, 0, H);
    for (const Form& f : others) {
      serie other = stored(f);
      other.canon();
      const oracle::Value vo = oracle::value_of(other, 0, H);
      const std::string what = "star of" + std::string(oracle::to_string(vs)) + " with " + fields(f);
      serie a = S, b = other;
      EXPECT_EQ(oracle::value_of(oplus(a, b), 0, H), oracle::vsum(vs, vo)) << "sum, " << what;
      EXPECT_EQ(oracle::value_of(otimes(a, b), 0, H), oracle::vproduct(vs, vo)) << "product, " << what;
      EXPECT_EQ(oracle::value_of(otimes(b, a), 0, H), oracle::vproduct(vo, vs)) << "product, " << what;
      EXPECT_EQ(oracle::value_of(inf(a, b), 0, H), oracle::vmeet(vs, vo)) << "meet, " << what;
    }
  }
}

// ---------------------------------------------------------------------------
// Star of a polynomial

struct PolyCase {
  const char* what;
  std::vector<gd> P;  // as stored, not in simple form
  Form star;
};

void check(const std::vector<PolyCase>& cases) {
  for (const PolyCase& c : cases) {
    const poly P = raw(c.P);
    serie S;
    try {
      S = star(P);
    } catch (const char* thrown) {
      ADD_FAILURE() << c.what << ": threw \"" << thrown << "\" for " << text(c.P);
      continue;
    }
    EXPECT_TRUE(has_canonical_form(S, c.star)) << c.what << ": " << text(c.P);
    expect_star_of(oracle::value_of(P, 0, H), S, c.what);
  }
}

// Both methods of the star of a polynomial give these canonical forms.
TEST(StarPolynomial, Cases) {
  check({
      {"zero", {}, kUnit},
      {"the unit", {{0, 0}}, kUnit},
      {"the unit is dropped", {{0, 0}, {2, 3}}, {{}, {{0, 0}}, {2, 3}}},
      {"a monomial of delay 0 is dropped", {{1, 0}, {2, 3}}, {{}, {{0, 0}}, {2, 3}}},
      {"vertical tail from 0", {{0, 5}, {3, 7}}, kTailFrom0},
      {"vertical tail from 0, unsorted", {{3, 7}, {0, 5}}, kTailFrom0},
      {"infinite delay alone", {{3, INF}}, {{{0, 0}}, {{3, INF}}, {0, INF}}},
      {"infinite delay after a dropped monomial", {{0, 0}, {2, INF}}, {{{0, 0}}, {{2, INF}}, {0, INF}}},
      {"infinite delay: powers of one monomial", {{2, 3}, {5, INF}}, {{{0, 0}, {2, 3}, {4, 6}}, {{5, INF}}, {0, INF}}},
      {"infinite delay: products of powers of two monomials",
       {{1, 1}, {2, 5}, {10, INF}},
       {{{0, 0}, {1, 1}, {2, 5}, {3, 6}, {4, 10}, {5, 11}, {6, 15}, {7, 16}, {8, 20}, {9, 21}}, {{10, INF}}, {0, INF}}},
      {"infinite delay: (2,3) (3,4) makes (5,7)",
       {{2, 3}, {3, 4}, {7, INF}},
       {{{0, 0}, {2, 3}, {3, 4}, {4, 6}, {5, 7}, {6, 9}}, {{7, INF}}, {0, INF}}},
      {"one proper monomial", {{6, 12}}, {{}, {{0, 0}}, {6, 12}}},
      {"a steeper monomial dominated at once", {{1, 2}, {3, 3}}, {{}, {{0, 0}}, {1, 2}}},
      {"a steeper monomial with powers before its first dominated one",
       {{2, 3}, {3, 5}},
       {{{0, 0}}, {{2, 3}, {3, 5}, {4, 6}}, {3, 5}}},
      {"the steeper monomial first", {{1, 1}, {3, 6}}, {{}, {{0, 0}, {1, 1}, {2, 2}}, {3, 6}}},
      {"the steeper monomial last", {{2, 4}, {3, 5}}, {{{0, 0}}, {{2, 4}, {3, 5}}, {2, 4}}},
      {"equal slopes, no power of the other", {{2, 4}, {3, 6}}, {{{0, 0}}, {{2, 4}}, {1, 2}}},
      {"equal slopes, a power of the other", {{2, 4}, {4, 8}}, {{}, {{0, 0}}, {2, 4}}},
      {"a steeper monomial before two of least slope",
       {{1, 1}, {2, 4}, {3, 6}},
       {{{0, 0}, {1, 1}}, {{2, 4}}, {1, 2}}},
  });
}

// Monomials of one slope whose g have a large common multiple: the product
// of stars multiplies them in one by one (the earlier star would build the
// pattern over the period lcm(6, 7, 11, 16, 17) = 62832 first, which takes
// minutes).
TEST(StarPolynomial, ProductOfStarsCases) {
  if constexpr (!kProductOfStars) GTEST_SKIP() << "the earlier star in this build";
  check({
      {"five monomials of slope 0.5",
       {{6, 12}, {7, 14}, {11, 22}, {16, 32}, {17, 34}},
       {{{0, 0}, {6, 12}, {7, 14}, {11, 22}, {12, 24}, {13, 26}, {14, 28}}, {{16, 32}}, {1, 2}}},
  });
}

// The causal part of the polynomial differs from it: the text is thrown and
// the caller's polynomial is left as it was.
TEST(StarPolynomial, NonCausalIsRefused) {
  std::vector<std::vector<gd>> refused = {{{-1, 2}}, {{1, -1}}, {{-1, 2}, {3, 5}}, {{0, -3}, {2, 1}}};
  if constexpr (kProductOfStars) refused.push_back({Top});
  for (const std::vector<gd>& monomials : refused) {
    const poly P = raw(monomials);
    const poly before = P;
    EXPECT_TRUE(throws_non_causal([&] { star(P); })) << text(monomials);
    EXPECT_TRUE(P == before) << text(monomials);
  }
}

// The earlier star takes the Top polynomial for Top; the product of stars
// refuses it (its causal part is (0, +inf)).
TEST(StarPolynomial, TopPolynomial) {
  const poly P(Top);
  if constexpr (kProductOfStars) {
    EXPECT_TRUE(throws_non_causal([&] { star(P); }));
  } else {
    EXPECT_TRUE(has_canonical_form(star(P), kTop));
  }
}

// ---------------------------------------------------------------------------
// Star of a series

TEST(StarSerie, Cases) {
  struct Case {
    const char* what;
    Form s, star;
  };
  const std::vector<Case> cases = {
      {"zero", kZero, kUnit},
      {"the unit", kUnit, kUnit},
      {"a polynomial series", {{}, {{1, 2}}, {0, 0}}, {{}, {{0, 0}}, {1, 2}}},
      {"a polynomial", {{{0, 0}, {3, 1}}, {{2, 3}}, {0, 0}}, {{}, {{0, 0}}, {2, 3}}},
      {"a vertical tail", {{}, {{3, INF}}, {0, INF}}, {{{0, 0}}, {{3, INF}}, {0, INF}}},
      {"a vertical tail with a transient", {{{1, 2}}, {{3, INF}}, {0, INF}}, {{{0, 0}, {1, 2}, {2, 4}}, {{3, INF}}, {0, INF}}},
      {"a star already", {{}, {{0, 0}}, {1, 2}}, {{}, {{0, 0}}, {1, 2}}},
      {"pulled back to a star", {{{0, 0}}, {{2, 3}}, {2, 3}}, {{}, {{0, 0}}, {2, 3}}},
      {"a period without e", {{}, {{1, 1}}, {2, 3}}, {{{0, 0}}, {{1, 1}, {2, 2}}, {2, 3}}},
      {"a monomial of delay 0 at g = 0 in the transient", {{{0, 5}}, {{1, 6}}, {1, 1}}, kTailFrom0},
  };
  for (const Case& c : cases) {
    serie s = stored(c.s);
    serie canonical_s = stored(c.s);
    canonical_s.canon();
    const oracle::Value x = oracle::value_of(canonical_s, 0, H);
    const serie S = star(s);
    EXPECT_TRUE(has_canonical_form(S, c.star)) << c.what << ": " << fields(c.s);
    EXPECT_TRUE(s == canonical_s && serie_internal::canonise(s) == 1) << c.what << ": operand left " << fields(s);
    expect_star_of(x, S, c.what);
  }
}

// p or q (+) r not causal: the text passes through, and the operand has
// been canonicalised all the same.
TEST(StarSerie, NonCausalIsRefused) {
  const std::vector<Form> refused = {
      {{{-1, 2}}, {{1, 3}}, {1, 1}},          // p
      {{}, {{-1, 2}}, {1, 1}},                // q (+) r
      {{{0, 0}}, {{2, 3}, {-2, 1}}, {2, 2}},  // q, unsorted
  };
  for (const Form& f : refused) {
    serie s = stored(f);
    serie canonical_s = stored(f);
    canonical_s.canon();
    EXPECT_TRUE(throws_non_causal([&] { star(s); })) << fields(f);
    EXPECT_TRUE(s == canonical_s && serie_internal::canonise(s) == 1) << fields(f) << ": operand left " << fields(s);
  }
}

// Top* = Top.  The product of stars refuses it (q (+) r is the Top
// polynomial) unless the idempotence shortcut returns it first; the earlier
// star of the Top polynomial is the Top series.
TEST(StarSerie, TopSeries) {
  serie s = stored(kTop);
  if constexpr (kProductOfStars && !kShortcut) {
    EXPECT_TRUE(throws_non_causal([&] { star(s); }));
  } else {
    EXPECT_TRUE(has_canonical_form(star(s), kTop));
  }
}

// The shortcut returns s itself when s (x) s = s and e (+) s = s; the zero
// series passes the first test only, and its star is e (checked in every
// build by StarSerie.Cases).  The Top series passes both and shows the
// shortcut taken: the rest of the star would refuse it.
TEST(StarSerie, IdempotenceShortcut) {
  if constexpr (!kShortcut) GTEST_SKIP() << "no shortcut in this build";
  serie top = stored(kTop);
  serie result;
  EXPECT_NO_THROW(result = star(top));
  EXPECT_TRUE(has_canonical_form(result, kTop));

  // A star is returned as it stands, here with a transient and a pattern of
  // three monomials.
  poly P = raw({{2, 3}, {3, 5}, {1, 0}});
  serie s = star(P);
  const serie again = star(s);
  EXPECT_TRUE(again == s) << fields(again) << " vs " << fields(s);
}

// ---------------------------------------------------------------------------
// Random operands, in value

// A random causal polynomial, sometimes with a monomial of infinite delay.
poly random_poly(std::mt19937& rng) {
  poly P = oracle::random_causal_poly(rng, 5);
  if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
    const exponent g = std::uniform_int_distribution<exponent>(1, 14)(rng);
    P.add(gd(g, INF));
  }
  return P;
}

TEST(StarValue, RandomPolynomials) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 300; ++round) {
    const poly P = random_poly(rng);
    std::ostringstream what;
    what << "star of {" << P << " }";
    serie S;
    try {
      S = star(P);
    } catch (const char* thrown) {
      ADD_FAILURE() << what.str() << " threw " << thrown;
      continue;
    }
    EXPECT_TRUE(is_canonical(S)) << what.str();
    expect_star_of(oracle::value_of(P, 0, H), S, what.str());
  }
}

// The star of the series s is canonical and right in value.
void expect_series_star(serie& s) {
  const std::string what = "star of " + fields(s);
  const oracle::Value x = oracle::value_of(s, 0, H);
  serie S;
  try {
    S = star(s);
  } catch (const char* thrown) {
    ADD_FAILURE() << what << " threw " << thrown;
    return;
  }
  EXPECT_TRUE(is_canonical(S)) << what;
  expect_star_of(x, S, what);
}

TEST(StarValue, RandomSeries) {
  std::mt19937 rng(777);
  for (int round = 0; round < 200; ++round) {
    serie s = oracle::random_causal_serie(rng);
    expect_series_star(s);
  }
}

// ---------------------------------------------------------------------------
// Large exponents (the earlier star)

// The products of powers of the monomials of M (all with g > 0) whose g is
// below gmax, as one polynomial: the value of their star on any window in g
// below gmax, for the enumeration oracle.  gmax is lowered to the g of the
// first product whose d leaves the range (a polynomial cannot hold it).
poly powers_below(const std::vector<gd>& M, std::int64_t& gmax) {
  std::vector<std::pair<std::int64_t, std::int64_t>> all{{0, 0}};
  for (const gd& m : M)
    for (std::size_t i = 0, n = all.size(); i < n; ++i)
      for (std::int64_t k = 1; all[i].first + k * m.getg() < gmax; ++k)
        all.emplace_back(all[i].first + k * m.getg(), all[i].second + k * m.getd());
  for (const auto& [g, d] : all)
    if (d > 2147483646) gmax = std::min(gmax, g);
  std::vector<gd> v;
  for (const auto& [g, d] : all)
    if (g < gmax) v.emplace_back(static_cast<exponent>(g), static_cast<exponent>(d));
  poly P;
  P.init(static_cast<unsigned int>(v.size()), v.data(), 0);
  return P;
}

// The value of S against the products of powers on windows of width 64 at
// each product's g below gmax and at a few other places.
void expect_star_value_below(const std::vector<gd>& M, const serie& S, std::int64_t gmax) {
  const poly want = powers_below(M, gmax);
  std::vector<std::int64_t> starts{0, gmax / 3, gmax / 2, gmax - 64};
  for (unsigned int i = 0; i < want.getn() && starts.size() < 400; ++i)
    starts.push_back(std::max<std::int64_t>(0, want.getpol(static_cast<int>(i)).getg() - 32));
  for (std::int64_t g0 : starts) {
    if (g0 < 0 || g0 + 64 > gmax) continue;
    ASSERT_EQ(oracle::to_string(oracle::value_of(S, g0, g0 + 64)),
              oracle::to_string(oracle::value_of(want, g0, g0 + 64)))
        << "window from " << g0 << ": " << fields(S);
  }
}

// Whether f throws taille_incorrecte with code 2.
bool throws_code_2(const std::function<void()>& f) {
  try {
    f();
  } catch (const taille_incorrecte& t) {
    return t.erreur == 2;
  }
  return false;
}

// Monomials with g and d from 10^6 to 10^8, two or three slopes, some
// close: the star is built from the powers that count (no table as wide as
// the largest g of a dominated power) and is right in value.
TEST(StarLargeExponents, EarlierStarIsQuickAndRight) {
  if constexpr (kProductOfStars) GTEST_SKIP() << "the product of stars in this build";
  const std::vector<std::vector<gd>> cases = {
      {{1000003, 2000011}, {1000000, 1990000}},
      {{1000003, 2000011}, {1000000, 1999000}},  // its pattern leaves the range: code 2
      {{3000017, 5000023}, {1000003, 2000011}},
      {{10000019, 20000003}, {30000001, 50000017}, {70000003, 90000001}},
      {{20000003, 30000001}, {10000019, 20000003}, {100000007, 100000037}},
  };
  for (const auto& M : cases) {
    poly P;
    P.init(static_cast<unsigned int>(M.size()), M.data(), 1);
    SCOPED_TRACE(text(M));
    const auto start = std::chrono::steady_clock::now();
    serie S;
    const bool refused = throws_code_2([&] { S = star(P); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    if (refused) continue;  // the result's pattern leaves the range
    EXPECT_TRUE(is_canonical(S));
    expect_star_value_below(M, S, 600000000);
  }
}

// Random polynomials of one to three monomials with g and d up to near the
// range: the star is right in value (below 2^31 in g), or throws code 2 with
// the caller's polynomial unchanged; never a wrong series.
TEST(StarLargeExponents, NearTheRangeRightOrCode2) {
  if constexpr (kProductOfStars) GTEST_SKIP() << "the product of stars in this build";
  std::mt19937 rng(160016);
  std::uniform_int_distribution<exponent> big(1 << 24, 2147483646), small(1, 1 << 24);
  int computed = 0, refused = 0;
  for (int round = 0; round < 60; ++round) {
    std::vector<gd> M;
    for (int i = std::uniform_int_distribution<int>(1, 3)(rng); i > 0; --i)
      M.emplace_back(big(rng), (round % 2 == 0 ? big : small)(rng));
    poly P;
    P.init(static_cast<unsigned int>(M.size()), M.data(), 1);
    const poly copy = P;
    SCOPED_TRACE(text(M));
    serie S;
    if (throws_code_2([&] { S = star(P); })) {
      ++refused;
      EXPECT_TRUE(P == copy);
      continue;
    }
    ++computed;
    EXPECT_TRUE(is_canonical(S));
    expect_star_value_below(M, S, 2147483647);
  }
  EXPECT_GT(computed, 10);
}

// ---------------------------------------------------------------------------
// Vertical tails: no power past the vertical monomial is formed

// (a, a+2) + (a+1, a+27) + (a+12, +inf)(0, +inf)*: its square lies past the
// vertical monomial, so its star is e (+) the series itself, in a moment at
// either scale (at 139054 the star of the transient alone has a period near
// (139054, 139056) and a pattern of thousands of monomials).  In value: the
// products of two of its monomials lie below it (the oracle, on a window
// past them), and the star is e (+) it.
TEST(StarSerie, VerticalTailWhoseSquareLiesPastItsVertical) {
  for (const exponent a : {1000, 139054}) {
    SCOPED_TRACE(a);
    const std::vector<gd> p = {{a, a + 2}, {a + 1, a + 27}}, q = {{a + 12, INF}};
    const Form f{p, q, {0, INF}};
    serie s = stored(f);
    const auto start = std::chrono::steady_clock::now();
    const serie S = star(s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(has_canonical_form(S, {{{0, 0}, p[0], p[1]}, q, {0, INF}})) << fields(S);

    const std::int64_t W = 2 * std::int64_t{a} + 64;
    const oracle::Value x = oracle::value_of(s, 0, W);
    std::vector<gd> squares;
    const std::vector<gd> all = {p[0], p[1], q[0]};
    for (const gd& m1 : all)
      for (const gd& m2 : all)
        squares.emplace_back(m1.getg() + m2.getg(), m1.getd() == INF || m2.getd() == INF ? INF : m1.getd() + m2.getd());
    EXPECT_TRUE(oracle::vleq(oracle::value_of(raw(squares), 0, W), x));
    EXPECT_EQ(oracle::value_of(S, 0, W), oracle::vsum(oracle::value_of(e, 0, W), x));
  }
}

// Random vertical tails, in value: the star of the transient is taken only
// below the vertical monomial.
TEST(StarValue, RandomVerticalTails) {
  std::mt19937 rng(1904);
  std::uniform_int_distribution<exponent> from(1, 14);
  for (int round = 0; round < 200; ++round) {
    const poly p = oracle::random_causal_poly(rng, 5);
    const poly q(gd(from(rng), INF));
    const gd r(0, INF);
    serie s(p, q, r);
    expect_series_star(s);
  }
}

}  // namespace
