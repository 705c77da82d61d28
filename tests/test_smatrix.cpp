// Matrices of series: storage and its failures, listing, element access,
// comparison; the entry-wise and product operations with their size checks;
// the star of a matrix and the permutation of states.  Results are checked
// as text where the canonical form of the expected value is fixed (monomials
// and polynomials), and in value against the enumeration oracle otherwise.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "fault_allocation.h"
#include "forms.h"
#include "internal.h"
#include "profile.h"
#include "serie.h"
#include "smatrix.h"
#include "matrix_values.h"
#include "value.h"
#include "vars.h"

// ---------------------------------------------------------------------------
// Allocation faults: a test can make one chosen nothrow array allocation of
// matrix storage return no storage.  Arrays that are whole blocks of
// monomials (polynomial storage) are neither failed nor counted, so the
// count follows the matrix's own row tables and rows.
namespace fault {
int skip = -1;  // -1: disarmed; otherwise matrix allocations to let through before one fails
bool polynomial_blocks(std::size_t size) {
  return size % (kelo::config::poly_block * sizeof(kelo::gd)) == 0;
}
bool refuse(std::size_t size, bool nothrow_array) {
  if (!nothrow_array || skip < 0 || polynomial_blocks(size)) return false;
  if (skip == 0) {
    skip = -1;
    return true;
  }
  --skip;
  return false;
}
}  // namespace fault

using namespace kelo;
namespace kv = kelo::testing;

namespace {

constexpr exponent P = plus_infinity;

const std::string kUnit = "( g^0 d^0)[ g^0 d^0]*";

// --- building values --------------------------------------------------------

// A series with exactly these stored fields (each list written out, none
// empty), not flagged canonical.
serie raw(const std::vector<gd>& p, const std::vector<gd>& q, const gd& r) {
  return testforms::stored({p, q, r});
}

serie series_of(const gd& m) {
  serie s;
  s = m;
  return s;
}

// A rows x cols matrix whose entry (i, j) is the series of the monomial f(i, j).
smatrix of_monomials(int rows, int cols, const std::function<gd(int, int)>& f) {
  smatrix m(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) m(i, j) = f(i, j);
  return m;
}

smatrix of_rows(const std::vector<std::vector<gd>>& rows) {
  const int r = static_cast<int>(rows.size());
  const int c = static_cast<int>(rows[0].size());
  return of_monomials(r, c, [&](int i, int j) { return rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]; });
}

// --- texts ------------------------------------------------------------------

using testforms::text;  // what operator<< writes for a series

std::string listing(const smatrix& m) {
  std::ostringstream out;
  out << m;
  return out.str();
}

// The text of the canonical polynomial series whose value is the sum of
// these monomials (unique: all monomials but the last in p, the last in q).
std::string sum_text(std::vector<gd> monomials) {
  poly p(static_cast<unsigned int>(monomials.size()), monomials.data());
  serie s(p);
  return text(s);
}

std::string mono_text(const gd& m) { return sum_text({m}); }

// The listing of a matrix whose entries have the given texts.
std::string listing_of(const std::vector<std::vector<std::string>>& entries) {
  std::ostringstream out;
  for (std::size_t i = 0; i < entries.size(); ++i)
    for (std::size_t j = 0; j < entries[i].size(); ++j) out << "[" << i << "," << j << "] = " << entries[i][j] << "\n";
  return out.str();
}

int rows(const smatrix& m) { return smatrix_internal::rows(m); }
int cols(const smatrix& m) { return smatrix_internal::cols(m); }

// Every entry's canonical flag, row by row.
std::vector<int> flags(const smatrix& m) {
  std::vector<int> v;
  for (int i = 0; i < rows(m); ++i)
    for (int j = 0; j < cols(m); ++j) v.push_back(serie_internal::canonise(smatrix_internal::at(m, i, j)));
  return v;
}

int access_error(smatrix& m, int i, int j) {
  try {
    m(i, j);
  } catch (const taille_incorrecte& t) {
    return t.erreur;
  }
  return -1;
}

// ===========================================================================
// Storage, listing, element access, comparison

struct ListingCase {
  const char* what;
  std::function<smatrix()> build;
  std::string expected;
};

TEST(SmatrixStorage, Listing) {
  const std::vector<ListingCase> cases = {
      {"default: one canonical zero series", [] { return smatrix(); }, "[0,0] = eps\n"},
      {"2x2 of zero series, row by row", [] { return smatrix(2, 2); },
       "[0,0] = eps\n[0,1] = eps\n[1,0] = eps\n[1,1] = eps\n"},
      {"empty: no rows", [] { return smatrix(0, 3); }, ""},
      {"empty: no columns", [] { return smatrix(3, 0); }, ""},
      {"empty: negative size", [] { return smatrix(-1, 2); }, ""},
      {"1x2, unit in (0,0)",
       [] {
         smatrix m(1, 2);
         m(0, 0) = e;
         return m;
       },
       "[0,0] = " + kUnit + "\n[0,1] = eps\n"},
      {"entries keep their positions",
       [] {
         smatrix m(2, 3);
         m(0, 2) = gd(1, 2);
         m(1, 0) = gd(3, 4);
         return m;
       },
       "[0,0] = eps\n[0,1] = eps\n[0,2] = ( g^1 d^2)[ g^0 d^0]*\n"
       "[1,0] = ( g^3 d^4)[ g^0 d^0]*\n[1,1] = eps\n[1,2] = eps\n"},
      {"from a monomial", [] { return smatrix(gd(3, 4)); }, "[0,0] = ( g^3 d^4)[ g^0 d^0]*\n"},
      {"from Top", [] { return smatrix(Top); }, "[0,0] = ( g^-2147483647 d^2147483647)[ g^0 d^0]*\n"},
      {"from epsilon", [] { return smatrix(epsilon); }, "[0,0] = eps\n"},
      {"from a polynomial",
       [] {
         poly p(0, 1);
         p(2, 3);
         return smatrix(p);
       },
       "[0,0] =  g^0 d^1+( g^2 d^3)[ g^0 d^0]*\n"},
      {"from a polynomial ending at d = +inf: a vertical tail",
       [] {
         poly p(0, 1);
         p(2, P);
         return smatrix(p);
       },
       "[0,0] =  g^0 d^1+( g^2 d^2147483647)[ g^0 d^2147483647]*\n"},
      {"from a series: its stored form, not canonicalised",
       [] { return smatrix(raw({{0, 0}}, {{1, 3}, {3, 7}}, {2, 4})); },
       "[0,0] =  g^0 d^0+( g^1 d^3+ g^3 d^7)[ g^2 d^4]*\n"},
      {"a stored zero pattern prints eps", [] { return smatrix(raw({{0, 1}}, {epsilon}, {0, 0})); },
       "[0,0] =  g^0 d^1+eps\n"},
  };
  for (const ListingCase& c : cases) {
    const smatrix m = c.build();
    EXPECT_EQ(listing(m), c.expected) << c.what;
  }
}

