// Periodic series p + q.r* of the dioid.
//
// API first:
//   class serie                 transient p, pattern q, period r, canonical flag
//   oplus, otimes               sum and product (with polynomials and monomials)
//   star                        Kleene star of a monomial, a polynomial, a series
//   inf                         greatest lower bound
//   frac, Dualfrac              residuation (and dual residuation by a monomial)
//   odot, prcaus                odot product and causal projection
//   fracodotsharp, fracodotflat residuations of the odot (odot-fixed-point build)
//
// Kinds, by the period r: (0,0) a polynomial; (0,+inf) a vertical tail; a
// proper period has 0 < r.g < +inf and 0 < r.d < +inf.  Once canonical, the
// zero series has q[0].g = +inf and the Top series q[0].g = -inf.
//
// Operands: the operations take `serie&` because they bring a series operand
// whose flag is 0 to canonical form in place (value unchanged).
#pragma once

#include <fstream>
#include <ostream>

#include "gd.h"
#include "poly.h"

namespace kelo {

class serie {
 public:
  serie();                                            // zero series by value, not flagged canonical
  serie(const serie& s);                              // copies the flag too
  serie(const poly& p1, const poly& q1, const gd& r1);  // period check; copied unchanged; flag 0
  serie(poly& P);                                     // polynomial series; P simplified in place; flag 1
  serie(const gd& m);                                 // p = {epsilon}, q = {m}, r = (0,0), or (0,+inf) for a vertical m; flag 1
  serie(unsigned int n1, unsigned int n2, const gd* v1, const gd* v2, const gd& r1);  // then canon()
  ~serie();

  serie& operator=(const serie& s);
  serie& operator=(const poly& P);  // polynomial series (vertical tail when it ends at d = +inf)
  serie& operator=(const gd& m);    // as serie(const gd&)

  // Each checks the period first (a negative g or d throws taille_incorrecte(0)
  // and leaves the series unchanged), then sets p, q, r and canonicalises.
  void init(const poly& p1, const poly& q1, const gd& r1);
  void init(unsigned int n1, unsigned int n2, const gd* v1, const gd* v2, const gd& r1);
  void init(const gd& m1, const gd& m2, const gd& r1);
  void init(const poly& p1, const gd& m, const gd& r1);
  void init(const gd& m, const poly& q1, const gd& r1);

  // Canonical form in place; returns at once when flagged canonical.  When
  // anything it calls throws, the series keeps its value (not flagged
  // canonical) and the exception passes unchanged.
  void canon();

  int operator==(const serie& s) const;  // p, q and r as stored; the flag is not compared

  poly& getp() { return p; }
  poly& getq() { return q; }
  gd& getr() { return r; }
  const poly& getp() const { return p; }
  const poly& getq() const { return q; }
  const gd& getr() const { return r; }

 private:
  friend struct serie_internal;

  void affecte(const poly& p1, const poly& q1, const gd& r1, int can);

  poly p;
  poly q;
  gd r;
  int canonise;
};

std::ostream& operator<<(std::ostream& flot, const serie& s);
std::fstream& operator<<(std::fstream& flot, const serie& s);

// Sum and product.
serie oplus(serie& s1, serie& s2);
serie oplus(poly& P, serie& s);
serie oplus(serie& s, poly& P);
serie oplus(const gd& m, serie& s);
serie oplus(serie& s, const gd& m);
serie otimes(serie& s1, serie& s2);
serie otimes(poly& P, serie& s);
serie otimes(serie& s, poly& P);
serie otimes(const gd& m, serie& s);
serie otimes(serie& s, const gd& m);

// Kleene star.  The stars of a monomial and of a polynomial throw the text
// "Star of non causal polynomial is prohibited\n" (a const char*) for an
// operand with a negative exponent; the Top polynomial is refused too, except
// by the earlier star of a polynomial, which gives the Top series.
serie star(const gd& m);
serie star(poly P);
serie star(serie& s);

// Greatest lower bound.
serie inf(serie& s, poly& P);
serie inf(poly& P, serie& s);
serie inf(const gd& m, serie& s);
serie inf(serie& s, const gd& m);
serie inf(serie& s1, serie& s2);

// Residuation.  The residuations by a monomial read s as stored.
serie frac(serie& s, const gd& m);
serie Dualfrac(serie& s, const gd& m);
serie frac(serie& s, poly& P);
serie frac(serie& s1, serie& s2);

// odot product of two series: the restricted one (first operand meant to be
// one monomial) or, in the odot-fixed-point build, the general one.
serie odot(serie& s1, serie& s2);
serie prcaus(serie& s);

// Only in the odot-fixed-point build.
serie odot(serie& s1, poly& p2);
serie odot(poly& p2, serie& s1);
serie odot(const gd& gd2, serie& s1);
serie odot(serie& s1, const gd& gd2);
serie fracodotsharp(serie& num, serie& den);
serie fracodotflat(serie& num, serie& den);

}  // namespace kelo
