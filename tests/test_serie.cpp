// Periodic series: construction, assignment, equality, text forms, and the
// canonical form (worked cases, the vertical-tail cases, and properties on
// random series checked in value against the enumeration oracle).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "build_limits.h"
#include "forms.h"
#include "internal.h"
#include "serie.h"
#include "smatrix.h"
#include "value.h"
#include "vars.h"

using namespace kelo;
namespace oracle = kelo::testing;

namespace {

constexpr exponent INF = plus_infinity;
constexpr exponent MINF = minus_infinity;

using testforms::fields;
using testforms::Form;
using testforms::has_fields;
using testforms::kTop;
using testforms::kZero;
using testforms::raw;
using testforms::show;
using testforms::stored;
using testforms::text;
using testforms::has_form;
using testforms::is_canonical;

constexpr std::int64_t kHorizon = 90;

oracle::Value value(const serie& s) { return oracle::value_of(s, 0, kHorizon); }

// Runs `work` on a thread of its own and ends the test program with a failure
// when it has not returned within the deadline: a hang fails, never stalls.
template <typename Result>
Result within_deadline(std::packaged_task<Result()> work, const std::string& what, int seconds = 20) {
  std::future<Result> done = work.get_future();
  std::thread worker(std::move(work));
  if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
    std::fprintf(stderr, "FAILED: %s still runs after %d s\n", what.c_str(), seconds);
    std::fflush(stderr);
    std::_Exit(1);
  }
  worker.join();
  return done.get();
}

// ---------------------------------------------------------------------------
// The class

TEST(Serie, DefaultIsTheZeroSeriesNotFlagged) {
  serie s;
  EXPECT_TRUE(has_fields(s, kZero));
  EXPECT_EQ(serie_internal::canonise(s), 0);
  EXPECT_EQ(text(s), "eps");
  serie c;
  c.canon();
  EXPECT_EQ(serie_internal::canonise(c), 1);
  EXPECT_EQ(s == c, 1);  // the flag is not compared
  EXPECT_TRUE(has_fields(eps, kZero));
  EXPECT_EQ(serie_internal::canonise(eps), 0);
}

TEST(Serie, TextForms) {
  struct Case {
    Form f;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {{{{0, 1}}, {{1, 3}, {2, 5}}, {2, 4}}, " g^0 d^1+( g^1 d^3+ g^2 d^5)[ g^2 d^4]*"},
      {kZero, "eps"},
      {{{}, {{3, 4}}, {0, 0}}, "( g^3 d^4)[ g^0 d^0]*"},
      {kTop, "( g^-2147483647 d^2147483647)[ g^0 d^0]*"},
      {{{{0, 1}}, {}, {0, 0}}, " g^0 d^1+eps"},
      {{{{0, 0}}, {{2, INF}}, {0, INF}}, " g^0 d^0+( g^2 d^2147483647)[ g^0 d^2147483647]*"},
      // Printed as stored: a p of two monomials, one of them epsilon, is printed.
      {{{epsilon, {1, 1}}, {{2, 2}}, {1, 1}}, " g^2147483647 d^-2147483647+ g^1 d^1+( g^2 d^2)[ g^1 d^1]*"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(stored(c.f)), c.expected) << fields(c.f);
}

TEST(Serie, FileStreamWritesTheSameCharacters) {
  const serie a = stored({{{0, 1}}, {{1, 3}, {2, 5}}, {2, 4}});
  const serie b = stored(kZero);
  const std::string path = ::testing::TempDir() + "kelo_serie_text.txt";
  {
    std::fstream out(path, std::ios::out | std::ios::trunc);
    ASSERT_TRUE(out.is_open());
    out << a;
    out << b;
  }
  std::ifstream in(path);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, text(a) + text(b));
  std::remove(path.c_str());
}

TEST(Serie, FromAPolynomial) {
  struct Case {
    std::vector<gd> P;
    Form expected;
  };
  const std::vector<Case> cases = {
      {{}, kZero},
      {{{3, 4}}, {{}, {{3, 4}}, {0, 0}}},
      {{{3, 7}, {1, 2}, {2, 5}, {2, 1}}, {{{1, 2}, {2, 5}}, {{3, 7}}, {0, 0}}},
      // A last monomial with d = +inf makes a vertical tail, for the
      // constructor as for the assignment.
      {{{0, 0}, {3, INF}}, {{{0, 0}}, {{3, INF}}, {0, INF}}},
      {{{5, 1}, {3, INF}, {7, 9}}, {{}, {{3, INF}}, {0, INF}}},
  };
  for (const Case& c : cases) {
    poly P = raw(c.P);
    serie built(P);
    EXPECT_TRUE(has_fields(built, c.expected)) << "serie(poly&) of " << text(raw(c.P));
    EXPECT_EQ(serie_internal::canonise(built), 1);
    // The constructor leaves its argument in simple form.
    poly simple = raw(c.P);
    simple.simpli();
    EXPECT_EQ(P == simple, 1);

    const poly original = raw(c.P);
    serie assigned;
    assigned = original;
    EXPECT_TRUE(has_fields(assigned, c.expected)) << "operator=(poly) of " << text(raw(c.P));
    EXPECT_EQ(serie_internal::canonise(assigned), 1);
    EXPECT_EQ(original == raw(c.P), 1);  // the assignment copies
    EXPECT_EQ(built == assigned, 1);
    EXPECT_EQ(text(built), text(assigned));

    // It is the canonical form: canon() with the flag cleared keeps it.
    serie again(built);
    serie_internal::set_canonise(again, 0);
    again.canon();
    EXPECT_TRUE(has_fields(again, c.expected)) << "canon() of " << text(raw(c.P));
  }
}

TEST(Serie, TopPolynomialStaysTheTopSeries) {
  poly P(Top);
  serie s(P);
  EXPECT_TRUE(has_fields(s, kTop));
}

TEST(Serie, FromAMonomialStoresItUnchanged) {
  for (const gd& m : {gd(3, 4), gd(INF, 5), epsilon, Top, gd(-2, MINF)}) {
    serie s(m);
    EXPECT_TRUE(has_fields(s, {{}, {m}, {0, 0}})) << m;
    EXPECT_EQ(serie_internal::canonise(s), 1);
    serie t;
    t = m;
    EXPECT_TRUE(has_fields(t, {{}, {m}, {0, 0}})) << m;
    EXPECT_EQ(serie_internal::canonise(t), 1);
  }
  serie s(gd(1, 1));
  s = s.getq().getpol(0);  // a monomial of the series itself
  EXPECT_TRUE(has_fields(s, {{}, {{1, 1}}, {0, 0}}));
}