TEST(SmatrixStorage, FileStreamListingWritesTheSameCharacters) {
  smatrix m(2, 2);
  m(0, 0) = gd(1, 2);
  m(1, 1) = raw({{0, 0}}, {{1, 3}}, {2, 4});
  const std::string path = ::testing::TempDir() + "smatrix_listing.txt";
  {
    std::fstream file(path, std::ios::out | std::ios::trunc);
    ASSERT_TRUE(file.is_open());
    std::fstream& returned = (file << m);
    EXPECT_EQ(&returned, &file);
  }
  std::ifstream in(path);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, listing(m));
  std::remove(path.c_str());
}

// A matrix built from a vertical monomial holds the vertical tail from its
// g, in the stored form by which the series operations read one (the same
// entry that the polynomial of that monomial gives); the residuations then
// read its value.  The Top monomial stays the Top series.
TEST(SmatrixStorage, FromAVerticalMonomial) {
  constexpr std::int64_t G0 = -5, G1 = 30;
  for (exponent g : {4, 0, -3}) {
    const gd m(g, P);
    const std::string what = "from" + text(series_of(m));
    smatrix a(m);
    const serie& entry = smatrix_internal::at(a, 0, 0);
    EXPECT_TRUE(testforms::has_form(entry, {{}, {m}, {0, P}})) << what;
    EXPECT_TRUE(testforms::is_canonical(entry)) << what;
    poly single(m);
    EXPECT_EQ(a == smatrix(single), 1) << what;
    // The vertical tail from g by e (+) (1,1) (+) (2,2) ...: the greatest x
    // with x (x) (1,1)* below it is that vertical tail itself.
    smatrix diag(raw({epsilon}, {{0, 0}}, {1, 1}));
    smatrix left = lfrac(a, diag), right = rfrac(a, diag);
    for (smatrix* q : {&left, &right}) {
      const serie& x = smatrix_internal::at(*q, 0, 0);
      EXPECT_EQ(kv::value_of(x, G0, G1), kv::value_of(m, G0, G1)) << what << ": " << testforms::fields(x);
      EXPECT_TRUE(testforms::has_form(x, {{}, {m}, {0, P}})) << what;
    }
  }
  smatrix top(Top);
  EXPECT_TRUE(testforms::has_form(smatrix_internal::at(top, 0, 0), testforms::kTop));
}

TEST(SmatrixStorage, CanonicalFlagsOfNewEntries) {
  const smatrix by_default;
  const smatrix sized(1, 1);
  EXPECT_EQ(flags(by_default), std::vector<int>{1});
  EXPECT_EQ(flags(sized), std::vector<int>{0});
  EXPECT_EQ(flags(smatrix(epsilon)), std::vector<int>{1});
  EXPECT_EQ(flags(smatrix(gd(2, 5))), std::vector<int>{1});
  EXPECT_EQ(by_default == sized, 1) << "the flag is not compared";
}

TEST(SmatrixStorage, ElementAccessBounds) {
  smatrix m(2, 3);
  struct Case {
    int i, j;
    bool inside;
  };
  const std::vector<Case> cases = {{0, 0, true},  {1, 2, true},  {2, 0, false},      {0, 3, false},
                                   {-1, 0, false}, {0, -1, false}, {INT_MIN, 0, false}, {0, INT_MAX, false}};
  for (const Case& c : cases)
    EXPECT_EQ(access_error(m, c.i, c.j), c.inside ? -1 : 1) << c.i << "," << c.j;

  smatrix empty(0, 0);
  EXPECT_EQ(access_error(empty, 0, 0), 1);

  // A failed access changes nothing.
  m(1, 2) = gd(4, 4);
  const std::string before = listing(m);
  EXPECT_EQ(access_error(m, 2, 2), 1);
  EXPECT_EQ(listing(m), before);
}

TEST(SmatrixStorage, CopiesAreDeep) {
  smatrix source(2, 2);
  source(0, 0) = gd(1, 1);
  source(1, 0) = raw({{0, 0}}, {{1, 3}}, {2, 4});
  const std::string original = listing(source);

  {
    smatrix copy(source);
    EXPECT_EQ(copy == source, 1);
    copy(0, 0) = gd(9, 9);
    copy(1, 0).getq().getpol(0) = gd(5, 5);
    EXPECT_EQ(listing(source), original);
  }  // the copy dies; the source keeps its storage
  EXPECT_EQ(listing(source), original);

  smatrix assigned(3, 1);
  assigned = source;
  EXPECT_EQ(listing(assigned), original);
  source(1, 1) = gd(7, 7);
  EXPECT_EQ(listing(assigned), original);
  {
    const smatrix doomed(source);
    assigned = doomed;
  }
  EXPECT_EQ(listing(assigned), listing(source));
}

