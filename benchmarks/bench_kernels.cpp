// Benchmarks of the polynomial kernels, compiled once per build profile that
// they compare (see CMakeLists.txt): simpli on ordered and on shuffled
// monomials (the std::sort builds and the qsort_gd builds), a small sum and
// product of polynomials, the product of a staircase by one monomial, and,
// in the builds with the pairwise-merge product and the earlier star, that
// product and the star of a few monomials of one slope.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "poly.h"
#include "profile.h"
#include "serie.h"

using namespace kelo;

namespace {

// `count` monomials of a staircase: (step g * i + 1, step d * i + 1).
std::vector<gd> staircase(int count, exponent step_g, exponent step_d) {
  std::vector<gd> v;
  v.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) v.emplace_back(step_g * i + 1, step_d * i + 1);
  return v;
}

poly as_simple(const std::vector<gd>& v) {
  poly p;
  p.init(static_cast<unsigned int>(v.size()), v.data(), 3);
  return p;
}

// simpli of 20000 monomials loaded as given (not flagged simple).
void simpli_of(benchmark::State& state, const std::vector<gd>& v) {
  poly p;
  for (auto _ : state) {
    state.PauseTiming();
    p.init(static_cast<unsigned int>(v.size()), v.data(), 1);
    state.ResumeTiming();
    p.simpli();
    benchmark::DoNotOptimize(p.getn());
  }
}

void SimpliOrdered(benchmark::State& state) { simpli_of(state, staircase(20000, 1, 1)); }
BENCHMARK(SimpliOrdered)->Unit(benchmark::kMicrosecond);

// qsort_gd itself on 20000 monomials in order (simpli finishes an array in
// order without sorting it).
void QsortGdOrdered(benchmark::State& state) {
  const std::vector<gd> v = staircase(20000, 1, 1);
  std::vector<gd> w;
  for (auto _ : state) {
    state.PauseTiming();
    w = v;
    state.ResumeTiming();
    qsort_gd(w.data(), 0, static_cast<int>(w.size()) - 1, compgd);
    benchmark::DoNotOptimize(w.data());
  }
}
BENCHMARK(QsortGdOrdered)->Unit(benchmark::kMicrosecond);

void SimpliShuffled(benchmark::State& state) {
  std::vector<gd> v = staircase(20000, 1, 1);
  std::shuffle(v.begin(), v.end(), std::mt19937(7));
  simpli_of(state, v);
}
BENCHMARK(SimpliShuffled)->Unit(benchmark::kMicrosecond);

// `op` on two staircases of 20 monomials that interleave.
template <typename Op>
void of_two_small_staircases(benchmark::State& state, Op op) {
  poly a = as_simple(staircase(20, 2, 3));
  poly b = as_simple(staircase(20, 3, 4));
  for (auto _ : state) {
    poly r = op(a, b);
    benchmark::DoNotOptimize(r.getn());
  }
}

void Oplus20x20(benchmark::State& state) {
  of_two_small_staircases(state, [](poly& a, poly& b) { return oplus(a, b); });
}
BENCHMARK(Oplus20x20)->Unit(benchmark::kNanosecond);

void Otimes20x20(benchmark::State& state) {
  of_two_small_staircases(state, [](poly& a, poly& b) { return otimes(a, b); });
}
BENCHMARK(Otimes20x20)->Unit(benchmark::kMicrosecond);

// A staircase of 1000 monomials times one finite monomial (a product that
// sorts after each monomial added takes seconds for 20000).
void OtimesByMonomial(benchmark::State& state) {
  poly a = as_simple(staircase(1000, 2, 3));
  for (auto _ : state) {
    poly r = otimes(a, gd(5, 7));
    benchmark::DoNotOptimize(r.getn());
  }
}
BENCHMARK(OtimesByMonomial)->Unit(benchmark::kMicrosecond);

// The pairwise-merge product of a slope-1/2 staircase of 4000 monomials and
// one of 300: most products lie on one line, as in the earlier star's pattern.
void PairwiseProduct(benchmark::State& state) {
  poly a = as_simple(staircase(4000, 6, 12));
  poly b = as_simple(staircase(300, 7, 14));
  for (auto _ : state) {
    poly r = otimes(a, b);
    benchmark::DoNotOptimize(r.getn());
  }
}

// The earlier star of monomials of one slope (no one a power of another):
// the pattern is the product of one run of powers per monomial.
void EarlierStar(benchmark::State& state, std::vector<gd> monomials) {
  const poly P = as_simple(monomials);
  for (auto _ : state) {
    serie s = star(P);
    benchmark::DoNotOptimize(s.getq().getn());
  }
}

[[maybe_unused]] const bool registered = [] {
  if constexpr (config::product == config::Product::pairwise)
    benchmark::RegisterBenchmark("PairwiseProduct", PairwiseProduct)->Unit(benchmark::kMillisecond);
  if constexpr (config::star_poly == config::StarPoly::earlier) {
    benchmark::RegisterBenchmark("EarlierStar/3", EarlierStar, std::vector<gd>{{6, 12}, {7, 14}, {11, 22}})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("EarlierStar/4", EarlierStar,
                                 std::vector<gd>{{6, 12}, {7, 14}, {11, 22}, {16, 32}})
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
