// Benchmarks of the canonical form of long series, in a build with blocks of
// 256 monomials (the agreement profile): the pattern that the earlier star of
// {(6,12), (7,14), (11,22), (16,32), (17,34)} hands to canon() (pruned,
// folded and reduced from a period of 62832 to one of 1), a long transient
// that the pattern is pushed past and then pulled back over, two-monomial
// patterns of long periods, a transient far along the pattern's own copies,
// sums of series whose common period is long, and transients of many copies
// (below a far vertical monomial, passed by a long fold, or spread over many
// periods).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "internal.h"
#include "poly.h"
#include "serie.h"
#include "vars.h"

using namespace kelo;

namespace {

// The g reached by sums of j_i g_i with 0 <= j_i < k_i, the k_i making each
// g_i k_i the common period 62832: what the product of the partial stars in
// the earlier star gives, one monomial (g, 2g) per g.
serie earlier_star_pattern() {
  const exponent gs[] = {6, 7, 11, 16, 17};
  const exponent period = 62832;
  std::vector<char> reached(1, 1);
  for (exponent g : gs) {
    const exponent k = period / g;
    std::vector<char> next(reached.size() + static_cast<std::size_t>(g) * (k - 1), 0);
    // next[x] = some reached[x - j g] with 0 <= j < k: a sliding window per
    // residue modulo g.
    for (exponent res = 0; res < g; ++res) {
      int inside = 0;
      for (std::size_t x = res; x < next.size(); x += g) {
        if (x < reached.size() && reached[x]) ++inside;
        const std::int64_t out = static_cast<std::int64_t>(x) - std::int64_t{g} * k;
        if (out >= 0 && static_cast<std::size_t>(out) < reached.size() && reached[out]) --inside;
        next[x] = inside > 0;
      }
    }
    reached.swap(next);
  }
  std::vector<gd> q;
  for (std::size_t g = 0; g < reached.size(); ++g)
    if (reached[g]) q.push_back(gd(static_cast<exponent>(g), static_cast<exponent>(2 * g)));
  poly Q;
  Q.init(static_cast<unsigned int>(q.size()), q.data(), 3);
  return serie(poly(), Q, gd(period, 2 * period));
}

// A transient of `periods` copies of the pattern {(0,0), (3,4), (7,8)} of
// period (22,25), with the pattern itself from (0,0): canon() pushes the
// pattern past the whole transient, then pulls it back to the start.
serie long_transient(int periods) {
  const gd window[] = {gd(0, 0), gd(3, 4), gd(7, 8)};
  std::vector<gd> p;
  for (int k = 0; k < periods; ++k)
    for (const gd& m : window) p.push_back(gd(m.getg() + 22 * k, m.getd() + 25 * k));
  poly P, Q;
  P.init(static_cast<unsigned int>(p.size()), p.data(), 3);
  Q.init(3, window, 3);
  return serie(P, Q, gd(22, 25));
}

void run_canon(benchmark::State& state, const serie& input) {
  for (auto _ : state) {
    state.PauseTiming();
    serie s = input;
    state.ResumeTiming();
    s.canon();
    benchmark::DoNotOptimize(s.getq().getn());
  }
}

void CanonOfTheEarlierStarPattern(benchmark::State& state) {
  const serie input = earlier_star_pattern();
  state.counters["pattern"] = input.getq().getn();
  run_canon(state, input);
}
BENCHMARK(CanonOfTheEarlierStarPattern)->Unit(benchmark::kMillisecond);

void CanonPushedPastALongTransient(benchmark::State& state) {
  run_canon(state, long_transient(static_cast<int>(state.range(0))));
}
BENCHMARK(CanonPushedPastALongTransient)->Arg(2000)->Unit(benchmark::kMillisecond);

// {epsilon} / {(0,0), (1,5)} / (n, n): canonical already; no period that
// divides (n, n) repeats the pattern.
void CanonOfALongPeriod(benchmark::State& state) {
  const exponent n = static_cast<exponent>(state.range(0));
  const gd q[] = {gd(0, 0), gd(1, 5)};
  poly Q;
  Q.init(2, q, 3);
  run_canon(state, serie(poly(), Q, gd(n, n)));
}
BENCHMARK(CanonOfALongPeriod)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// {(x, x)} / {(0,0)} / (1,1): the transient lies x periods along the
// pattern's own copies, and the canonical form is {epsilon} / {(0,0)} / (1,1).
void CanonOfAFarTransient(benchmark::State& state) {
  const exponent x = static_cast<exponent>(state.range(0));
  run_canon(state, serie(poly(gd(x, x)), poly(gd(0, 0)), gd(1, 1)));
}
BENCHMARK(CanonOfAFarTransient)->Arg(100000)->Arg(10000000)->Unit(benchmark::kMillisecond);

// (g^0 d^0)(g^n d^n)* + (g^0 d^1)(g^n+1 d^n+1)*: equal slopes, a common period
// of n (n + 1).
void SumOfCoprimePeriods(benchmark::State& state) {
  const exponent n = static_cast<exponent>(state.range(0));
  serie a(poly(), poly(gd(0, 0)), gd(n, n)), b(poly(), poly(gd(0, 1)), gd(n + 1, n + 1));
  a.canon();
  b.canon();
  for (auto _ : state) {
    serie sum = oplus(a, b);
    benchmark::DoNotOptimize(sum.getq().getn());
  }
}
BENCHMARK(SumOfCoprimePeriods)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// {epsilon} / {(0,0), (10 n + 8, +inf)} / (10,3): n + 1 copies of (0,0) below
// a far vertical monomial, all kept.
void CanonOfAFarVertical(benchmark::State& state) {
  const exponent n = static_cast<exponent>(state.range(0));
  poly Q(gd(0, 0));
  Q.add(gd(10 * n + 8, plus_infinity));
  run_canon(state, serie(poly(), Q, gd(10, 3)));
}
BENCHMARK(CanonOfAFarVertical)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// {epsilon} / {(0,0), (x, 3x)} / (1,1): the fold passes x copies of (0,0),
// all kept in the transient.
void CanonOfALongFold(benchmark::State& state) {
  const exponent x = static_cast<exponent>(state.range(0));
  poly Q(gd(0, 0));
  Q.add(gd(x, 3 * x));
  run_canon(state, serie(poly(), Q, gd(1, 1)));
}
BENCHMARK(CanonOfALongFold)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A pattern of n monomials (7i, 150i + i^2 mod 13) over 7n / 1000 periods of
// (1000, 20000): the fold passes about 3.5 n^2 / 1000 copies, all but the
// last period of them absorbed by the later monomials of the pattern.
void CanonOfASpreadPattern(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<gd> q;
  for (int i = 0; i < n; ++i) q.push_back(gd(7 * i, 150 * i + (i * i) % 13));
  poly Q;
  Q.init(static_cast<unsigned int>(q.size()), q.data(), 3);
  const serie input(poly(), Q, gd(1000, 20000));
  run_canon(state, input);
}
BENCHMARK(CanonOfASpreadPattern)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

// The product of two monomial stars of nearly equal slopes, as the star of a
// polynomial forms it: its transient holds 503 506 monomials, one per copy
// of the interleaved passed copies.  Then that transient as the pattern of
// the next star's period, (1012,25043), folded over hundreds of periods: the
// canonical form that the star of 145 such monomials (in the star of the 3x3
// matrix of the tests' MatrixOfNearlyEqualSlopes) forms about 150 times.
void ProductOfTwoNearlyEqualStars(benchmark::State& state) {
  serie a = star(gd(1004, 25018)), b = star(gd(1005, 25037));
  for (auto _ : state) {
    serie s = otimes(b, a);
    benchmark::DoNotOptimize(s.getp().getn());
  }
}
BENCHMARK(ProductOfTwoNearlyEqualStars)->Unit(benchmark::kMillisecond);

void CanonOfAStarProductTransientFolded(benchmark::State& state) {
  serie a = star(gd(1004, 25018)), b = star(gd(1005, 25037));
  const serie product = otimes(b, a);
  const serie input(poly(), product.getp(), gd(1012, 25043));
  state.counters["pattern"] = input.getq().getn();
  run_canon(state, input);
}
BENCHMARK(CanonOfAStarProductTransientFolded)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