TEST(SmatrixStorage, AssignmentsReplaceTheSize) {
  smatrix m(2, 2);
  m(0, 1) = gd(1, 2);
  const std::string before = listing(m);
  smatrix& self = m;
  m = self;
  EXPECT_EQ(listing(m), before) << "self-assignment";

  m = of_monomials(3, 1, [](int i, int) { return gd(i, i + 1); });
  EXPECT_EQ(rows(m), 3);
  EXPECT_EQ(cols(m), 1);
  EXPECT_EQ(access_error(m, 0, 1), 1);

  m = smatrix(0, 0);
  EXPECT_EQ(rows(m), 0);
  EXPECT_EQ(listing(m), "");

  m = gd(2, 3);
  EXPECT_EQ(listing(m), "[0,0] = ( g^2 d^3)[ g^0 d^0]*\n");
  poly p(1, 1);
  p(2, 2);
  m = p;
  EXPECT_EQ(listing(m), "[0,0] =  g^1 d^1+( g^2 d^2)[ g^0 d^0]*\n");
  EXPECT_EQ(p.getn(), 2u) << "the polynomial itself is not changed";
  m = raw({epsilon}, {{1, 1}, {2, 5}}, {1, 1});
  EXPECT_EQ(listing(m), "[0,0] = ( g^1 d^1+ g^2 d^5)[ g^1 d^1]*\n");
}

// Assigning a part of the matrix itself: each source is copied before the
// old storage goes (the sanitizers catch a read of freed storage).
TEST(SmatrixStorage, AssignFromItsOwnEntry) {
  struct Case {
    const char* what;
    std::function<void(smatrix&)> assign;
    std::string expected;
  };
  const serie entry = raw({{0, 0}}, {{1, 3}, {3, 7}}, {2, 4});
  const std::string entry_text = text(entry);
  const std::vector<Case> cases = {
      {"a series entry", [](smatrix& m) { m = m(1, 0); }, "[0,0] = " + entry_text + "\n"},
      {"the pattern of an entry", [](smatrix& m) { m = m(1, 0).getq(); },
       "[0,0] =  g^1 d^3+( g^3 d^7)[ g^0 d^0]*\n"},
      {"a monomial of an entry", [](smatrix& m) { m = m(1, 0).getq().getpol(1); },
       "[0,0] = ( g^3 d^7)[ g^0 d^0]*\n"},
  };
  for (const Case& c : cases) {
    smatrix m(2, 2);
    m(1, 0) = entry;
    c.assign(m);
    EXPECT_EQ(listing(m), c.expected) << c.what;
  }
  smatrix single(entry);
  single = single(0, 0);
  EXPECT_EQ(listing(single), "[0,0] = " + entry_text + "\n");
}

