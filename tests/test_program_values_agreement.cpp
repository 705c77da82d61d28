// The values behind the recorded reports of agreement-demo.  Each report was
// written under a frozen clock, so its generator seed is that instant's
// calendar time.  For each one the test draws the same 16 values with the
// platform's generator, rebuilds the two systems with the library and checks
// every value that the report shows against the enumeration oracle:
// transfers by an enumerated closure, every residual and causal projection
// as the greatest causal solution of its inequalities, products by
// convolution; then it checks that the report is, line by line, the text of
// those values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "internal.h"
#include "matrix_values.h"
#include "report_lines.h"
#include "smatrix.h"
#include "value.h"
#include "vars.h"

using namespace kelo;
using kelo::testing::Value;
using kelo::testing::VMatrix;
using kelo::testing::vleq;
using kelo::testing::vmatprod;
using kelo::testing::vproduct;
using kelo::testing::vsum;

namespace {

using kelo::testing::lines_of;

std::vector<std::string> report(const std::string& name) {
  return kelo::testing::lines_of_file(std::string(KELO_AGREEMENT_DIR) + "/" + name + ".txt");
}

// The window [0, H) of g; the periods drawn here span at most a few events.
constexpr std::int64_t H = 160;
// Maximality is checked by increments at the g of [0, HB).
constexpr std::int64_t HB = 80;

Value value(const serie& s) { return kelo::testing::value_of(s, 0, H); }

VMatrix values(const smatrix& m) { return kelo::testing::values(m, H); }

// x is the greatest causal value satisfying `holds`, raised at the g of [0, HB).
void expect_greatest_causal(const Value& x, const std::function<bool(const Value&)>& holds,
                            const std::string& what) {
  kelo::testing::expect_greatest_causal(x, holds, what, HB);
}

// A* by enumeration.  Every circuit met here gains at least one event.
VMatrix vstar(const VMatrix& a) { return kelo::testing::vstar(a, 2 * H + 2); }

// One system, as the program draws it: d of a(1,0), the g of a value of
// a(0,1) that is replaced at once, then d and g of a(0,1), a(1,1), a(2,1).
void draw_system(smatrix& a, smatrix& b, smatrix& c) {
  auto d = [] { return static_cast<exponent>(std::rand() % 10); };
  auto g = [] { return static_cast<exponent>(std::rand() % 4 + 1); };
  a(1, 0) = gd(0, d());
  a(0, 1) = gd(g(), 0);
  for (const auto& [i, j] : {std::pair{0, 1}, std::pair{1, 1}, std::pair{2, 1}}) {
    const exponent dd = d();
    const exponent gg = g();
    a(i, j) = gd(gg, dd);
  }
  b(0, 0) = gd(0, 0);
  c(0, 2) = gd(0, 0);
}

struct RecordedRun {
  const char* name;     // the report tests/expected/agreement/<name>.txt
  const char* instant;  // the frozen clock of its run, UTC
  std::time_t seed;     // that instant's calendar time
  int steps;            // the iteration steps the run makes
};

void PrintTo(const RecordedRun& run, std::ostream* os) { *os << run.name; }

class AgreementRun : public ::testing::TestWithParam<RecordedRun> {};

TEST_P(AgreementRun, ReportValues) {
  const RecordedRun& run = GetParam();
  {  // the seed is the instant of the report's name
    std::tm t{};
    std::istringstream in(run.instant);
    in >> std::get_time(&t, "%Y-%m-%d %H:%M:%S");
    ASSERT_FALSE(in.fail());
    EXPECT_EQ(timegm(&t), run.seed);
  }
  const auto lines = report(run.name);
  ASSERT_FALSE(lines.empty()) << "no report " << run.name;
  std::ostringstream out;  // the report, rebuilt from the checked values

  smatrix a(3, 3), as(3, 3), b(3, 1), c(1, 3);
  smatrix asb, H1, H2;
  smatrix G1(2, 2), G2(2, 2), K0(2, 1);
  std::srand(static_cast<unsigned int>(run.seed));
  draw_system(a, b, c);
  const VMatrix a1 = values(a), b1 = values(b), c1 = values(c);
  as = star(a);
  asb = otimes(as, b);
  H1 = otimes(c, asb);
  draw_system(a, b, c);
  const VMatrix a2 = values(a), b2 = values(b), c2 = values(c);
  as = star(a);
  asb = otimes(as, b);
  H2 = otimes(c, asb);

  // The transfers c a* b, with the star enumerated.
  const Value h1 = value(H1(0, 0)), h2 = value(H2(0, 0));
  EXPECT_EQ(h1, vmatprod(c1, vmatprod(vstar(a1), b1))[0][0]);
  EXPECT_EQ(h2, vmatprod(c2, vmatprod(vstar(a2), b2))[0][0]);
  out << "Transfer of the system H1 \n" << H1 << std::endl;
  out << "Transfer of the system H2 \n" << H2 << std::endl;

  smatrix s(1, 1), s2(1, 1);
  s = oplus(H1, H2);
  s2 = lfrac(s, H2);
  K0(1, 0) = s2(0, 0);
  s2 = lfrac(s, H1);
  K0(0, 0) = s2(0, 0);
  G1(0, 0) = H1(0, 0);
  G1(1, 1) = H2(0, 0);
  G2(0, 1) = H2(0, 0);
  G2(1, 0) = H1(0, 0);

  // The start, prcaus(K0): the greatest causal x with H1 x <= H1 (+) H2 in
  // row 0, and with H2 x <= H1 (+) H2 in row 1.
  const Value h12 = vsum(h1, h2);
  smatrix K1, K;
  K1 = prcaus(K0);
  expect_greatest_causal(value(K1(0, 0)), [&](const Value& x) { return vleq(vproduct(h1, x), h12); },
                         "prcaus(K0) row 0");
  expect_greatest_causal(value(K1(1, 0)), [&](const Value& x) { return vleq(vproduct(h2, x), h12); },
                         "prcaus(K0) row 1");

  // Each step makes from (P1, P2) the greatest causal (x1, x2) with
  // x1 <= P1, H1 x1 <= H2 P2 and x2 <= P2, H2 x2 <= H1 P1: both residuals of
  // the step, G2 \ (G1 K0) and G1 \ (G2 K0), come to these two bounds,
  // since the zero entries of G1 and G2 residuate everything to Top.
  int n = 0;
  for (;;) {
    K0 = K1;
    const Value p1 = value(K0(0, 0)), p2 = value(K0(1, 0));
    K = otimes(G1, K0);
    K = lfrac(K, G2);
    K1 = otimes(G2, K0);
    K1 = lfrac(K1, G1);
    K1 = inf(K, K1);
    K1 = inf(K1, K0);
    K1 = prcaus(K1);
    n = n + 1;
    const Value h2p2 = vproduct(h2, p2), h1p1 = vproduct(h1, p1);
    const std::string at = " after step " + std::to_string(n);
    expect_greatest_causal(
        value(K1(0, 0)), [&](const Value& x) { return vleq(x, p1) && vleq(vproduct(h1, x), h2p2); },
        "P1" + at);
    expect_greatest_causal(
        value(K1(1, 0)), [&](const Value& x) { return vleq(x, p2) && vleq(vproduct(h2, x), h1p1); },
        "P2" + at);
    if (K1 == K0) break;
    EXPECT_NE(values(K1), values(K0)) << "step " << n << " changes the form only";
    if (n > 19) break;
  }
  EXPECT_EQ(n, run.steps);
  // At the fixed point both systems agree: H1 P1 = H2 P2.
  const Value p1 = value(K1(0, 0)), p2 = value(K1(1, 0));
  EXPECT_EQ(vproduct(h1, p1), vproduct(h2, p2));
  if (n <= 9) {
    out << "P1 : " << K1(0, 0) << std::endl << "P2 : " << K1(1, 0) << std::endl;
  } else {
    out << " K0 " << K0 << std::endl << " K1 " << K1 << std::endl << " n " << n << std::endl;
  }

  smatrix Hmax, Htestmax, H3;
  s = smatrix(prcaus(K1(0, 0)));
  Hmax = otimes(H1, s);
  s2 = smatrix(prcaus(K1(1, 0)));
  Htestmax = otimes(H2, s2);
  const Value hmax = value(Hmax(0, 0));
  EXPECT_EQ(hmax, vproduct(h1, p1));  // P1 is causal already
  EXPECT_EQ(value(Htestmax(0, 0)), vproduct(h2, p2));
  // Equal values have one canonical form, so the report's test agrees.
  EXPECT_EQ(Htestmax == Hmax, value(Htestmax(0, 0)) == hmax);
  if (Htestmax == Hmax) out << " until now it is ok, Hmax==H1P1==H2P2 " << Hmax << "\n";

  H3 = otimes(Hmax, Hmax);
  EXPECT_EQ(value(H3(0, 0)), vproduct(hmax, hmax));
  out << "H3" << H3 << std::endl << "Hmax^2 " << Hmax << std::endl;

  // Fopt: every entry is prcaus((Hmax \ Hmax) / Hmax), the greatest causal
  // x with Hmax x Hmax <= Hmax.
  smatrix Fopt(2, 2);
  s = lfrac(Hmax, Hmax);
  s = rfrac(s, Hmax);
  for (const auto& [i, j] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 1}})
    Fopt(i, j) = s(0, 0);
  Fopt = prcaus(Fopt);
  const VMatrix fopt = values(Fopt);
  expect_greatest_causal(fopt[0][0],
                         [&](const Value& x) { return vleq(vproduct(vproduct(hmax, x), hmax), hmax); },
                         "Fopt");
  for (const auto& [i, j] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 1}}) {
    EXPECT_EQ(fopt[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)], fopt[0][0]);
    EXPECT_EQ(Fopt(i, j) == Fopt(0, 0), 1) << "Fopt(" << i << "," << j << ") is written differently";
  }
  out << " Fopt : " << Fopt << std::endl;

  // (G11 Fopt)* G11 with the star enumerated.
  smatrix GFSG, G11(2, 2);
  G11(0, 0) = Hmax(0, 0);
  G11(1, 1) = Hmax(0, 0);
  const VMatrix g11 = values(G11);
  GFSG = otimes(G11, Fopt);
  GFSG = star(GFSG);
  GFSG = otimes(GFSG, G11);
  EXPECT_EQ(values(GFSG), vmatprod(vstar(vmatprod(g11, fopt)), g11));
  out << " (G1F)*G1 : " << GFSG << std::endl;

  const std::vector<std::string> expected = lines_of(out.str());
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
}

// One run per number of steps that the clock's seeds were seen to give.
INSTANTIATE_TEST_SUITE_P(RecordedRuns, AgreementRun,
                         ::testing::Values(RecordedRun{"2026-01-01", "2026-01-01 00:00:00", 1767225600, 2},
                                           RecordedRun{"2030-06-15", "2030-06-15 12:00:00", 1907755200, 3},
                                           RecordedRun{"2035-11-11", "2035-11-11 11:11:14", 2078392274, 1}),
                         [](const ::testing::TestParamInfo<RecordedRun>& info) {
                           std::string name = std::string("At_") + info.param.name;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

}  // namespace