// A vertical monomial makes a vertical tail, as the same value built from a
// polynomial does; the operations then read it so (a residuation by e(1,1)*
// keeps the whole tail, where the period (0,0) made it read as a polynomial).
TEST(Serie, FromAVerticalMonomialIsAVerticalTail) {
  serie unit_star = stored({{}, {{0, 0}}, {1, 1}}, 1);
  for (const gd& m : {gd(4, INF), gd(0, INF), gd(-3, INF)}) {
    const Form vertical{{}, {m}, {0, INF}};
    serie built(m);
    EXPECT_TRUE(has_form(built, vertical)) << m;
    serie assigned;
    assigned = m;
    EXPECT_TRUE(has_form(assigned, vertical)) << m;
    poly P(m);
    serie from_poly(P);
    EXPECT_EQ(built == from_poly, 1) << m;
    EXPECT_TRUE(is_canonical(built)) << m;

    serie quotient = frac(built, unit_star);
    serie expected = frac(from_poly, unit_star);
    EXPECT_EQ(quotient == expected, 1) << fields(quotient) << " against " << fields(expected);
    if (m.getg() >= 0) {
      EXPECT_EQ(show(value(quotient)), show(value(from_poly))) << m;
    }
  }
}

TEST(Serie, CopiesKeepValueAndFlag) {
  serie a = stored({{{0, 1}}, {{1, 3}, {2, 5}}, {2, 4}}, 0);
  serie b(a);
  EXPECT_EQ(b == a, 1);
  EXPECT_EQ(serie_internal::canonise(b), 0);
  a.canon();
  serie c;
  c = a;
  EXPECT_EQ(c == a, 1);
  EXPECT_EQ(serie_internal::canonise(c), 1);
  // Deep copies: changing the copy leaves the source alone.
  c.getp() = poly(gd(7, 7));
  EXPECT_EQ(c == a, 0);
  EXPECT_TRUE(has_fields(a, {{}, {{0, 1}}, {1, 2}}));
  c = c;
  EXPECT_TRUE(has_fields(c, {{{7, 7}}, {{0, 1}}, {1, 2}}));
  // Writing through the accessors leaves the flag as it was.
  EXPECT_EQ(serie_internal::canonise(c), 1);
}

TEST(Serie, EqualityComparesStoredFields) {
  const Form f{{{0, 1}}, {{1, 3}}, {1, 2}};
  const serie base = stored(f);
  struct Case {
    Form other;
    int equal;
  };
  const std::vector<Case> cases = {
      {f, 1},
      {{{{0, 1}}, {{1, 3}}, {2, 4}}, 0},
      {{{{0, 2}}, {{1, 3}}, {1, 2}}, 0},
      {{{{0, 1}}, {{1, 3}, {2, 5}}, {1, 2}}, 0},
      {{{}, {{0, 1}, {1, 3}}, {1, 2}}, 0},  // another stored form (not the same value either)
  };
  for (const Case& c : cases) EXPECT_EQ(base == stored(c.other, 1), c.equal) << fields(c.other);
}

TEST(Serie, PeriodCheck) {
  const std::vector<gd> refused = {gd(0, -1), gd(-1, 0), Top, epsilon};
  const Form before{{{0, 1}}, {{1, 3}}, {1, 2}};
  poly p1(gd(0, 0)), q1(gd(1, 1));
  const gd v1[] = {gd(0, 0)};
  const gd v2[] = {gd(1, 1)};
  for (const gd& r : refused) {
    auto expect_code_0 = [&](auto&& call, const char* what) {
      serie s = stored(before, 1);
      try {
        call(s);
        ADD_FAILURE() << what << " accepted the period" << r;
      } catch (const taille_incorrecte& err) {
        EXPECT_EQ(err.erreur, 0);
      }
      EXPECT_TRUE(has_fields(s, before)) << what << " changed the series";
      EXPECT_EQ(serie_internal::canonise(s), 1) << what;
    };
    expect_code_0([&](serie& s) { s.init(p1, q1, r); }, "init(poly, poly, gd)");
    expect_code_0([&](serie& s) { s.init(1, 1, v1, v2, r); }, "init(arrays)");
    expect_code_0([&](serie& s) { s.init(gd(0, 0), gd(1, 1), r); }, "init(gd, gd, gd)");
    expect_code_0([&](serie& s) { s.init(p1, gd(1, 1), r); }, "init(poly, gd, gd)");
    expect_code_0([&](serie& s) { s.init(gd(0, 0), q1, r); }, "init(gd, poly, gd)");
    expect_code_0([&](serie&) { serie t(p1, q1, r); }, "serie(poly, poly, gd)");
    expect_code_0([&](serie&) { serie t(1, 1, v1, v2, r); }, "serie(arrays)");
  }
  serie s;
  s.init(p1, q1, gd(0, 0));  // (0, 0) is accepted
  EXPECT_TRUE(has_fields(s, {{{0, 0}}, {{1, 1}}, {0, 0}}));
}

TEST(Serie, ConstructorAndInitForms) {
  const poly P = raw({{1, 3}, {0, 0}});  // not in simple form
  const poly Q = raw({{2, 5}});
  {
    serie s(P, Q, gd(2, 4));  // copied unchanged, not canonicalised
    EXPECT_EQ(s.getp() == P, 1);
    EXPECT_EQ(s.getq() == Q, 1);
    EXPECT_EQ(serie_internal::canonise(s), 0);
  }
  const Form canonical{{{0, 0}, {1, 3}}, {{2, 5}}, {2, 4}};  // already canonical once simplified
  {
    serie s;
    s.init(P, Q, gd(2, 4));
    EXPECT_TRUE(has_fields(s, canonical));
    EXPECT_EQ(serie_internal::canonise(s), 1);
    EXPECT_EQ(P == raw({{1, 3}, {0, 0}}), 1);  // the caller's polynomials are not changed
  }
  {
    const gd v1[] = {gd(1, 3), gd(0, 0)};
    const gd v2[] = {gd(2, 5)};
    serie built(2, 1, v1, v2, gd(2, 4));
    EXPECT_TRUE(has_fields(built, canonical));
    serie s;
    s.init(2, 1, v1, v2, gd(2, 4));
    EXPECT_TRUE(has_fields(s, canonical));
  }
  {
    serie s;
    s.init(gd(0, 0), gd(3, 3), gd(3, 3));
    EXPECT_TRUE(has_fields(s, {{}, {{0, 0}}, {3, 3}}));
    s.init(raw({{0, 0}, {1, 3}}), gd(2, 5), gd(2, 4));
    EXPECT_TRUE(has_fields(s, canonical));
    s.init(gd(0, 1), raw({{1, 3}, {2, 5}}), gd(2, 4));
    EXPECT_TRUE(has_fields(s, {{}, {{0, 1}}, {1, 2}}));
  }
}

TEST(Serie, InitWithItsOwnFieldsCanonicalisesInPlace) {
  serie s = stored({{}, {{0, 0}, {1, 3}, {2, 5}}, {2, 4}}, 1);
  s.init(s.getp(), s.getq(), s.getr());
  EXPECT_TRUE(has_fields(s, {{{0, 0}}, {{1, 3}}, {1, 2}}));
  EXPECT_EQ(serie_internal::canonise(s), 1);
}

// ---------------------------------------------------------------------------
// Canonical form: worked cases

struct CanonCase {
  const char* what;
  Form in, out;
};

