// Polynomials: storage in blocks, the copy routine and its limits, the simple
// form, array edits, monomial arrays (merge, comparisons, quicksort), sums
// and products.  Compiled once per build profile; the cases that differ by
// profile read the profile's settings.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <functional>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fault_allocation.h"
#include "internal.h"
#include "poly.h"
#include "vars.h"

// Refusal of one chosen allocation: the library obtains its monomial
// storage and work tables through the nothrow array form of new; once
// armed, the one numbered `refuse_at` (counting from 0) returns no storage.
namespace {
long refuse_at = -1;  // -1: refuse nothing
long allocations = 0;
}  // namespace

bool fault::refuse(std::size_t, bool nothrow_array) {
  return nothrow_array && refuse_at >= 0 && allocations++ == refuse_at;
}

using namespace kelo;

namespace {

constexpr exponent P = plus_infinity;
constexpr exponent M = minus_infinity;

std::vector<gd> monomials(const poly& p) {
  std::vector<gd> v;
  for (unsigned int i = 0; i < p.getn(); ++i) v.push_back(p.getpol(static_cast<int>(i)));
  return v;
}

poly raw(const std::vector<gd>& v) {  // loaded as given, not simplified
  poly p;
  p.init(static_cast<unsigned int>(v.size()), v.data(), 1);
  return p;
}

poly simple_of(const std::vector<gd>& v) {
  poly p;
  p.init(static_cast<unsigned int>(v.size()), v.data(), 0);
  return p;
}

std::string text(const poly& p) {
  std::ostringstream out;
  out << p;
  return out.str();
}

bool operator==(const std::vector<gd>& a, const std::vector<gd>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const gd& x, const gd& y) { return x == y; });
}

::testing::AssertionResult holds(const poly& p, const std::vector<gd>& expected) {
  if (monomials(p) == expected) return ::testing::AssertionSuccess();
  std::ostringstream want;
  for (const gd& m : expected) want << m << ";";
  return ::testing::AssertionFailure() << "holds" << text(p) << " instead of" << want.str();
}

const gd Eps = epsilon;

TEST(Poly, ZeroPolynomialAndAdd) {
  poly p;
  EXPECT_EQ(text(p), " g^2147483647 d^-2147483647");
  EXPECT_EQ(poly_internal::simple(p), 1u);
  p.add(gd(1, 2));
  EXPECT_TRUE(holds(p, {Eps, {1, 2}}));
  EXPECT_EQ(poly_internal::simple(p), 0u);
  EXPECT_EQ(text(p), " g^2147483647 d^-2147483647+ g^1 d^2");
  p.simpli();
  EXPECT_TRUE(holds(p, {{1, 2}}));
  p.add(epsilon);  // ignored, flag included
  EXPECT_EQ(poly_internal::simple(p), 1u);
}

TEST(Poly, SimpleForm) {
  struct Case {
    std::vector<gd> in, out;
  };
  const std::vector<Case> cases = {
      {{{3, 7}, {1, 2}, {2, 5}, {2, 1}}, {{1, 2}, {2, 5}, {3, 7}}},
      {{{M, 4}, {1, 2}}, {Top}},
      {{{M, M}, {1, 2}}, {{1, 2}}},
      {{{2, 3}, {P, 7}}, {{2, 3}}},
      {{{3, M}, {5, 2}}, {{5, 2}}},
      {{{P, 5}}, {Eps}},
      {{{1, 5}, {2, 3}, {4, P}, {6, P}}, {{1, 5}, {4, P}}},
      {{{2, 2}, {2, 2}, {2, 9}, {1, 1}}, {{1, 1}, {2, 9}}},
      {{Eps, Eps}, {Eps}},
  };
  for (const auto& c : cases) {
    poly p = raw(c.in);
    p.simpli();
    EXPECT_TRUE(holds(p, c.out));
    EXPECT_EQ(poly_internal::simple(p), 1u);
  }
}

