// The general odot product of two series, its overloads with a polynomial and
// with a monomial, and the two residuations of the odot product of series.
// Only the odot-fixed-point build has these functions.
//
// API (declared in serie.h and internal.h):
//   odot_general(s1, s2)             the odot product of any two series
//   odot(s, P), odot(P, s)           a series and a polynomial
//   odot(m, s), odot(s, m)           a series and a monomial
//   fracodotsharp(num, den)          the greatest x with x (.) den <= num
//   fracodotflat(num, den)           the least x with x (.) den >= num
//
// The odot of two monomials adds their g and keeps the smaller d.  Seen on a
// series as the function "first g at which d is reached", g(d), the odot
// adds these functions level by level: g_{a(.)b}(d) = g_a(d) + g_b(d).  For
// two ultimately periodic operands the sum is periodic with the d of the
// least common multiple of their periods' d, which is why the general odot
// unrolls both operands over one common period past the later start of their
// patterns.  The residuations work on these functions directly: the sharp
// one takes a running maximum of g_num - g_den, the flat one a running
// minimum over the later levels.
//
// Exponents: every period, count and finite exponent of a returned series is
// exact; where one leaves the 32-bit range (or lands on a sentinel) the
// operation throws taille_incorrecte(2) before it stores anything, and the
// operands keep their values (kelo::exact).  Loop bounds and horizons are
// kept in 64 bits.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <vector>

#include "internal.h"
#include "tools.h"
#include "vars.h"

