// Greatest lower bound, residuation and causal part of polynomials; the odot
// product of polynomials and its two residuations.
//
// The greatest lower bound and the odot product of two polynomials share one
// scheme: one row per monomial of the operand with fewer monomials, taken
// along the other operand and cut at the first repeated d, then the rows
// merged two by two, pass after pass, until one is left.  The full table of
// n(A) x n(B) monomial bounds is never held: each merge buffer is sized to the
// two rows it receives, and rows are released as soon as they are merged.
//
// All work storage is owned by std::unique_ptr, so it is released when an
// exception (a failed allocation, or a copy limit that throws) passes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "internal.h"

namespace kelo {

namespace {

using row = monomial_buffer;  // slot 0 epsilon, the others written before read

// The work storage of the row-and-merge scheme.
struct Rows {
  std::unique_ptr<row[]> temp;     // the rows, one per monomial of A
  std::unique_ptr<row[]> tampon;   // the merge outputs of a pass
  std::unique_ptr<int[]> tabtaille;  // the number of monomials of each row
};

// Allocates the tables, then na rows of nb monomials (each of length nb to
// start with), then (na + 1) / 2 merge buffers of 2 nb monomials.
Rows allocate_rows(std::size_t na, std::size_t nb, const char* message) {
  Rows w;
  w.temp = work_table<row>(na, message, 9);
  w.tampon = work_table<row>((na + 1) / 2, message, 9);
  w.tabtaille = work_table<int>(na, message, 9);
  for (std::size_t j = 0; j < na; ++j) {
    w.temp[j] = work_monomials(nb, message, 9);
    w.tabtaille[j] = static_cast<int>(nb);
  }
  for (std::size_t m = 0; m < (na + 1) / 2; ++m) w.tampon[m] = work_monomials(2 * nb, message, 9);
  return w;
}

// Merges the na rows of w two at a time until one is left in w.temp[0], with
// its length in w.tabtaille[0].  `merge(first1, len1, first2, len2, out)`
// writes the merge of two rows into out and returns the number of monomials
// it keeps.  A lone last row of a pass goes on to the next pass unchanged.
template <typename Merge>
void merge_rows(Rows& w, std::size_t na, const char* message, Merge merge) {
  std::size_t nbpoly = na;
  while (nbpoly > 1) {
    for (std::size_t m = 0; 2 * m < nbpoly; ++m) {
      const std::size_t first = 2 * m;
      if (first + 1 < nbpoly) {
        const int kept = merge(w.temp[first].get(), w.tabtaille[first], w.temp[first + 1].get(),
                               w.tabtaille[first + 1], w.tampon[m].get());
        w.tabtaille[m] = kept;  // both lengths have been read
        w.temp[first].reset();
        w.temp[first + 1].reset();
      } else {
        w.tampon[m] = std::move(w.temp[first]);  // releases the unused buffer m
        w.tabtaille[m] = w.tabtaille[first];
      }
    }
    nbpoly = (nbpoly + 1) / 2;
    for (std::size_t m = 0; m < nbpoly; ++m) w.temp[m] = std::move(w.tampon[m]);
    const std::size_t taillediv2 = (nbpoly + 1) / 2;
    // Fresh buffers, each sized to the two rows it will receive.
    for (std::size_t m = 0; m < taillediv2; ++m) {
      const std::size_t first = 2 * m;
      std::size_t size = static_cast<std::size_t>(w.tabtaille[first]);
      if (first + 1 < nbpoly) size += static_cast<std::size_t>(w.tabtaille[first + 1]);
      w.tampon[m] = work_monomials(size, message, 9);
    }
  }
}

// Monomial i of P (i below n(P)).
inline const gd& at(const poly& P, std::size_t i) { return P.getpol(static_cast<int>(i)); }

}  // namespace

// ---------------------------------------------------------------------------
// Greatest lower bound

// The simple form of all bounds inf(poly1[i], poly2[j]), flagged simple.  Both
// operands are brought to simple form in place; an empty operand is read as
// the zero polynomial.  No storage for the work arrays: message, mem_limite(9).
poly inf(poly& poly1, poly& poly2) {
  static const char* const message = "poly::inf(const poly &,const poly &)";
  poly result;
  std::optional<poly> z1, z2;
  poly& o1 = nonempty(poly1, z1);
  poly& o2 = nonempty(poly2, z2);
  o1.simpli();
  o2.simpli();
  // A has fewer monomials; on equal counts it is the second operand.
  const poly& A = o1.getn() < o2.getn() ? o1 : o2;
  const poly& B = o1.getn() < o2.getn() ? o2 : o1;
  const std::size_t na = A.getn();
  const std::size_t nb = B.getn();

  Rows w = allocate_rows(na, nb, message);

  // Row j: the bounds of A[j] with B[0], B[1], ... .  Along it g and d never
  // decrease; an equal g means the new bound dominates the last kept one, and
  // an equal d means this bound and every later one are dominated.
  for (std::size_t j = 0; j < na; ++j) {
    gd* r = w.temp[j].get();
    r[0] = inf(at(A, j), at(B, 0));
    std::size_t M = 1;
    for (std::size_t k = 1; k < nb; ++k) {
      const gd x = inf(at(A, j), at(B, k));
      r[M] = x;
      if (x.getd() == r[M - 1].getd()) {
        w.tabtaille[j] = static_cast<int>(M);
        break;
      } else if (x.getg() == r[M - 1].getg()) {
        r[M - 1] = x;
        --w.tabtaille[j];
      } else {
        ++M;
      }
    }
  }

  merge_rows(w, na, message, [](const gd* f1, int n1, const gd* f2, int n2, gd* out) {
    return static_cast<int>(mymerge(f1, f1 + n1, f2, f2 + n2, out) - out);
  });

  result.init(static_cast<unsigned int>(w.tabtaille[0]), w.temp[0].get(), 3);
  return result;
}

// inf(gd2, poly1): the same result, not flagged simple.
poly inf(poly& poly1, const gd& gd2) { return inf(gd2, poly1); }

// The simple form of the bounds inf(gd1, poly2[i]), loaded as computed and not
// flagged simple.  poly2 is brought to simple form in place.  An empty poly2
// (no monomial storage), or no storage for the work array: message,
// mem_limite(9).
poly inf(const gd& gd1, poly& poly2) {
  static const char* const message = "poly::inf(const gd &,const poly &)";
  poly result;
  poly2.simpli();
  // The empty polynomial is told by its missing storage: its simple flag may be
  // either value, and it has no monomial 0 to read.
  if (!poly_internal::has_storage(poly2)) {
    std::cout << message << std::endl;
    throw mem_limite(9);
  }
  const std::size_t n = poly2.getn();
  row temp = work_monomials(n, message, 9);
  std::size_t j = n;
  temp[0] = inf(gd1, at(poly2, 0));
  std::size_t M = 1;
  for (std::size_t i = 1; i < n; ++i) {
    const gd x = inf(gd1, at(poly2, i));
    temp[M] = x;
    if (x.getd() == temp[M - 1].getd()) {
      j = M;
      break;
    } else if (x.getg() == temp[M - 1].getg()) {
      temp[M - 1] = x;
      --j;
    } else {
      ++M;
    }
  }
  result.init(static_cast<unsigned int>(j), temp.get(), 1);
  return result;
}

// ---------------------------------------------------------------------------
// Residuation

// One residuation frac(poly1[k], gd2) per monomial of poly1, in order, flagged
// simple without sorting or filtering (a finite gd2 shifts a staircase into a
// staircase; an infinite one gives one special monomial per monomial, e.g. n
// copies of Top for gd2 = epsilon).  poly1 is brought to simple form in place.
// No storage for the work array: message, mem_limite(9).
poly frac(poly& poly1, const gd& gd2) {
  static const char* const message = "poly::frac(const poly &,const gd &)";
  poly result;
  std::optional<poly> z;
  poly& p = nonempty(poly1, z);
  p.simpli();
  const std::size_t n = p.getn();
  row temp = work_monomials(n, message, 9);
  for (std::size_t k = 0; k < n; ++k) temp[k] = frac(at(p, k), gd2);
  result.affecte(static_cast<unsigned int>(n), temp.get(), 1);
  return result;
}

namespace {

// frac(num, m) in simple form, for a monomial m of finite g and d = +inf.
// The monomial residuation gives (g - m.g, -inf), a zero, for each monomial of
// num below its vertical one, flagged simple all the same; the meet of rows
// would read those as monomials.  Simplified, what is left is the greatest
// solution: (g0 - m.g, +inf) when num ends with (g0, +inf), else zero.
poly frac_by_vertical(poly& num, const gd& m) {
  const poly flagged = frac(num, m);
  return poly(flagged.getn(), &at(flagged, 0));
}

inline bool vertical(const gd& m) {
  return m.getd() == plus_infinity && m.getg() != minus_infinity && m.getg() != plus_infinity;
}

}  // namespace

// The greatest lower bound of the residuations of poly1 by each monomial of
// poly2, flagged simple.  Both operands are brought to simple form in place.
poly frac(poly& poly1, poly& poly2) {
  std::optional<poly> z1, z2;
  poly& num = nonempty(poly1, z1);
  poly& den = nonempty(poly2, z2);
  num.simpli();
  den.simpli();
  auto by = [&num](const gd& m) { return vertical(m) ? frac_by_vertical(num, m) : frac(num, m); };
  poly result = by(at(den, 0));
  for (std::size_t j = 1; j < den.getn(); ++j) {
    poly tampon = by(at(den, j));
    result = inf(result, tampon);
  }
  return result;
}

// frac({gd1}, poly2), with gd1 stored unchanged as a one-monomial polynomial.
poly frac(const gd& gd1, poly& poly2) {
  poly poly1;
  poly1 = gd1;
  return frac(poly1, poly2);
}

// ---------------------------------------------------------------------------
// Causal part

// The part of p with g >= 0 and d >= 0, in simple form.  p must be in simple
// form (its causal monomials then end the list) and is only read; the last
// monomial cut off by its g alone contributes its projection (0, d).
poly prcaus(const poly& p) {
  poly local;
  // The index is signed and tested before the monomial is read; an empty p
  // gives the zero polynomial.
  std::int64_t i = static_cast<std::int64_t>(p.getn()) - 1;
  auto m = [&p](std::int64_t k) -> const gd& { return at(p, static_cast<std::size_t>(k)); };
  while (i >= 0 && m(i).getd() >= 0 && m(i).getg() >= 0) {
    local.add(m(i));
    --i;
  }
  if (i >= 0 && m(i).getd() >= 0) local.add(gd(0, m(i).getd()));
  local.simpli();
  return local;
}

// ---------------------------------------------------------------------------
// odot product

// The simple form of all products odot(poly1[i], poly2[j]).  The operands are
// never changed: one not flagged simple is copied and the copy simplified; an
// empty one is read as the zero polynomial.  No storage for the work arrays:
// message, mem_limite(9).
poly odot(const poly& poly1, const poly& poly2) {
  static const char* const message = "poly::odot(const poly &,const poly &)";
  poly result;
  std::optional<poly> zero, poly1temp, poly2temp;  // built only when needed
  const poly* o1 = poly1.getn() == 0 ? &zero.emplace() : &poly1;
  const poly* o2 = poly2.getn() == 0 ? (zero ? &*zero : &zero.emplace()) : &poly2;
  if (poly_internal::simple(*o1) != 1) {
    poly1temp.emplace(*o1);
    poly1temp->simpli();
    o1 = &*poly1temp;
  }
  if (poly_internal::simple(*o2) != 1) {
    poly2temp.emplace(*o2);
    poly2temp->simpli();
    o2 = &*poly2temp;
  }
  // A has fewer monomials; on equal counts it is the second operand.
  const poly& A = o1->getn() < o2->getn() ? *o1 : *o2;
  const poly& B = o1->getn() < o2->getn() ? *o2 : *o1;
  const std::size_t na = A.getn();
  const std::size_t nb = B.getn();

  Rows w = allocate_rows(na, nb, message);

  // Row j: the products of A[j] with B[0], B[1], ...; g grows with B's g and d
  // never decreases, so the row is a staircase up to its first repeated d.
  for (std::size_t j = 0; j < na; ++j) {
    gd* r = w.temp[j].get();
    r[0] = odot(at(A, j), at(B, 0));
    std::size_t M = 1;
    for (std::size_t k = 1; k < nb; ++k) {
      const gd x = odot(at(A, j), at(B, k));
      r[M] = x;
      if (x.getd() == r[M - 1].getd()) {
        w.tabtaille[j] = static_cast<int>(M);
        break;
      }
      ++M;
    }
  }

  // A plain sorted merge that keeps every monomial; the staircase is taken
  // once, on the final sorted list.
  merge_rows(w, na, message, [](const gd* f1, int n1, const gd* f2, int n2, gd* out) {
    return static_cast<int>(std::merge(f1, f1 + n1, f2, f2 + n2, out) - out);
  });

  result.init(static_cast<unsigned int>(w.tabtaille[0]), w.temp[0].get(), 2);
  return result;
}

// The sharp residuation of poly1 by poly2: the greatest lower bound, over the
// monomials m of poly2, of the rows fracodotsharp(poly1[j], m), each cut at its
// second repeated d.  Flagged simple.  Each operand not flagged simple is
// brought to simple form in place.
poly fracodotsharp(poly& poly1, poly& poly2) {
  poly result(minus_infinity, plus_infinity);
  std::optional<poly> z1, z2;
  poly& num = nonempty(poly1, z1);
  poly& den = nonempty(poly2, z2);
  if (poly_internal::simple(num) != 1) num.simpli();
  if (poly_internal::simple(den) != 1) den.simpli();
  poly temp;
  for (std::size_t i = 0; i < den.getn(); ++i) {
    gd gdtemp = fracodotsharp(at(num, 0), at(den, i));
    // Loaded not flagged simple, so that a row of one monomial of value
    // zero, such as (-inf, -inf) from epsilon by epsilon, becomes {epsilon}
    // below instead of standing as it is.
    temp.init(1, &gdtemp, 1);
    int delta = gdtemp.getd();
    // Along the row d is num[j].d until num[j].d reaches den[i].d, then
    // plus_infinity: the row ends at its second plus_infinity.
    for (std::size_t j = 1; j < num.getn(); ++j) {
      gdtemp = fracodotsharp(at(num, j), at(den, i));
      if (gdtemp.getd() == delta) break;
      temp.add(gdtemp);
      delta = gdtemp.getd();
    }
    temp.simpli();
    result = inf(result, temp);
  }
  return result;
}

// The flat residuation of poly1 by poly2, in simple form: for each monomial of
// poly1, its g less the g of the first monomial of poly2 that reaches its d,
// with its own d.  Defined when poly1 <= poly2; otherwise writes the message
// and returns the Top polynomial.  Both operands are brought to simple form in
// place (by the sum that tests the precondition).
poly fracodotflat(poly& poly1, poly& poly2) {
  std::optional<poly> z1, z2;
  poly& num = nonempty(poly1, z1);
  poly& den = nonempty(poly2, z2);
  const poly X = oplus(num, den);
  if (!(X == den)) {
    std::cout << flat_precondition_message << std::endl;
    poly top;
    top.init(minus_infinity, plus_infinity);
    return top;
  }
  if (poly_internal::simple(num) != 1) num.simpli();
  if (poly_internal::simple(den) != 1) den.simpli();
  const std::size_t nd = den.getn();
  // The first monomial of den with d at least d; under the precondition it
  // exists, and the search stops at the last monomial of den at the latest.
  auto reaching = [&](exponent d) {
    std::size_t j = 0;
    while (j + 1 < nd && at(den, j).getd() < d) ++j;
    return j;
  };
  poly result;
  result = fracodotflat(at(num, 0), at(den, reaching(at(num, 0).getd())));
  for (std::size_t k = 1; k < num.getn(); ++k)
    result.add(fracodotflat(at(num, k), at(den, reaching(at(num, k).getd()))));
  result.simpli();
  return result;
}

}  // namespace kelo
