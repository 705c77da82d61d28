// Polynomials of the dioid: finite sums of monomials, stored in blocks of
// `config::poly_block` monomials.
//
// API first:
//   class poly                      owned array, simple form, copy limit, swap
//   mymerge, mycompgd, compgd,      monomial arrays: staircase merge, the two
//   swapgd, partitionner, qsort_gd  comparisons and the library's quicksort
//   oplus, otimes                   sum and product (with monomials too)
//   inf, frac, prcaus               greatest lower bound, residuation, causal part
//   odot, fracodotsharp, fracodotflat   odot product and its residuations
//
// Simple form: the zero polynomial {epsilon}, the Top polynomial {Top}, or a
// staircase (g and d strictly increasing, every g finite, every d finite but
// possibly the last, which may be +inf).
//
// Operands: the operations below take non-const references where they bring
// their operands to simple form in place (value unchanged, stored form may
// change).  An empty polynomial (a copy of zero monomials) given to an
// operation is read as the zero polynomial.
#pragma once

#include <fstream>
#include <ostream>
#include <utility>

#include "gd.h"
#include "profile.h"

namespace kelo {

class poly {
 public:
  poly();                      // zero polynomial: one block, n = 1, simple
  poly(const poly& poly1);     // deep copy under the copy limit
  poly(unsigned int n1, const gd* vect);  // copy of n1 monomials, then simpli()
  poly(const gd& gd1);         // the one monomial, unchanged, flagged simple
  poly(exponent g, exponent d);
  ~poly();

  poly& operator=(const poly& poly1);  // self-assignment changes nothing
  poly& operator=(const gd& gd1);      // the one monomial, unchanged, simple

  // Loads n1 monomials, then applies mode `can`: 0 simpli(), 1 nothing,
  // 2 onlysimpli() (array already sorted), 3 flagged simple.  n1 = 0 writes
  // the build's diagnostic (no line end) and leaves the empty polynomial.
  void init(unsigned int n1, const gd* vect, int can);
  poly& init(exponent g, exponent d);        // the one monomial, simple
  poly& operator()(exponent g, exponent d);  // add((g, d)) then simpli()

  // The one copy routine, with the build's copy limit.  On any exception the
  // polynomial keeps its old value.
  void affecte(unsigned int n1, const gd* vect, unsigned int propre);

  void simpli();      // simple form in place
  void onlysimpli();  // the same for an array already in sort order
  void add(const gd& m1);        // append (epsilon is ignored); clears the flag
  void pop();                    // drop the last monomial; a single one becomes epsilon
  void popj(unsigned int j);     // drop monomial j (j >= n changes nothing)

  int operator==(const poly& p1) const;  // same monomials in the same stored order

  gd& getpol(int i) const { return data[i]; }  // no bound test (i below n)
  unsigned int getn() const { return n; }
  gd* getdata() { return data; }
  void setsimple() { simple = 1; }
  // Exchanges the whole contents (array, counts, flag) with `other`; never
  // throws, copies no monomial and tests no limit.
  void swap(poly& other) noexcept {
    std::swap(data, other.data);
    std::swap(n, other.n);
    std::swap(nblock, other.nblock);
    std::swap(simple, other.simple);
  }

 private:
  friend struct poly_internal;

  void release();

  gd* data;
  unsigned int n;
  unsigned int nblock;
  unsigned int simple;
};

std::ostream& operator<<(std::ostream& flot, const poly& poly1);
std::fstream& operator<<(std::fstream& flot, const poly& poly1);

// Monomial arrays.
// Merges the sorted ranges [first1, last1) and [first2, last2) into the
// output starting at temp (whose first slot must hold epsilon), keeping only
// the staircase; returns one past the last monomial kept.  The output must
// not overlap the inputs.  An empty range merges the other alone; two empty
// ranges give the single epsilon.
gd* mymerge(const gd* first1, const gd* last1, const gd* first2, const gd* last2, gd* temp);
bool mycompgd(gd pr1, gd pr2);              // sort order
int compgd(const void* p1, const void* p2);  // -1, 0 or 1; never 1 for equal g
void swapgd(gd& a, gd& b);
int partitionner(gd* tab, int debut, int dernier, int pivot, int (*comp)(const void*, const void*));
void qsort_gd(gd* adtab, int premier, int dernier, int (*comp)(const void*, const void*));

// Sums (results in simple form; operands simplified in place).
poly oplus(poly& poly1, poly& poly2);
poly oplus(poly& poly1, poly& poly2, poly& poly3);
poly oplus(poly& poly1, poly& poly2, poly& poly3, poly& poly4);
poly oplus(poly& poly1, const gd& gd1);
poly oplus(const gd& gd1, poly& poly1);
poly oplus(const gd& gd1, const gd& gd2);

// Products.  The product of two polynomials is the build's (sorted or
// pairwise merge), under the build's product limit.
poly otimes(poly& poly1, poly& poly2);
poly otimes(poly& poly1, const gd& gd2);
poly otimes(const gd& gd2, poly& poly1);

// Greatest lower bound, residuation, causal part.
poly inf(poly& poly1, poly& poly2);
poly inf(poly& poly1, const gd& gd2);
poly inf(const gd& gd1, poly& poly2);
poly frac(poly& poly1, const gd& gd2);
poly frac(poly& poly1, poly& poly2);
poly frac(const gd& gd1, poly& poly2);
poly prcaus(const poly& p);

// odot product of polynomials and its residuations.
poly odot(const poly& poly1, const poly& poly2);
poly fracodotsharp(poly& poly1, poly& poly2);
poly fracodotflat(poly& poly1, poly& poly2);

}  // namespace kelo