namespace kelo {

namespace {

inline const gd& first(const poly& P) { return P.getpol(0); }
inline const gd& last(const poly& P) { return P.getpol(static_cast<int>(P.getn()) - 1); }
inline const gd& at(const poly& P, unsigned int i) { return P.getpol(static_cast<int>(i)); }

inline std::int64_t wide(exponent x) { return static_cast<std::int64_t>(x); }

using exact::narrow;

using exact::ceil_div;

// The least common multiple of two proper period lengths (both in
// [1, plus_infinity)), formed in 64 bits: the quotient by the gcd comes first.
inline std::int64_t period_lcm(exponent a, exponent b) { return wide(a) / gcd(a, b) * wide(b); }

using exact::power;

// Throws taille_incorrecte(2) unless every g that `combine` forms from a
// finite g of A and one of B is storable (combine is monotone in both, or
// increasing in the first and decreasing in the second: both ends are tried).
template <typename Combine>
void require_exact_g(const poly& A, const poly& B, Combine combine) {
  const exact::finite_span a = exact::span_of(A), b = exact::span_of(B);
  if (a.g_lo > a.g_hi || b.g_lo > b.g_hi) return;
  for (std::int64_t x : {a.g_lo, a.g_hi})
    for (std::int64_t y : {b.g_lo, b.g_hi})
      if (!exact::storable(combine(x, y))) exact::out_of_range();
}

// A staircase of finite monomials: g and d strictly increase, no g is a
// sentinel and no d is -inf (d = +inf may end it).
bool finite_staircase(const poly& P) {
  const unsigned int n = P.getn();
  for (unsigned int i = 0; i < n; ++i) {
    const gd& m = at(P, i);
    if (m.getg() == plus_infinity || m.getg() == minus_infinity || m.getd() == minus_infinity) return false;
    if (i > 0 && (m.getg() <= at(P, i - 1).getg() || m.getd() <= at(P, i - 1).getd())) return false;
  }
  return n > 0;
}

// The odot of two finite staircases.  Read as G(d), the least g that reaches
// the level d, the odot adds the two functions, so its corners are those of
// either operand: a monomial (g, d) of one gives (g + G_other(d), d), G_other(d)
// being the g of the other's first monomial with a d at least d (none past
// its last d).  One merge by d finds them all, in order and strictly rising:
// the simple form of all pairwise products, loaded as odot loads its own.
poly merge_odot(const poly& A, const poly& B) {
  std::vector<gd> out;
  out.reserve(std::size_t{A.getn()} + B.getn());
  unsigned int i = 0, j = 0;
  while (i < A.getn() && j < B.getn()) {
    const gd& x = at(A, i);
    const gd& y = at(B, j);
    out.push_back(gd(narrow(wide(x.getg()) + wide(y.getg())), std::min(x.getd(), y.getd())));
    const exponent d = out.back().getd();
    if (x.getd() == d) ++i;
    if (y.getd() == d) ++j;
  }
  poly result;
  result.init(static_cast<unsigned int>(out.size()), out.data(), 2);
  return result;
}

// The odot of polynomials adds g and keeps the smaller d; the residuations
// subtract g.  These check that no g of the result wraps.  Two finite
// staircases (once simplified, as odot takes them) are merged in time and
// memory in proportion to them; other operands hold a sentinel and go to
// the polynomial odot.
poly exact_odot(const poly& A, const poly& B) {
  require_exact_g(A, B, [](std::int64_t x, std::int64_t y) { return x + y; });
  std::optional<poly> a, b;
  const poly* pa = &A;
  const poly* pb = &B;
  if (A.getn() > 0 && poly_internal::simple(A) != 1) {
    pa = &a.emplace(A);
    a->simpli();
  }
  if (B.getn() > 0 && poly_internal::simple(B) != 1) {
    pb = &b.emplace(B);
    b->simpli();
  }
  if (finite_staircase(*pa) && finite_staircase(*pb)) return merge_odot(*pa, *pb);
  return odot(A, B);
}
void require_exact_residuation(const poly& num, const poly& den) {
  require_exact_g(num, den, [](std::int64_t x, std::int64_t y) { return x - y; });
}

inline bool is_zero(const serie& s) { return first(s.getq()).getg() == plus_infinity; }
inline bool is_top(const serie& s) { return first(s.getq()).getg() == minus_infinity; }
inline bool is_proper(const serie& s) { return s.getr().getg() != 0; }

// The zero series, flagged canonical.
serie zero_series() {
  serie s;
  serie_internal::set(s, poly(), poly(), gd(0, 0), 1);
  return s;
}

// The value Top as these operations return it: p = {Top}, q = {Top},
// r = (0, 0), flagged canonical.  It is read as Top by q's first monomial.
serie top_value() {
  serie s;
  serie_internal::set(s, poly(Top), poly(Top), gd(0, 0), 1);
  return s;
}

// X split into a series flagged canonical: q = {X's last monomial}, p = the
// others ({epsilon} when X has one monomial), the period r as given.
serie split_last(const poly& X, const gd& r) {
  serie s;
  poly p(X);
  const poly q(last(X));
  p.pop();
  serie_internal::set(s, p, q, r, 1);
  return s;
}

// A polynomial value as a canonical series: Top gives the Top series (as the
// canonical form makes it), anything else the polynomial series, or the
// vertical tail when X ends with d = plus_infinity (serie::operator=).
serie series_of(const poly& X) {
  serie s;
  if (first(X).getg() == minus_infinity) {
    serie_internal::set(s, poly(), poly(Top), gd(0, 0), 0);
    s.canon();
  } else {
    s = X;
  }
  return s;
}

// p (+) q (+) q r (+) q r^2 (+) ... of a series with a proper period, one
// more period per pass, until `enough` holds of the last monomial.  Each
// pass raises the pattern by r.d > 0 in d and r.g > 0 in g, so the loop
// ends; the copies are gathered once and simplified once (linear in what
// they hold).  A copy past the 32-bit range throws taille_incorrecte(2); a
// polynomial past the copy limit takes the copy routine's action.
template <typename Enough>
poly unroll(serie& s, Enough enough) {
  const poly& p = s.getp();
  const poly& q = s.getq();
  if (!enough(last(p))) {
    // The copies come to p's count plus (K + 1) times q's, K the first
    // period whose last monomial is enough.  When they all stay in range,
    // the copy limit is met (or not) before any is built.
    const gd& ql = last(q);
    auto copy_of_last = [&](std::int64_t k, gd& m) {
      const std::int64_t g = wide(ql.getg()) + k * wide(s.getr().getg());
      const std::int64_t d = wide(ql.getd()) + k * wide(s.getr().getd());
      if (!exact::storable(g) || !exact::storable(d)) return false;
      m = gd(static_cast<exponent>(g), static_cast<exponent>(d));
      return true;
    };
    gd m;
    std::int64_t lo = -1, hi = 0;  // enough fails at lo (or lo = -1), is tried at hi
    bool in_range = true;
    while ((in_range = copy_of_last(hi, m)) && !enough(m)) {
      lo = hi;
      hi = hi == 0 ? 1 : 2 * hi;
    }
    if (in_range) {
      while (hi - lo > 1) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        (copy_of_last(mid, m) && enough(m) ? hi : lo) = mid;
      }
      require_within_copy_limit(std::uint64_t{p.getn()} + static_cast<std::uint64_t>(hi + 1) * q.getn());
    }
  }
  std::vector<gd> all;
  for (unsigned int i = 0; i < p.getn(); ++i) all.push_back(at(p, i));
  for (std::int64_t k = 0; !enough(all.back()); ++k) {
    const gd shift = power(s.getr(), k);
    for (unsigned int i = 0; i < q.getn(); ++i) {
      all.push_back(exact::product(at(q, i), shift));
      require_within_copy_limit(all.size());
    }
  }
  poly P;
  P.init(static_cast<unsigned int>(all.size()), all.data(), 0);
  return P;
}

// The unrolled part of a proper series up to a monomial with d >= bound.
poly unroll_to_d(serie& s, std::int64_t bound) {
  return unroll(s, [bound](const gd& m) { return wide(m.getd()) >= bound; });
}

// Splits X at two levels of d into the result's p and q: p receives the
// monomials with d < dmin (the first one replaces the zero polynomial), q
// those from the first with d >= dmin up to and including the first with
// d >= dmax.  Each scan stops at the last monomial of X at the latest.
void split_at(const poly& X, std::int64_t dmin, std::int64_t dmax, serie& result) {
  poly& p = result.getp();
  poly& q = result.getq();
  const unsigned int n = X.getn();
  unsigned int i = 0;
  while (i + 1 < n && wide(at(X, i).getd()) < dmin) {
    if (i == 0)
      p = at(X, i);
    else
      p.add(at(X, i));
    ++i;
  }
  q = at(X, i);
  while (i + 1 < n && wide(at(X, i).getd()) < dmax) {
    ++i;
    q.add(at(X, i));
  }
}

// The largest finite d of a polynomial in simple form (its last d when
// finite, else the one before); false when it has none.
bool largest_finite_d(const poly& P, std::int64_t& d) {
  const unsigned int n = P.getn();
  if (last(P).getd() != plus_infinity) {
    d = wide(last(P).getd());
    return true;
  }
  if (n < 2) return false;
  d = wide(at(P, n - 2).getd());
  return true;
}

enum class Kind { sharp, flat };

poly residuate(poly& num, poly& den, Kind kind) {
  require_exact_residuation(num, den);
  return kind == Kind::sharp ? fracodotsharp(num, den) : fracodotflat(num, den);
}

// The residuations where num or den is a polynomial or a vertical tail (and
// neither is the zero series or Top).  A proper operand is unrolled past the
// levels of d at which the other one stops changing the result; the
// polynomial residuation of the unrolled parts is then exact, and where the
// result keeps a period, the period of num continues it.
serie residuate_unproper(serie& num, serie& den, Kind kind) {
  if (!is_proper(num) && !is_proper(den)) {
    poly Pn = oplus(num.getp(), num.getq());
    poly Pd = oplus(den.getp(), den.getq());
    return series_of(residuate(Pn, Pd, kind));
  }

  if (!is_proper(num)) {
    // den periodic.  Only den's monomials up to the first whose d passes the
    // largest finite d of num take part: beyond it every row of the sharp
    // residuation is num shifted further (and the first such row is below
    // them all), and the flat one reaches all of num's levels by then.
    poly Pn = oplus(num.getp(), num.getq());
    std::int64_t nfin = wide(minus_infinity);
    largest_finite_d(Pn, nfin);
    poly Pd = unroll(den, [nfin](const gd& m) { return wide(m.getd()) > nfin; });
    return series_of(residuate(Pn, Pd, kind));
  }

  // num periodic, den a polynomial or a vertical tail.
  poly Pd = oplus(den.getp(), den.getq());
  std::int64_t dfin = 0;
  const bool has_finite = largest_finite_d(Pd, dfin);
  const gd& r = num.getr();
  const gd q0 = first(num.getq());

  if (last(Pd).getd() != plus_infinity) {
    // den bounded in d.  Sharp: once num passes every d of den, x may go up
    // to +inf: a vertical tail.  Flat: num passes den, which never reaches
    // those levels: no solution (the polynomial residuation says so).
    poly Pn = unroll(num, [dfin](const gd& m) { return wide(m.getd()) > dfin; });
    return series_of(residuate(Pn, Pd, kind));
  }

  // den a vertical tail from g0 on.  Past the levels of den's finite
  // monomials the result is num shifted by -g0 in g; that part continues
  // periodically from the k-th copy of num's pattern.
  const std::int64_t g0 = wide(last(Pd).getg());
  std::int64_t k = 0;
  poly X;
  if (kind == Kind::sharp) {
    // x(g) = min(D_num(g + g0), D_num(g + gb) for each finite (gb, db) of den
    // with D_num(g + gb) < db).  From gp on no finite monomial binds; gp is
    // the first g with D_num(g + den's first g) >= dfin.
    if (has_finite) {
      poly Pn = unroll_to_d(num, dfin);
      unsigned int j = 0;
      while (j + 1 < Pn.getn() && wide(at(Pn, j).getd()) < dfin) ++j;
      const std::int64_t gp = wide(at(Pn, j).getg()) - wide(first(Pd).getg());
      k = ceil_div(gp + g0 - wide(q0.getg()), r.getg());
      if (k < 0) k = 0;
    }
    // Unrolled up to the start of the k-th copy: below it the truncated
    // residuation is exact, and from it on the shifted copies are.
    poly Pn = unroll_to_d(num, wide(q0.getd()) + k * wide(r.getd()));
    require_exact_residuation(Pn, Pd);
    X = fracodotsharp(Pn, Pd);
  } else {
    // x = the sum, over the monomials (g, d) of num, of (g - gden(d), d) with
    // gden(d) the first g of den reaching d; gden(d) = g0 for d > dfin.  The
    // precondition num <= den is decided below g0, so num is unrolled past it.
    // (epsilon, the zero transient, has g = +inf but reaches nothing.)
    poly Pn = unroll(num, [&](const gd& m) {
      return m.getd() != minus_infinity && wide(m.getg()) >= g0 && (!has_finite || wide(m.getd()) > dfin);
    });
    require_exact_residuation(Pn, Pd);
    X = fracodotflat(Pn, Pd);
    if (first(X).getg() == minus_infinity) return series_of(X);
    if (has_finite) {
      k = ceil_div(dfin + 1 - wide(q0.getd()), r.getd());
      if (k < 0) k = 0;
    }
  }
  serie result;
  const poly q = exact::otimes(num.getq(), gd(narrow(k * wide(r.getg()) - g0), narrow(k * wide(r.getd()))));
  serie_internal::set(result, X, q, r, 0);
  result.canon();
  return result;
}

// ---------------------------------------------------------------------------
// Residuations of two proper periodic series, level by level.
//
// A series is read as G(d), the least g at which it reaches the level d (a
// non-decreasing step function of the integer d).  The odot adds the G of its
// operands, so with f = G_num - G_den:
//   sharp: G_x(d) = max over d' <= d of f(d')   (the greatest x, x (.) den <= num)
//   flat:  G_x(d) = min over d' >= d of f(d')   (the least x, x (.) den >= num)
// From d0, the later start of the two patterns, f(d + a) = f(d) + c with a the
// lcm of the two periods' d and c = num.r.g I - den.r.g J.  Both results are
// computed from f on the levels below d0 and on one window [d0, d0 + a).

// Values on the levels: `value` holds on (previous end, end], the first step
// from -inf on.  Steps are kept with strictly increasing ends.
struct Step {
  std::int64_t end;
  std::int64_t value;
};
using Steps = std::vector<Step>;

// Level and g arithmetic is exact in 64 bits; sums and products are clamped
// to +-2^61 so that nothing overflows (such values are out of the exponent
// range, and a result that needs them throws, see past_the_range).
constexpr std::int64_t kFar = std::int64_t{1} << 61;
constexpr std::int64_t kLowest = -std::int64_t{2147483647};  // exponents strictly inside the sentinels
constexpr std::int64_t kHighest = std::int64_t{2147483646};
inline std::int64_t clamp_far(std::int64_t x) { return x < -kFar ? -kFar : (x > kFar ? kFar : x); }
inline std::int64_t far_add(std::int64_t x, std::int64_t y) { return clamp_far(clamp_far(x) + clamp_far(y)); }
inline std::int64_t far_mul(std::int64_t x, std::int64_t y) {
  std::int64_t out;
  if (__builtin_mul_overflow(x, y, &out)) return (x < 0) != (y < 0) ? -kFar : kFar;
  return clamp_far(out);
}

// Appends (end, value), merged into the last step when the value repeats.
void push_step(Steps& s, std::int64_t end, std::int64_t value) {
  if (!s.empty() && s.back().value == value) {
    s.back().end = end;
  } else {
    s.push_back({end, value});
    require_within_copy_limit(s.size());
  }
}

// The monomials of a canonical proper series in order (p, then q r^k for
// k = 0, 1, ...), in 64 bits: g and d strictly increase (the canonical form's
// staircase), so each monomial (g, d) is the step of G ending at d.
class Corners {
 public:
  explicit Corners(const serie& s) : s_(s) {}
  Step current() const {
    if (in_p_) return {wide(at(s_.getp(), i_).getd()), wide(at(s_.getp(), i_).getg())};
    return of_copy(i_, k_);
  }
  // The step of monomial i of the copy q r^k of the pattern.
  Step of_copy(unsigned int i, std::int64_t k) const {
    const gd& m = at(s_.getq(), i);
    return {far_add(m.getd(), far_mul(k, s_.getr().getd())), far_add(m.getg(), far_mul(k, s_.getr().getg()))};
  }
  // At the first monomial of a copy of the pattern: the copy's index.
  bool at_copy_start() const { return !in_p_ && i_ == 0; }
  std::int64_t copy() const { return k_; }
  unsigned int pattern_size() const { return s_.getq().getn(); }
  std::int64_t period_d() const { return s_.getr().getd(); }
  void skip_copies(std::int64_t n) { k_ += n; }
  void next() {
    ++i_;
    skip_empty();
  }
  void start() {
    in_p_ = true;
    i_ = 0;
    k_ = 0;
    skip_empty();
  }

