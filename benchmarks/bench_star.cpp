// The star of a vertical tail whose square lies past its vertical monomial,
// (a, a+2) + (a+1, a+27) + (a+12, +inf)(0, +inf)*, at two scales a: 1000 and
// 139054.  Its star is e (+) the series; what it costs shows whether powers
// past the vertical monomial are formed (the star of the transient alone has
// a period near (a, a+2)).  Built in the idempotence profile (the product of
// stars) and the agreement profile (the earlier star); where the library
// throws mem_limite, the time to the throw is measured and the label says so.
//   ./build/benchmarks/bench_star_<profile>
#include <benchmark/benchmark.h>

#include <string>

#include "poly.h"
#include "serie.h"
#include "vars.h"

using namespace kelo;

namespace {

void StarOfVerticalTail(benchmark::State& state) {
  const exponent a = static_cast<exponent>(state.range(0));
  gd p[] = {gd(a, a + 2), gd(a + 1, a + 27)};
  gd q[] = {gd(a + 12, plus_infinity)};
  gd r(0, plus_infinity);
  for (auto _ : state) {
    serie s;
    s.init(2, 1, p, q, r);
    try {
      serie S = star(s);
      benchmark::DoNotOptimize(S.getp().getn());
    } catch (const mem_limite& m) {
      state.SetLabel("mem_limite " + std::to_string(m.memoire));
    }
  }
}
BENCHMARK(StarOfVerticalTail)->Arg(1000)->Arg(139054)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
