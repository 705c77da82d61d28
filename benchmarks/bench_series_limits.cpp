// Benchmarks of sums of series whose transient unrolls many copies, in a
// build with blocks of 256 monomials that lets them through (the agreement
// profile): (0,0).(N,N)* + (2^29, 2^30).(1,2)*, whose sum holds the 2^29 / N
// copies of (N, N) before the second series absorbs the first.
//   ./build/benchmarks/bench_series_limits
#include <benchmark/benchmark.h>

#include "poly.h"
#include "serie.h"
#include "vars.h"

using namespace kelo;

namespace {

serie periodic(exponent g, exponent d, exponent rg, exponent rd) {
  serie s;
  s.init(poly(), gd(g, d), gd(rg, rd));
  return s;
}

void BM_SumUnrollingCopies(benchmark::State& state) {
  const auto N = static_cast<exponent>(state.range(0));
  serie a = periodic(0, 0, N, N);
  serie b = periodic(1 << 29, 1 << 30, 1, 2);
  for (auto _ : state) {
    serie s = oplus(a, b);
    benchmark::DoNotOptimize(s.getp().getn());
  }
}
BENCHMARK(BM_SumUnrollingCopies)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
