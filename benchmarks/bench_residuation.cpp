// Benchmarks of the residuation of two series with proper periods: the
// family (0,N)(N,N)* by (0,0)(N+1,N+1)*, of residual (0,1)(1,1)*, whose
// common period N(N+1) grows with N, at N = 1000 and N = 10^4.
#include <benchmark/benchmark.h>

#include "poly.h"
#include "serie.h"
#include "vars.h"

using namespace kelo;

namespace {

serie one_monomial(exponent g, exponent d, exponent rg, exponent rd) {
  poly p, q;
  q = gd(g, d);
  gd r(rg, rd);
  return serie(p, q, r);
}

void BM_ResidualOfTheFamily(benchmark::State& state) {
  const exponent n = static_cast<exponent>(state.range(0));
  for (auto _ : state) {
    serie a = one_monomial(0, n, n, n), b = one_monomial(0, 0, n + 1, n + 1);
    serie x = frac(a, b);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_ResidualOfTheFamily)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
