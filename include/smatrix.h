// Matrices of periodic series.
//
// API first:
//   class smatrix                     rows x cols of series; the empty matrix is 0 x 0
//   oplus, inf, otimes, odot          entry-wise sum and meet, products
//   lfrac, rfrac, Duallfrac           left and right residuation, dual left residuation
//   transpose, prcaus                 transpose, entry-wise causal projection
//   star, permutation                 Kleene star of a square matrix; reorder states by slope
//
// Entries are stored exactly as assigned; the operations canonicalise the
// operand entries that they read in place (value unchanged).  The operations
// whose sizes do not fit throw taille_incorrecte(1) instead of reading outside
// the storage; an empty operand gives the empty matrix.
#pragma once

#include <fstream>
#include <memory>
#include <ostream>

#include "gd.h"
#include "poly.h"
#include "serie.h"

namespace kelo {

class smatrix {
 public:
  smatrix();                       // 1x1 holding the canonical zero series
  smatrix(int rows, int cols);     // rows x cols of serie(); a size <= 0 gives the empty matrix
  smatrix(const smatrix& m);
  smatrix(const serie& s);         // 1x1 holding a copy of s
  smatrix(poly& P);                // 1x1 holding the series of P
  smatrix(const gd& m);            // 1x1 holding the series of m
  ~smatrix();

  smatrix& operator=(const smatrix& m);
  smatrix& operator=(const serie& s);  // 1x1 holding a copy (s may be an entry of this matrix)
  smatrix& operator=(const gd& m);
  smatrix& operator=(poly& P);

  // Entry (i, j); an index out of range throws taille_incorrecte(1).
  serie& operator()(int i, int j);

  int operator==(const smatrix& m) const;  // sizes, then entries as stored

 private:
  friend struct smatrix_internal;

  // One row of entries; the matrix owns a table of `row` of them.
  using row_storage = std::unique_ptr<serie[]>;

  // The one routine that fills a matrix from a table of row pointers: `tab`
  // is indexed as tab[i][j] for the source entry (i, j).  Releases the old
  // storage first (so the source must not lie in it), then builds ligne x
  // colonne entries, each copied with serie::operator=.  The new storage is
  // installed only once complete: when an allocation fails (mem_limite with
  // table_code or row_code) or a copy throws, the matrix is left empty.
  // Defined in smatrix.cpp, the only place that calls it.
  template <class Table>
  void affecte(const Table& tab, int ligne, int colonne, int table_code = 15, int row_code = 16);
  void release();  // frees every row and the table; the matrix becomes empty

  int row;
  int col;
  std::unique_ptr<row_storage[]> data;  // null for the empty matrix
};

std::ostream& operator<<(std::ostream& flot, const smatrix& m);
std::fstream& operator<<(std::fstream& flot, const smatrix& m);

smatrix oplus(smatrix& a, smatrix& b);
smatrix inf(smatrix& a, smatrix& b);
smatrix otimes(smatrix& a, smatrix& b);
smatrix odot(smatrix& a, smatrix& b);
smatrix lfrac(smatrix& a, smatrix& b);
smatrix rfrac(smatrix& a, smatrix& b);
smatrix Duallfrac(smatrix& a, smatrix& b);
smatrix transpose(smatrix& P);
smatrix prcaus(smatrix& a);

smatrix star(smatrix A);
smatrix permutation(smatrix& A);

}  // namespace kelo