 private:
  // Past the end of p or of q; and past the monomials of p that reach
  // nothing (epsilon, the zero transient, among them).
  void skip_empty() {
    for (;;) {
      if (in_p_ && i_ >= s_.getp().getn()) in_p_ = false, i_ = 0;
      if (!in_p_ && i_ >= s_.getq().getn()) ++k_, i_ = 0;
      if (!in_p_) return;
      const gd& m = at(s_.getp(), i_);
      if (m.getg() != plus_infinity && m.getd() != minus_infinity) return;
      ++i_;
    }
  }

  const serie& s_;
  bool in_p_ = true;
  unsigned int i_ = 0;
  std::int64_t k_ = 0;
};

// `count` whole copies of one operand's pattern, from copy `first` on, over
// which the other operand stays on one step whose value is `still`.  f on
// them is G_num - G_den as the step-by-step walk forms it: it rises from
// copy to copy, position by position, when num is the one that moves, and
// falls when den is.
struct Run {
  const Corners& mover;
  std::int64_t first, count, still;
  bool num_moves;
  unsigned int size() const { return mover.pattern_size(); }
  // Step i of copy j of the run (j < count).
  Step step(unsigned int i, std::int64_t j) const {
    const Step m = mover.of_copy(i, first + j);
    return {m.end, num_moves ? m.value - still : still - m.value};
  }
  Step last() const { return step(size() - 1, count - 1); }
  // Every step of the run, in order, as the walk would give them.
  template <typename Visit>
  void replay(Visit& visit) const {
    for (std::int64_t j = 0; j < count; ++j)
      for (unsigned int i = 0; i < size(); ++i) {
        const Step st = step(i, j);
        visit(st.end, st.value);
      }
  }
};

// f = G_num - G_den on the levels up to `top`, in order; a step ends at
// `cut` so that no step holds both cut and cut + 1.  visit(end, value) is
// called for each step, except where one operand runs through two or more
// whole copies of its pattern while the other stays on one step (all on
// one side of the cut): visit_run(run) takes those steps at once.  So the
// walk costs the operands' corners up to the later start of their patterns
// and one common period, not the distance.
template <typename Visit, typename VisitRun>
void difference_steps(const serie& num, const serie& den, std::int64_t cut, std::int64_t top, Visit visit,
                      VisitRun visit_run) {
  Corners a(num), b(den);
  a.start();
  b.start();
  std::int64_t before = -kFar - 1;
  // Whole copies of mover's pattern from here on whose steps all end before
  // the other's current step, by `top`, and on this side of the cut.
  auto take_run = [&](Corners& mover, const Corners& other, bool num_moves) {
    if (!mover.at_copy_start()) return false;
    const Step o = other.current();
    std::int64_t limit = std::min(o.end - 1, top);
    if (before < cut) limit = std::min(limit, cut);
    const std::int64_t k = mover.copy();
    const std::int64_t last_end = mover.of_copy(mover.pattern_size() - 1, k).end;
    if (last_end > limit) return false;
    const std::int64_t count = (limit - last_end) / mover.period_d() + 1;
    if (count < 2) return false;
    const Run run{mover, k, count, o.value, num_moves};
    before = run.last().end;
    visit_run(run);
    mover.skip_copies(count);
    return true;
  };
  while (before < top) {
    if (take_run(a, b, true) || take_run(b, a, false)) continue;
    const Step x = a.current(), y = b.current();
    std::int64_t end = x.end < y.end ? x.end : y.end;
    if (end > top) end = top;
    if (end <= before) {  // a monomial that does not rise (never in canonical form): skip it
      if (x.end <= before) a.next();
      if (y.end <= before) b.next();
      continue;
    }
    const std::int64_t v = x.value - y.value;
    if (before < cut && cut < end) visit(cut, v);
    visit(end, v);
    if (x.end == end) a.next();
    if (y.end == end) b.next();
    before = end;
  }
}

// The pointwise minimum of two step functions with the same top.
Steps min_steps(const Steps& a, const Steps& b) {
  Steps out;
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const std::int64_t end = a[i].end < b[j].end ? a[i].end : b[j].end;
    push_step(out, end, std::min(a[i].value, b[j].value));
    if (a[i].end == end) ++i;
    if (b[j].end == end) ++j;
  }
  return out;
}