TEST(SmatrixStorage, Comparison) {
  const serie stored = raw({epsilon}, {{0, 0}, {3, 1}}, {2, 2});
  serie canonical = stored;
  canonical.canon();
  ASSERT_FALSE(canonical == stored) << "the two stored forms must differ for this case";

  struct Case {
    const char* what;
    std::function<smatrix()> a, b;
    int equal;
  };
  const auto two_by_two = [](const serie& s) {
    return [s] {
      smatrix m(2, 2);
      m(1, 1) = s;
      return m;
    };
  };
  const std::vector<Case> cases = {
      {"default and 1x1 zero series", [] { return smatrix(); }, [] { return smatrix(1, 1); }, 1},
      {"two empty matrices", [] { return smatrix(0, 0); }, [] { return smatrix(-1, 5); }, 1},
      {"1x1 against 2x2 with the same (0,0)", [] { return smatrix(gd(1, 1)); },
       [] {
         smatrix m(2, 2);
         m(0, 0) = gd(1, 1);
         return m;
       },
       0},
      {"2x3 against 3x2", [] { return smatrix(2, 3); }, [] { return smatrix(3, 2); }, 0},
      {"same value, two stored forms", two_by_two(stored), two_by_two(canonical), 0},
      {"same stored forms", two_by_two(stored), two_by_two(stored), 1},
      {"differ in the last entry only", two_by_two(series_of(gd(1, 1))), two_by_two(series_of(gd(1, 2))), 0},
  };
  for (const Case& c : cases) {
    const smatrix a = c.a();
    const smatrix b = c.b();
    EXPECT_EQ(a == b, c.equal) << c.what;
    EXPECT_EQ(b == a, c.equal) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Storage failures: the k-th allocation of matrix storage returns nothing.

class SmatrixAllocation : public ::testing::Test {
 protected:
  void TearDown() override { fault::skip = -1; }
  static void fail_after(int allowed) { fault::skip = allowed; }
};

struct AllocationCase {
  const char* what;
  int allowed;  // matrix allocations that succeed before the failing one
  int code;
};

TEST_F(SmatrixAllocation, ConstructorsThrowTheirCodes) {
  const smatrix source = of_monomials(2, 3, [](int i, int j) { return gd(i, j + 1); });
  const serie entry = raw({{0, 0}}, {{1, 3}}, {2, 4});
  smatrix a(source), b(source);
  struct Case {
    const char* what;
    int allowed;
    int code;
    std::function<void()> build;
  };
  const std::vector<Case> cases = {
      {"default: row table", 0, 17, [] { smatrix m; }},
      {"default: its row", 1, 18, [] { smatrix m; }},
      {"sized: row table", 0, 19, [] { smatrix m(2, 3); }},
      {"sized: first row", 1, 20, [] { smatrix m(2, 3); }},
      {"sized: last row", 2, 20, [] { smatrix m(3, 3); }},
      {"copy: row table", 0, 15, [&] { smatrix m(source); }},
      {"copy: second row", 2, 16, [&] { smatrix m(source); }},
      {"from a series: row table", 0, 15, [&] { smatrix m(entry); }},
      {"from a monomial: its row", 1, 16, [] { smatrix m(gd(1, 1)); }},
      {"an operation's result", 0, 19, [&] { smatrix m = oplus(a, b); }},
  };
  for (const Case& c : cases) {
    fail_after(c.allowed);
    int code = -1;
    try {
      c.build();
    } catch (const mem_limite& m) {
      code = m.memoire;
    }
    fault::skip = -1;
    EXPECT_EQ(code, c.code) << c.what;
  }
}

// An assignment that fails leaves the empty matrix: no rows to be read as a
// full matrix, nothing leaked, and the matrix is usable again.
TEST_F(SmatrixAllocation, FailedAssignmentLeavesTheEmptyMatrix) {
  const smatrix source = of_monomials(2, 3, [](int i, int j) { return gd(i, j + 1); });
  const std::vector<AllocationCase> cases = {
      {"row table", 0, 15}, {"first row", 1, 16}, {"second row", 2, 16}};
  for (const AllocationCase& c : cases) {
    smatrix target = of_monomials(2, 2, [](int i, int j) { return gd(i + j, 1); });
    fail_after(c.allowed);
    int code = -1;
    try {
      target = source;
    } catch (const mem_limite& m) {
      code = m.memoire;
    }
    fault::skip = -1;
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(rows(target), 0) << c.what;
    EXPECT_EQ(cols(target), 0) << c.what;
    EXPECT_EQ(listing(target), "") << c.what;
    EXPECT_EQ(access_error(target, 0, 0), 1) << c.what;
    EXPECT_EQ(target == smatrix(0, 0), 1) << c.what;
    target = source;
    EXPECT_EQ(target == source, 1) << c.what;
  }
}

TEST_F(SmatrixAllocation, FailedSeriesAssignmentLeavesTheEmptyMatrix) {
  smatrix target(2, 2);
  target(1, 1) = gd(3, 3);
  fail_after(0);
  EXPECT_THROW(target = target(1, 1), mem_limite);
  fault::skip = -1;
  EXPECT_EQ(rows(target), 0);
  EXPECT_EQ(listing(target), "");
}

// ===========================================================================
// Operations

using MatrixOp = smatrix (*)(smatrix&, smatrix&);

// Operand entries for the operation tables: distinct finite monomials, so that
// every quotient, product and meet below is a finite monomial or a sum of
// finite monomials.
gd entry_a(int i, int j) { return gd(3 + i + 2 * j, 10 + 3 * i + j); }
gd entry_b(int i, int j) { return gd(i + j, 1 + 2 * i + (j % 2)); }

TEST(SmatrixOperations, SizesThatDoNotFitAreRefusedOnEntry) {
  struct Case {
    const char* what;
    MatrixOp op;
    int ar, ac, br, bc;
  };
  const std::vector<Case> cases = {
      {"oplus: b has more columns", oplus, 2, 2, 2, 3},
      {"oplus: b has more rows", oplus, 2, 2, 3, 2},
      {"oplus: b has fewer columns", oplus, 2, 3, 2, 2},
      {"inf: b has more columns", inf, 2, 2, 2, 3},
      {"inf: b has fewer rows", inf, 3, 1, 2, 1},
      {"otimes: a.col 3, b.row 2", otimes, 2, 3, 2, 3},
      {"otimes: a.col 2, b.row 1", otimes, 1, 2, 1, 1},
      {"otimes: a.col 1, b.row 2", otimes, 2, 1, 2, 1},
  };
  for (const Case& c : cases) {
    smatrix a(c.ar, c.ac), b(c.br, c.bc);
    int code = -1;
    try {
      c.op(a, b);
    } catch (const taille_incorrecte& t) {
      code = t.erreur;
    }
    EXPECT_EQ(code, 1) << c.what;
    // Refused before anything was read: no entry was canonicalised.
    for (int flag : flags(a)) EXPECT_EQ(flag, 0) << c.what;
    for (int flag : flags(b)) EXPECT_EQ(flag, 0) << c.what;
  }
  for (MatrixOp op : {static_cast<MatrixOp>(oplus), static_cast<MatrixOp>(inf), static_cast<MatrixOp>(otimes)}) {
    smatrix a(0, 0), b(0, 0);
    EXPECT_EQ(rows(op(a, b)), 0) << "two empty matrices fit";
  }
}

// An empty operand, on either side, gives the empty matrix: nothing is
// read, so no entry of the other operand is canonicalised.
TEST(SmatrixOperations, EmptyOperandGivesTheEmptyMatrix) {
  struct Case {
    const char* what;
    MatrixOp op;
  };
  const std::vector<Case> cases = {{"oplus", oplus}, {"inf", inf}, {"otimes", otimes}};
  for (const Case& c : cases) {
    for (const auto& [r, k] : std::vector<std::pair<int, int>>{{2, 2}, {1, 3}, {3, 1}}) {
      for (bool empty_first : {true, false}) {
        smatrix empty(0, 0), full(r, k);
        const std::string what = std::string(c.what) + (empty_first ? ", a empty, b " : ", b empty, a ") +
                                 std::to_string(r) + "x" + std::to_string(k);
        smatrix result;
        try {
          result = empty_first ? c.op(empty, full) : c.op(full, empty);
        } catch (const taille_incorrecte& t) {
          ADD_FAILURE() << what << ": taille_incorrecte(" << t.erreur << ")";
          continue;
        }
        EXPECT_EQ(rows(result), 0) << what;
        EXPECT_EQ(cols(result), 0) << what;
        EXPECT_EQ(listing(result), "") << what;
        for (int flag : flags(full)) EXPECT_EQ(flag, 0) << what;
      }
    }
  }
}

TEST(SmatrixOperations, ProductWorkedExamples) {
  smatrix row = of_rows({{{1, 2}, {2, 2}}});
  smatrix column = of_rows({{{0, 1}}, {{2, 3}}});
  EXPECT_EQ(listing(otimes(row, column)), listing_of({{sum_text({{1, 3}, {4, 5}})}}))
      << "1x2 by 2x1: the sum of the two products";

  smatrix left = of_rows({{{1, 2}}, {{3, 1}}});
  smatrix right = of_rows({{{0, 1}, {2, 0}}});
  EXPECT_EQ(listing(otimes(left, right)),
            listing_of({{mono_text({1, 3}), mono_text({3, 2})}, {mono_text({3, 2}), mono_text({5, 1})}}))
      << "2x1 by 1x2: the four products";

  smatrix zeros(2, 2);
  smatrix full = of_monomials(2, 2, entry_a);
  EXPECT_EQ(listing(otimes(zeros, full)), listing_of({{"eps", "eps"}, {"eps", "eps"}}));
  EXPECT_EQ(listing(otimes(full, zeros)), listing_of({{"eps", "eps"}, {"eps", "eps"}}));
}

// Each operation on matrices of monomial series against the same formula
// worked out on the monomials themselves.
TEST(SmatrixOperations, EntriesAgreeWithMonomialArithmetic) {
  using Expected = std::function<std::string(int i, int j, int inner)>;
  struct Case {
    const char* what;
    MatrixOp op;  // null: the unary operation `unary`
    smatrix (*unary)(smatrix&);
    int ar, ac, br, bc;
    int result_rows, result_cols, inner;
    Expected expected;
  };
  const auto meet_over = [](int inner, const std::function<gd(int)>& term) {
    gd m = term(0);
    for (int k = 1; k < inner; ++k) m = inf(m, term(k));
    return mono_text(m);
  };
  const auto sum_over = [](int inner, const std::function<gd(int)>& term) {
    std::vector<gd> terms;
    for (int k = 0; k < inner; ++k) terms.push_back(term(k));
    return sum_text(terms);
  };
  // The odot of two monomial series is the series of the odot of the
  // monomials, in the restricted odot and in the general one.
  const auto odot_term = [](const gd& x, const gd& y) { return odot(x, y); };
  const std::vector<Case> cases = {
      {"oplus", oplus, nullptr, 2, 3, 2, 3, 2, 3, 0,
       [](int i, int j, int) { return sum_text({entry_a(i, j), entry_b(i, j)}); }},
      {"inf", inf, nullptr, 2, 3, 2, 3, 2, 3, 0,
       [](int i, int j, int) { return mono_text(inf(entry_a(i, j), entry_b(i, j))); }},
      {"otimes", otimes, nullptr, 2, 3, 3, 2, 2, 2, 3,
       [&](int i, int j, int n) { return sum_over(n, [&](int k) { return otimes(entry_a(i, k), entry_b(k, j)); }); }},
      {"odot", odot, nullptr, 2, 3, 3, 2, 2, 2, 3,
       [&](int i, int j, int n) { return meet_over(n, [&](int k) { return odot_term(entry_a(i, k), entry_b(k, j)); }); }},
      {"odot 1x1", odot, nullptr, 1, 1, 1, 1, 1, 1, 1,
       [&](int i, int j, int n) { return meet_over(n, [&](int k) { return odot_term(entry_a(i, k), entry_b(k, j)); }); }},
      {"lfrac", lfrac, nullptr, 3, 2, 3, 4, 4, 2, 3,
       [&](int i, int j, int n) { return meet_over(n, [&](int k) { return frac(entry_a(k, j), entry_b(k, i)); }); }},
      {"lfrac 1x1", lfrac, nullptr, 1, 1, 1, 1, 1, 1, 1,
       [](int, int, int) { return mono_text(frac(entry_a(0, 0), entry_b(0, 0))); }},
      {"lfrac 2x1 by 2x1: the meet of two quotients", lfrac, nullptr, 2, 1, 2, 1, 1, 1, 2,
       [&](int i, int j, int n) { return meet_over(n, [&](int k) { return frac(entry_a(k, j), entry_b(k, i)); }); }},
      {"rfrac", rfrac, nullptr, 2, 3, 4, 3, 2, 4, 3,
       [&](int i, int j, int n) { return meet_over(n, [&](int k) { return frac(entry_a(i, k), entry_b(j, k)); }); }},
      {"rfrac 1x1", rfrac, nullptr, 1, 1, 1, 1, 1, 1, 1,
       [](int, int, int) { return mono_text(frac(entry_a(0, 0), entry_b(0, 0))); }},
      {"Duallfrac", Duallfrac, nullptr, 3, 2, 3, 4, 4, 2, 3,
       [&](int i, int j, int n) { return sum_over(n, [&](int k) { return Dualfrac(entry_a(k, j), entry_b(k, i)); }); }},
      {"transpose", nullptr, transpose, 2, 3, 0, 0, 3, 2, 0, [](int i, int j, int) { return mono_text(entry_a(j, i)); }},
      {"prcaus of causal entries", nullptr, prcaus, 2, 3, 0, 0, 2, 3, 0,
       [](int i, int j, int) { return mono_text(entry_a(i, j)); }},
  };
  for (const Case& c : cases) {
    smatrix a = of_monomials(c.ar, c.ac, entry_a);
    smatrix b = c.br > 0 ? of_monomials(c.br, c.bc, entry_b) : smatrix(0, 0);
    const smatrix result = c.op != nullptr ? c.op(a, b) : c.unary(a);
    std::vector<std::vector<std::string>> expected(static_cast<std::size_t>(c.result_rows));
    for (int i = 0; i < c.result_rows; ++i)
      for (int j = 0; j < c.result_cols; ++j) expected[static_cast<std::size_t>(i)].push_back(c.expected(i, j, c.inner));
    EXPECT_EQ(listing(result), listing_of(expected)) << c.what;
  }
}

// The operations that read through element access: an operand too small for
// the loops throws taille_incorrecte(1); an operand larger than the loops
// need has its extra rows or columns left out.
TEST(SmatrixOperations, ElementAccessBoundsTheResiduations) {
  struct Case {
    const char* what;
    MatrixOp op;
    int ar, ac, br, bc;
    bool throws;
    int trimmed_ar, trimmed_ac, trimmed_br, trimmed_bc;  // the operands that give the same result
  };
  const std::vector<Case> cases = {
      {"odot: a has more columns than b has rows", odot, 1, 3, 2, 1, true, 0, 0, 0, 0},
      {"odot: b's extra row takes no part", odot, 1, 2, 3, 1, false, 1, 2, 2, 1},
      {"lfrac: b has more rows", lfrac, 2, 1, 3, 1, true, 0, 0, 0, 0},
      {"lfrac: a's third row takes no part", lfrac, 3, 2, 2, 2, false, 2, 2, 2, 2},
      {"Duallfrac: b has more rows", Duallfrac, 2, 1, 3, 1, true, 0, 0, 0, 0},
      {"Duallfrac: a's extra row takes no part", Duallfrac, 3, 1, 2, 2, false, 2, 1, 2, 2},
      {"rfrac: b has more columns", rfrac, 1, 2, 1, 3, true, 0, 0, 0, 0},
      {"rfrac: a's extra column takes no part", rfrac, 2, 3, 1, 2, false, 2, 2, 1, 2},
  };
  for (const Case& c : cases) {
    smatrix a = of_monomials(c.ar, c.ac, entry_a);
    smatrix b = of_monomials(c.br, c.bc, entry_b);
    if (c.throws) {
      int code = -1;
      try {
        c.op(a, b);
      } catch (const taille_incorrecte& t) {
        code = t.erreur;
      }
      EXPECT_EQ(code, 1) << c.what;
    } else {
      smatrix ta = of_monomials(c.trimmed_ar, c.trimmed_ac, entry_a);
      smatrix tb = of_monomials(c.trimmed_br, c.trimmed_bc, entry_b);
      EXPECT_EQ(listing(c.op(a, b)), listing(c.op(ta, tb))) << c.what;
    }
  }
  for (MatrixOp op : {static_cast<MatrixOp>(odot), static_cast<MatrixOp>(lfrac), static_cast<MatrixOp>(rfrac),
                      static_cast<MatrixOp>(Duallfrac)}) {
    smatrix empty(0, 0), full = of_monomials(2, 2, entry_a);
    EXPECT_EQ(rows(op(empty, full)) + rows(op(full, empty)), 0) << "an empty operand gives the empty matrix";
  }
}

// Which operand entries each operation canonicalises in place.
TEST(SmatrixOperations, OperandsCanonicalisedInPlace) {
  struct Case {
    const char* what;
    MatrixOp op;
    smatrix (*unary)(smatrix&);
    bool canonicalises;
  };
  const std::vector<Case> cases = {
      {"oplus", oplus, nullptr, true},         {"inf", inf, nullptr, true},
      {"otimes", otimes, nullptr, true},       {"lfrac", lfrac, nullptr, true},
      {"rfrac", rfrac, nullptr, true},         {"Duallfrac", Duallfrac, nullptr, false},
      {"transpose", nullptr, transpose, false}, {"prcaus", nullptr, prcaus, true},
  };
  // Entries not flagged canonical, one of them not in canonical form either.
  const auto operand = [](int shift) {
    smatrix m(2, 2);
    m(0, 0) = raw({epsilon}, {{shift, 2}}, {0, 0});
    m(1, 0) = raw({epsilon}, {{shift, 3}, {shift + 3, 4}}, {2, 2});
    m(1, 1) = raw({{shift, 1}}, {{shift + 1, 5}}, {0, 0});
    return m;  // (0, 1) stays serie()
  };
  for (const Case& c : cases) {
    smatrix a = operand(1), b = operand(0);
    const std::string a_before = listing(a), b_before = listing(b);
    if (c.op != nullptr)
      c.op(a, b);
    else
      c.unary(a);
    for (int flag : flags(a)) EXPECT_EQ(flag, c.canonicalises ? 1 : 0) << c.what << ", first operand";
    if (c.op != nullptr) {
      for (int flag : flags(b)) EXPECT_EQ(flag, c.canonicalises ? 1 : 0) << c.what << ", second operand";
    }
    if (!c.canonicalises) {
      EXPECT_EQ(listing(a), a_before) << c.what;
      EXPECT_EQ(listing(b), b_before) << c.what;
    }
  }
}

TEST(SmatrixOperations, TransposeCopiesTheStoredForms) {
  smatrix m(2, 3);
  m(0, 1) = raw({{0, 0}}, {{1, 3}, {3, 7}}, {2, 4});
  m(1, 2) = raw({epsilon}, {{0, 0}, {3, 1}}, {2, 2});
  m(1, 0) = gd(4, 1);
  smatrix t = transpose(m);
  ASSERT_EQ(rows(t), 3);
  ASSERT_EQ(cols(t), 2);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) {
      EXPECT_EQ(t(i, j) == m(j, i), 1) << i << "," << j;
      EXPECT_EQ(serie_internal::canonise(t(i, j)), serie_internal::canonise(m(j, i))) << i << "," << j;
    }
}

// Duallfrac reduces each entry of its second operand to the first monomial
// of its pattern as stored: the transient, the rest of the pattern and the
// period take no part.
TEST(SmatrixOperations, DuallfracReadsTheFirstStoredPatternMonomial) {
  smatrix a = of_monomials(2, 2, entry_a);
  smatrix stored(2, 2), reduced(2, 2);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      const gd first = entry_b(i, j);
      stored(i, j) = raw({{0, 0}}, {first, otimes(first, gd(1, 1))}, {3, 3});
      reduced(i, j) = first;
    }
  EXPECT_EQ(listing(Duallfrac(a, stored)), listing(Duallfrac(a, reduced)));
}