TEST(Poly, SimpleFormOfRandomArraysIsTheStaircaseOfTheirValue) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::vector<gd> v;
    const int count = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < count; ++i) v.emplace_back(static_cast<exponent>(rng() % 12), static_cast<exponent>(rng() % 12));
    if (round % 2 == 1) {  // in order but for a few monomials at the end, as after add()
      const int tail = std::min(count, static_cast<int>(rng() % 11));
      std::sort(v.begin(), v.end() - tail, mycompgd);
    }
    poly p = raw(v);
    p.simpli();
    // Expected: for each g, keep (g, max d at or before g) when it exceeds the previous.
    std::vector<gd> expected;
    for (exponent g = 0; g < 12; ++g) {
      exponent best = M;
      for (const gd& m : v)
        if (m.getg() <= g) best = std::max(best, m.getd());
      if (best != M && (expected.empty() || best > expected.back().getd())) expected.emplace_back(g, best);
    }
    ASSERT_TRUE(holds(p, expected));
  }
}

TEST(Poly, ArrayEdits) {
  poly one(gd(4, 4));
  one.popj(0);
  EXPECT_TRUE(holds(one, {Eps}));
  poly three = raw({{1, 1}, {2, 2}, {3, 3}});
  three.popj(5);
  EXPECT_TRUE(holds(three, {{1, 1}, {2, 2}, {3, 3}}));
  three.popj(1);
  EXPECT_TRUE(holds(three, {{1, 1}, {3, 3}}));
  three.pop();
  EXPECT_TRUE(holds(three, {{1, 1}}));
  three.pop();
  EXPECT_TRUE(holds(three, {Eps}));
}

TEST(Poly, EmptyPolynomial) {
  poly p(gd(1, 1));
  testing::internal::CaptureStdout();
  p.init(0, nullptr, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), config::active.init_diagnostic);
  EXPECT_EQ(p.getn(), 0u);
  EXPECT_EQ(text(p), "");
  EXPECT_FALSE(poly_internal::has_storage(p));
  p.pop();  // nothing to remove
  p.popj(0);
  p.simpli();
  EXPECT_EQ(p.getn(), 0u);
  poly copy(p);
  EXPECT_EQ(copy.getn(), 0u);
  EXPECT_EQ(poly_internal::simple(copy), 0u);  // every field starts initialised
  // Operations read it as the zero polynomial.
  poly q = raw({{1, 2}, {3, 4}});
  EXPECT_TRUE(holds(oplus(p, q), {{1, 2}, {3, 4}}));
  poly product = otimes(p, q);
  product.simpli();
  EXPECT_TRUE(holds(product, {Eps}));
  EXPECT_TRUE(holds(otimes(p, gd(1, 1)), {Eps}));
  p.add(gd(5, 6));
  EXPECT_EQ(poly_internal::nblock(p), 1u);
  EXPECT_TRUE(holds(p, {{5, 6}}));
}

TEST(Poly, EqualityIsOnStoredForm) {
  poly a = raw({{1, 2}, {2, 3}});
  poly b = simple_of({{1, 2}, {2, 3}});
  EXPECT_EQ(a == b, 1);
  EXPECT_EQ(raw({{2, 3}, {1, 2}}) == a, 0);
  EXPECT_EQ(raw({{1, 2}}) == a, 0);
}

TEST(Poly, AssignmentAndConstructors) {
  poly a = raw({{1, 2}, {2, 3}});
  a = a;
  EXPECT_TRUE(holds(a, {{1, 2}, {2, 3}}));
  a = gd(P, 5);  // stored unchanged, flagged simple
  EXPECT_TRUE(holds(a, {{P, 5}}));
  EXPECT_EQ(poly_internal::simple(a), 1u);
  a = a.getpol(0);  // from its own array
  EXPECT_TRUE(holds(a, {{P, 5}}));
  const gd v[] = {{3, 3}, {1, 1}};
  poly b(2, v);
  EXPECT_TRUE(holds(b, {{1, 1}, {3, 3}}));
  poly c(7, 8);
  EXPECT_TRUE(holds(c, {{7, 8}}));
  poly d;
  d.init(3, 4)(1, 1)(6, 9);
  EXPECT_TRUE(holds(d, {{1, 1}, {3, 4}, {6, 9}}));
  // Deep copies: changing one leaves the other.
  poly e2(d);
  e2.add(gd(9, 12));
  EXPECT_EQ(d.getn(), 3u);
}

