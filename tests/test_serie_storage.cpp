// The canonical form under storage failure: each allocation made while
// canon() (or an operation that canonicalises its operands) runs is refused
// in turn, and the series keeps its value whatever is thrown; the failed call
// leaves it not flagged canonical, and the next canon() completes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <new>
#include <set>
#include <streambuf>
#include <string>
#include <vector>

#include "fault_allocation.h"
#include "forms.h"
#include "internal.h"
#include "serie.h"
#include "value.h"
#include "vars.h"

// Allocation faults: once armed, the allocation numbered `refused` (counting
// from 0) fails, whatever its form.
namespace fault {
long refused = -1;  // -1: disarmed
long seen = 0;
bool refuse(std::size_t, bool) { return refused >= 0 && seen++ == refused; }
}  // namespace fault

using namespace kelo;
using testforms::fields;
using testforms::Form;
using testforms::show;
using testforms::stored;

namespace {

constexpr exponent INF = plus_infinity;

std::string value(const serie& s) { return show(kelo::testing::value_of(s, 0, 120)); }

// The library's diagnostics before a throw go to the standard output; this
// swallows them without obtaining storage while an allocation may fail.
class Discard : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

// A pattern of 40 monomials spread over several periods (pruned, folded and
// pushed past p by the direct steps).
Form long_pattern() {
  Form f{{{0, 1}, {3, 40}}, {}, {5, 7}};
  for (exponent i = 0; i < 40; ++i) f.q.push_back(gd(2 + 3 * i, 2 + 4 * i + (i % 3)));
  return f;
}

struct Case {
  const char* what;
  Form in;
};

// What `op` gives with the allocation numbered k refused and the standard
// output discarded: kCompleted, kBadAlloc (a refused standard allocation
// passed through), or the code of the mem_limite thrown.
constexpr int kCompleted = -1, kBadAlloc = -2;
int with_refusal(long k, const std::function<void()>& op) {
  Discard sink;
  std::streambuf* out = std::cout.rdbuf(&sink);
  int code = kCompleted;
  fault::seen = 0;
  fault::refused = k;
  try {
    op();
  } catch (const mem_limite& x) {
    code = x.memoire;
  } catch (const std::bad_alloc&) {
    code = kBadAlloc;
  }
  fault::refused = -1;
  std::cout.rdbuf(out);
  return code;
}

// Runs `op` on the series built from each case with the k-th allocation
// refused, for k = 0, 1, ... until it completes.  `op` ends with s canonical;
// when `flag_kept` is set, a failed op leaves s not flagged canonical.
void each_refusal(const std::vector<Case>& cases, const std::function<void(serie&)>& op, bool flag_kept) {
  const std::set<int> codes = {1, 2, 3, 4, 5, 6, 7, 11, 12};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    serie expected = stored(c.in);
    op(expected);
    bool completed = false;
    long k = 0;
    for (; k < 100000 && !completed; ++k) {
      serie s = stored(c.in);
      const std::string before = value(s);
      int code = with_refusal(k, [&] { op(s); });
      completed = code == kCompleted;
      if (code == kBadAlloc) code = 0;  // a refused standard allocation, passed through
      ASSERT_EQ(value(s), before) << "refusal " << k << " (code " << code << "): " << fields(s);
      if (completed) {
        EXPECT_EQ(s == expected, 1) << fields(s) << " against " << fields(expected);
        break;
      }
      EXPECT_TRUE(code == 0 || codes.count(code) == 1) << "refusal " << k << ": code " << code;
      if (flag_kept) {
        EXPECT_EQ(serie_internal::canonise(s), 0) << "refusal " << k;
      }
      s.canon();
      EXPECT_EQ(s == expected, 1) << "after refusal " << k << ": " << fields(s) << " against " << fields(expected);
    }
    EXPECT_TRUE(completed);
  }
}

const std::vector<Case> kCases = {
    {"push the pattern past p", {{{5, 1}, {6, 10}}, {{4, 5}}, {1, 1}}},
    {"fold, halve the period, pull back", {{}, {{0, 0}, {1, 3}, {2, 5}}, {2, 4}}},
    {"a reduction by 3", {{}, {{0, 0}, {1, 2}, {3, 3}, {4, 5}, {6, 6}, {7, 8}}, {9, 9}}},
    {"unsorted operands", {{{1, 1}, {0, 0}}, {{3, 2}, {2, 2}}, {5, 5}}},
    {"a long pattern", long_pattern()},
    {"vertical monomial, proper period", {{}, {{0, 0}, {3, INF}}, {1, 1}}},
    {"period (2,0)", {{{0, 0}, {5, 3}}, {{1, 2}}, {2, 0}}},
    {"period (2,+inf)", {{{0, 0}, {4, 9}}, {{1, 2}}, {2, INF}}},
    {"period (0,7)", {{{0, 0}, {5, 3}}, {{1, 2}}, {0, 7}}},
    {"zero q", {{{2, 3}, {0, 0}}, {}, {1, 1}}},
    {"a zero-valued pattern monomial", {{{0, 0}}, {{INF, 5}}, {1, 1}}},
};

TEST(CanonStorage, EachRefusedAllocationKeepsTheValue) {
  each_refusal(kCases, [](serie& s) { s.canon(); }, true);
}

// A series operation canonicalises its operands in place: a failure inside
// it leaves them with their values.
TEST(CanonStorage, AFailedSumKeepsItsOperands) {
  serie other = stored({{}, {{1, 1}}, {2, 3}});
  const std::string before = value(other);
  each_refusal(
      kCases,
      [&other, &before](serie& s) {
        try {
          serie sum = oplus(s, other);
        } catch (...) {
          fault::refused = -1;
          EXPECT_EQ(value(other), before);
          throw;
        }
        s.canon();
      },
      false);
}

// The star of a series that ends vertically gathers the staircase below the
// vertical monomial: a refused allocation there is a mem_limite, never a
// std::bad_alloc, and the next star completes.
TEST(StarStorage, AStarBelowAVerticalMonomialReportsItsStorage) {
  const std::vector<Form> cases = {
      {{}, {{0, 0}, {300, INF}}, {1, 1}},
      {{{2, 3}}, {{5, 9}, {40, INF}}, {1, 1}},
  };
  for (const Form& f : cases) {
    serie in = stored(f);
    const serie expected = star(in);
    bool completed = false;
    for (long k = 0; k < 100000 && !completed; ++k) {
      serie s = stored(f);
      serie t;
      const int code = with_refusal(k, [&] { t = star(s); });
      completed = code == kCompleted;
      if (completed) EXPECT_EQ(t == expected, 1) << fields(t);
      EXPECT_NE(code, kBadAlloc) << "refusal " << k << " escaped as std::bad_alloc";
    }
    EXPECT_TRUE(completed);
  }
}

}  // namespace
