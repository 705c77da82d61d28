// Random pairs of series of one slope, the periodic part of one lying above
// the other's (or, with a negative slack, possibly not), for the property
// tests of the sum and the meet; and the windows where their values are
// compared.
//
// API first (namespace kelo::testing):
//   EqualSlopes               the pair (upper, lower), as stored (not canonical)
//   random_equal_slopes(rng, large, slack)
//                             periods k (u, v) for one direction (u, v) and
//                             k in [1, 6] (small) or in [20000, 60000] (large,
//                             common periods mostly past the 32-bit range);
//                             the upper pattern's d shifted so that its least
//                             offset along the slope is `slack` units of u
//                             above the lower pattern's largest one
//   window_starts(pair)       g where windows of the values are worth looking at
//   check_one_above_the_other(seed, op, combine)
//                             600 such pairs: op (the sum or the meet) is right
//                             in value (combine of the operands' values),
//                             canonical, and refused (code 2) only for a pair
//                             drawn with a negative slack
//   check_staircases(op, combine, sum)
//                             op of (0,N)(N,N)* and (0,0)(N+1,N+1)* at N = 100
//                             and 10^5, both orders: the first (sum) or the
//                             second (meet) as it is, within 5 seconds, right in
//                             value near 0 and far past the common period
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "forms.h"
#include "gd.h"
#include "serie.h"
#include "value.h"
#include "watchdog.h"