TEST(Poly, BlocksGrowWholeAndAnExactMultipleGetsOneMore) {
  const unsigned int block = config::poly_block;
  std::vector<gd> v;
  for (unsigned int i = 0; i < block; ++i) v.emplace_back(static_cast<exponent>(i), static_cast<exponent>(i));
  poly p;
  p.init(block, v.data(), 3);
  EXPECT_EQ(poly_internal::nblock(p), 2u);
  poly q;
  for (unsigned int i = 0; i < block; ++i) q.add(v[i]);  // epsilon first, then block monomials
  EXPECT_EQ(q.getn(), block + 1);
  EXPECT_EQ(poly_internal::nblock(q), 2u);
  // A copy that fits the blocks already held keeps the array.
  p = raw({{1, 1}});
  EXPECT_EQ(poly_internal::nblock(p), 2u);
}

TEST(Poly, CopyPastTheBlockLimitThrowsAndKeepsTheOldValue) {
  if constexpr (config::copy_limit_kind != config::CopyLimit::blocks_throw) {
    GTEST_SKIP() << "this build ends the process at its copy limit";
  } else {
    const unsigned int limit = config::copy_limit_blocks * config::poly_block;
    std::vector<gd> big(limit);  // needs limit / block + 1 blocks: one too many
    poly p = raw({{1, 2}, {3, 4}});
    try {
      p.init(limit, big.data(), 1);
      FAIL() << "no exception";
    } catch (mem_limite m) {
      EXPECT_EQ(m.memoire, 0);
    }
    EXPECT_TRUE(holds(p, {{1, 2}, {3, 4}}));
    EXPECT_EQ(poly_internal::nblock(p), 1u);
    p.init(limit - 1, big.data(), 1);  // exactly 10000 blocks: passes
    EXPECT_EQ(p.getn(), limit - 1);
    forcage = 1;  // lifts the limit
    poly lifted;
    lifted.init(limit + 5, std::vector<gd>(limit + 5).data(), 1);
    forcage = 0;
    EXPECT_EQ(lifted.getn(), limit + 5);
  }
}

TEST(MonomialArrays, Merge) {
  struct Case {
    std::vector<gd> a, b, out;
  };
  const std::vector<Case> cases = {
      {{{1, 1}, {3, 3}}, {{2, 2}, {3, 5}}, {{1, 1}, {2, 2}, {3, 5}}},
      {{{1, 5}}, {{2, 3}}, {{1, 5}}},
      {{Eps}, {Eps}, {Eps}},
      {{Top}, {{2, 3}}, {Top}},
      {{{4, 1}}, {{4, 7}}, {{4, 7}}},
      {{}, {{1, 1}, {2, 2}}, {{1, 1}, {2, 2}}},
      {{{1, 1}, {2, 0}, {3, 4}}, {}, {{1, 1}, {3, 4}}},
      {{}, {}, {Eps}},
  };
  for (const auto& c : cases) {
    std::vector<gd> out(c.a.size() + c.b.size() + 1);
    gd* end = mymerge(c.a.data(), c.a.data() + c.a.size(), c.b.data(), c.b.data() + c.b.size(), out.data());
    out.resize(static_cast<std::size_t>(end - out.data()));
    EXPECT_TRUE(out == c.out);
  }
}

TEST(MonomialArrays, Comparisons) {
  EXPECT_TRUE(mycompgd(gd(1, 5), gd(1, 3)));
  EXPECT_FALSE(mycompgd(gd(1, 3), gd(1, 5)));
  EXPECT_FALSE(mycompgd(gd(1, 3), gd(1, 3)));
  const gd a(1, 3), b(1, 3), c(1, 5), d(2, 0);
  EXPECT_EQ(compgd(&a, &b), config::compgd_ties_first ? -1 : 0);
  EXPECT_EQ(compgd(&c, &a), -1);
  EXPECT_EQ(compgd(&a, &c), 0);  // never 1 for equal g
  EXPECT_EQ(compgd(&a, &d), -1);
  EXPECT_EQ(compgd(&d, &a), 1);
}

