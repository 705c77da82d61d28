// Benchmarks of the sum and the meet of two series of one slope whose
// periodic parts lie one above the other, (0,N)(N,N)* and
// (0,0)(N+1,N+1)*, at N = 100, 1000 and 10^5 (common period N (N + 1),
// past the 32-bit range at 10^5), and of a product whose operands' monomials
// multiply past the range while the result absorbs them.  A run that throws
// is reported as an error (the library before the mend threw
// taille_incorrecte(2) for N = 10^5 and for the product).
//   ./build/benchmarks/bench_equal_slopes
#include <benchmark/benchmark.h>

#include <vector>

#include "internal.h"
#include "poly.h"
#include "serie.h"
#include "vars.h"

using namespace kelo;

namespace {

poly polynomial(const std::vector<gd>& v) {
  poly P;
  P.init(static_cast<unsigned int>(v.size()), v.data(), 0);
  return P;
}

serie series(const std::vector<gd>& p, const std::vector<gd>& q, const gd& r) {
  serie s;
  serie_internal::set(s, p.empty() ? poly() : polynomial(p), polynomial(q), r, 0);
  s.canon();
  return s;
}

template <typename Op>
void run(benchmark::State& state, const serie& a, const serie& b, Op op) {
  for (auto _ : state) {
    serie x(a), y(b);
    try {
      serie r = op(x, y);
      benchmark::DoNotOptimize(r);
    } catch (const taille_incorrecte& t) {
      state.SkipWithError("taille_incorrecte");
      break;
    }
  }
}

void staircases(benchmark::State& state, bool meet) {
  const exponent N = static_cast<exponent>(state.range(0));
  const serie a = series({}, {gd(0, N)}, gd(N, N)), b = series({}, {gd(0, 0)}, gd(N + 1, N + 1));
  if (meet)
    run(state, a, b, [](serie& x, serie& y) { return inf(x, y); });
  else
    run(state, a, b, [](serie& x, serie& y) { return oplus(x, y); });
}

void BM_SumOneAboveTheOther(benchmark::State& state) { staircases(state, false); }
void BM_MeetOneAboveTheOther(benchmark::State& state) { staircases(state, true); }
BENCHMARK(BM_SumOneAboveTheOther)->Arg(100)->Arg(1000)->Arg(100000);
BENCHMARK(BM_MeetOneAboveTheOther)->Arg(100)->Arg(1000)->Arg(100000);

// (8, 2147483615) + (23, 2147483626)(7,3)* times (-3,-2) + (-1,12) + (0,27)(1,4)*.
void BM_ProductAbsorbedPastTheRange(benchmark::State& state) {
  const serie a = series({gd(8, 2147483615)}, {gd(23, 2147483626)}, gd(7, 3));
  const serie b = series({gd(-3, -2), gd(-1, 12)}, {gd(0, 27)}, gd(1, 4));
  run(state, a, b, [](serie& x, serie& y) { return otimes(x, y); });
}
BENCHMARK(BM_ProductAbsorbedPastTheRange);

}  // namespace

BENCHMARK_MAIN();