void check_canon(const std::vector<CanonCase>& cases) {
  for (const CanonCase& c : cases) {
    serie s = stored(c.in);
    s.canon();
    EXPECT_TRUE(has_fields(s, c.out)) << c.what << ": " << fields(c.in);
    EXPECT_EQ(serie_internal::canonise(s), 1) << c.what;
    // Once more with the flag cleared: nothing changes.
    serie_internal::set_canonise(s, 0);
    s.canon();
    EXPECT_TRUE(has_fields(s, c.out)) << c.what << " (second canon)";
  }
}

TEST(Canon, ProperPeriods) {
  check_canon({
      {"fold, halve the period, pull back", {{}, {{0, 0}, {1, 3}, {2, 5}}, {2, 4}}, {{{0, 0}}, {{1, 3}}, {1, 2}}},
      {"two pull-backs empty p", {{{0, 1}}, {{1, 3}, {2, 5}}, {2, 4}}, {{}, {{0, 1}}, {1, 2}}},
      {"prune by the pattern's own period", {{}, {{0, 0}, {3, 1}}, {2, 2}}, {{}, {{0, 0}}, {2, 2}}},
      {"prune, then fold what is left", {{}, {{0, 0}, {1, 5}, {3, 6}}, {2, 2}}, {{{0, 0}}, {{1, 5}}, {2, 2}}},
      {"(1,1) fails, (2,2) reduces", {{}, {{0, 0}, {2, 2}}, {4, 4}}, {{}, {{0, 0}}, {2, 2}}},
      {"a reduction by 3", {{}, {{0, 0}, {1, 2}, {3, 3}, {4, 5}, {6, 6}, {7, 8}}, {9, 9}},
       {{}, {{0, 0}, {1, 2}}, {3, 3}}},
      {"pattern not repeated: no reduction", {{}, {{0, 0}, {1, 2}}, {4, 4}}, {{}, {{0, 0}, {1, 2}}, {4, 4}}},
      {"a one-monomial pattern keeps its period", {{}, {{0, 0}}, {4, 6}}, {{}, {{0, 0}}, {4, 6}}},
      {"push the pattern past p", {{{5, 1}, {6, 10}}, {{4, 5}}, {1, 1}}, {{{4, 5}, {5, 6}, {6, 10}}, {{10, 11}}, {1, 1}}},
      {"already canonical",
       {{{10, 7}, {14, 8}, {15, 11}, {17, 14}, {19, 16}, {20, 18}},
        {{23, 30}, {26, 34}, {30, 38}, {31, 41}, {35, 43}, {38, 46}, {41, 49}, {42, 53}},
        {22, 25}},
       {{{10, 7}, {14, 8}, {15, 11}, {17, 14}, {19, 16}, {20, 18}},
        {{23, 30}, {26, 34}, {30, 38}, {31, 41}, {35, 43}, {38, 46}, {41, 49}, {42, 53}},
        {22, 25}}},
      {"pull back into an empty p", {{{0, 0}}, {{3, 3}}, {3, 3}}, {{}, {{0, 0}}, {3, 3}}},
      {"the tail of p absorbed by q", {{{0, 0}, {2, 1}}, {{1, 4}}, {2, 5}}, {{{0, 0}}, {{1, 4}}, {2, 5}}},
      {"unsorted operands are simplified first", {{{1, 1}, {0, 0}}, {{3, 2}, {2, 2}}, {5, 5}},
       {{{0, 0}, {1, 1}}, {{2, 2}}, {5, 5}}},
  });
}

TEST(Canon, SpecialKinds) {
  check_canon({
      {"zero p and q", kZero, kZero},
      {"Top in p", {{{0, 0}, Top}, {{1, 1}}, {1, 1}}, kTop},
      {"Top in q", {{{0, 0}}, {Top}, {2, 3}}, kTop},
      {"zero q: the polynomial p", {{{2, 3}, {0, 0}}, {}, {1, 1}}, {{{0, 0}}, {{2, 3}}, {0, 0}}},
      {"period (2,0)", {{{0, 0}, {5, 3}}, {{1, 2}}, {2, 0}}, {{{0, 0}, {1, 2}}, {{5, 3}}, {0, 0}}},
      {"period (+inf,3)", {{{0, 0}}, {{1, 2}}, {INF, 3}}, {{{0, 0}}, {{1, 2}}, {0, 0}}},
      {"period (0,0)", {{{3, 3}}, {{1, 1}}, {0, 0}}, {{{1, 1}}, {{3, 3}}, {0, 0}}},
      {"period (0,7)", {{{0, 0}, {5, 3}}, {{1, 2}}, {0, 7}}, {{{0, 0}}, {{1, INF}}, {0, INF}}},
      {"period (2,+inf)", {{{0, 0}}, {{1, 2}}, {2, INF}}, {{{0, 0}, {1, 2}}, {{3, INF}}, {0, INF}}},
      {"period (2,+inf) cuts p", {{{0, 0}, {4, 9}}, {{1, 2}}, {2, INF}}, {{{0, 0}, {1, 2}}, {{3, INF}}, {0, INF}}},
  });
}

// Series with a monomial d = +inf in p or q: the canonical form is the
// vertical tail of the whole value, the period's contribution included.
TEST(Canon, VerticalMonomialKeepsTheValue) {
  check_canon({
      {"proper period unrolled below the vertical", {{}, {{0, 0}, {3, INF}}, {1, 1}},
       {{{0, 0}, {1, 1}, {2, 2}}, {{3, INF}}, {0, INF}}},
      {"vertical in p, proper period", {{{4, INF}}, {{0, 0}}, {1, 2}},
       {{{0, 0}, {1, 2}, {2, 4}, {3, 6}}, {{4, INF}}, {0, INF}}},
      {"vertical in p before q's copies", {{{0, 1}, {1, INF}}, {{0, 0}}, {3, 3}}, {{{0, 1}}, {{1, INF}}, {0, INF}}},
      {"period (0,3) turns q[0] vertical", {{{1, INF}}, {{0, 0}}, {0, 3}}, {{}, {{0, INF}}, {0, INF}}},
      {"period (2,+inf) before q's vertical", {{}, {{0, 0}, {5, INF}}, {2, INF}}, {{{0, 0}}, {{2, INF}}, {0, INF}}},
      {"period (9,+inf) after q's vertical", {{}, {{0, 0}, {5, INF}}, {9, INF}}, {{{0, 0}}, {{5, INF}}, {0, INF}}},
      {"unit period (0,0)", {{{0, 0}}, {{3, INF}}, {0, 0}}, {{{0, 0}}, {{3, INF}}, {0, INF}}},
      {"unit period (4,0)", {{{0, 0}, {3, INF}}, {{1, 1}}, {4, 0}}, {{{0, 0}, {1, 1}}, {{3, INF}}, {0, INF}}},
      {"unit period (+inf,2)", {{{0, 0}}, {{3, INF}}, {INF, 2}}, {{{0, 0}}, {{3, INF}}, {0, INF}}},
      {"zero q: a vertical tail", {{{0, 0}, {3, INF}}, {}, {1, 1}}, {{{0, 0}}, {{3, INF}}, {0, INF}}},
      {"vertical tail form is kept", {{{0, 0}}, {{2, INF}}, {0, INF}}, {{{0, 0}}, {{2, INF}}, {0, INF}}},
  });
}