TEST(MonomialArrays, QuicksortSortsInTheSortOrder) {
  std::mt19937 rng(3);
  for (int round = 0; round < 200; ++round) {
    std::vector<gd> v;
    const int count = static_cast<int>(rng() % 60);
    for (int i = 0; i < count; ++i) v.emplace_back(static_cast<exponent>(rng() % 8), static_cast<exponent>(rng() % 8));
    std::vector<gd> expected = v;
    std::sort(expected.begin(), expected.end(), mycompgd);
    qsort_gd(v.data(), 0, count - 1, compgd);
    ASSERT_TRUE(v == expected);
  }
  qsort_gd(nullptr, 0, -1, compgd);  // empty: nothing happens
}

// Long arrays with few distinct monomials (runs of equal ones), ordered,
// reversed or shuffled, sorted by qsort_gd with compgd and with a comparison
// of its own (the reverse order, through the general path), against
// std::sort.
TEST(MonomialArrays, QuicksortOnManyEqualMonomials) {
  auto reverse = [](const void* p1, const void* p2) { return compgd(p2, p1) == -1 ? -1 : 0; };
  std::mt19937 rng(5);
  for (int distinct : {1, 2, 3, 50}) {
    std::vector<gd> v;
    for (int i = 0; i < 3000; ++i) v.emplace_back(static_cast<exponent>(i % distinct), static_cast<exponent>(i % 3));
    std::vector<gd> expected = v;
    std::sort(expected.begin(), expected.end(), mycompgd);
    std::vector<gd> reversed(expected.rbegin(), expected.rend());
    for (int arrangement = 0; arrangement < 3; ++arrangement) {
      SCOPED_TRACE(::testing::Message() << distinct << " distinct, arrangement " << arrangement);
      std::vector<gd> w = arrangement == 0 ? expected : arrangement == 1 ? reversed : v;
      if (arrangement == 2) std::shuffle(w.begin(), w.end(), rng);
      std::vector<gd> x = w;
      qsort_gd(w.data(), 0, static_cast<int>(w.size()) - 1, compgd);
      EXPECT_TRUE(w == expected);
      qsort_gd(x.data(), 0, static_cast<int>(x.size()) - 1, reverse);
      EXPECT_TRUE(x == reversed);
    }
  }
}

// Sorts a run already in order on a thread with a small stack: first-element
// pivots split off one element at a time, and a sort that recursed once per
// element would overflow it.
void* sort_sorted_run(void* arg) {
  auto& v = *static_cast<std::vector<gd>*>(arg);
  qsort_gd(v.data(), 0, static_cast<int>(v.size()) - 1, compgd);
  return nullptr;
}

TEST(MonomialArrays, QuicksortOnALongSortedRunKeepsTheStackSmall) {
  std::vector<gd> v;
  for (int i = 0; i < 8000; ++i) v.emplace_back(i, i);
  const std::vector<gd> expected = v;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, sort_sorted_run, &v), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_TRUE(v == expected);
}

TEST(PolySum, Cases) {
  poly a = raw({{1, 1}, {3, 3}});
  poly b = raw({{2, 2}, {3, 5}});
  poly s = oplus(a, b);
  EXPECT_TRUE(holds(s, {{1, 1}, {2, 2}, {3, 5}}));
  EXPECT_EQ(poly_internal::simple(s), 1u);
  EXPECT_EQ(poly_internal::simple(a), 1u);  // operands simplified in place

  poly zero, top(Top), p = raw({{4, 1}, {1, 0}});
  EXPECT_TRUE(holds(oplus(zero, p), {{1, 0}, {4, 1}}));
  EXPECT_TRUE(holds(oplus(top, p), {Top}));
  EXPECT_TRUE(holds(oplus(epsilon, gd(1, 2)), {{1, 2}}));
  poly q(gd(1, 2));
  EXPECT_TRUE(holds(oplus(q, gd(P, 5)), {{1, 2}, {P, 5}}));  // the monomial enters unchanged

  poly c = raw({{0, 4}}), d = raw({{5, 9}, {2, 1}});
  EXPECT_TRUE(holds(oplus(a, b, c), {{0, 4}, {3, 5}}));
  EXPECT_TRUE(holds(oplus(a, b, c, d), {{0, 4}, {3, 5}, {5, 9}}));
}