TEST(SmatrixOperations, CausalProjectionOfEachEntry) {
  smatrix m(1, 2);
  poly p(-1, 3);
  p(2, 5);
  m(0, 1) = p;
  m(0, 0) = gd(2, 3);
  EXPECT_EQ(listing(prcaus(m)), listing_of({{mono_text({2, 3}), " g^0 d^3+( g^2 d^5)[ g^0 d^0]*"}}));
}

// ===========================================================================
// Star

TEST(SmatrixStar, ZeroMatrixGivesTheIdentity) {
  for (int n = 1; n <= 3; ++n) {
    smatrix zero(n, n);
    std::vector<std::vector<std::string>> expected(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) expected[static_cast<std::size_t>(i)].push_back(i == j ? kUnit : "eps");
    EXPECT_EQ(listing(star(zero)), listing_of(expected)) << n << "x" << n;
  }
  EXPECT_EQ(rows(star(smatrix(0, 0))), 0);
}

TEST(SmatrixStar, CircuitOfTwoStates) {
  smatrix A(2, 2);
  A(0, 1) = gd(1, 5);
  A(1, 0) = gd(0, 2);
  const std::string before = listing(A);
  const std::vector<int> flags_before = flags(A);
  const std::string circuit = "[ g^1 d^7]*";
  EXPECT_EQ(listing(star(A)), listing_of({{"( g^0 d^0)" + circuit, "( g^1 d^5)" + circuit},
                                          {"( g^0 d^2)" + circuit, "( g^0 d^0)" + circuit}}));
  EXPECT_EQ(listing(A), before) << "the caller's matrix is not changed";
  EXPECT_EQ(flags(A), flags_before) << "nor canonicalised";
}