// Exponents near the 32-bit limits: the pruning test and the fold's counts
// are exact, and nothing here is undefined behaviour (the sanitizer build
// checks that).
TEST(Canon, LargeExponents) {
  const exponent big = 2000000000;
  check_canon({
      // q[1] is absorbed by q[0].r^k with k = 2: q[0].d + 2 r.d overflows 32 bits.
      {"pruning compares in 64 bits", {{}, {{0, 0}, {2, big}}, {1, big}}, {{}, {{0, 0}}, {1, big}}},
      {"a far monomial absorbed exactly at the bound", {{}, {{0, 0}, {big, big}}, {1000000000, 1000000000}},
       {{}, {{0, 0}}, {1000000000, 1000000000}}},
      {"a wide pattern folds", {{}, {{0, 0}, {big, big + 1}}, {1000000000, 1000000000}},
       {{{0, 0}, {1000000000, 1000000000}}, {{big, big + 1}}, {1000000000, 1000000000}}},
  });
}

// Monomials that a one-monomial polynomial (or a sum with a monomial) holds
// unchanged are read as their simple form: a zero-valued one as epsilon, one
// with g = -inf as Top.  Each of these used to loop for ever when pushing the
// pattern past p, or to keep a zero value as a pattern.
TEST(Canon, MonomialsAreReadAsTheirSimpleForm) {
  struct Case {
    gd p, q, r;
    Form out;
  };
  const std::vector<Case> cases = {
      {{1, 17}, {MINF, 3}, {1, 3}, kTop},
      {{MINF, 2}, {1, 1}, {1, 1}, kTop},
      {{25, 21}, {20, MINF}, {1, 2}, {{}, {{25, 21}}, {0, 0}}},
      {{INF, 14}, {3, 12}, {1, 2}, {{}, {{3, 12}}, {1, 2}}},
      {{0, 0}, {2, MINF}, {1, 1}, {{}, {{0, 0}}, {0, 0}}},
      {epsilon, {2, MINF}, {1, 1}, kZero},
      {{0, 0}, {INF, 5}, {1, 1}, {{}, {{0, 0}}, {0, 0}}},
      {{MINF, MINF}, {1, 1}, {1, 1}, {{}, {{1, 1}}, {1, 1}}},
      {{0, 0}, {INF, INF}, {2, 3}, {{}, {{0, 0}}, {0, 0}}},
  };
  for (const Case& c : cases) {
    std::ostringstream what;
    what << "init(" << c.p << "," << c.q << "," << c.r << ")";
    const serie s = within_deadline(std::packaged_task<serie()>([&c] {
                                      serie t;
                                      t.init(c.p, c.q, c.r);
                                      return t;
                                    }),
                                    what.str());
    EXPECT_TRUE(has_form(s, c.out)) << what.str();
    EXPECT_TRUE(is_canonical(s)) << what.str();
  }

  // A sum with a monomial keeps a zero-valued one after its staircase.
  poly head = raw({{1, 1}});
  const poly sum = oplus(head, gd(INF, 5));
  const serie s = within_deadline(std::packaged_task<serie()>([&sum] {
                                    serie t;
                                    t.init(sum, gd(3, 3), gd(1, 1));
                                    return t;
                                  }),
                                  "init with p = {(1,1), (inf,5)}");
  EXPECT_TRUE(has_form(s, {{{1, 1}}, {{3, 3}}, {1, 1}}));

  // The zero series so read adds nothing to another series.
  const serie total = within_deadline(std::packaged_task<serie()>([] {
                                        serie zero;
                                        zero.init(epsilon, gd(2, MINF), gd(1, 1));
                                        serie other = stored({{}, {{0, 0}}, {1, 2}});
                                        return oplus(zero, other);
                                      }),
                                      "the sum with the zero series read from (2,-inf)");
  EXPECT_TRUE(has_fields(total, {{}, {{0, 0}}, {1, 2}}));
}

// Long periods and far transients: canon() costs what its operand and its
// result hold, not the length of a period or the distance from p to q.  Each
// case runs under a deadline (each used to end the process at the copy limit
// of some build, or to run for minutes), and is checked in value near every
// monomial it holds.
TEST(Canon, LongPeriodsAndFarTransients) {
  const exponent big = 2147483000;
  const std::vector<CanonCase> cases = {
      {"already canonical, period (200000,200000)", {{}, {{0, 0}, {1, 5}}, {200000, 200000}},
       {{}, {{0, 0}, {1, 5}}, {200000, 200000}}},
      {"a transient on the pattern's own copies, 10^5 periods on", {{{100000, 100000}}, {{0, 0}}, {1, 1}},
       {{}, {{0, 0}}, {1, 1}}},
      {"the same 10^7 periods on", {{{10000000, 10000000}}, {{0, 0}}, {1, 1}}, {{}, {{0, 0}}, {1, 1}}},
      {"a transient far above the copies it absorbs", {{{0, 1000000000}}, {{0, 0}, {1000000, 1000001}}, {1, 1}},
       {{{0, 1000000000}}, {{1000000000, 1000000001}}, {1, 1}}},
      {"the fold passes the range, the result does not", {{}, {{0, 0}, {2147483640, 2147483645}}, {big, big}},
       {{{0, 0}}, {{big, big}, {2147483640, 2147483645}}, {big, big}}},
      {"a vertical monomial after 1.5e9 absorbed copies", {{{0, 2000000000}}, {{0, 0}, {1500000000, INF}}, {1, 1}},
       {{{0, 2000000000}}, {{1500000000, INF}}, {0, INF}}},
      {"a vertical whose period passes the range", {{{0, 0}, {5, INF}}, {{2147483000, 1}}, {1000, INF}},
       {{{0, 0}}, {{5, INF}}, {0, INF}}},
  };
  for (const CanonCase& c : cases) {
    const serie s = within_deadline(std::packaged_task<serie()>([&c] {
                                      serie t = stored(c.in);
                                      t.canon();
                                      return t;
                                    }),
                                    c.what);
    EXPECT_TRUE(has_form(s, c.out)) << c.what << ": " << fields(s);
    EXPECT_TRUE(is_canonical(s)) << c.what;
    const serie in = stored(c.in);
    for (const poly* P : {&s.getp(), &s.getq()}) {
      for (unsigned int i = 0; i < P->getn(); ++i) {
        const std::int64_t g = P->getpol(static_cast<int>(i)).getg();
        if (g == INF) continue;  // the zero transient
        EXPECT_EQ(show(oracle::value_of(s, g - 64, g + 64)), show(oracle::value_of(in, g - 64, g + 64)))
            << c.what << " near g = " << g;
      }
    }
  }
}