// The suffix minimum of a step function, built forward with a stack: each
// new step removes the steps before it whose value is not below its own.
void push_suffix_min(Steps& stack, std::int64_t end, std::int64_t value) {
  while (!stack.empty() && stack.back().value >= value) stack.pop_back();
  stack.push_back({end, value});
  require_within_copy_limit(stack.size());
}

bool in_range(std::int64_t x) { return kLowest <= x && x <= kHighest; }

// The steps of G_x as a series: each step but the last is the monomial
// (value, end).  With c > 0: p = the monomials with d < L, q those with
// L <= d < L + a, period (c, a).  Otherwise the last step reaches +inf (a
// vertical tail).  False when an exponent leaves the 32-bit range.
bool series_of_steps(const Steps& s, std::int64_t L, std::int64_t a, std::int64_t c, bool vertical, serie& out) {
  std::vector<gd> p, q;
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if (!vertical && s[i].end >= L + a) break;
    if (!in_range(s[i].value) || !in_range(s[i].end)) return false;
    (vertical || s[i].end < L ? p : q).push_back(gd(narrow(s[i].value), narrow(s[i].end)));
  }
  if (vertical) {
    if (!in_range(s.back().value)) return false;
    p.push_back(gd(narrow(s.back().value), plus_infinity));
    poly X;
    X.init(static_cast<unsigned int>(p.size()), p.data(), 0);
    out = series_of(X);
    return true;
  }
  if (!in_range(c) || !in_range(a) || q.empty()) return false;
  poly P, Q;
  if (!p.empty()) P.init(static_cast<unsigned int>(p.size()), p.data(), 0);
  Q.init(static_cast<unsigned int>(q.size()), q.data(), 0);
  serie_internal::set(out, P, Q, gd(narrow(c), narrow(a)), 0);
  out.canon();
  return true;
}