TEST(SmatrixStar, NonSquareMatrices) {
  // Fewer rows than columns: the steps run over the rows; [a, b] gives [a*, a* b].
  smatrix wide = of_rows({{{1, 2}, {0, 5}}});
  EXPECT_EQ(listing(star(wide)), listing_of({{"( g^0 d^0)[ g^1 d^2]*", "( g^0 d^5)[ g^1 d^2]*"}}));

  // More rows than columns: the diagonal entry (2, 2) does not exist.
  smatrix tall = of_monomials(3, 2, entry_b);
  const std::string before = listing(tall);
  int code = -1;
  try {
    star(tall);
  } catch (const taille_incorrecte& t) {
    code = t.erreur;
  }
  EXPECT_EQ(code, 1);
  EXPECT_EQ(listing(tall), before);
}

// Both stars of a polynomial refuse a diagonal entry with a negative exponent.
TEST(SmatrixStar, NonCausalDiagonalIsRefused) {
  smatrix A(2, 2);
  A(0, 1) = gd(1, 1);
  A(1, 1) = gd(-1, 2);
  const std::string before = listing(A);
  EXPECT_THROW(star(A), const char*);
  EXPECT_EQ(listing(A), before);
}

// ===========================================================================
// Permutation of states

struct PermutationCase {
  const char* what;
  std::vector<serie> diagonal;
  std::vector<int> order;  // the old state that becomes state i
};