// A result that needs an exponent past the 32-bit range throws
// taille_incorrecte(2); the series keeps its value and is not flagged
// canonical.
TEST(Canon, ResultPastTheRangeThrowsAndKeepsTheValue) {
  const exponent big = 2147483000;
  const std::vector<std::pair<const char*, Form>> cases = {
      {"the pattern starts past the range", {{{0, big}}, {{0, 0}}, {1000, 1000}}},
      {"copies below a vertical pass the range in d", {{}, {{0, big}, {10, INF}}, {1, 1000}}},
      {"the period makes a vertical past the range", {{}, {{big, 5}}, {1000, INF}}},
      {"a wide pattern folds past the range",
       {{{2147482000, 2147483100}}, {{0, 5}, {2147483640, 2147483641}}, {big, big}}},
  };
  for (const auto& [what, form] : cases) {
    serie s = stored(form);
    const std::string before = show(oracle::value_of(s, 0, 4096));
    int code = -1;
    try {
      within_deadline(std::packaged_task<int()>([&s] {
                        s.canon();
                        return 0;
                      }),
                      what);
    } catch (const taille_incorrecte& x) {
      code = x.erreur;
    }
    EXPECT_EQ(code, 2) << what << " gave " << fields(s);
    EXPECT_EQ(show(oracle::value_of(s, 0, 4096)), before) << what;
    EXPECT_EQ(serie_internal::canonise(s), 0) << what;
  }
}

// The copy limit applies to the transient that a result really holds: here
// 3000000 monomials, past the 10000 blocks of 256 of the builds that throw.
TEST(Canon, ATransientPastTheCopyLimitMeetsIt) {
  if constexpr (config::copy_limit_kind != config::CopyLimit::blocks_throw) {
    GTEST_SKIP() << "this build ends the process at its copy limit";
  } else {
    serie s = stored({{}, {{0, 0}, {3000000, 3000001}}, {1, 1}});
    const std::string before = fields(s);
    EXPECT_THROW(s.canon(), mem_limite);
    EXPECT_EQ(fields(s), before);
    EXPECT_EQ(serie_internal::canonise(s), 0);
  }
}

// ---------------------------------------------------------------------------
// Canonical form: properties on random series

// The invariants of the canonical form, checked on the stored fields.  Returns
// an empty string when they hold, else what fails.
std::string canonical_violation(const serie& s) {
  const poly& p = s.getp();
  const poly& q = s.getq();
  const gd& r = s.getr();
  auto is_eps = [](const poly& P) { return P.getn() == 1 && P.getpol(0) == epsilon; };
  auto staircase = [](const poly& P) {
    for (unsigned int i = 0; i < P.getn(); ++i) {
      const gd& m = P.getpol(static_cast<int>(i));
      if (m.getg() == INF || m.getg() == MINF || m.getd() == MINF) return false;
      if (m.getd() == INF && i + 1 != P.getn()) return false;
      if (i > 0) {
        const gd& prev = P.getpol(static_cast<int>(i) - 1);
        if (!(prev.getg() < m.getg() && prev.getd() < m.getd())) return false;
      }
    }
    return true;
  };
  if (serie_internal::canonise(s) != 1) return "not flagged";
  if (!(is_eps(p) || staircase(p))) return "p not simple";
  if (q.getn() == 1 && q.getpol(0) == Top) return is_eps(p) && r == gd(0, 0) ? "" : "bad Top series";
  if (is_eps(q)) return is_eps(p) && r == gd(0, 0) ? "" : "bad zero series";
  if (!staircase(q)) return "q not simple";
  const gd q0 = q.getpol(0), ql = q.getpol(static_cast<int>(q.getn()) - 1);
  const gd pl = p.getpol(static_cast<int>(p.getn()) - 1);
  if (!is_eps(p) && !(pl.getg() < q0.getg() && pl.getd() < q0.getd())) return "p not before q";
  if (r == gd(0, 0) || r == gd(0, INF)) {
    if (q.getn() != 1) return "polynomial or vertical tail with a long q";
    if ((q0.getd() == INF) != (r == gd(0, INF))) return "period does not match the last monomial";
    return "";
  }
  if (!(r.getg() > 0 && r.getg() < INF && r.getd() > 0 && r.getd() < INF)) return "unexpected period";
  if (!(ql.getg() - q0.getg() < r.getg() && ql.getd() - q0.getd() < r.getd())) return "pattern exceeds the period";
  if (!is_eps(p) && ql == otimes(pl, r)) return "pattern could start earlier";
  // Minimal period: no common divisor n >= 2 of r.g and r.d such that q is
  // its first window of (r.g / n, r.d / n) repeated n times.
  for (exponent n = 2; n <= r.getg() && n <= r.getd(); ++n) {
    if (r.getg() % n != 0 || r.getd() % n != 0) continue;
    const exponent nu = r.getg() / n, tau = r.getd() / n;
    std::vector<gd> window, repeated;
    for (unsigned int i = 0; i < q.getn(); ++i) {
      const gd& m = q.getpol(static_cast<int>(i));
      if (m.getg() - q0.getg() < nu && m.getd() - q0.getd() < tau) window.push_back(m);
    }
    for (exponent k = 0; k < n; ++k)
      for (const gd& m : window) repeated.push_back(otimes(m, gd(nu * k, tau * k)));
    bool same = repeated.size() == q.getn();
    for (unsigned int i = 0; same && i < q.getn(); ++i) same = repeated[i] == q.getpol(static_cast<int>(i));
    if (same) return "period not minimal (divisor " + std::to_string(n) + ")";
  }
  return "";
}

// Random series of every kind of period, some with a monomial d = +inf.
serie random_any_serie(std::mt19937& rng) {
  std::uniform_int_distribution<int> pick(0, 9);
  poly p = oracle::random_causal_poly(rng, 4);
  poly q = oracle::random_causal_poly(rng, 4);
  std::uniform_int_distribution<exponent> period(1, 5), small(0, 9);
  if (pick(rng) == 0) p.getpol(static_cast<int>(p.getn()) - 1) = gd(small(rng), INF);
  if (pick(rng) == 0) q.getpol(0) = gd(small(rng), INF);
  if (pick(rng) == 0) q = poly();
  gd r(period(rng), period(rng));
  switch (pick(rng)) {
    case 0: r = gd(0, 0); break;
    case 1: r = gd(0, INF); break;
    case 2: r = gd(0, period(rng)); break;
    case 3: r = gd(period(rng), INF); break;
    case 4: r = gd(INF, period(rng)); break;
    case 5: r = gd(period(rng), 0); break;
    default: break;  // a proper period
  }
  return serie(p, q, r);
}

TEST(CanonProperty, KeepsTheValueAndReachesTheCanonicalForm) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 3000; ++round) {
    serie s = round % 2 == 0 ? oracle::random_causal_serie(rng) : random_any_serie(rng);
    const std::string before = fields(s);
    const oracle::Value v0 = value(s);
    s.canon();
    ASSERT_EQ(show(value(s)), show(v0)) << "canon() of " << before;
    ASSERT_EQ(canonical_violation(s), "") << "canon() of " << before << " gave " << fields(s);
    serie again(s);
    serie_internal::set_canonise(again, 0);
    again.canon();
    ASSERT_EQ(again == s, 1) << "canon() of canonical " << fields(s) << " gave " << fields(again);
  }
}

