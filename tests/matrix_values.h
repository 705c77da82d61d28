// Matrices of values by enumeration, and the maximality checks of the value
// tests, built on the oracle of value.h.
//
// API first (namespace kelo::testing):
//   VMatrix                      a matrix of values, row by row
//   values(m, h)                 the values of the entries of m on the window [0, h)
//   vzero(h), videntity(n, h)    the zero value, the n x n unit matrix, on [0, h)
//   vmatsum(a, b), vmatprod(a, b)  the sum and the product of matrices of values
//   vstar(a, max_passes)         A* by iteration until it settles
//   causal(v)                    no finite D below 0
//   bump(x, g0), bump_causal(x, g0)   x raised by one at g0
//   expect_greatest(x, holds, what, hb), expect_greatest_causal(...)
//                                gtest checks that x is the greatest (causal)
//                                value satisfying `holds`
//
// Every matrix here holds values on one window [0, h) (the windows of
// vproduct); matrices are non-empty and of matching shapes where combined.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "internal.h"
#include "smatrix.h"
#include "value.h"
#include "vars.h"

namespace kelo::testing {

using VMatrix = std::vector<std::vector<Value>>;

// The values on [0, h) of the stored entries of m (read only: nothing is
// canonicalised).
inline VMatrix values(const kelo::smatrix& m, std::int64_t h);
// The value of epsilon on [0, h): NEG everywhere.
inline Value vzero(std::int64_t h);
// The n x n unit matrix on [0, h): e on the diagonal, zero elsewhere.
inline VMatrix videntity(std::size_t n, std::int64_t h);
// Entrywise vsum; a and b of the same shape.
inline VMatrix vmatsum(const VMatrix& a, const VMatrix& b);
// The product a b, each entry the sum over k of vproduct(a(i,k), b(k,j)); a
// term with a zero factor is zero and is skipped.  Exact on [0, h) for causal
// entries.  a has as many columns as b rows.
inline VMatrix vmatprod(const VMatrix& a, const VMatrix& b);
// A* = e (+) A (+) A^2 (+) ... for a square a: S = I (+) A S until nothing
// changes on the window, at most max_passes times (then a gtest failure, and
// the last S).  It settles where every circuit gains events, so that the
// powers leave the window.
inline VMatrix vstar(const VMatrix& a, std::int64_t max_passes);

// A causal value: no finite D below 0 (the monomials of negative d are gone;
// those of negative g already count at g = 0 on the window).
inline bool causal(const Value& v);
// x (+) (g0, Dx(g0) + 1): the least value above x that differs from it at g0;
// where Dx(g0) is NEG it is raised to -FIN.  g0 inside x's window.
inline Value bump(const Value& x, std::size_t g0);
// The same, causal: where Dx(g0) is NEG it is raised to 0, the least causal
// value above x that differs from it at g0.
inline Value bump_causal(const Value& x, std::size_t g0);
// x is the greatest value satisfying the isotone condition `holds` (on the
// increments that the window can judge): x satisfies it, and bump(x, g) breaks
// it at each g of [0, hb) where x is finite.  hb at most x's window length.
inline void expect_greatest(const Value& x, const std::function<bool(const Value&)>& holds,
                            const std::string& what, std::int64_t hb);
// x is the greatest causal value satisfying `holds`: x is causal and satisfies
// it, and bump_causal(x, g) breaks it at each g of [0, hb) where x is finite.
// For a downward-closed condition that is the causal projection of the
// greatest solution.
inline void expect_greatest_causal(const Value& x, const std::function<bool(const Value&)>& holds,
                                   const std::string& what, std::int64_t hb);

// ---------------------------------------------------------------------------
// Details.

namespace detail {

// Checks that each raise of x at [0, hb) breaks `holds`.  Along a run of equal
// D the raise at the last g is the smallest (the raises at earlier g lie above
// it), so only the last g of each run of [0, hb) is tried.
inline void expect_raises_break(const Value& x, const std::function<bool(const Value&)>& holds,
                                const std::string& what, std::int64_t hb,
                                Value (*raise)(const Value&, std::size_t)) {
  const std::size_t n = static_cast<std::size_t>(hb);
  for (std::size_t g0 = 0; g0 < n; ++g0)
    if (x.d[g0] != POS && (g0 + 1 == n || x.d[g0 + 1] != x.d[g0])) {
      EXPECT_FALSE(holds(raise(x, g0))) << what << " can be raised at g = " << g0;
    }
}

inline Value raised_from(const Value& x, std::size_t g0, std::int64_t d) {
  Value v = x;
  for (std::size_t g = g0; g < v.d.size(); ++g) v.d[g] = std::max(v.d[g], d);
  return v;
}

}  // namespace detail

inline VMatrix values(const kelo::smatrix& m, std::int64_t h) {
  const int rows = kelo::smatrix_internal::rows(m), cols = kelo::smatrix_internal::cols(m);
  VMatrix v(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      v[static_cast<std::size_t>(i)].push_back(value_of(kelo::smatrix_internal::at(m, i, j), 0, h));
  return v;
}

inline Value vzero(std::int64_t h) { return value_of(kelo::epsilon, 0, h); }

inline VMatrix videntity(std::size_t n, std::int64_t h) {
  VMatrix v(n, std::vector<Value>(n, vzero(h)));
  for (std::size_t i = 0; i < n; ++i) v[i][i] = value_of(kelo::e, 0, h);
  return v;
}

inline VMatrix vmatsum(const VMatrix& a, const VMatrix& b) {
  VMatrix v = a;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < a[i].size(); ++j) v[i][j] = vsum(a[i][j], b[i][j]);
  return v;
}

inline VMatrix vmatprod(const VMatrix& a, const VMatrix& b) {
  const Value z = vzero(static_cast<std::int64_t>(a[0][0].d.size()));
  VMatrix c(a.size(), std::vector<Value>(b[0].size(), z));
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b[0].size(); ++j)
      for (std::size_t k = 0; k < b.size(); ++k)
        if (a[i][k] != z && b[k][j] != z) c[i][j] = vsum(c[i][j], vproduct(a[i][k], b[k][j]));
  return c;
}