TEST(SmatrixPermutation, StatesSortedByDiagonalSlope) {
  const serie zero;
  const auto mono = [](exponent g, exponent d) { return series_of(gd(g, d)); };
  const std::vector<PermutationCase> cases = {
      {"already increasing: the identity", {mono(1, 2), mono(1, 1), mono(3, 1)}, {0, 1, 2}},
      {"slopes 3 and 1/2 swap", {mono(3, 1), mono(1, 2)}, {1, 0}},
      {"three states reordered", {mono(3, 1), mono(1, 2), mono(2, 2)}, {1, 2, 0}},
      {"equal slopes: the larger g first", {mono(1, 2), mono(2, 4)}, {1, 0}},
      {"equal slopes and g: by state number", {mono(1, 2), mono(1, 2), mono(1, 2)}, {0, 1, 2}},
      {"the zero series comes last", {zero, mono(5, 1)}, {1, 0}},
      {"two zero series keep their order", {zero, zero, mono(5, 1)}, {2, 0, 1}},
      {"a monomial with d = 0 has no slope", {mono(5, 0), mono(1, 1)}, {1, 0}},
      {"Top has slope -1", {mono(1, 1), series_of(Top)}, {1, 0}},
      {"the smallest slope of p and q counts", {mono(1, 1), raw({{4, 1}}, {{5, 10}}, {0, 0})}, {1, 0}},
      {"the period wins a tie with a monomial: its g is kept",
       {raw({epsilon}, {{2, 4}}, {1, 2}), mono(2, 4)}, {1, 0}},
      {"a monomial does not win a tie: the first g met is kept",
       {mono(1, 2), raw({{1, 2}}, {{2, 4}}, {0, 0})}, {0, 1}},
      {"the period alone gives the slope", {mono(2, 3), raw({epsilon}, {{0, 0}}, {1, 2})}, {1, 0}},
      {"an entry not in simple form is read as stored",
       {mono(1, 1), raw({epsilon}, {{7, 7}, {1, 3}}, {0, 0})}, {1, 0}},
  };
  const int H = 24;
  for (const PermutationCase& c : cases) {
    const int n = static_cast<int>(c.diagonal.size());
    smatrix A(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) A(i, j) = i == j ? c.diagonal[static_cast<std::size_t>(i)] : series_of(gd(i + 1, 10 * j + 2));
    const smatrix old = A;

    smatrix P = permutation(A);

    std::vector<std::vector<std::string>> expected_p(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        expected_p[static_cast<std::size_t>(i)].push_back(j == c.order[static_cast<std::size_t>(i)] ? kUnit : "eps");
    EXPECT_EQ(listing(P), listing_of(expected_p)) << c.what;

    ASSERT_EQ(rows(A), n) << c.what;
    ASSERT_EQ(cols(A), n) << c.what;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const serie& was = smatrix_internal::at(old, c.order[static_cast<std::size_t>(i)], c.order[static_cast<std::size_t>(j)]);
        EXPECT_EQ(kv::value_of(A(i, j), 0, H), kv::value_of(was, 0, H)) << c.what << " at " << i << "," << j;
        EXPECT_EQ(serie_internal::canonise(A(i, j)), 1) << c.what;
      }
  }
}

TEST(SmatrixPermutation, NeedsASquareMatrix) {
  for (const auto& size : std::vector<std::pair<int, int>>{{2, 3}, {3, 2}, {1, 2}}) {
    smatrix A(size.first, size.second);
    int code = -1;
    try {
      permutation(A);
    } catch (const taille_incorrecte& t) {
      code = t.erreur;
    }
    EXPECT_EQ(code, 1) << size.first << "x" << size.second;
    EXPECT_EQ(rows(A), size.first);
    for (int flag : flags(A)) EXPECT_EQ(flag, 0) << "refused before anything was read";
  }
  smatrix empty(0, 0);
  EXPECT_EQ(rows(permutation(empty)), 0);
  EXPECT_EQ(rows(empty), 0);
}

// ===========================================================================
// Properties in value, on small random causal series

using ValueMatrix = kv::VMatrix;

constexpr int kHorizon = 40;  // values compared on g in [0, kHorizon)

ValueMatrix value_of(const smatrix& m) { return kv::values(m, kHorizon); }

ValueMatrix videntity(std::size_t n) { return kv::videntity(n, kHorizon); }

std::int64_t add_d(std::int64_t a, std::int64_t b) {
  if (a == kv::NEG || b == kv::NEG) return kv::NEG;
  if (a == kv::POS || b == kv::POS) return kv::POS;
  return a + b;
}