// Long patterns (many periods long, or one window repeated), as products and
// stars hand them to canon(): pruned, folded, reduced, pushed past p and
// pulled back.  Checked in value against the enumeration, on a horizon past
// the whole pattern, and against the invariants.
serie random_long_serie(std::mt19937& rng) {
  std::uniform_int_distribution<int> pick(0, 3);
  std::uniform_int_distribution<exponent> step(1, 3), dstep(1, 6), length(32, 120), small(1, 12);
  std::vector<gd> q;
  gd r;
  if (pick(rng) == 0) {
    // A window of up to 4 monomials within (nu, tau), repeated `times` times.
    const exponent nu = small(rng) + 4, tau = small(rng) + 4, times = small(rng) + 1;
    std::vector<gd> window{gd(0, 0)};
    while (window.size() < 4) {
      const gd next(window.back().getg() + step(rng), window.back().getd() + step(rng));
      if (next.getg() >= nu || next.getd() >= tau) break;
      window.push_back(next);
    }
    for (exponent k = 0; k < times; ++k)
      for (const gd& m : window) q.push_back(gd(m.getg() + k * nu + 5, m.getd() + k * tau + 3));
    r = gd(nu * times, tau * times);
  } else {
    exponent g = small(rng), d = small(rng);
    for (exponent i = length(rng); i > 0; --i, g += step(rng), d += dstep(rng)) q.push_back(gd(g, d));
    const exponent k = small(rng);
    r = pick(rng) == 0 ? gd(k * step(rng), k * step(rng)) : gd(small(rng), small(rng));
  }
  std::vector<gd> p;
  for (exponent i = pick(rng) * 3, g = 0, d = 0; i > 0; --i, g += dstep(rng), d += dstep(rng)) p.push_back(gd(g, d));
  return serie(p.empty() ? poly() : testforms::as_given(p), testforms::as_given(q), r);
}

TEST(CanonProperty, LongPatternsKeepTheValue) {
  std::mt19937 rng(20261226);
  for (int round = 0; round < 400; ++round) {
    serie s = random_long_serie(rng);
    const std::string before = fields(s);
    const oracle::Value v0 = oracle::value_of(s, 0, 1200);
    s.canon();
    ASSERT_EQ(show(oracle::value_of(s, 0, 1200)), show(v0)) << "canon() of " << before;
    ASSERT_EQ(canonical_violation(s), "") << "canon() of " << before << " gave " << fields(s);
    ASSERT_TRUE(is_canonical(s)) << "canon() of " << before;
  }
}

// Series near the 32-bit range (large periods, exponents near +-2^31, far
// transients): canon() either keeps the value and reaches a canonical form,
// or throws taille_incorrecte(2) and keeps the value; never a wrong series.
// The value is compared on windows around every monomial of the operand
// and of the result.
TEST(CanonProperty, NearTheRangeRightOrRefused) {
  std::mt19937 rng(20261230);
  auto uniform = [&rng](std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
  };
  auto storable = [](std::int64_t v) { return static_cast<exponent>(std::clamp<std::int64_t>(v, -2147483646, 2147483646)); };
  int refused = 0, done = 0;
  within_deadline(std::packaged_task<int()>([&] {
                    for (int round = 0; round < 600; ++round) {
                      const std::int64_t base[] = {-2147483646 + uniform(0, 1 << 22), 2147483646 - uniform(0, 1 << 28),
                                                   uniform(-(1 << 24), 1 << 24)};
                      const std::int64_t g0 = base[uniform(0, 2)], d0 = base[uniform(0, 2)];
                      const gd r(static_cast<exponent>(uniform(1 << 16, 1 << 30)),
                                 static_cast<exponent>(uniform(1 << 16, 1 << 30)));
                      Form f{{}, {}, r};
                      for (std::int64_t i = uniform(1, 4); i > 0; --i)
                        f.q.push_back(gd(storable(g0 + uniform(0, 3 * std::int64_t{r.getg()})),
                                         storable(d0 + uniform(0, 3 * std::int64_t{r.getd()}))));
                      for (std::int64_t i = uniform(0, 3); i > 0; --i)
                        f.p.push_back(gd(storable(g0 + uniform(-std::int64_t{r.getg()}, 4 * std::int64_t{r.getg()})),
                                         storable(d0 + uniform(-std::int64_t{r.getd()}, 4 * std::int64_t{r.getd()}))));
                      serie s = stored(f);
                      std::vector<std::int64_t> near;
                      for (const gd& m : f.p) near.push_back(m.getg());
                      for (const gd& m : f.q) near.push_back(m.getg());
                      auto values = [&near](const serie& t) {
                        std::string all;
                        for (std::int64_t g : near) all += show(oracle::value_of(t, g - 16, g + 16)) + " |";
                        return all;
                      };
                      const std::string before = values(s);
                      try {
                        s.canon();
                      } catch (const taille_incorrecte& x) {
                        EXPECT_EQ(x.erreur, 2) << fields(f);
                        EXPECT_EQ(values(s), before) << fields(f);
                        EXPECT_EQ(serie_internal::canonise(s), 0);
                        ++refused;
                        continue;
                      }
                      ++done;
                      EXPECT_EQ(values(s), before) << fields(f) << " gave " << fields(s);
                      for (const poly* P : {&s.getp(), &s.getq()})
                        for (unsigned int i = 0; i < P->getn(); ++i)
                          if (const exponent g = P->getpol(static_cast<int>(i)).getg(); g != INF)
                            near.push_back(g);
                      EXPECT_EQ(values(s), values(stored(f))) << fields(f) << " gave " << fields(s);
                      EXPECT_TRUE(is_canonical(s)) << fields(f);
                    }
                    return 0;
                  }),
                  "canon() near the range");
  EXPECT_GT(refused, 0);
  EXPECT_GT(done, 0);
}

// ---------------------------------------------------------------------------
// Canonical form: periods skewed to the range, far transients, long merges

