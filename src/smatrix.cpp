// Matrices of periodic series: storage, listing and element access; the
// entry-wise and product operations; the star of a square matrix and the
// reordering of states by diagonal slope.
#include "smatrix.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "internal.h"
#include "vars.h"

namespace kelo {

namespace {

using row_storage = std::unique_ptr<serie[]>;
using row_table = std::unique_ptr<row_storage[]>;

// A table of `count` null row pointers; mem_limite(code) when no storage.
row_table new_table(int count, int code) {
  row_table table(new (std::nothrow) row_storage[static_cast<std::size_t>(count)]);
  if (!table) throw mem_limite(code);
  return table;
}

// A row of `count` series, each serie() (the zero series, not flagged
// canonical); mem_limite(code) when no storage.  An exception from a series
// constructor passes through, the row already built being freed.
row_storage new_row(int count, int code) {
  row_storage r(new (std::nothrow) serie[static_cast<std::size_t>(count)]);
  if (!r) throw mem_limite(code);
  return r;
}

int rows(const smatrix& m) { return smatrix_internal::rows(m); }
int cols(const smatrix& m) { return smatrix_internal::cols(m); }
serie& at(smatrix& m, int i, int j) { return smatrix_internal::at(m, i, j); }

// The operations that index the operand storage directly refuse operands
// whose sizes do not fit before they build anything.
void require_fit(bool fits) {
  if (!fits) throw taille_incorrecte(1);
}

// The empty matrix has no rows (every way to build one leaves it 0 x 0).
bool is_empty(const smatrix& m) { return smatrix_internal::rows(m) == 0; }

// The first monomial of the stored pattern q of s (epsilon for a pattern
// without monomial storage, read as the zero polynomial), by value so that
// it outlives any change to s.
gd first_of_pattern(const serie& s) {
  const poly& q = s.getq();
  return q.getn() == 0 ? epsilon : q.getpol(0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Storage

template <class Table>
void smatrix::affecte(const Table& tab, int ligne, int colonne, int table_code, int row_code) {
  release();
  if (ligne <= 0 || colonne <= 0) return;  // the empty matrix
  // Built aside and installed only when every row is filled, so that a
  // failure leaves the empty matrix and never a partly allocated one.
  row_table fresh = new_table(ligne, table_code);
  for (int j = 0; j < ligne; ++j) {
    fresh[j] = new_row(colonne, row_code);
    for (int k = 0; k < colonne; ++k) fresh[j][k] = tab[j][k];
  }
  data = std::move(fresh);
  row = ligne;
  col = colonne;
}

void smatrix::release() {
  data.reset();  // each row's series are destroyed with their row, then the table
  row = 0;
  col = 0;
}

smatrix::smatrix() : row(0), col(0) {
  row_table fresh = new_table(1, 17);
  fresh[0] = new_row(1, 18);
  fresh[0][0].init(epsilon, epsilon, gd(0, 0));  // the zero series, flagged canonical
  data = std::move(fresh);
  row = 1;
  col = 1;
}

smatrix::smatrix(int rows, int cols) : row(0), col(0) {
  if (rows <= 0 || cols <= 0) return;  // the empty matrix
  row_table fresh = new_table(rows, 19);
  for (int i = 0; i < rows; ++i) fresh[i] = new_row(cols, 20);
  data = std::move(fresh);
  row = rows;
  col = cols;
}

smatrix::smatrix(const smatrix& m) : row(0), col(0) { affecte(m.data.get(), m.row, m.col); }

smatrix::smatrix(const serie& s) : row(0), col(0) {
  const serie* const one[1] = {&s};
  affecte(one, 1, 1);
}

smatrix::smatrix(poly& P) : row(0), col(0) {
  serie s;
  s = P;  // the polynomial as a series; P itself is not changed
  const serie* const one[1] = {&s};
  affecte(one, 1, 1);
}

smatrix::smatrix(const gd& m) : row(0), col(0) {
  serie s;
  s = m;  // p = {epsilon}, q = {m}, flagged canonical; r = (0, +inf) for a vertical m
  const serie* const one[1] = {&s};
  affecte(one, 1, 1);
}

smatrix::~smatrix() { release(); }

smatrix& smatrix::operator=(const smatrix& m) {
  if (&m != this) affecte(m.data.get(), m.row, m.col);
  return *this;
}

smatrix& smatrix::operator=(const serie& s) {
  // s may be an entry of this matrix, which affecte releases before reading:
  // the copy taken first is what the matrix receives.
  const serie copy(s);
  const serie* const one[1] = {&copy};
  affecte(one, 1, 1);
  return *this;
}

smatrix& smatrix::operator=(const gd& m) {
  serie s;
  s = m;
  const serie* const one[1] = {&s};
  affecte(one, 1, 1);
  return *this;
}

smatrix& smatrix::operator=(poly& P) {
  serie s;
  s = P;  // copied before the old storage (which may hold P) is released
  const serie* const one[1] = {&s};
  affecte(one, 1, 1);
  return *this;
}

serie& smatrix::operator()(int i, int j) {
  if (i < 0 || i >= row || j < 0 || j >= col) throw taille_incorrecte(1);
  return data[i][j];
}

int smatrix::operator==(const smatrix& m) const {
  if (row != m.row || col != m.col) return 0;
  for (int i = 0; i < row; ++i)
    for (int j = 0; j < col; ++j)
      if (!(data[i][j] == m.data[i][j])) return 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Listing: one line "[i,j] = <entry>" per entry, row by row, entries in their
// stored form; nothing for the empty matrix.

std::ostream& operator<<(std::ostream& flot, const smatrix& m) {
  for (int i = 0; i < smatrix_internal::rows(m); ++i)
    for (int j = 0; j < smatrix_internal::cols(m); ++j)
      flot << "[" << i << "," << j << "] = " << smatrix_internal::at(m, i, j) << "\n";
  return flot;
}

std::fstream& operator<<(std::fstream& flot, const smatrix& m) {
  for (int i = 0; i < smatrix_internal::rows(m); ++i)
    for (int j = 0; j < smatrix_internal::cols(m); ++j) {
      flot << "[" << i << "," << j << "] = ";
      flot << smatrix_internal::at(m, i, j);  // the file-stream text form of the series
      flot << std::endl;
    }
  return flot;
}

// ---------------------------------------------------------------------------
// Operations.  Each builds its result with smatrix(int, int) and assigns every
// entry in row-major order, the summation index innermost; the series
// operations canonicalise the operand entries that they read in place.

// oplus, inf and otimes: an empty operand gives the empty matrix (nothing is
// read); two non-empty operands whose sizes do not fit are refused.

smatrix oplus(smatrix& a, smatrix& b) {
  if (is_empty(a) || is_empty(b)) return smatrix(0, 0);
  require_fit(rows(a) == rows(b) && cols(a) == cols(b));
  smatrix result(rows(a), cols(b));
  for (int i = 0; i < rows(a); ++i)
    for (int j = 0; j < cols(a); ++j) at(result, i, j) = oplus(at(a, i, j), at(b, i, j));
  return result;
}

smatrix inf(smatrix& a, smatrix& b) {
  if (is_empty(a) || is_empty(b)) return smatrix(0, 0);
  require_fit(rows(a) == rows(b) && cols(a) == cols(b));
  smatrix result(rows(a), cols(b));
  for (int i = 0; i < rows(a); ++i)
    for (int j = 0; j < cols(a); ++j) at(result, i, j) = inf(at(a, i, j), at(b, i, j));
  return result;
}

smatrix otimes(smatrix& a, smatrix& b) {
  if (is_empty(a) || is_empty(b)) return smatrix(0, 0);
  require_fit(cols(a) == rows(b));
  smatrix result(rows(a), cols(b));
  for (int i = 0; i < rows(a); ++i)
    for (int j = 0; j < cols(b); ++j) {
      serie& entry = at(result, i, j);
      entry = epsilon;  // the zero series, flagged canonical
      for (int k = 0; k < cols(a); ++k) {
        serie term = otimes(at(a, i, k), at(b, k, j));
        entry = oplus(entry, term);
      }
    }
  return result;
}

// odot, the residuations and the last two read through element access, so a
// size that does not fit throws taille_incorrecte(1) when the loop reaches an
// index beyond the operand, after the entries before it have been computed.

smatrix odot(smatrix& a, smatrix& b) {
  smatrix result(rows(a), cols(b));
  for (int i = 0; i < rows(a); ++i)
    for (int j = 0; j < cols(b); ++j) {
      result(i, j) = Top;  // the Top series, flagged canonical
      for (int k = 0; k < cols(a); ++k) {
        serie term = odot(a(i, k), b(k, j));
        result(i, j) = inf(result(i, j), term);
      }
    }
  return result;
}

// Left residual: entry (i, j) is the meet over k of a(k, j) / b(k, i).
smatrix lfrac(smatrix& a, smatrix& b) {
  smatrix result(cols(b), cols(a));
  for (int i = 0; i < cols(b); ++i)
    for (int j = 0; j < cols(a); ++j) {
      result(i, j) = frac(a(0, j), b(0, i));
      for (int k = 1; k < rows(b); ++k) {
        serie term = frac(a(k, j), b(k, i));
        result(i, j) = inf(result(i, j), term);
      }
    }
  return result;
}

// Right residual: entry (i, j) is the meet over k of a(i, k) / b(j, k).
smatrix rfrac(smatrix& a, smatrix& b) {
  smatrix result(rows(a), rows(b));
  for (int i = 0; i < rows(a); ++i)
    for (int j = 0; j < rows(b); ++j) {
      result(i, j) = frac(a(i, 0), b(j, 0));
      for (int k = 1; k < cols(b); ++k) {
        serie term = frac(a(i, k), b(j, k));
        result(i, j) = inf(result(i, j), term);
      }
    }
  return result;
}

// Dual left residual: entry (i, j) is the sum over k of the dual residual of
// a(k, j) by the first stored monomial of the pattern of b(k, i).  Neither
// operand is canonicalised.
smatrix Duallfrac(smatrix& a, smatrix& b) {
  smatrix result(cols(b), cols(a));
  for (int i = 0; i < cols(b); ++i)
    for (int j = 0; j < cols(a); ++j) {
      const gd first = first_of_pattern(b(0, i));
      result(i, j) = Dualfrac(a(0, j), first);
      for (int k = 1; k < rows(b); ++k) {
        const gd m = first_of_pattern(b(k, i));
        serie term = Dualfrac(a(k, j), m);
        result(i, j) = oplus(result(i, j), term);
      }
    }
  return result;
}

// Entry (i, j) is a copy of P(j, i) in its stored form.
smatrix transpose(smatrix& P) {
  smatrix result(cols(P), rows(P));
  for (int i = 0; i < cols(P); ++i)
    for (int j = 0; j < rows(P); ++j) result(i, j) = P(j, i);
  return result;
}

smatrix prcaus(smatrix& a) {
  smatrix result(rows(a), cols(a));
  for (int i = 0; i < rows(a); ++i)
    for (int j = 0; j < cols(a); ++j) result(i, j) = prcaus(a(i, j));
  return result;
}

// ---------------------------------------------------------------------------
// Star: eliminates one state at a time.  Step i adds to every entry (j, k)
// the paths that pass through state i, A(j, i) A(i, i)* A(i, k), all read from
// the matrix as it stood at the start of the step; the unit goes on the
// diagonal once, at the end.  A is the caller's matrix by value.

smatrix star(smatrix A) {
  const int n = rows(A);
  const int m = cols(A);
  smatrix R(n, m);
  for (int i = 0; i < n; ++i) {
    serie s = star(A(i, i));  // throws taille_incorrecte(1) once i reaches m
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < m; ++k) {
        serie t = otimes(s, A(i, k));
        t = otimes(A(j, i), t);
        at(R, j, k) = oplus(A(j, k), t);
      }
    A = R;
  }
  for (int i = 0; i < n; ++i) at(R, i, i) = oplus(e, at(R, i, i));
  return R;
}

// ---------------------------------------------------------------------------
// Permutation of states by increasing diagonal slope.

namespace {

// One state: the smallest slope g/d read on its diagonal entry, the g that
// gave it, and its number.
struct TpenteIndex {
  double p;
  int g;
  int index;
};

// Slope ascending, then g descending, then index ascending: the index makes
// the order of records that tie on slope and g the same on every platform.
int comppente(const void* a, const void* b) {
  const TpenteIndex& x = *static_cast<const TpenteIndex*>(a);
  const TpenteIndex& y = *static_cast<const TpenteIndex*>(b);
  if (x.p < y.p) return -1;
  if (x.p > y.p) return 1;
  if (x.g > y.g) return -1;
  if (x.g < y.g) return 1;
  if (x.index < y.index) return -1;
  if (x.index > y.index) return 1;
  return 0;
}

// Lowers the record's slope to that of any monomial of P (in stored order)
// with d != 0 that is not epsilon, when strictly smaller.
void lower_slope(TpenteIndex& record, const poly& P) {
  for (unsigned int k = 0; k < P.getn(); ++k) {
    const gd& x = P.getpol(static_cast<int>(k));
    if (x.getd() == 0 || x == epsilon) continue;
    const double t = static_cast<double>(x.getg()) / static_cast<double>(x.getd());
    if (record.p > t) {
      record.p = t;
      record.g = x.getg();
    }
  }
}

}  // namespace

smatrix permutation(smatrix& A) {
  const int n = rows(A);
  require_fit(n == cols(A));
  smatrix P(n, n);

  std::vector<TpenteIndex> pente(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const serie& D = A(i, i);  // read in its stored form
    TpenteIndex& record = pente[static_cast<std::size_t>(i)];
    record.p = 2147483647.0;
    record.g = minus_infinity;
    lower_slope(record, D.getp());
    lower_slope(record, D.getq());
    const gd& r = D.getr();
    if (r.getd() != 0) {
      const double t = static_cast<double>(r.getg()) / static_cast<double>(r.getd());
      if (record.p >= t) {  // the period wins a tie with a monomial
        record.p = t;
        record.g = r.getg();
      }
    }
    record.index = i;
  }
  if (n > 1) std::qsort(pente.data(), static_cast<std::size_t>(n), sizeof(TpenteIndex), comppente);

  smatrix Q(n, n);  // the transpose of P
  for (int i = 0; i < n; ++i) {
    const int s = pente[static_cast<std::size_t>(i)].index;
    P(i, s).init(epsilon, e, e);  // the unit series
    Q(s, i).init(epsilon, e, e);
  }
  smatrix PA = otimes(P, A);
  A = otimes(PA, Q);
  return P;
}

}  // namespace kelo
