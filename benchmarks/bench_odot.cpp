// Benchmarks of the general odot of series and of the two residuations of
// the odot, in the odot-fixed-point build, at two scales each:
//   the odot of the staircases (0,0)(N,N)* and (0,0)(N+1,N+1)*, whose common
//   period holds about 2N corners of the result;
//   the odot of (0,0)(1,1)* by the polynomial of the N monomials (2k, 3k);
//   fracodotsharp and fracodotflat of (10, D)(1,1)* by (0,0)(1,1)*, where
//   the divisor runs through D periods under the numerator's first step.
// A run that throws reports the exception (code) as its error.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "internal.h"
#include "poly.h"
#include "serie.h"
#include "vars.h"

using namespace kelo;

namespace {

// The series p + q r* with p = {epsilon} and q = {m}, not canonical.
serie one_monomial_pattern(const gd& m, const gd& r) {
  serie s;
  serie_internal::set(s, poly(), poly(m), r, 0);
  return s;
}

// Runs op once per iteration on fresh operands; the output it writes (the
// trace, the flat message) is kept off the report.
template <typename Op>
void run(benchmark::State& state, Op op) {
  std::ostringstream sink;
  std::streambuf* out = std::cout.rdbuf(sink.rdbuf());
  for (auto _ : state) {
    try {
      serie x = op();
      benchmark::DoNotOptimize(x);
    } catch (const mem_limite& m) {
      state.SkipWithError(("mem_limite " + std::to_string(m.memoire)).c_str());
      break;
    } catch (const taille_incorrecte& t) {
      state.SkipWithError(("taille_incorrecte " + std::to_string(t.erreur)).c_str());
      break;
    }
    sink.str("");
  }
  std::cout.rdbuf(out);
}

void OdotOfTwoStaircases(benchmark::State& state) {
  const auto N = static_cast<exponent>(state.range(0));
  run(state, [N] {
    serie a = one_monomial_pattern(gd(0, 0), gd(N, N)), b = one_monomial_pattern(gd(0, 0), gd(N + 1, N + 1));
    return odot_general(a, b);
  });
}
BENCHMARK(OdotOfTwoStaircases)->Arg(1000)->Arg(10000)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void OdotOfASeriesByAPolynomial(benchmark::State& state) {
  const auto N = static_cast<exponent>(state.range(0));
  std::vector<gd> v;
  for (exponent k = 0; k < N; ++k) v.emplace_back(2 * k, 3 * k);
  run(state, [&v] {
    serie s = one_monomial_pattern(gd(0, 0), gd(1, 1));
    poly P;
    P.init(static_cast<unsigned int>(v.size()), v.data(), 1);
    return odot(s, P);
  });
}
BENCHMARK(OdotOfASeriesByAPolynomial)->Arg(1000)->Arg(10000)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

template <bool sharp>
void ResiduationOverALongRun(benchmark::State& state) {
  const auto D = static_cast<exponent>(state.range(0));
  run(state, [D] {
    serie num = one_monomial_pattern(gd(10, D), gd(1, 1)), den = one_monomial_pattern(gd(0, 0), gd(1, 1));
    return sharp ? fracodotsharp(num, den) : fracodotflat(num, den);
  });
}
BENCHMARK(ResiduationOverALongRun<true>)->Name("FracodotsharpOverALongRun")->Arg(1 << 20)->Arg(1 << 30)
    ->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(ResiduationOverALongRun<false>)->Name("FracodotflatOverALongRun")->Arg(1 << 20)->Arg(1 << 30)
    ->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