inline VMatrix vstar(const VMatrix& a, std::int64_t max_passes) {
  const VMatrix unit = videntity(a.size(), static_cast<std::int64_t>(a[0][0].d.size()));
  VMatrix s = unit;
  for (std::int64_t pass = 0; pass < max_passes; ++pass) {
    VMatrix next = vmatsum(unit, vmatprod(a, s));
    if (next == s) return s;
    s = next;
  }
  ADD_FAILURE() << "the enumerated star does not settle on the window";
  return s;
}

inline bool causal(const Value& v) {
  for (std::int64_t d : v.d)
    if (d != NEG && d < 0) return false;
  return true;
}

inline Value bump(const Value& x, std::size_t g0) {
  return detail::raised_from(x, g0, x.d[g0] == NEG ? -FIN : x.d[g0] + 1);
}

inline Value bump_causal(const Value& x, std::size_t g0) {
  return detail::raised_from(x, g0, x.d[g0] == NEG ? 0 : x.d[g0] + 1);
}

inline void expect_greatest(const Value& x, const std::function<bool(const Value&)>& holds,
                            const std::string& what, std::int64_t hb) {
  EXPECT_TRUE(holds(x)) << what << " does not satisfy its inequality";
  detail::expect_raises_break(x, holds, what, hb, bump);
}

inline void expect_greatest_causal(const Value& x, const std::function<bool(const Value&)>& holds,
                                   const std::string& what, std::int64_t hb) {
  EXPECT_TRUE(causal(x)) << what << " is not causal";
  EXPECT_TRUE(holds(x)) << what << " does not satisfy its inequality";
  detail::expect_raises_break(x, holds, what, hb, bump_causal);
}

}  // namespace kelo::testing
