// Writing operands and reading results in the unit tests: polynomials loaded
// exactly as written, series given by their stored fields, the two text
// forms of a series, and the assertions on a result's stored form.
//
// API first (namespace kelo::testforms):
//   Form, kZero, kTop        a series written as its stored fields p / q / r
//   as_given(v)              the polynomial of exactly these monomials, not simplified
//   raw(v)                   the same, but no monomials means {epsilon} (the Form rule)
//   stored(f, flag)          the series with the fields of f, set directly
//   text(s), text(P)         what operator<< writes: the text form of a series,
//                            the sum of a polynomial
//   fields(s), fields(f)     the stored fields, written "p / q /r"
//   has_fields(s, f)         the stored fields of s are those of f (any flag)
//   has_form(s, f, flag)     the same, and s carries that canonical flag
//   is_canonical(s)          flagged canonical, and canon() from scratch keeps it
//   show(v)                  the d's of an oracle value, " d d ...", for comparisons
//
// The two text forms differ on purpose: text() is the library's own output
// (what the programs print), fields() shows the stored form that the tables
// of expected results are written in, whether or not it is canonical.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "internal.h"
#include "poly.h"
#include "serie.h"
#include "value.h"
#include "vars.h"

namespace kelo::testforms {

// A series written p / q / r, as stored; an empty list stands for {epsilon}.
struct Form {
  std::vector<gd> p, q;
  gd r;
};

inline const Form kZero{{}, {}, {0, 0}};   // the zero series as stored
inline const Form kTop{{}, {Top}, {0, 0}};  // the Top series as stored

// The polynomial holding exactly the monomials of v in this order, flagged
// not simple (nothing is sorted or removed).  An empty v gives a polynomial
// with no monomial at all (and init writes its diagnostic for that).
inline poly as_given(const std::vector<gd>& v);

// as_given(v), except that an empty v gives the polynomial {epsilon}.
inline poly raw(const std::vector<gd>& v);

// The series whose fields are raw(f.p), raw(f.q) and f.r, with the canonical
// flag `flag` (0: not canonical), set directly: no period check and no
// canonical form, so any stored form can be written.
inline serie stored(const Form& f, int flag = 0);

// What operator<< writes for s (its text form) and for P.
inline std::string text(const serie& s);
inline std::string text(const poly& P);

// The stored fields of s, or those that f writes, as "p / q /r".
inline std::string fields(const serie& s);
inline std::string fields(const Form& f);

// The stored fields of s equal those of stored(f); the flag is not looked at.
inline ::testing::AssertionResult has_fields(const serie& s, const Form& f);

// has_fields(s, f), and the canonical flag of s is `flag`.
inline ::testing::AssertionResult has_form(const serie& s, const Form& f, int flag = 1);

// s is flagged canonical, and canon() run again from scratch on a copy
// (flag cleared) gives a series equal to s: the stored form is the one that
// the other operations expect.
inline ::testing::AssertionResult is_canonical(const serie& s);

// The d's of v, each after a space, with -inf and +inf for NEG and POS.
inline std::string show(const kelo::testing::Value& v);

// ---------------------------------------------------------------------------
// Details

inline poly as_given(const std::vector<gd>& v) {
  poly P;
  P.init(static_cast<unsigned int>(v.size()), v.data(), 1);
  return P;
}

inline poly raw(const std::vector<gd>& v) { return v.empty() ? poly() : as_given(v); }

inline serie stored(const Form& f, int flag) {
  serie s;
  serie_internal::set(s, raw(f.p), raw(f.q), f.r, flag);
  return s;
}

inline std::string text(const serie& s) {
  std::ostringstream out;
  out << s;
  return out.str();
}

inline std::string text(const poly& P) {
  std::ostringstream out;
  out << P;
  return out.str();
}

inline std::string fields(const serie& s) {
  std::ostringstream out;
  out << s.getp() << " / " << s.getq() << " /" << s.getr();
  return out.str();
}

inline std::string fields(const Form& f) {
  std::ostringstream out;
  out << raw(f.p) << " / " << raw(f.q) << " /" << f.r;
  return out.str();
}

inline ::testing::AssertionResult has_fields(const serie& s, const Form& f) {
  if (s.getp() == raw(f.p) && s.getq() == raw(f.q) && s.getr() == f.r) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "stored " << fields(s) << "\n  expected " << fields(f);
}

inline ::testing::AssertionResult has_form(const serie& s, const Form& f, int flag) {
  const bool same = s.getp() == raw(f.p) && s.getq() == raw(f.q) && s.getr() == f.r;
  if (same && serie_internal::canonise(s) == flag) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "stored " << fields(s) << " (flag " << serie_internal::canonise(s)
                                       << ")\n  expected " << fields(f) << " (flag " << flag << ")";
}

inline ::testing::AssertionResult is_canonical(const serie& s) {
  if (serie_internal::canonise(s) != 1)
    return ::testing::AssertionFailure() << "stored " << fields(s) << " (flag " << serie_internal::canonise(s)
                                         << "): not flagged canonical";
  serie again = s;
  serie_internal::set_canonise(again, 0);
  again.canon();
  if (again == s) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "stored " << fields(s) << " canonicalises to " << fields(again);
}

inline std::string show(const kelo::testing::Value& v) {
  using kelo::testing::NEG;
  using kelo::testing::POS;
  std::ostringstream out;
  for (std::int64_t d : v.d) out << ' ' << (d == NEG ? "-inf" : d == POS ? "+inf" : std::to_string(d));
  return out.str();
}

}  // namespace kelo::testforms