// The flat residuation where the divisor does not dominate the operand: the
// message, and the Top series.
serie flat_undefined() {
  std::cout << flat_precondition_message << std::endl;
  return series_of(poly(Top));
}

// Where the exact result needs exponents past the 32-bit range (its period,
// its pattern or the levels that decide it): taille_incorrecte(2).  A flat
// residuation with c < 0 is not defined (f falls by -c per period below 0):
// the message and the Top series, as in range.
serie past_the_range(Kind kind, std::int64_t c) {
  if (kind == Kind::flat && c < 0) return flat_undefined();
  exact::out_of_range();
}

// The residuation of two canonical proper series, with a and c as above.
serie residuate_proper(serie& num, serie& den, Kind kind, std::int64_t a, std::int64_t c) {
  const std::int64_t d0 = std::max(wide(first(num.getq()).getd()), wide(first(den.getq()).getd()));
  const std::int64_t top = far_add(d0, a - 1);
  if (top > kHighest || (kind == Kind::flat && c > 0 && far_add(top, a) > kHighest))
    return past_the_range(kind, c);

  // One pass over f up to the end of window 0.  Below the window: the
  // running maximum C (sharp) or the suffix minimum (flat).  In the window:
  // its running maximum P (sharp), or its suffix minimum S and the minimum
  // of its earlier steps (flat).
  Steps below, P, S, before_min;
  std::int64_t C = -kFar, run = -kFar, low = kFar;
  bool dominated = c >= 0;
  auto on_step = [&](std::int64_t end, std::int64_t v) {
    dominated = dominated && v >= 0;
    if (kind == Kind::sharp) {
      if (end < d0) {
        C = std::max(C, v);
        push_step(below, end, C);
      } else {
        run = std::max(run, v);
        push_step(P, end, run);
      }
    } else if (end < d0) {
      push_suffix_min(below, end, v);
    } else {
      push_suffix_min(S, end, v);
      push_step(before_min, end, low);  // kFar on the first step: no earlier level
      low = std::min(low, v);
    }
  };
  // Copies of den's pattern under one step of num: f falls from copy to
  // copy, position by position, so the last copy holds the run's least
  // values.  Sharp: the running maximum takes no new value after the first
  // copy, and its last step reaches the end of the run.  Flat, below the
  // window: each step of a copy is passed by the same step of the next, so
  // only the last copy's steps stay on the suffix minimum.  The other runs
  // add steps of their own to what is kept: step by step.
  auto on_run = [&](const Run& r) {
    const bool below_window = r.step(0, 0).end < d0;
    if (r.num_moves || (kind == Kind::flat && !below_window)) return r.replay(on_step);
    for (unsigned int i = 0; i < r.size(); ++i) dominated = dominated && r.step(i, r.count - 1).value >= 0;
    const std::int64_t kept = kind == Kind::sharp ? 0 : r.count - 1;
    for (unsigned int i = 0; i < r.size(); ++i) {
      const Step st = r.step(i, kept);
      on_step(st.end, st.value);
    }
    if (kind == Kind::sharp) (below_window ? below : P).back().end = r.last().end;
  };
  difference_steps(num, den, d0 - 1, top, on_step, on_run);

  serie result;
  Steps x;
  if (kind == Kind::flat) {
    if (!dominated) return flat_undefined();
    // In the window the minimum over [d, d + a) is that over the rest of the
    // window and over its start shifted by c (f grows by c per window), and
    // below it the minimum over the levels up to d0, then N(d0).
    for (Step& st : before_min) st.value = far_add(st.value, c);
    const Steps N = min_steps(S, before_min);
    for (const Step& st : below) push_step(x, st.end, std::min(st.value, N.front().value));
    for (const Step& st : N) push_step(x, st.end, st.value);
    if (c == 0 && series_of_steps(x, 0, 0, 0, true, result)) return result;
    for (const Step& st : N) push_step(x, far_add(st.end, a), far_add(st.value, c));
    if (c > 0 && series_of_steps(x, d0, a, c, false, result)) return result;
    return past_the_range(kind, c);
  }

  // Sharp.  In window k (levels d + k a): G_x = max(A_k, k c + P(d)), with
  // A_0 = C and A_k = max(C, (k - 1) c + Fmax), Fmax = P's last value: for
  // c > 0 the earlier windows add at most (k - 1) c + Fmax.
  x = below;
  const std::int64_t Fmax = P.back().value;
  auto window = [&](std::int64_t k) {
    const std::int64_t A = k == 0 ? C : std::max(C, far_add(far_mul(k - 1, c), Fmax));
    for (const Step& st : P)
      push_step(x, far_add(st.end, far_mul(k, a)), std::max(A, far_add(far_mul(k, c), st.value)));
  };
  window(0);
  // c <= 0: no later window adds anything, the last value holds for ever.
  if (c <= 0) {
    if (series_of_steps(x, 0, 0, 0, true, result)) return result;
    return past_the_range(kind, c);
  }
  // From the first window k* >= 1 where (k* - 1) c + Fmax >= C on, each window
  // is the one before shifted by (c, a); windows 1 .. k* - 2 hold C alone.
  // Windows k* - 1 and k* + 1 decide the corners at both ends of window k*.
  const std::int64_t kstar = Fmax >= C ? 1 : 1 + ceil_div(C - Fmax, c);
  const std::int64_t L = far_add(d0, far_mul(kstar, a));
  if (far_add(L, far_mul(2, a)) > kHighest) return past_the_range(kind, c);
  if (kstar >= 3) push_step(x, L - a - 1, C);
  if (kstar >= 2) window(kstar - 1);
  window(kstar);
  window(kstar + 1);
  if (series_of_steps(x, L, a, c, false, result)) return result;
  return past_the_range(kind, c);
}