namespace kelo::testing {

struct EqualSlopes {
  kelo::serie upper, lower;
};

inline EqualSlopes random_equal_slopes(std::mt19937_64& rng, bool large, int slack);
inline std::vector<std::int64_t> window_starts(const EqualSlopes& pair, std::mt19937_64& rng);
using SerieOperation = std::function<kelo::serie(kelo::serie&, kelo::serie&)>;
using ValueOperation = std::function<Value(const Value&, const Value&)>;
inline void check_one_above_the_other(std::uint64_t seed, const SerieOperation& op, const ValueOperation& combine);
inline void check_staircases(const SerieOperation& op, const ValueOperation& combine, bool sum);

// ---------------------------------------------------------------------------
// Details.

namespace detail {

inline std::int64_t draw(std::mt19937_64& rng, std::int64_t lo, std::int64_t hi) {
  return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
}

// n distinct offsets in [0, span), sorted, the first one 0.
inline std::vector<std::int64_t> offsets(std::mt19937_64& rng, int n, std::int64_t span) {
  std::vector<std::int64_t> v{0};
  while (static_cast<int>(v.size()) < n) {
    const std::int64_t x = draw(rng, 1, span - 1);
    if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
  }
  std::sort(v.begin(), v.end());
  return v;
}

// A pattern of 1 to 3 monomials within one period of r from (g0, d0), and a
// transient of 0 to 2 monomials before it.
inline kelo::testforms::Form pattern(std::mt19937_64& rng, const kelo::gd& r, std::int64_t g0, std::int64_t d0) {
  kelo::testforms::Form f;
  f.r = r;
  const int n = static_cast<int>(draw(rng, 1, std::min<std::int64_t>({3, r.getg(), r.getd()})));
  const std::vector<std::int64_t> dg = offsets(rng, n, r.getg()), dd = offsets(rng, n, r.getd());
  for (int i = 0; i < n; ++i)
    f.q.emplace_back(static_cast<kelo::exponent>(g0 + dg[i]), static_cast<kelo::exponent>(d0 + dd[i]));
  std::int64_t g = g0, d = d0;
  for (int i = static_cast<int>(draw(rng, 0, 2)); i > 0; --i) {
    g -= draw(rng, 1, 2 * std::int64_t{r.getg()});
    d -= draw(rng, 1, 2 * std::int64_t{r.getd()});
    f.p.insert(f.p.begin(), kelo::gd(static_cast<kelo::exponent>(g), static_cast<kelo::exponent>(d)));
  }
  return f;
}

}  // namespace detail

inline EqualSlopes random_equal_slopes(std::mt19937_64& rng, bool large, int slack) {
  using detail::draw;
  const std::int64_t u = draw(rng, 1, 3), v = draw(rng, 1, 3);
  auto period = [&] {
    const std::int64_t k = large ? draw(rng, 20000, 60000) : draw(rng, 1, 6);
    return kelo::gd(static_cast<kelo::exponent>(k * u), static_cast<kelo::exponent>(k * v));
  };
  const kelo::gd rh = period(), rl = period();
  const std::int64_t g0 = large ? draw(rng, -1000000, 1000000) : draw(rng, 0, 10);
  const std::int64_t d0 = large ? draw(rng, -1000000, 1000000) : draw(rng, 0, 10);
  kelo::testforms::Form hi = detail::pattern(rng, rh, g0 + draw(rng, 0, 2) * rl.getg(), d0);
  const kelo::testforms::Form lo = detail::pattern(rng, rl, g0 + draw(rng, 0, 2) * rh.getg(), d0);
  // The offsets d u - g v: the largest of the lower pattern (at a corner),
  // the least of the upper one (at the end of a step).
  std::int64_t lo_max = INT64_MIN, hi_min = INT64_MAX;
  for (const kelo::gd& y : lo.q) lo_max = std::max(lo_max, std::int64_t{y.getd()} * u - std::int64_t{y.getg()} * v);
  for (std::size_t i = 0; i < hi.q.size(); ++i) {
    const std::int64_t end = i + 1 < hi.q.size() ? hi.q[i + 1].getg() : std::int64_t{hi.q[0].getg()} + rh.getg();
    hi_min = std::min(hi_min, std::int64_t{hi.q[i].getd()} * u - (end - 1) * v);
  }
  const std::int64_t gap = lo_max - hi_min;
  const std::int64_t shift = (gap > 0 ? (gap + u - 1) / u : -(-gap / u)) + slack;
  for (std::vector<kelo::gd>* part : {&hi.p, &hi.q})
    for (kelo::gd& m : *part) m = kelo::gd(m.getg(), static_cast<kelo::exponent>(m.getd() + shift));
  return {kelo::testforms::stored(hi), kelo::testforms::stored(lo)};
}

inline std::vector<std::int64_t> window_starts(const EqualSlopes& pair, std::mt19937_64& rng) {
  std::vector<std::int64_t> at;
  for (const kelo::serie* s : {&pair.upper, &pair.lower}) {
    const std::int64_t q0 = s->getq().getpol(0).getg(), rg = s->getr().getg();
    at.push_back(q0 - 3 * rg - 50);
    at.push_back(q0 + detail::draw(rng, 1, 40) * rg - 1000);
  }
  at.push_back(detail::draw(rng, 1000000000, 1000000000000));
  return at;
}

// The code of the taille_incorrecte that f throws, -1 when it returns.
inline int size_error(const std::function<void()>& f) {
  try {
    f();
  } catch (const kelo::taille_incorrecte& t) {
    return t.erreur;
  }
  return -1;
}

inline void check_one_above_the_other(std::uint64_t seed, const SerieOperation& op, const ValueOperation& combine) {
  using kelo::testforms::fields;
  std::mt19937_64 rng(seed);
  for (int round = 0; round < 600; ++round) {
    const bool large = round % 3 == 0;
    const int slack = large ? round % 2 : round % 4 - 1;
    const EqualSlopes pair = random_equal_slopes(rng, large, slack);
    kelo::serie x = round % 2 ? pair.upper : pair.lower, y = round % 2 ? pair.lower : pair.upper;
    const std::string what = fields(x) + "  with  " + fields(y);
    std::vector<std::int64_t> at = window_starts(pair, rng);
    const std::int64_t length = large ? 4096 : 600;
    if (!large) at = {-60};
    std::vector<Value> expected;
    for (const std::int64_t g0 : at)
      expected.push_back(combine(value_of(x, g0, g0 + length), value_of(y, g0, g0 + length)));
    kelo::serie result;
    const int code = size_error([&] { result = op(x, y); });
    ASSERT_TRUE(code == -1 || (code == 2 && slack < 0)) << what << " throws code " << code;
    if (code != -1) continue;
    ASSERT_TRUE(kelo::testforms::is_canonical(result)) << what << " gives " << fields(result);
    for (std::size_t i = 0; i < at.size(); ++i)
      ASSERT_TRUE(value_of(result, at[i], at[i] + length) == expected[i])
          << what << " gives " << fields(result) << ", window at " << at[i];
  }
}

inline void check_staircases(const SerieOperation& op, const ValueOperation& combine, bool sum) {
  using kelo::testforms::fields;
  using kelo::testforms::Form;
  for (const kelo::exponent N : {kelo::exponent{100}, kelo::exponent{100000}}) {
    const Form upper{{}, {{0, N}}, {N, N}}, lower{{}, {{0, 0}}, {N + 1, N + 1}};
    for (const bool exchanged : {false, true}) {
      kelo::serie x = kelo::testforms::stored(exchanged ? lower : upper);
      kelo::serie y = kelo::testforms::stored(exchanged ? upper : lower);
      const std::string what = "N = " + std::to_string(N) + ": " + fields(x) + "  with  " + fields(y);
      kelo::serie result;
      int code = 0;
      EXPECT_LT(seconds_taken([&] { code = size_error([&] { result = op(x, y); }); }), 5.0) << what;
      ASSERT_EQ(code, -1) << what;
      EXPECT_TRUE(kelo::testforms::has_form(result, sum ? upper : lower)) << what << " gives " << fields(result);
      const std::int64_t common = std::int64_t{N} * (N + 1);
      for (const std::int64_t g0 : {std::int64_t{-10}, common - 2000, 3 * common + 7, std::int64_t{900000000000}}) {
        const std::int64_t g1 = g0 + 4096;
        EXPECT_TRUE(value_of(result, g0, g1) == combine(value_of(x, g0, g1), value_of(y, g0, g1)))
            << what << ", window at " << g0;
      }
    }
  }
}

}  // namespace kelo::testing
