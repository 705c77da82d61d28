// The values behind the report of odot-fixed-point-demo.  The test rebuilds
// the program's two systems with the library, checks every value that the
// report shows against the enumeration oracle (transfers by an enumerated
// closure, residuals as the greatest solutions of their inequalities, each
// iterate of the fixed-point loop as the greatest solution of its pass), and
// checks that the expected report is, line by line, the text of those values.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "internal.h"
#include "matrix_values.h"
#include "report_lines.h"
#include "smatrix.h"
#include "value.h"
#include "vars.h"

using namespace kelo;
using kelo::testing::NEG;
using kelo::testing::POS;
using kelo::testing::Value;
using kelo::testing::VMatrix;
using kelo::testing::vleq;
using kelo::testing::vmatprod;
using kelo::testing::vproduct;

namespace {

using kelo::testing::lines_of;

std::vector<std::string> report() {
  return kelo::testing::lines_of_file(std::string(KELO_EXPECTED_DIR) + "/odot-fixed-point-demo.txt");
}

// The window [0, H) of g.  The patterns met here repeat every 2, 3 or 56
// events, so it holds more than three periods of the longest one.
constexpr std::int64_t H = 200;
// The increments of the maximality checks are made at the g of [0, HB):
// a solution raised there breaks its inequality well inside the window.
constexpr std::int64_t HB = 100;

Value value(const serie& s) { return kelo::testing::value_of(s, 0, H); }

// The odot product by enumeration: D(g) = max over g1 + g2 <= g of
// min(Da(g1), Db(g2)), each product of two monomials adding the g and keeping
// the smaller d.  Exact on [0, H) for causal operands, like vproduct.
Value vodot(const Value& a, const Value& b) {
  Value v{0, std::vector<std::int64_t>(a.d.size(), NEG)};
  for (std::size_t g = 0; g < v.d.size(); ++g)
    for (std::size_t ga = 0; ga <= g; ++ga) v.d[g] = std::max(v.d[g], std::min(a.d[ga], b.d[g - ga]));
  return v;
}

// gamma^k times a, k >= 0: the values move k events later.
Value vshift(const Value& a, std::size_t k) {
  Value v{0, std::vector<std::int64_t>(a.d.size(), NEG)};
  for (std::size_t g = k; g < v.d.size(); ++g) v.d[g] = a.d[g - k];
  return v;
}

// x is the greatest value satisfying `holds`, raised at the g of [0, HB).
void expect_greatest(const Value& x, const std::function<bool(const Value&)>& holds,
                     const std::string& what) {
  kelo::testing::expect_greatest(x, holds, what, HB);
}

VMatrix values(const smatrix& m) { return kelo::testing::values(m, H); }

// A* by enumeration.  Every circuit of the systems here gains events, so the
// powers leave the window and the sum ends.
VMatrix vstar(const VMatrix& a) { return kelo::testing::vstar(a, 4 * H); }

struct Entry {
  int i, j;
  gd m;
};

TEST(ProgramValues, OdotFixedPointDemo) {
  const auto lines = report();
  ASSERT_FALSE(lines.empty()) << "no expected report";

  // The two systems, entry by entry as the program sets them.
  smatrix A1(4, 4), B1(4, 1), C1(1, 4), AS1(4, 4);
  smatrix A2(4, 4), B2(4, 1), C2(1, 4), AS2(4, 4);
  smatrix ASB1, ASB2, H1, H2, P1, P2, HP1, HP2;
  smatrix BETA(1, 1);
  BETA(0, 0) = gd(2, 0);
  for (const Entry& x : std::vector<Entry>{{1, 0, gd(0, 9)}, {0, 1, gd(2, 0)}, {2, 1, gd(0, 1)},
                                           {3, 2, gd(0, 28)}, {2, 3, gd(3, 0)}})
    A1(x.i, x.j) = x.m;
  B1(0, 0) = e;
  C1(0, 3) = e;
  for (const Entry& x :
       std::vector<Entry>{{1, 0, gd(0, 2)}, {2, 1, gd(0, 1)}, {3, 2, gd(0, 5)}, {2, 3, gd(2, 0)}})
    A2(x.i, x.j) = x.m;
  B2(0, 0) = e;
  C2(0, 3) = e;
  const VMatrix a1 = values(A1), b1 = values(B1), c1 = values(C1);
  const VMatrix a2 = values(A2), b2 = values(B2), c2 = values(C2);

  AS1 = star(A1);
  ASB1 = otimes(AS1, B1);
  H1 = otimes(C1, ASB1);
  AS2 = star(A2);
  ASB2 = otimes(AS2, B2);
  H2 = otimes(C2, ASB2);

  // Transfers: C A* B with the star enumerated.
  const VMatrix as1 = vstar(a1), as2 = vstar(a2);
  const VMatrix asb1 = vmatprod(as1, b1);
  EXPECT_EQ(values(ASB1), asb1);
  const Value h1 = value(H1(0, 0)), h2 = value(H2(0, 0));
  EXPECT_EQ(h1, vmatprod(c1, asb1)[0][0]);
  EXPECT_EQ(h2, vmatprod(c2, vmatprod(as2, b2))[0][0]);

  // P1 = H1 \ H1, the greatest x with H1 x <= H1.
  P1 = lfrac(H1, H1);
  const Value p1 = value(P1(0, 0));
  expect_greatest(p1, [&](const Value& x) { return vleq(vproduct(h1, x), h1); }, "P1");

  HP1 = otimes(ASB1, P1);
  const VMatrix hp1 = values(HP1);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(hp1[i][0], vproduct(asb1[i][0], p1)) << "HP1 row " << i;

  HP2(0, 0) = AS2(1, 0);
  const Value hp2_start = value(HP2(0, 0));
  EXPECT_EQ(hp2_start, as2[1][0]);

  // The start of the iteration, H2 \ H2.
  P2 = lfrac(H2, H2);
  expect_greatest(value(P2(0, 0)), [&](const Value& x) { return vleq(vproduct(h2, x), h2); },
                  "H2 \\ H2");

  std::ostringstream out;  // the report, rebuilt from the checked values
  out << "H1" << H1 << std::endl << "H2" << H2 << std::endl << "P1" << P1 << std::endl;
  out << "HP1" << HP1 << std::endl << "HP2(0,0)" << HP2(0, 0) << std::endl;
  out << "P2" << P2 << std::endl;

  // The passes.  The iterate x that a pass makes from P is the greatest
  // x <= P with gamma^2 ((HP2 x) odot HP1(1,0)) <= P1 odot P: it is
  // (HP2 \ (HP1(1,0) sharp-residuating gamma^-2 (P1 odot P))) met with P.
  const Value s2v = hp1[1][0];
  smatrix P2temp = P2;
  int step = 1;
  bool settled = false;
  for (int pass = 0; pass < 30 && !settled; ++pass) {
    P2 = P2temp;
    const Value pv = value(P2(0, 0));
    P2temp = odot(P1, P2);
    P2temp = lfrac(P2temp, BETA);
    serie s1 = P2temp(0, 0), s2 = HP1(1, 0);
    ::testing::internal::CaptureStdout();
    serie s = fracodotsharp(s1, s2);
    const std::string trace = ::testing::internal::GetCapturedStdout();
    // The trace gives the common period of the two operands' unrolling: its
    // d is the lcm of their periods' d, I and J how many periods of each it
    // spans, and r the g that the numerator gains less the divisor's.
    const gd r1 = s1.getr(), r2 = s2.getr();
    const int a = std::lcm(r1.getd(), r2.getd());
    const int I = a / r1.getd(), J = a / r2.getd();
    std::ostringstream expected_trace;
    gd r(r1.getg() * I - r2.getg() * J, a);
    expected_trace << " I " << I << " J " << J << " K 0" << std::endl << " r " << r << std::endl;
    EXPECT_EQ(trace, expected_trace.str()) << "pass " << pass;
    P2temp(0, 0) = s;
    P2temp = lfrac(P2temp, HP2);
    P2temp = inf(P2temp, P2);
    const Value p1p = vodot(p1, pv);
    expect_greatest(
        value(P2temp(0, 0)),
        [&](const Value& x) {
          return vleq(x, pv) && vleq(vshift(vodot(vproduct(hp2_start, x), s2v), 2), p1p);
        },
        "iterate " + std::to_string(pass + 1));
    step = step + 1;
    out << trace << "step " << step << std::endl << "P2" << P2 << std::endl;
    settled = P2temp == P2;
    if (!settled) {
      EXPECT_NE(value(P2temp(0, 0)), pv) << "pass " << pass << " changes the form only";
    }
  }
  ASSERT_TRUE(settled) << "the iteration does not settle";

  // The fixed point: the last pass gives it back, so it satisfies its own
  // pass's inequality, with P1 odot x on the right.
  const Value fixed = value(P2(0, 0));
  EXPECT_TRUE(vleq(vshift(vodot(vproduct(hp2_start, fixed), s2v), 2), vodot(p1, fixed)));

  out << "P2" << P2 << std::endl;
  HP2 = otimes(H2, P2);
  EXPECT_EQ(value(HP2(0, 0)), vproduct(h2, fixed));
  out << "HP2" << HP2 << std::endl;

  serie s = P2(0, 0);
  poly p(s.getq());
  gd offset(p.getpol(0));
  // The pattern of the fixed point starts at a corner of its value: the
  // fixed point reaches offset's d at offset's g and not one event earlier.
  ASSERT_GT(offset.getg(), 0);
  ASSERT_LT(offset.getg(), H);
  EXPECT_EQ(fixed.d[static_cast<std::size_t>(offset.getg())], offset.getd());
  EXPECT_LT(fixed.d[static_cast<std::size_t>(offset.getg() - 1)], offset.getd());
  out << "offset " << offset << std::endl;
  gd parallelism = frac(e, offset);
  EXPECT_EQ(otimes(parallelism, offset), e);
  smatrix M;
  M = parallelism;
  out << " M " << M << std::endl;
  P2 = otimes(P2, M);
  // P2 M is the fixed point moved one event earlier and 4 time units later:
  // on the window [-1, H - 1) it holds the fixed point's values plus 4.
  const Value moved = kelo::testing::value_of(P2(0, 0), -1, H - 1);
  for (std::size_t i = 0; i < static_cast<std::size_t>(H); ++i)
    EXPECT_EQ(moved.d[i], fixed.d[i] == NEG || fixed.d[i] == POS ? fixed.d[i] : fixed.d[i] + 4)
        << "P2 M at g = " << static_cast<std::int64_t>(i) - 1;
  out << "H2" << H2 << std::endl << "P2" << P2 << std::endl;
  // H2 P2 is computed and not written: the last item is HP2 of before the
  // multiplication by M, the same text as the item after the second wait.
  out << "HP2" << HP2 << std::endl;

  const std::vector<std::string> expected = lines_of(out.str());
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
}

}  // namespace