// e (+) A (+) A^2 (+) ... on the window, from the powers of A, for causal A.
// The partial sums X_k = e (+) A X_{k-1} hold every path of at most k arcs.
// A path that counts has at most one arc per unit of g and, around each,
// at most n - 1 arcs of zero g (a longer run holds a circuit of zero g, which
// adds nothing when its d is 0), so X_C with C = n (H + 1) is exact, except
// where a path can go round a circuit of zero g and positive d: there d grows
// without bound, and the sum is +infinity from the g at which such a path
// first reaches the entry.
ValueMatrix vstar(const ValueMatrix& a) {
  const std::size_t n = a.size();
  ValueMatrix x = videntity(n);
  for (std::size_t k = 1; k <= n * (kHorizon + 1); ++k) x = kv::vmatsum(videntity(n), kv::vmatprod(a, x));

  // States on a circuit of zero g and positive d: the max-plus powers of the
  // matrix of d reached at g = 0, up to n arcs.
  std::vector<std::vector<std::int64_t>> zero_g(n, std::vector<std::int64_t>(n)), power;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) zero_g[i][j] = a[i][j].d[0];
  power = zero_g;
  std::vector<bool> growing(n, false);
  for (std::size_t len = 1; len <= n; ++len) {
    for (std::size_t u = 0; u < n; ++u)
      if (power[u][u] != kv::NEG && power[u][u] > 0) growing[u] = true;
    std::vector<std::vector<std::int64_t>> next(n, std::vector<std::int64_t>(n, kv::NEG));
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j)
        for (std::size_t k = 0; k < n; ++k) next[i][j] = std::max(next[i][j], add_d(power[i][k], zero_g[k][j]));
    power = next;
  }
  const ValueMatrix reach = x;  // paths i -> u -> j exist where reach(i,u) (x) reach(u,j) is not NEG
  for (std::size_t u = 0; u < n; ++u) {
    if (!growing[u]) continue;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) {
        const kv::Value through = kv::vproduct(reach[i][u], reach[u][j]);
        for (std::size_t g = 0; g < through.d.size(); ++g)
          if (through.d[g] != kv::NEG) x[i][j].d[g] = kv::POS;
      }
  }
  return x;
}

::testing::AssertionResult same_value(const ValueMatrix& got, const ValueMatrix& want) {
  for (std::size_t i = 0; i < want.size(); ++i)
    for (std::size_t j = 0; j < want[i].size(); ++j)
      if (!(got[i][j] == want[i][j]))
        return ::testing::AssertionFailure() << "entry (" << i << "," << j << "): " << kv::to_string(got[i][j])
                                             << " instead of " << kv::to_string(want[i][j]);
  return ::testing::AssertionSuccess();
}

// A matrix of random small causal series, about one entry in three the zero
// series.  With `delayed`, every stored monomial of the transients and
// patterns is moved one step on in g, so that no entry reaches g = 0 and the
// star has no circuit of zero g (whose positive d makes the star +infinity).
smatrix random_matrix(std::mt19937& rng, int r, int c, bool delayed = false) {
  smatrix m(r, c);
  std::uniform_int_distribution<int> pick(0, 2);
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < c; ++j) {
      if (pick(rng) == 0) continue;
      serie s = kv::random_causal_serie(rng);
      if (delayed)
        for (poly* part : {&s.getp(), &s.getq()})
          for (unsigned int k = 0; k < part->getn(); ++k) {
            gd& x = part->getpol(static_cast<int>(k));
            x = gd(x.getg() + 1, x.getd());
          }
      m(i, j) = s;
    }
  return m;
}

std::string described(smatrix& m) {
  std::ostringstream out;
  out << m;
  return out.str();
}

TEST(SmatrixValue, OplusInfOtimesAgreeWithTheOracle) {
  std::mt19937 rng(20240601);
  for (int trial = 0; trial < 40; ++trial) {
    smatrix a = random_matrix(rng, 2, 3), b = random_matrix(rng, 2, 3), c = random_matrix(rng, 3, 2);
    const std::string shown = "a:\n" + described(a) + "b:\n" + described(b) + "c:\n" + described(c);
    const ValueMatrix va = value_of(a), vb = value_of(b), vc = value_of(c);

    EXPECT_TRUE(same_value(value_of(oplus(a, b)), kv::vmatsum(va, vb))) << "oplus\n" << shown;
    ValueMatrix meet = va;
    for (std::size_t i = 0; i < meet.size(); ++i)
      for (std::size_t j = 0; j < meet[i].size(); ++j) meet[i][j] = kv::vmeet(va[i][j], vb[i][j]);
    EXPECT_TRUE(same_value(value_of(inf(a, b)), meet)) << "inf\n" << shown;
    EXPECT_TRUE(same_value(value_of(otimes(a, c)), kv::vmatprod(va, vc))) << "otimes\n" << shown;
    // The operands kept their values while they were canonicalised.
    EXPECT_TRUE(same_value(value_of(a), va)) << shown;
  }
}

TEST(SmatrixValue, StarIsTheSumOfThePowers) {
  std::mt19937 rng(777);
  for (int n = 1; n <= 3; ++n)
    for (int trial = 0; trial < (n == 3 ? 20 : 30); ++trial) {
      // Two draws in three delayed: most stars finite, some with vertical tails.
      smatrix A = random_matrix(rng, n, n, trial % 3 != 0);
      const std::string shown = described(A);
      const ValueMatrix va = value_of(A);
      smatrix S = star(A);
      const ValueMatrix vs = value_of(S);
      EXPECT_TRUE(same_value(vs, vstar(va))) << n << "x" << n << " star of\n" << shown;
      EXPECT_TRUE(same_value(value_of(A), va)) << "the argument keeps its value";

      smatrix T = S;
      EXPECT_TRUE(same_value(value_of(otimes(S, T)), vs)) << "star (x) star = star, for\n" << shown;
    }
}

TEST(SmatrixValue, PermutationConjugatesTheMatrix) {
  std::mt19937 rng(4242);
  for (int trial = 0; trial < 20; ++trial) {
    smatrix A = random_matrix(rng, 3, 3);
    const ValueMatrix before = value_of(A);
    smatrix P = permutation(A);
    const ValueMatrix vp = value_of(P);
    ValueMatrix vq = vp;  // the transpose
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) vq[i][j] = vp[j][i];
    EXPECT_TRUE(same_value(value_of(A), kv::vmatprod(kv::vmatprod(vp, before), vq)));
    EXPECT_TRUE(same_value(kv::vmatprod(vp, vq), videntity(3))) << "P is a permutation";
  }
}

}  // namespace