TEST(PolyProduct, Cases) {
  poly a = raw({{0, 1}, {2, 3}});
  poly b = raw({{1, 1}, {4, 2}});
  EXPECT_TRUE(holds(otimes(a, b), {{1, 2}, {3, 4}, {6, 5}}));
  poly zero;
  poly three = raw({{1, 1}, {2, 2}, {3, 3}});
  poly z = otimes(zero, three);
  z.simpli();
  EXPECT_TRUE(holds(z, {Eps}));
  poly top(Top);
  poly t = otimes(top, three);
  t.simpli();
  EXPECT_TRUE(holds(t, {Top}));

  poly m = raw({{1, 1}, {2, 3}});
  EXPECT_TRUE(holds(otimes(m, gd(2, 2)), {{3, 3}, {4, 5}}));
  EXPECT_TRUE(holds(otimes(m, epsilon), {Eps}));
  poly n = raw({{1, 2}, {3, 4}});
  EXPECT_TRUE(holds(otimes(n, gd(0, P)), {{1, P}}));
  poly single(gd(P, 5));
  poly prod = otimes(gd(1, 1), single);  // one monomial: its product, unchanged
  EXPECT_TRUE(holds(prod, {{P, 6}}));
  EXPECT_EQ(poly_internal::simple(prod), 1u);
}

// The product by a monomial is the simple form after each product added:
// a staircase shifted by a finite monomial stays one, but products that wrap
// past the largest g or land on a sentinel, or a first product with
// d = -inf, are simplified as they come; and the array grows one block at a
// time as the products are added.
TEST(PolyProduct, ByAMonomialAsTheProductsAreAdded) {
  struct Case {
    std::vector<gd> p;
    gd m;
    std::vector<gd> expected;
  };
  const std::vector<Case> cases = {
      {{{1, 1}, {5, 5}, {9, 8}}, {10, 2}, {{11, 3}, {15, 7}, {19, 10}}},
      {{{1, 1}, {5, 5}, {2147483640, 10}}, {10, 0}, {{-2147483646, 10}}},
      // (P, 10) is dropped, then (M, 12) makes the Top polynomial
      {{{1, 1}, {5, 5}, {2147483637, 10}, {2147483639, 12}}, {10, 0}, {Top}},
      {{{1, -2147483646}, {2, 5}, {3, 6}}, {0, -1}, {{2, 4}, {3, 5}}},
      {{{1, 1}, {2, 3}}, {-1, -1}, {{0, 0}, {1, 2}}},
      // (P, 1) alone is kept as it is, then dominated by (-2^31, 3)
      {{{1, 1}, {2, 3}}, {2147483646, 0}, {{-2147483647 - 1, 3}}},
  };
  for (const Case& c : cases) {
    poly p = simple_of(c.p);
    SCOPED_TRACE(text(p));
    poly r = otimes(p, c.m);
    EXPECT_TRUE(holds(r, c.expected));
    EXPECT_EQ(poly_internal::simple(r), 1u);
  }
  std::vector<gd> v;
  for (unsigned int i = 0; i < 2 * config::poly_block; ++i) v.emplace_back(static_cast<exponent>(i), static_cast<exponent>(i));
  poly p = simple_of(v);
  EXPECT_EQ(poly_internal::nblock(p), 3u);  // a copy of a multiple of the block gets one more
  poly r = otimes(p, gd(1, 1));
  EXPECT_EQ(r.getn(), 2 * config::poly_block);
  EXPECT_EQ(poly_internal::nblock(r), 2u);
  EXPECT_TRUE(holds(r, monomials(frac(p, gd(-1, -1)))));
}