// The two residuations: special operands first, then the level functions of
// two proper series.
serie residuate(serie& num, serie& den, Kind kind) {
  num.canon();
  den.canon();

  // Zero and Top operands.  Sharp: the greatest x with x (.) den <= num is
  // Top when num is Top or den is zero, else zero when num is zero or den
  // is Top.  Flat: the least x with x (.) den >= num is zero when num is
  // zero; Top when num is Top (the only solution) or den is zero (none);
  // with den Top there is no least one, and zero bounds them all from below.
  if (kind == Kind::sharp) {
    if (is_top(num) || is_zero(den)) return top_value();
    if (is_zero(num) || is_top(den)) return zero_series();
  } else {
    if (is_zero(num)) return zero_series();
    if (is_top(num) || is_zero(den)) return top_value();
    if (is_top(den)) return zero_series();
  }
  if (!is_proper(num) || !is_proper(den)) return residuate_unproper(num, den, kind);

  // Two proper periods.  The sharp residuation traces I, J and the period
  // (num.r.g I - den.r.g J, a) when both fit 32 bits (else taille_incorrecte
  // 2, before the trace), unless the divisor's slope is the
  // larger in single precision; K is not a quantity of this computation and
  // is written as 0.
  const gd rn = num.getr(), rd = den.getr();
  const std::int64_t a = period_lcm(rn.getd(), rd.getd());
  const std::int64_t I = a / rn.getd();
  const std::int64_t J = a / rd.getd();
  const float snum = static_cast<float>(rn.getg()) / static_cast<float>(rn.getd());
  const float sden = static_cast<float>(rd.getg()) / static_cast<float>(rd.getd());
  const std::int64_t c = wide(rn.getg()) * I - wide(rd.getg()) * J;
  if (kind == Kind::sharp && !(sden > snum)) {
    // A period past the range is not written: the residuation throws first.
    const gd r(narrow(c), narrow(a));
    std::cout << " I " << I << " J " << J << " K " << 0 << std::endl;
    std::cout << " r " << r << std::endl;
  }
  return residuate_proper(num, den, kind, a, c);
}

}  // namespace

