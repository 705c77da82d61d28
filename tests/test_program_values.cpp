// The values behind the computed lines of the programs' expected reports.
// Each case rebuilds a program's operands in that program's profile, checks
// the library's result in value against the enumeration oracle, and checks
// that the expected-report line is the text of that value.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "internal.h"
#include "report_lines.h"
#include "serie.h"
#include "value.h"
#include "vars.h"

using namespace kelo;
using kelo::testing::Value;

namespace {

std::vector<std::string> report(const std::string& program) {
  return kelo::testing::lines_of_file(std::string(KELO_EXPECTED_DIR) + "/" + program + ".txt");
}

template <typename T>
std::string text(const T& x, const char* label = "") {
  std::ostringstream out;
  out << label << x;
  return out.str();
}

constexpr std::int64_t H = 240;  // the window [0, H) of g

Value value(const serie& s) { return kelo::testing::value_of(s, 0, H); }

// e (+) x (+) x^2 (+) ... on the window, by the oracle alone.  Every x here
// has no monomial (0, d) with d > 0, so the powers' g grow and the sum ends.
Value closure(const Value& x) {
  Value unit = kelo::testing::value_of(e, 0, H);
  Value sum = unit, power = unit;
  for (int k = 0; k < H + 1; ++k) {
    power = kelo::testing::vproduct(power, x);
    Value next = kelo::testing::vsum(sum, power);
    if (next == sum && k > 0) break;
    sum = next;
  }
  return sum;
}

#if defined(KELO_PROFILE_IDEMPOTENCE)
TEST(ProgramValues, IdempotenceCheck) {
  const auto lines = report("idempotence-check");
  ASSERT_GE(lines.size(), 38u);
  poly p;
  p.init(10, 7)(14, 8)(15, 11)(17, 14)(19, 16)(20, 18);
  poly q;
  q.init(23, 30)(26, 34)(30, 38)(31, 41)(35, 43)(38, 46)(41, 49)(42, 53);
  serie s;
  s.init(p, q, gd(22, 25));
  const Value vs = value(s);
  serie sstar = star(s);
  EXPECT_EQ(lines[33], text(s, "s"));
  EXPECT_EQ(value(sstar), closure(vs));
  EXPECT_EQ(lines[34], text(sstar, "sstar"));
  poly qr = oplus(sstar.getr(), sstar.getq());
  EXPECT_EQ(lines[35], text(qr, " qr "));
  serie sstarstar = star(sstar);
  EXPECT_EQ(value(sstarstar), value(sstar));
  EXPECT_EQ(lines[36], text(sstarstar, "sstarstar"));
  EXPECT_EQ(sstarstar == sstar, 1);
  EXPECT_EQ(lines[37], " starstar ok ");
}
#endif

#if defined(KELO_PROFILE_STAR_PAIRWISE) || defined(KELO_PROFILE_STAR_SORTED)
TEST(ProgramValues, StarProductCheck) {
  const auto lines = report("star-product-check");
  ASSERT_EQ(lines.size(), 12u);
  const std::vector<gd> tab = {{6, 12}, {7, 14}, {11, 22}, {16, 32}, {17, 34}};
  poly p;
  for (const gd& m : tab) p(m.getg(), m.getd());
  EXPECT_EQ(lines[0], text(p));
  std::vector<serie> s;
  for (const gd& m : tab) s.push_back(star(m));
  serie result(s[0]);
  Value expected = closure(kelo::testing::value_of(tab[0], 0, H));
  for (int i = 0; i < 5; ++i) {
    result = otimes(result, s[static_cast<std::size_t>(i)]);
    expected = kelo::testing::vproduct(expected, closure(kelo::testing::value_of(tab[static_cast<std::size_t>(i)], 0, H)));
    EXPECT_EQ(value(result), expected) << "factor " << i;
    std::ostringstream sizes;
    sizes << "result p " << result.getp().getn() << " q " << result.getq().getn() << " r " << result.getr();
    EXPECT_EQ(lines[static_cast<std::size_t>(1 + 2 * i)], sizes.str());
    EXPECT_EQ(lines[static_cast<std::size_t>(2 + 2 * i)], text(result, "result "));
  }
  serie sum_star = star(poly(p));
  EXPECT_EQ(value(sum_star), closure(kelo::testing::value_of(p, 0, H)));
  EXPECT_EQ(value(sum_star), value(result));
  EXPECT_EQ(lines[11], text(sum_star));
}
#endif

}  // namespace