// With operands that hold monomials, the first allocation refused after the
// result's own block is the operation's work storage, with its own code and
// message: nothing else is obtained before it.
TEST(PolyStorage, TheFirstRefusalAfterTheResultIsTheWorkStorage) {
  struct Case {
    const char* name;
    long refused;
    int code;
    std::string message;
    std::function<void(poly&, poly&)> op;
  };
  const bool pairwise = config::product == config::Product::pairwise;
  const std::vector<Case> cases = {
      {"sum", 1, 6, "poly::oplus(const poly &, poly &)\n", [](poly& a, poly& b) { oplus(a, b); }},
      {"sum of three", 1, 7, "poly::oplus(const poly &,const poly &,const poly &)\n",
       [](poly& a, poly& b) { oplus(a, b, a); }},
      {"sum of three, second array", 2, 7, "", [](poly& a, poly& b) { oplus(a, b, a); }},
      {"sum of four", 1, 7, "poly::oplus(const poly &,const poly &,const poly &,const poly &)\n",
       [](poly& a, poly& b) { oplus(a, b, b, a); }},
      {"product", 1, 9, pairwise ? "poly::otimes(const poly &,const poly &) - 5\n" : "",
       [](poly& a, poly& b) { otimes(a, b); }},
      {"meet", 1, 9, "poly::inf(const poly &,const poly &)\n", [](poly& a, poly& b) { inf(a, b); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    poly a = simple_of({{0, 1}, {2, 3}, {5, 6}});
    poly b = simple_of({{1, 2}, {4, 7}});
    int code = -1;
    testing::internal::CaptureStdout();
    allocations = 0;
    refuse_at = c.refused;
    try {
      c.op(a, b);
    } catch (const mem_limite& x) {
      code = x.memoire;
    }
    refuse_at = -1;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_EQ(code, c.code);
  }
}

TEST(PolyProduct, OperandsSimplifiedOrNotByBuild) {
  poly a = raw({{2, 3}, {0, 1}, {2, 3}});
  poly b = raw({{4, 2}, {1, 1}});
  poly r = otimes(a, b);
  r.simpli();
  EXPECT_TRUE(holds(r, {{1, 2}, {3, 4}, {6, 5}}));
  const bool simplifies = config::product == config::Product::pairwise || config::product_simplifies_operands;
  EXPECT_EQ(a.getn(), simplifies ? 2u : 3u);
  EXPECT_EQ(poly_internal::simple(b), simplifies ? 1u : 0u);
}

TEST(PolyProduct, PairwiseMergeOfOneRowKeepsTheRawRow) {
  poly one(gd(2, 2));
  poly two = raw({{1, 1}, {2, 3}});
  poly r = otimes(one, two);
  EXPECT_TRUE(holds(r, {{3, 3}, {4, 5}}));
  if constexpr (config::product == config::Product::pairwise) {
    EXPECT_EQ(poly_internal::simple(r), 0u);
    poly zero;
    poly three = raw({{1, 1}, {2, 2}, {3, 3}});
    EXPECT_TRUE(holds(otimes(zero, three), {Eps, Eps, Eps}));
  }
}

TEST(PolyProduct, AgreesWithTheStaircaseOfAllProducts) {
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    std::vector<gd> va, vb;
    const int ca = 1 + static_cast<int>(rng() % 9), cb = 1 + static_cast<int>(rng() % 9);
    for (int i = 0; i < ca; ++i) va.emplace_back(static_cast<exponent>(rng() % 20), static_cast<exponent>(rng() % 20));
    for (int i = 0; i < cb; ++i) vb.emplace_back(static_cast<exponent>(rng() % 20), static_cast<exponent>(rng() % 20));
    if (round % 4 == 3) {
      // Longer staircases, so that the pairwise merge runs over several
      // levels, with lone runs and reused buffers.
      for (std::vector<gd>* v : {&va, &vb}) {
        v->clear();
        exponent g = 0, d = 0;
        for (int i = 1 + static_cast<int>(rng() % 70); i > 0; --i) {
          g += 1 + static_cast<exponent>(rng() % 4);
          d += 1 + static_cast<exponent>(rng() % 4);
          v->emplace_back(g, d);
        }
      }
    }
    std::vector<gd> all;
    for (const gd& x : va)
      for (const gd& y : vb) all.push_back(otimes(x, y));
    poly expected = raw(all);
    expected.simpli();
    poly a = raw(va), b = raw(vb);
    poly r = otimes(a, b);
    r.simpli();
    ASSERT_TRUE(holds(r, monomials(expected)));
  }
}

}  // namespace