// ---------------------------------------------------------------------------
// General odot

// The odot product of any two series.  s1, then s2, is brought to canonical
// form in place when not flagged canonical (a polynomial-like operand also
// keeps its p and q in simple form).  Zero wins over Top; Top comes back as
// p = {Top}, q = {Top}, r = (0, 0).  The result is flagged canonical.
serie odot_general(serie& s1, serie& s2) {
  serie result;
  s1.canon();
  s2.canon();
  if (is_zero(s1) || is_zero(s2)) return zero_series();
  if (is_top(s1) || is_top(s2)) return top_value();

  const gd r1 = s1.getr(), r2 = s2.getr();
  if (r1.getg() == 0 && r2.getg() == 0) {
    // Two polynomials or vertical tails; two vertical tails stay one.
    poly P1 = oplus(s1.getp(), s1.getq());
    poly P2 = oplus(s2.getp(), s2.getq());
    const poly X = exact_odot(P1, P2);
    const bool vertical = r1.getd() == plus_infinity && r2.getd() == plus_infinity;
    return split_last(X, vertical ? gd(0, plus_infinity) : gd(0, 0));
  }
  if (r1.getg() == 0) {
    poly P1 = oplus(s1.getp(), s1.getq());
    return odot(s2, P1);
  }
  if (r2.getg() == 0) {
    poly P2 = oplus(s2.getp(), s2.getq());
    return odot(s1, P2);
  }

  // Two proper periods.  ads1 is the operand whose pattern starts at the
  // smaller d (s1 on a tie).
  serie* ads1 = &s1;
  serie* ads2 = &s2;
  if (first(s2.getq()).getd() < first(s1.getq()).getd()) {
    ads1 = &s2;
    ads2 = &s1;
  }
  const gd ra = ads1->getr(), rb = ads2->getr();
  const exponent a = exact::lcm(ra.getd(), rb.getd());
  const std::int64_t I = a / ra.getd();
  const std::int64_t J = a / rb.getd();
  const gd period(narrow(wide(ra.getg()) * I + wide(rb.getg()) * J), a);

  // From dmin on both operands are periodic, so the product is; its pattern
  // is read off one common period, up to dmax.
  const std::int64_t dmin = first(ads2->getq()).getd();
  const std::int64_t dmax = dmin + a + 1;
  const poly p1 = unroll_to_d(*ads1, dmax);
  const poly p2 = unroll_to_d(*ads2, dmax);
  const poly p3 = exact_odot(p1, p2);
  result.getr() = period;
  split_at(p3, dmin, dmax, result);
  result.canon();
  return result;
}

