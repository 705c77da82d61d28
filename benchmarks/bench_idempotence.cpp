// Benchmarks of idempotence-check's heavy steps, in its build profile: the
// 330000 single appends to one polynomial followed by its simple form, the
// two stars of the periodic series s (s* and (s*)*) and the star of the
// polynomial qr.
#include <benchmark/benchmark.h>

#include "poly.h"
#include "serie.h"
#include "vars.h"

using namespace kelo;

namespace {

serie the_series() {
  poly p;
  p.init(10, 7)(14, 8)(15, 11)(17, 14)(19, 16)(20, 18);
  poly q;
  q.init(23, 30)(26, 34)(30, 38)(31, 41)(35, 43)(38, 46)(41, 49)(42, 53);
  serie s;
  s.init(p, q, gd(22, 25));
  return s;
}

void AppendsThenSimpleForm(benchmark::State& state) {
  for (auto _ : state) {
    poly ptest;
    for (int j = 0; j < 330000; j++) ptest.add(gd(j + 2, j + 1));
    ptest.simpli();
    benchmark::DoNotOptimize(ptest.getn());
  }
}
BENCHMARK(AppendsThenSimpleForm)->Unit(benchmark::kMillisecond);

void StarOfTheSeries(benchmark::State& state) {
  for (auto _ : state) {
    serie s = the_series();
    serie sstar = star(s);
    benchmark::DoNotOptimize(sstar.getq().getn());
  }
}
BENCHMARK(StarOfTheSeries)->Unit(benchmark::kMillisecond);

void StarOfTheStar(benchmark::State& state) {
  serie s = the_series();
  const serie sstar = star(s);
  for (auto _ : state) {
    serie operand = sstar;
    serie sstarstar = star(operand);
    benchmark::DoNotOptimize(sstarstar.getq().getn());
  }
}
BENCHMARK(StarOfTheStar)->Unit(benchmark::kMillisecond);

// The star of the polynomial qr = r (+) q of s*, which the program computes
// without writing it.
void StarOfQr(benchmark::State& state) {
  serie s = the_series();
  serie sstar = star(s);
  poly qr = oplus(sstar.getr(), sstar.getq());
  for (auto _ : state) {
    serie sqr = star(poly(qr));
    benchmark::DoNotOptimize(sqr.getq().getn());
  }
}
BENCHMARK(StarOfQr)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