// The values of s and of `reference` agree on a window of 64 around every g
// of `near`.  The enumeration clamps a d past 2^60 (a path-dependent value
// there), so both must only lie past 2^59 alike at such a g.
::testing::AssertionResult same_near(const serie& s, const serie& reference, const std::vector<std::int64_t>& near) {
  constexpr std::int64_t beyond = std::int64_t{1} << 59;
  auto far = [](std::int64_t d) { return d != oracle::POS && d > beyond; };
  for (std::int64_t g : near) {
    const oracle::Value a = oracle::value_of(s, g - 32, g + 32), b = oracle::value_of(reference, g - 32, g + 32);
    for (std::size_t i = 0; i < a.d.size(); ++i) {
      const bool same = far(a.d[i]) || far(b.d[i]) ? far(a.d[i]) && far(b.d[i]) : a.d[i] == b.d[i];
      if (!same) return ::testing::AssertionFailure() << "near g = " << g << ": " << show(a) << " against " << show(b);
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::int64_t> finite_gs(const serie& s) {
  std::vector<std::int64_t> gs;
  for (const poly* P : {&s.getp(), &s.getq()})
    for (unsigned int i = 0; i < P->getn(); ++i)
      if (const exponent g = P->getpol(static_cast<int>(i)).getg(); g != INF && g != MINF) gs.push_back(g);
  return gs;
}

// canon() of `form`: the value kept and a canonical form reached, or
// taille_incorrecte(2) with the value kept and the flag left 0.  Returns
// whether it was refused.
bool canon_right_or_refused(const Form& form) {
  serie s = stored(form);
  const serie in = stored(form);
  std::vector<std::int64_t> near = finite_gs(in);
  try {
    s.canon();
  } catch (const taille_incorrecte& x) {
    EXPECT_EQ(x.erreur, 2) << fields(form);
    EXPECT_TRUE(same_near(s, in, near)) << fields(form);
    EXPECT_EQ(serie_internal::canonise(s), 0) << fields(form);
    return true;
  }
  for (std::int64_t g : finite_gs(s)) near.push_back(g);
  EXPECT_TRUE(same_near(s, in, near)) << fields(form) << " gave " << fields(s);
  EXPECT_TRUE(is_canonical(s)) << fields(form);
  return false;
}

// Periods of 2^31 in one exponent and a few units in the other, with the
// transient and the pattern at the two ends of the range: E's monomials far
// along the period pass 64 bits (an index of 2^32 times a period of 2^31)
// before the merge ends; none of it wraps (the sanitizer build checks it).
TEST(Canon, PeriodsSkewedToTheRange) {
  const Form absorbed{{{2147483606, -2147480614}}, {{-2147483501, -2147480399}}, {1, 2147483646}};
  serie s = within_deadline(std::packaged_task<serie()>([&absorbed] {
                              serie t;
                              t.init(stored(absorbed).getp(), stored(absorbed).getq(), absorbed.r);
                              return t;
                            }),
                            "a transient absorbed 2^32 periods on");
  EXPECT_TRUE(has_form(s, {{}, {{-2147483501, -2147480399}}, {1, 2147483646}})) << fields(s);
  EXPECT_TRUE(same_near(s, stored(absorbed), {-2147483501, -2147483500, 2147483606}));

  std::mt19937 rng(20270119);
  auto uniform = [&rng](std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
  };
  int refused = 0, done = 0;
  within_deadline(std::packaged_task<int()>([&] {
                    for (int round = 0; round < 400; ++round) {
                      const std::int64_t wide = 2147483646 - uniform(0, 64), narrow = uniform(1, 4);
                      const bool g_wide = round % 2 == 1;
                      const gd r(static_cast<exponent>(g_wide ? wide : narrow), static_cast<exponent>(g_wide ? narrow : wide));
                      auto low = [&] { return static_cast<exponent>(-2147483646 + uniform(0, 4096)); };
                      auto high = [&] { return static_cast<exponent>(2147483646 - uniform(0, 4096)); };
                      Form f{{}, {}, r};
                      std::vector<gd> q{gd(low(), low())};
                      if (uniform(0, 1) == 1) q.push_back(gd(q[0].getg() + static_cast<exponent>(uniform(1, 3)), q[0].getd() + static_cast<exponent>(uniform(1, 3))));
                      f.q = q;
                      switch (uniform(0, 3)) {
                        case 0: f.p = {gd(high(), low())}; break;
                        case 1: f.p = {gd(low(), high())}; break;
                        case 2: f.p = {gd(high(), high())}; break;
                        default: break;
                      }
                      (canon_right_or_refused(f) ? refused : done) += 1;
                    }
                    return 0;
                  }),
                  "canon() of periods skewed to the range");
  EXPECT_GT(refused, 0);
  EXPECT_GT(done, 0);
}

// Transients of many copies that the fold passes, or of many monomials below
// a far vertical one: small ones in value in every build, and ones past the
// copy limit meet it at once (the builds that end the process are run end to
// end by the limits driver).
TEST(Canon, ManyCopiesBeforeTheTail) {
  const std::vector<CanonCase> small = {
      {"1000 passed copies", {{}, {{0, 0}, {1000, 3000}}, {1, 1}}, {{}, {}, {1, 1}}},
      {"1003 monomials before a vertical", {{}, {{0, 0}, {10028, INF}}, {10, 3}}, {{}, {}, {0, INF}}},
  };
  for (const CanonCase& c : small) {
    const serie s = within_deadline(std::packaged_task<serie()>([&c] {
                                      serie t = stored(c.in);
                                      t.canon();
                                      return t;
                                    }),
                                    c.what);
    EXPECT_EQ(s.getr(), c.out.r) << c.what;
    EXPECT_TRUE(is_canonical(s)) << c.what;
    std::vector<std::int64_t> near;
    for (std::int64_t g = 0; g <= 10100; g += 50) near.push_back(g);
    EXPECT_TRUE(same_near(s, stored(c.in), near)) << c.what;
  }
  EXPECT_EQ(within_deadline(std::packaged_task<serie()>([] {
                              serie t = stored({{}, {{0, 0}, {1000, 3000}}, {1, 1}});
                              t.canon();
                              return t;
                            }),
                            "1000 passed copies")
                .getp()
                .getn(),
            1000u);

  if constexpr (config::copy_limit_kind != config::CopyLimit::blocks_throw) {
    GTEST_SKIP() << "this build ends the process at its copy limit";
  } else {
    const std::vector<std::pair<const char*, Form>> past = {
        {"10^8 monomials before a vertical", {{}, {{0, 0}, {1000000028, INF}}, {10, 3}}},
        {"6 10^7 passed copies", {{}, {{0, 0}, {60000000, 180000000}}, {1, 1}}},
        {"2 10^8 passed copies", {{}, {{0, 0}, {200000000, 600000000}}, {1, 1}}},
    };
    for (const auto& [what, form] : past) {
      serie s = stored(form);
      const std::string before = fields(s);
      const int code = within_deadline(
          std::packaged_task<int()>([&s] { return kelo::testing::memoire_of([&s] { s.canon(); }); }), what);
      EXPECT_EQ(code, 0) << what;
      EXPECT_EQ(fields(s), before) << what;
      EXPECT_EQ(serie_internal::canonise(s), 0) << what;
    }
  }
}

// A pattern of n monomials spread over hundreds of periods, as a product of
// stars hands it to canon(): the fold passes ~n * 70 copies, most of them
// absorbed, and the transient keeps a few per monomial.  The merge costs what
// it keeps (it used to take minutes at n = 5 10^5).
serie spread_pattern(int n) {
  std::vector<gd> q;
  for (int i = 0; i < n; ++i) q.push_back(gd(7 * i, 150 * i + (i * i) % 13));
  return serie(poly(), testforms::as_given(q), gd(1000, 20000));
}

TEST(Canon, PatternSpreadOverManyPeriods) {
  const serie in = spread_pattern(20000);
  const serie s = within_deadline(std::packaged_task<serie()>([&in] {
                                    serie t = in;
                                    t.canon();
                                    return t;
                                  }),
                                  "a pattern of 20000 monomials over 140 periods");
  EXPECT_TRUE(is_canonical(s));
  std::vector<std::int64_t> near;
  const std::vector<std::int64_t> gs = finite_gs(s);
  for (std::size_t i = 0; i < gs.size(); i += gs.size() / 40 + 1) near.push_back(gs[i]);
  near.push_back(gs.back());
  near.push_back(140000);
  EXPECT_TRUE(same_near(s, in, near));
}

}  // namespace

// ---------------------------------------------------------------------------
// Products of monomial stars of nearly equal slopes, as the star of a
// polynomial forms them: (1004,25018)* (x) (1005,25037)* has a transient of
// 503 506 monomials (one per passed copy, the copies of the pattern's
// monomials interleaved), and its product by (1012,25043)* folds that
// transient as a pattern over hundreds of periods.  Each build gives its
// copy limit's outcome at once, or the value.

namespace kv = kelo::testing;

namespace {

constexpr std::uint64_t kStarProductTransient = 503506;

serie star_product(const std::vector<gd>& periods) {
  serie result = star(periods[0]);
  for (std::size_t i = 1; i < periods.size(); ++i) {
    serie s = star(periods[i]);
    result = otimes(s, result);
  }
  return result;
}

// A 3x3 matrix whose star spends its time in large canonical forms: its last step takes the star of a diagonal
// entry whose q (+) r is a polynomial of 145 monomials of nearly equal slopes
// (a product of 145 monomial stars, each a canonical form of a transient of
// about 5.7 10^5 monomials), and whose p holds a monomial of negative g.
smatrix nearly_equal_slopes_matrix() {
  smatrix A(3, 3);
  serie a00;
  a00.init(epsilon, gd(1007, 24997), gd(7, 6));
  A(0, 0) = a00;
  A(0, 1) = gd(2, 1);
  A(0, 2) = gd(2, 8);
  A(1, 1) = gd(1, 0);
  A(1, 2) = gd(3, 6);
  poly a20;
  const std::vector<gd> m = {{1, 3}, {3, 16}, {-5, 13}, {-4, 32}, {11, 18}, {15, 3}, {16, 5}};
  a20.init(static_cast<unsigned int>(m.size()), m.data(), 0);
  A(2, 0) = a20;
  A(2, 1) = gd(1, 6);
  A(2, 2) = gd(0, 8);
  return A;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

}  // namespace

TEST(CanonOfProductsOfStars, NearlyEqualSlopesAtOnceOrAtTheCopyLimit) {
  const std::vector<gd> two = {{1004, 25018}, {1005, 25037}};
  const std::vector<gd> three = {{1004, 25018}, {1005, 25037}, {1012, 25043}};
  if (kv::outcome_of_copy(kStarProductTransient) == kv::LimitOutcome::exits_10) {
    EXPECT_EXIT(kv::run_to_exit([&] { star_product(two); }), ::testing::ExitedWithCode(10),
                kv::copy_limit_pattern());
    return;
  }
  ASSERT_EQ(kv::outcome_of_copy(kStarProductTransient), kv::LimitOutcome::answers);
  const serie s2 = within_deadline(std::packaged_task<serie()>([&] { return star_product(two); }), "two stars", 5);
  EXPECT_EQ(s2.getp().getn(), kStarProductTransient);
  EXPECT_TRUE(is_canonical(s2));
  // In value on the first periods, against the product of the stars' values.
  constexpr std::int64_t H = 12000;
  kv::Value v = kv::value_of(star(three[0]), 0, H);
  for (std::size_t i = 1; i < three.size(); ++i) {
    const kv::Value vi = kv::value_of(star(three[i]), 0, H);
    v = kv::vproduct(v, vi);
    if (i == 1) {
      EXPECT_TRUE(kv::value_of(s2, 0, H).d == v.d) << "two stars";
    }
  }
  // The third product multiplies the transient by e: a polynomial product
  // of 503 506 pairs, past the product limit of star_pairwise.
  // (The sorted builds with such a limit stop at the copy limit before.)
  if constexpr (config::product == config::Product::pairwise && config::product_limit != 0 &&
                config::product_limit < kStarProductTransient) {
    EXPECT_EXIT(kv::run_to_exit([&] { star_product(three); }), ::testing::ExitedWithCode(1),
                kv::literal(config::active.product_message_head));
    return;
  }
  const serie s3 = within_deadline(std::packaged_task<serie()>([&] { return star_product(three); }), "three stars", 5);
  EXPECT_TRUE(is_canonical(s3));
  EXPECT_TRUE(kv::value_of(s3, 0, H).d == v.d) << "three stars";
}

// The matrix star ends with each build's documented outcome: the copy limit
// of the builds that count monomials (a transient past 128 000 or 51 200),
// the pairwise product's limit in star_pairwise, the product limit in the
// idempotence build once the star of the 145 monomials is formed, and in
// the builds with the earlier star the non-causal text of the star of p
// (which holds (-3,21)), after the star of q (+) r.  The last two form
// about 150 canonical forms of 5.7 10^5 monomials: not run under the
// sanitizers.
TEST(CanonOfProductsOfStars, MatrixOfNearlyEqualSlopes) {
  using config::CopyLimit;
  if constexpr (config::star_poly == config::StarPoly::earlier) {
    if (kSanitized) {
      GTEST_SKIP() << "about 150 canonical forms of 5.7 10^5 monomials";
    }
    const std::string thrown = within_deadline(std::packaged_task<std::string()>([] {
                                                 try {
                                                   smatrix A = nearly_equal_slopes_matrix();
                                                   star(A);
                                                 } catch (const char* text) {
                                                   return std::string(text);
                                                 }
                                                 return std::string("no exception");
                                               }),
                                               "matrix star", 60);
    EXPECT_EQ(thrown, "Star of non causal polynomial is prohibited\n");
  } else if constexpr (config::product == config::Product::pairwise) {
    EXPECT_EXIT(kv::run_to_exit([] {
                  smatrix A = nearly_equal_slopes_matrix();
                  star(A);
                }),
                ::testing::ExitedWithCode(1), kv::literal(config::active.product_message_head));
  } else if constexpr (config::star_idempotence_shortcut) {
    if (kSanitized) {
      GTEST_SKIP() << "about 300 canonical forms of 5.7 10^5 monomials";
    }
    EXPECT_EXIT(kv::run_to_exit([] {
                  alarm(60);  // in place of run_to_exit's 20 s
                  smatrix A = nearly_equal_slopes_matrix();
                  star(A);
                }),
                ::testing::ExitedWithCode(1), kv::product_limit_pattern());
  } else {
    EXPECT_EXIT(kv::run_to_exit([] {
                  smatrix A = nearly_equal_slopes_matrix();
                  star(A);
                }),
                ::testing::ExitedWithCode(10), kv::copy_limit_pattern());
  }
}