// ---------------------------------------------------------------------------
// odot of a series and a polynomial or a monomial

// The odot product of s1 and p2.  p2 is brought to simple form in place (an
// empty p2 is read as the zero polynomial); s1 to canonical form when not
// flagged canonical.  Zero and Top as in odot_general; the result is flagged
// canonical.
serie odot(serie& s1, poly& p2) {
  serie result;
  std::optional<poly> zero;
  poly& P = nonempty(p2, zero);
  P.simpli();
  s1.canon();
  if (first(P).getg() == plus_infinity || is_zero(s1)) return zero_series();
  if (first(P).getg() == minus_infinity || is_top(s1)) return top_value();

  const gd r = s1.getr();
  if (r.getg() == 0 && r.getd() == 0) {
    poly S = oplus(s1.getp(), s1.getq());
    return split_last(exact_odot(S, P), gd(0, 0));
  }
  if (r.getd() == plus_infinity) {
    poly S = oplus(s1.getp(), s1.getq());
    const poly X = exact_odot(S, P);
    return split_last(X, last(X).getd() == plus_infinity ? gd(0, plus_infinity) : gd(0, 0));
  }

  // Proper period.  The transient meets the whole polynomial; each copy
  // q r^i of the pattern meets it too.
  poly head = exact_odot(s1.getp(), P);
  const exponent G = last(P).getg();
  const exponent D = last(P).getd();
  const gd q0 = first(s1.getq());

  if (D == plus_infinity) {
    // The last monomial (G, +inf) shifts every copy by G, d unchanged: that is
    // the pattern of the result.  The finite monomials of P also meet the
    // copies: a copy is needed while it starts below G, and for as long as
    // the copy before it does not start above the largest finite d of P
    // (copy 0 always): the later copies meet them at P's own d, further
    // right than the copy before them did.
    std::int64_t dfin = 0;
    const bool has_finite = largest_finite_d(P, dfin);
    poly temp;
    for (std::int64_t i = 0;; ++i) {
      const bool below_G = wide(q0.getg()) + wide(r.getg()) * i < wide(G);
      const bool meets_finite =
          has_finite && (i == 0 || wide(q0.getd()) + wide(r.getd()) * (i - 1) <= dfin);
      if (!below_G && !meets_finite) break;
      poly copy = exact::otimes(s1.getq(), power(r, i));
      temp = oplus(temp, copy);
    }
    poly met = exact_odot(P, temp);
    poly pattern = exact_odot(s1.getq(), poly(gd(G, plus_infinity)));
    result.getp() = oplus(head, met);
    result.getq() = pattern;
    result.getr() = r;
    result.canon();
    return result;
  }

  // D finite: e, r, r^2, ..., up to the first power whose copy starts above D;
  // the later copies meet P at P's own d, further right.  The value is a
  // polynomial.
  const std::int64_t b = q0.getd();
  poly temp;
  temp.init(0, 0);
  for (std::int64_t j = 1; wide(r.getd()) * (j - 1) + b <= wide(D); ++j) temp.add(power(r, j));
  temp.setsimple();
  temp = exact::otimes(temp, s1.getq());
  temp = exact_odot(temp, P);
  result.getp() = head;
  return oplus(result, temp);
}

// The same product with the operands exchanged, or with the polynomial of
// the one monomial gd2 (stored unchanged, flagged simple).
serie odot(poly& p2, serie& s1) { return odot(s1, p2); }

serie odot(const gd& gd2, serie& s1) {
  poly p2;
  p2 = gd2;
  return odot(s1, p2);
}

serie odot(serie& s1, const gd& gd2) {
  poly p2;
  p2 = gd2;
  return odot(s1, p2);
}

// ---------------------------------------------------------------------------
// Residuations of the odot

// fracodotsharp: the greatest x with x (.) den <= num; fracodotflat: the
// least x with x (.) den >= num, defined when num <= den (otherwise the
// polynomial residuation's message and the Top series).  num, then den, is
// brought to canonical form in place when not flagged canonical.  With two
// proper periods the sharp one writes its two-line trace; the results are
// flagged canonical.  Special values: see residuate.
serie fracodotsharp(serie& num, serie& den) { return residuate(num, den, Kind::sharp); }

serie fracodotflat(serie& num, serie& den) { return residuate(num, den, Kind::flat); }

}  // namespace kelo
