// Periodic series p + q.r*: construction, assignment, equality, text form
// and the canonical form.
#include "serie.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

#include "internal.h"
#include "vars.h"

namespace kelo {

namespace {

// The period check of the constructors and `init`: a period with a negative
// exponent (minus_infinity included) is refused with taille_incorrecte(0).
void check_period(const gd& r1) {
  if (r1.getd() < 0 || r1.getg() < 0) throw taille_incorrecte(0);
}

inline const gd& first(const poly& P) { return P.getpol(0); }
inline const gd& last(const poly& P) { return P.getpol(static_cast<int>(P.getn()) - 1); }
inline const gd& at(const poly& P, unsigned int i) { return P.getpol(static_cast<int>(i)); }

// The zero polynomial stands in for an empty one (a copy of zero monomials),
// which has no monomial to read.
inline void fill_if_empty(poly& P) {
  if (P.getn() == 0) P = poly();
}

// The period of a polynomial series ending in `tail`: a vertical last
// monomial (finite g, d = +inf) makes a vertical tail, (0, +inf); any other
// a polynomial, (0, 0): the Top monomial stays the Top series, and one of
// value zero such as (+inf, +inf) the zero series.
gd polynomial_period(const gd& tail) {
  const bool finite_g = tail.getg() != minus_infinity && tail.getg() != plus_infinity;
  if (tail.getd() == plus_infinity && finite_g) return gd(0, plus_infinity);
  return gd(0, 0);
}

inline std::int64_t wide(exponent x) { return static_cast<std::int64_t>(x); }

// True when P is, as stored, the single monomial epsilon (what poly::operator==
// against {epsilon} finds).
inline bool is_zero_poly(const poly& P) { return P.getn() == 1 && first(P) == epsilon; }

}  // namespace

// ---------------------------------------------------------------------------
// Construction and assignment

serie::serie() : p(), q(), r(0, 0), canonise(0) {}

serie::serie(const serie& s) : p(), q(), r(0, 0), canonise(0) { affecte(s.p, s.q, s.r, s.canonise); }

serie::serie(const poly& p1, const poly& q1, const gd& r1) : p(), q(), r(0, 0), canonise(0) {
  check_period(r1);
  affecte(p1, q1, r1, 0);
}

serie::serie(poly& P) : p(), q(), r(0, 0), canonise(1) {
  P.simpli();
  if (P.getn() == 0) return;  // read as the zero polynomial: the zero series
  const gd tail = last(P);
  q = tail;
  p = P;
  p.pop();
  r = polynomial_period(tail);
}

serie::serie(const gd& m) : p(), q(m), r(polynomial_period(m)), canonise(1) {}

serie::serie(unsigned int n1, unsigned int n2, const gd* v1, const gd* v2, const gd& r1)
    : p(), q(), r(0, 0), canonise(0) {
  check_period(r1);
  p.init(n1, v1, 0);
  q.init(n2, v2, 0);
  r = r1;
  canon();
}

serie::~serie() = default;  // q is destroyed, then p

serie& serie::operator=(const serie& s) {
  if (this != &s) affecte(s.p, s.q, s.r, s.canonise);
  return *this;
}

serie& serie::operator=(const poly& P) {
  p = P;
  fill_if_empty(p);
  p.simpli();
  const gd tail = last(p);
  q = tail;
  p.pop();
  // As the polynomial ends: a vertical last monomial (Top included) gives
  // the period (0, +inf).
  r = tail.getd() == plus_infinity ? gd(0, plus_infinity) : gd(0, 0);
  canonise = 1;
  return *this;
}

serie& serie::operator=(const gd& m) {
  const gd copy(m);  // m may be a monomial of this series
  p = epsilon;
  q = copy;
  r = polynomial_period(copy);
  canonise = 1;
  return *this;
}

void serie::affecte(const poly& p1, const poly& q1, const gd& r1, int can) {
  if (&p1 != &p) p = p1;
  if (&q1 != &q) q = q1;
  if (&r1 != &r) r = r1;
  canonise = can;
}

void serie::init(const poly& p1, const poly& q1, const gd& r1) {
  check_period(r1);
  affecte(p1, q1, r1, 0);
  canon();
}

void serie::init(unsigned int n1, unsigned int n2, const gd* v1, const gd* v2, const gd& r1) {
  check_period(r1);
  const gd period(r1);
  p.init(n1, v1, 0);
  q.init(n2, v2, 0);
  r = period;
  canonise = 0;
  canon();
}

void serie::init(const gd& m1, const gd& m2, const gd& r1) {
  check_period(r1);
  const poly P1(m1), P2(m2);
  affecte(P1, P2, r1, 0);
  canon();
}

void serie::init(const poly& p1, const gd& m, const gd& r1) {
  check_period(r1);
  const poly P2(m);
  affecte(p1, P2, r1, 0);
  canon();
}

void serie::init(const gd& m, const poly& q1, const gd& r1) {
  check_period(r1);
  const poly P1(m);
  affecte(P1, q1, r1, 0);
  canon();
}

int serie::operator==(const serie& s) const {
  return (p == s.p) && (q == s.q) && (r == s.r) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Canonical form
//
// canon() leaves the series as it was in value when anything it calls throws:
// it changes p and q in place only where the value of the series stays the
// same (their simple forms, the pruning of q), builds every other result
// aside and installs it with poly::swap once nothing more can throw.
//
// The general case (a proper period) works on exact 64-bit exponents and
// never builds a monomial that the result does not hold.  The monomials of
// the value that no other absorbs form one staircase S, periodic from some
// monomial on.  Its periodic part is the pattern folded into one period and
// reduced to its least period; the merge of the transient with the copies
// of the pattern is followed in runs, jumping over the copies that are
// absorbed, so that S is known as a list of monomials and of runs of the
// periodic staircase.  The canonical form is S cut where its periodic part
// begins: what comes before is the transient, the next period the pattern.
// This is what folding, reducing, pushing the pattern past the transient and
// pulling it back reach, without the copies those steps make.  A result
// whose exponents leave the 32-bit range throws taille_incorrecte(2).

namespace {

// The empty polynomial (no storage, no allocation): a place for a result
// that is swapped in later.
inline poly no_poly() { return poly(0u, nullptr); }

inline bool is_finite(exponent x) { return x != plus_infinity && x != minus_infinity; }

// True when P, flagged simple, holds a monomial that its simple form would
// change: one of value zero (d = -inf or g = +inf) or one with g = -inf,
// as a one-monomial polynomial or a sum with a monomial can hold.  The zero
// and the Top polynomial are their own simple forms.
bool holds_unsimple_monomial(const poly& P) {
  if (P.getn() == 1 && (first(P) == epsilon || first(P) == Top)) return false;
  const gd* m = &first(P);
  for (unsigned int i = 0; i < P.getn(); ++i)
    if (!is_finite(m[i].getg()) || m[i].getd() == minus_infinity) return true;
  return false;
}

// Brings P, flagged simple, to the simple form of its monomials when it
// holds one that the simple form would change (its value read so is kept).
// P is unchanged when this throws.
void read_in_simple_form(poly& P) {
  if (!holds_unsimple_monomial(P)) return;
  poly fresh;
  fresh.init(P.getn(), P.getdata(), 0);
  P.swap(fresh);
}

// True when P is a staircase of finite monomials (g and d strictly
// increasing).
bool finite_staircase(const poly& P) {
  const gd* m = &first(P);
  for (unsigned int i = 0; i < P.getn(); ++i) {
    if (!is_finite(m[i].getg()) || !is_finite(m[i].getd())) return false;
    if (i > 0 && !(m[i - 1].getg() < m[i].getg() && m[i - 1].getd() < m[i].getd())) return false;
  }
  return true;
}

using exact::floor_div;

// Pruning of q by its own period: q[j] goes when some q[i], i < j, absorbs
// it through k = (q[j].g - q[i].g) / r.g >= 1 periods.
void prune_pairwise(poly& q, const gd& r) {
  for (int j = static_cast<int>(q.getn()) - 1; j >= 1; --j) {
    int i = 0;
    while (i < j) {
      const gd& qi = at(q, static_cast<unsigned int>(i));
      const gd& qj = at(q, static_cast<unsigned int>(j));
      const std::int64_t k = (wide(qj.getg()) - wide(qi.getg())) / wide(r.getg());
      if (k >= 1 && wide(qi.getd()) + wide(r.getd()) * k >= wide(qj.getd())) {
        q.popj(static_cast<unsigned int>(j));
        --j;
        i = 0;
      } else {
        ++i;
      }
    }
  }
}

// The same pruning on a finite staircase, in O(n log n), keeping the same
// monomials: the loop removes q[j] exactly when some q[i], i < j, absorbs it,
// the removed ones included.  With g = a r.g + b (0 <= b < r.g), the periods
// from q[i] to q[j] are k = a_j - a_i when b_i <= b_j and a_j - a_i - 1
// otherwise, and a_i <= a_j - 1 already puts i before j.  So q[j] goes when
// w = d - a r.d of some i reaches d_j - a_j r.d among those with b_i <= b_j
// and a_i <= a_j - 1, or d_j - (a_j - 1) r.d among those with b_i > b_j and
// a_i <= a_j - 2: two running maxima of w over the ranks of the residues.
void prune_staircase(poly& q, const gd& r) {
  const unsigned int n = q.getn();
  const std::int64_t rg = r.getg(), rd = r.getd();
  constexpr std::int64_t none = INT64_MIN;
  std::vector<std::int64_t> a(n), w(n), residues(n);
  for (unsigned int i = 0; i < n; ++i) {
    a[i] = floor_div(at(q, i).getg(), rg);
    residues[i] = wide(at(q, i).getg()) - a[i] * rg;
    w[i] = wide(at(q, i).getd()) - a[i] * rd;
  }
  // The ranks of the residues: the residues themselves when r.g is not much
  // more than n (no sort), else their places among the distinct ones.
  std::size_t ranks = 0;
  std::vector<std::size_t> rank(n);
  if (rg <= 4 * static_cast<std::int64_t>(n)) {
    ranks = static_cast<std::size_t>(rg);
    for (unsigned int i = 0; i < n; ++i) rank[i] = static_cast<std::size_t>(residues[i]);
  } else {
    std::vector<std::int64_t> order(residues);
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    ranks = order.size();
    for (unsigned int i = 0; i < n; ++i)
      rank[i] = static_cast<std::size_t>(std::lower_bound(order.begin(), order.end(), residues[i]) - order.begin());
  }
  gd* data = q.getdata();
  unsigned int kept = 0, in_low = 0, in_high = 0;
  // a rises along q: the monomials come in blocks of equal a.  When the
  // blocks times the ranks are few, the maxima per rank of those entered are
  // kept in two arrays, and their running maxima formed again at each new
  // block (each query then reads one entry); otherwise Fenwick trees of
  // maxima answer them.
  std::uint64_t blocks = n == 0 ? 0 : 1;
  for (unsigned int i = 1; i < n; ++i) blocks += a[i] != a[i - 1] ? 1 : 0;
  if (blocks * ranks <= 4 * std::uint64_t{n}) {
    // by_rank_low[x]: the largest w of rank x among those with a <= a_j - 1;
    // up_low[x] its maximum over the ranks <= x.  by_rank_high, among those
    // with a <= a_j - 2, and down_high[x] its maximum over the ranks > x.
    std::vector<std::int64_t> by_rank_low(ranks, none), by_rank_high(ranks, none), up_low(ranks, none),
        down_high(ranks + 1, none);
    for (unsigned int j = 0; j < n; ++j) {
      if (j == 0 || a[j] != a[j - 1]) {
        for (; in_low < j && a[in_low] <= a[j] - 1; ++in_low)
          by_rank_low[rank[in_low]] = std::max(by_rank_low[rank[in_low]], w[in_low]);
        for (; in_high < j && a[in_high] <= a[j] - 2; ++in_high)
          by_rank_high[rank[in_high]] = std::max(by_rank_high[rank[in_high]], w[in_high]);
        std::int64_t m = none;
        for (std::size_t x = 0; x < ranks; ++x) up_low[x] = m = std::max(m, by_rank_low[x]);
        m = none;
        for (std::size_t x = ranks; x-- > 0;) {
          down_high[x] = m;
          m = std::max(m, by_rank_high[x]);
        }
      }
      const std::int64_t dj = data[j].getd();
      const bool absorbed = up_low[rank[j]] >= dj - a[j] * rd || down_high[rank[j]] >= dj - (a[j] - 1) * rd;
      if (!absorbed) data[kept++] = data[j];
    }
    for (unsigned int i = kept; i < n; ++i) q.pop();
    return;
  }
  // Fenwick trees of maxima: `low` over the ranks upwards, `high` downwards.
  std::vector<std::int64_t> low(ranks + 1, none), high(ranks + 1, none);
  auto raise = [](std::vector<std::int64_t>& t, std::size_t pos, std::int64_t v) {
    for (; pos < t.size(); pos += pos & (~pos + 1)) t[pos] = std::max(t[pos], v);
  };
  auto best = [](const std::vector<std::int64_t>& t, std::size_t pos) {
    std::int64_t m = none;
    for (; pos > 0; pos -= pos & (~pos + 1)) m = std::max(m, t[pos]);
    return m;
  };
  for (unsigned int j = 0; j < n; ++j) {
    for (; in_low < j && a[in_low] <= a[j] - 1; ++in_low) raise(low, rank[in_low] + 1, w[in_low]);
    for (; in_high < j && a[in_high] <= a[j] - 2; ++in_high) raise(high, ranks - rank[in_high], w[in_high]);
    const std::int64_t dj = data[j].getd();
    const bool absorbed =
        best(low, rank[j] + 1) >= dj - a[j] * rd || best(high, ranks - rank[j] - 1) >= dj - (a[j] - 1) * rd;
    if (!absorbed) data[kept++] = data[j];
  }
  for (unsigned int i = kept; i < n; ++i) q.pop();
}

// True when q, in simple form (sorted by g), spans less than one period in g
// between finite ends: then no q[i] reaches q[j] through k >= 1 periods.
bool fits_in_one_period(const poly& q, const gd& r) {
  const exponent g0 = first(q).getg(), g1 = last(q).getg();
  return is_finite(g0) && is_finite(g1) && wide(g1) - wide(g0) < wide(r.getg());
}

// Patterns up to this many monomials are pruned by the pairwise loop.
constexpr unsigned int prune_direct_from = 32;

// The common divisors of r.g and r.d above 1, largest first: the factors by
// which the period may be reduced.
std::vector<std::int64_t> common_divisors(std::int64_t rg, std::int64_t rd) {
  const std::int64_t g = std::gcd(rg, rd);
  std::vector<std::int64_t> small, large;
  for (std::int64_t t = 1; t <= g / t; ++t) {
    if (g % t != 0) continue;
    if (t > 1) small.push_back(t);
    if (g / t != t) large.push_back(g / t);
  }
  std::vector<std::int64_t> all(large.begin(), large.end());  // descending
  for (auto it = small.rbegin(); it != small.rend(); ++it) all.push_back(*it);
  return all;
}

// A monomial with exact exponents.
struct wide_gd {
  std::int64_t g, d;
  bool operator==(const wide_gd& o) const { return g == o.g && d == o.d; }
};

inline wide_gd widen(const gd& m) { return {m.getg(), m.getd()}; }
// m as a stored monomial; taille_incorrecte(2) when an exponent is not storable.
inline gd to_stored(const wide_gd& m) { return gd(exact::narrow(m.g), exact::narrow(m.d)); }
inline wide_gd plus(const wide_gd& m, std::int64_t k, const wide_gd& step) {
  return {m.g + k * step.g, m.d + k * step.d};
}
// The sort order: g ascending, then d descending.
inline bool sorts_before(const wide_gd& a, const wide_gd& b) { return a.g < b.g || (a.g == b.g && a.d > b.d); }

std::vector<wide_gd> widen_all(const poly& P) {
  std::vector<wide_gd> v(P.getn());
  for (unsigned int i = 0; i < P.getn(); ++i) v[i] = widen(at(P, i));
  return v;
}

// The staircase of v (sorted, then each monomial kept when its d exceeds the
// last kept one): its simple form.
void to_staircase(std::vector<wide_gd>& v) {
  std::sort(v.begin(), v.end(), [](const wide_gd& a, const wide_gd& b) { return sorts_before(a, b); });
  std::size_t k = 0;
  for (std::size_t i = 1; i < v.size(); ++i)
    if (v[i].d > v[k].d) v[++k] = v[i];
  v.resize(v.empty() ? 0 : k + 1);
}

// The periodic staircase E(t) = pattern[t mod n] (x) step^floor(t / n), for
// every integer t; E(0) is the first monomial of the pattern.  The pattern
// fits in one period, so E is increasing in g and in d.
//
// Every monomial that the merges compare with E lies within 2^34 of 0, and
// so does every monomial of E that a result can hold; the indices they
// reach stay below 2^36 (both exponents grow by at least 1 per index).  Far
// along E an exponent can still pass 64 bits (2^32 periods of 2^31), so it
// is formed in 128 bits, and one past `far` is stored as far + 1 + t: that
// keeps the order of E's own monomials and puts them above every other
// exponent, and such a monomial is never storable.
struct periodic_staircase {
  static constexpr std::int64_t far = std::int64_t{1} << 62;
  std::vector<wide_gd> pattern;
  wide_gd step;

  static std::int64_t exponent_at(std::int64_t base, std::int64_t k, std::int64_t step, std::int64_t t) {
    // The usual case: below 2^30 periods of at most 2^31, nothing nears `far`.
    constexpr std::int64_t few = std::int64_t{1} << 30;
    if (k > -few && k < few) return base + k * step;
    const __int128 x = static_cast<__int128>(base) + static_cast<__int128>(k) * step;
    if (x > far) return far + 1 + t;
    if (x < -far) return -far - 1 + t;
    return static_cast<std::int64_t>(x);
  }
  // E(t) given as pattern[i] shifted by k periods.
  wide_gd value(std::int64_t i, std::int64_t k, std::int64_t t) const {
    const wide_gd& m = pattern[static_cast<std::size_t>(i)];
    return {exponent_at(m.g, k, step.g, t), exponent_at(m.d, k, step.d, t)};
  }
  wide_gd at(std::int64_t t) const {
    const std::int64_t n = static_cast<std::int64_t>(pattern.size());
    const std::int64_t k = floor_div(t, n);
    return value(t - k * n, k, t);
  }
  // Walks E from E(t) on, one index at a time, without a division per step.
  struct cursor {
    const periodic_staircase& E;
    std::int64_t t, k, i;
    cursor(const periodic_staircase& s, std::int64_t t0)
        : E(s), t(t0), k(floor_div(t0, static_cast<std::int64_t>(s.pattern.size()))),
          i(t0 - k * static_cast<std::int64_t>(s.pattern.size())) {}
    wide_gd value() const { return E.value(i, k, t); }
    void next() {
      ++t;
      if (++i == static_cast<std::int64_t>(E.pattern.size())) {
        i = 0;
        ++k;
      }
    }
  };

  // The largest t' >= t for which holds(E(t')), given holds(E(t)) and that
  // `holds` is true up to some index and false from there on.  The first
  // few indices are walked (runs are mostly short), then the search doubles.
  template <typename Pred>
  std::int64_t last_holding(std::int64_t t, Pred holds) const {
    cursor c(*this, t);
    for (int walked = 0; walked < 8; ++walked) {
      c.next();
      if (!holds(c.value())) return t;
      ++t;
    }
    std::int64_t lo = t, reach = 1;
    while (holds(at(lo + reach))) {
      lo += reach;
      reach *= 2;
    }
    std::int64_t hi = lo + reach;  // fails
    while (hi - lo > 1) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      (holds(at(mid)) ? lo : hi) = mid;
    }
    return lo;
  }
};

// The staircase of the union of: a sorted staircase `fixed`; progressions
// base (x) step^k, 0 <= k < count; and, when given, the periodic staircase E
// from E(0) on.  Only monomials with g < g_limit are taken.  The merge
// visits the monomials in the sort order and keeps each whose d exceeds
// every d before it; a source whose next monomial is absorbed jumps at once
// to its first monomial that is not, so absorbed copies are never visited
// one by one, and the monomials of one source kept in a row are recorded as
// one range.
//
// The copies and E are closed under the step: a copy or a monomial of E
// shifted by one step is a later copy of the same progression, a monomial
// of E, or past g_limit (the progressions end there).  So a copy that a
// copy or a monomial of E absorbs has every later copy of its progression
// absorbed too, each by that monomial's own shift, and the progression ends
// there: the merge costs what it keeps and the number of its sources, not
// the copies they pass.  The first copies of the progressions are read in
// the order of their bases, as one more sorted source; the heap holds only
// the later copies that are due, so it stays as small as the progressions
// that overlap.
class staircase_merge {
 public:
  struct progression {
    wide_gd base;
    std::int64_t count;
  };
  enum class kind { progression_range, fixed_range, periodic_range };
  struct item {  // the copies of progression `source`, i0 <= i <= i1, fixed[i0..i1] or E(i0), ..., E(i1)
    kind k;
    int source;
    std::int64_t i0, i1;
  };

  staircase_merge(const std::vector<wide_gd>& fixed, const std::vector<progression>& progressions,
                  const wide_gd& step, const periodic_staircase* E, std::int64_t g_limit)
      : fixed_(fixed), progressions_(progressions), step_(step), E_(E), g_limit_(g_limit) {}

  // Runs the merge.  Afterwards items() is the staircase before E(tail()),
  // from which on it is E itself (when E is given).
  void run() {
    order_bases();
    items_.reserve(bases_.size() + 1);  // one item at least per first copy kept, as a rule
    if (E_ != nullptr) offer({E_->at(0), periodic_source, 0});
    for (;;) {
      const bool fixed_left = next_fixed_ < fixed_.size() && fixed_[next_fixed_].g < g_limit_;
      const head* next = pending();
      if (fixed_left && (next == nullptr || !sorts_before(next->m, fixed_[next_fixed_]))) {
        take_fixed();
        continue;
      }
      if (next == nullptr) return;
      const head h = take_pending();
      if (h.source == periodic_source) {
        if (take_periodic(h)) return;
      } else {
        take_progression(h);
      }
    }
  }

  const std::vector<item>& items() const { return items_; }
  std::int64_t tail() const { return tail_; }

 private:
  static constexpr int periodic_source = -1;

  struct head {
    wide_gd m;
    int source;
    std::int64_t index;
  };
  static bool later(const head& a, const head& b) { return sorts_before(b.m, a.m); }

  void offer(const head& h) {
    if (h.m.g >= g_limit_) return;
    heap_.push_back(h);
    std::push_heap(heap_.begin(), heap_.end(), later);
  }

  // The progressions with copies below g_limit, in the sort order of their
  // bases (as given, when they are so already).
  void order_bases() {
    for (std::size_t i = 0; i < progressions_.size(); ++i)
      if (progressions_[i].count > 0 && progressions_[i].base.g < g_limit_) bases_.push_back(static_cast<int>(i));
    auto base_before = [this](int a, int b) {
      return sorts_before(progressions_[static_cast<std::size_t>(a)].base, progressions_[static_cast<std::size_t>(b)].base);
    };
    if (!std::is_sorted(bases_.begin(), bases_.end(), base_before))
      std::stable_sort(bases_.begin(), bases_.end(), base_before);
    base_m_.resize(bases_.size());
    for (std::size_t i = 0; i < bases_.size(); ++i) base_m_[i] = progressions_[static_cast<std::size_t>(bases_[i])].base;
    bases_staircase_ = true;
    for (std::size_t i = 1; i < base_m_.size() && bases_staircase_; ++i)
      bases_staircase_ = base_m_[i - 1].g < base_m_[i].g && base_m_[i - 1].d < base_m_[i].d;
    load_base();
  }
  void load_base() {
    if (next_base_ == bases_.size()) return;
    const int i = bases_[next_base_];
    base_head_ = {progressions_[static_cast<std::size_t>(i)].base, i, 0};
  }

  // The least head among the heap and the next first copy; null when none.
  const head* pending() const {
    const bool base_left = next_base_ < bases_.size();
    if (heap_.empty()) return base_left ? &base_head_ : nullptr;
    if (base_left && sorts_before(base_head_.m, heap_.front().m)) return &base_head_;
    return &heap_.front();
  }
  head take_pending() {
    if (pending() == &base_head_) {
      const head h = base_head_;
      ++next_base_;
      load_base();
      return h;
    }
    std::pop_heap(heap_.begin(), heap_.end(), later);
    const head h = heap_.back();
    heap_.pop_back();
    return h;
  }

  // True with `other` set to the next monomial of the other sources, in the
  // sort order, when there is one; `from_fixed` tells whether it is the next
  // one of `fixed`.
  bool next_other(wide_gd& other, bool& from_fixed) const {
    const bool fixed_left = next_fixed_ < fixed_.size() && fixed_[next_fixed_].g < g_limit_;
    const head* next = pending();
    if (next == nullptr && !fixed_left) return false;
    from_fixed = next == nullptr || (fixed_left && sorts_before(fixed_[next_fixed_], next->m));
    other = from_fixed ? fixed_[next_fixed_] : next->m;
    return true;
  }

  // The next monomial of `fixed`, and those after it that come before every
  // other source's next one (a staircase: once one is kept, so are they).
  void take_fixed() {
    std::size_t i = next_fixed_;
    if (fixed_[i].d <= top_) {
      ++next_fixed_;
      return;
    }
    std::size_t j = i + 1;
    if (heap_.size() == 1 && heap_.front().source == periodic_source && next_base_ == bases_.size()) {
      // E alone besides: the monomials of E that `fixed` repeats, and a few
      // that the monomials kept absorb, are passed together with it.
      periodic_staircase::cursor c(*E_, heap_.front().index);
      wide_gd e = heap_.front().m;
      std::int64_t top = fixed_[i].d;
      auto step_e = [&c, &e] {
        c.next();
        e = c.value();
      };
      if (e == fixed_[i]) step_e();
      for (int absorbed = 0; j < fixed_.size() && fixed_[j].g < g_limit_;) {
        if (sorts_before(e, fixed_[j])) {
          if (e.d > top || ++absorbed > 8) break;
          step_e();
          continue;
        }
        if (e == fixed_[j]) step_e();
        top = fixed_[j].d;
        ++j;
        absorbed = 0;
      }
      heap_.front() = {e, periodic_source, c.t};
    } else {
      const head* next = pending();
      const bool others = next != nullptr;
      const wide_gd other = others ? next->m : wide_gd{};
      while (j < fixed_.size() && fixed_[j].g < g_limit_ && (!others || sorts_before(fixed_[j], other))) ++j;
    }
    items_.push_back({kind::fixed_range, 0, static_cast<std::int64_t>(i), static_cast<std::int64_t>(j - 1)});
    top_ = fixed_[j - 1].d;
    next_fixed_ = j;
  }

  void take_progression(const head& h) {
    const progression& pr = progressions_[static_cast<std::size_t>(h.source)];
    if (h.m.d <= top_) {
      if (h.m.d <= top_closed_) return;  // absorbed with every later copy
      // Absorbed by `fixed` alone: on from the first copy above every d so far.
      const std::int64_t k = floor_div(top_ - pr.base.d, step_.d) + 1;
      if (k < pr.count) offer({plus(pr.base, k, step_), h.source, k});
      return;
    }
    // Kept, with the copies after it that come before the next monomial of
    // every other source (their d rises with each).
    std::int64_t last = pr.count - 1;
    wide_gd other;
    bool from_fixed = false;
    if (next_other(other, from_fixed)) {
      // The first copy whose g reaches other.g; it comes before `other`
      // only with the same g and a larger d.
      const std::int64_t reach = exact::ceil_div(other.g - pr.base.g, step_.g);
      std::int64_t before = reach - 1;
      if (reach < pr.count) {
        const wide_gd m = plus(pr.base, reach, step_);
        if (m.g == other.g && m.d > other.d) before = reach;
      }
      last = std::max(h.index, std::min(last, before));
    }
    items_.push_back({kind::progression_range, h.source, h.index, last});
    top_ = top_closed_ = plus(pr.base, last, step_).d;
    if (last + 1 < pr.count) {
      const wide_gd next = plus(pr.base, last + 1, step_);
      if (!absorbed_by_a_base(next)) offer({next, h.source, last + 1});
    }
  }

  // True when a first copy still to come absorbs m (then so does its shift
  // every later copy of m's progression, which ends here).  When the bases
  // form a staircase, the last of them with g <= m.g has the largest d; it
  // is found by a search that gallops from the last one found (the copies
  // asked about are mostly near each other), up or down.
  bool absorbed_by_a_base(const wide_gd& m) const {
    if (!bases_staircase_ || next_base_ == base_m_.size()) return false;
    const wide_gd* base = base_m_.data();
    const std::size_t n = base_m_.size();
    if (base[next_base_].g > m.g) return false;
    std::size_t lo = std::max(next_base_, last_found_), hi = 0;  // base[lo].g <= m.g < base[hi].g (hi = n: the end)
    if (base[lo].g <= m.g) {
      std::size_t reach = 1;
      while (lo + reach < n && base[lo + reach].g <= m.g) {
        lo += reach;
        reach *= 2;
      }
      hi = std::min(lo + reach, n);
    } else {
      hi = lo;
      for (std::size_t reach = 1;; reach *= 2) {
        if (hi - next_base_ <= reach) {
          lo = next_base_;
          break;
        }
        lo = hi - reach;
        if (base[lo].g <= m.g) break;
        hi = lo;
      }
    }
    while (hi - lo > 1) {
      const std::size_t mid = lo + (hi - lo) / 2;
      (base[mid].g <= m.g ? lo : hi) = mid;
    }
    last_found_ = lo;
    return base[lo].d >= m.d;
  }

  // Returns true when E is all that is left: its tail starts here.
  bool take_periodic(const head& h) {
    const std::int64_t t = h.index;
    if (h.m.d <= top_) {
      const std::int64_t top = top_;
      const std::int64_t next = E_->last_holding(t, [top](const wide_gd& m) { return m.d <= top; }) + 1;
      offer({E_->at(next), periodic_source, next});
      return false;
    }
    // E(t), E(t + 1), ... are kept up to the next monomial of the other
    // sources; a monomial of `fixed` that the run absorbs is passed over.
    std::int64_t last = t;
    wide_gd end = h.m;  // E(last)
    for (;;) {
      wide_gd other;
      bool from_fixed = false;
      if (!next_other(other, from_fixed)) {
        tail_ = t;
        return true;
      }
      if (sorts_before(end, other)) {
        last = E_->last_holding(last, [other](const wide_gd& m) { return sorts_before(m, other); });
        end = E_->at(last);
      }
      if (!from_fixed || other.d > end.d) break;
      ++next_fixed_;
    }
    items_.push_back({kind::periodic_range, 0, t, last});
    top_ = top_closed_ = E_->at(last).d;
    offer({E_->at(last + 1), periodic_source, last + 1});
    return false;
  }

  const std::vector<wide_gd>& fixed_;
  const std::vector<progression>& progressions_;
  wide_gd step_;
  const periodic_staircase* E_;
  std::int64_t g_limit_;
  std::vector<head> heap_;
  std::vector<int> bases_;  // the progressions, by base
  std::vector<wide_gd> base_m_;  // their bases, in that order
  mutable std::size_t last_found_ = 0;  // where absorbed_by_a_base last ended
  std::size_t next_base_ = 0;
  bool bases_staircase_ = false;  // g and d strictly increase along bases_
  head base_head_{};        // the first copy of progression bases_[next_base_]
  std::size_t next_fixed_ = 0;
  std::vector<item> items_;
  std::int64_t top_ = INT64_MIN;         // the largest d kept so far
  std::int64_t top_closed_ = INT64_MIN;  // the same among the copies and E
  std::int64_t tail_ = 0;
};

// The monomial at index i (i0 <= i <= i1) of a kept item of a merge whose
// copies advance by `step`.
wide_gd item_monomial(const staircase_merge::item& it, std::int64_t i, const std::vector<wide_gd>& fixed,
                      const std::vector<staircase_merge::progression>& progressions, const wide_gd& step,
                      const periodic_staircase* E) {
  switch (it.k) {
    case staircase_merge::kind::progression_range:
      return plus(progressions[static_cast<std::size_t>(it.source)].base, i, step);
    case staircase_merge::kind::fixed_range: return fixed[static_cast<std::size_t>(i)];
    default: return E->at(i);
  }
}

// The kept monomials of a merge, items[0, end) of it, with the last range
// cut after `cut_last` monomials when that is not -1: counted, checked and
// written out.
struct kept_monomials {
  const std::vector<staircase_merge::item>& items;
  std::size_t end;
  std::int64_t cut_last;  // -1: the whole of items[end - 1]
  const std::vector<wide_gd>& fixed;
  const std::vector<staircase_merge::progression>& progressions;
  wide_gd step;
  const periodic_staircase* E;

  std::int64_t length(std::size_t i) const {
    const std::int64_t whole = items[i].i1 - items[i].i0 + 1;
    return i + 1 == end && cut_last >= 0 ? cut_last : whole;
  }
  wide_gd nth(std::size_t i, std::int64_t j) const {
    return item_monomial(items[i], items[i].i0 + j, fixed, progressions, step, E);
  }
  // Calls f on each kept monomial in order while f returns true; false when
  // it stopped.  A range of E is walked with a cursor, one without division.
  template <typename F>
  bool each(F f) const {
    for (std::size_t i = 0; i < end; ++i) {
      const std::int64_t n = length(i);
      const staircase_merge::item& it = items[i];
      if (it.k == staircase_merge::kind::periodic_range) {
        if (n == 0) continue;
        periodic_staircase::cursor c(*E, it.i0);
        for (std::int64_t j = 0; j < n; ++j, c.next())
          if (!f(c.value())) return false;
      } else if (it.k == staircase_merge::kind::fixed_range) {
        const wide_gd* m = fixed.data() + it.i0;
        for (std::int64_t j = 0; j < n; ++j)
          if (!f(m[j])) return false;
      } else {
        const wide_gd base = progressions[static_cast<std::size_t>(it.source)].base;
        for (std::int64_t j = 0; j < n; ++j)
          if (!f(plus(base, it.i0 + j, step))) return false;
      }
    }
    return true;
  }
  std::uint64_t count() const {
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < end; ++i) n += static_cast<std::uint64_t>(length(i));
    return n;
  }
  // Throws taille_incorrecte(2) unless every exponent is storable (a range
  // is increasing: its two ends suffice).
  void require_storable() const {
    for (std::size_t i = 0; i < end; ++i) {
      const std::int64_t n = length(i);
      if (n == 0) continue;
      to_stored(nth(i, 0));
      to_stored(nth(i, n - 1));
    }
  }
  // True when they are, in order, the monomials of P (none for the zero
  // polynomial).
  bool same_as(const poly& P) const {
    const std::uint64_t n = is_zero_poly(P) ? 0 : P.getn();
    if (count() != n) return false;
    const gd* p = n == 0 ? nullptr : &first(P);
    return each([&p](const wide_gd& m) { return m == widen(*p++); });
  }
  gd* write(gd* w) const {
    each([&w](const wide_gd& m) {
      *w++ = to_stored(m);
      return true;
    });
    return w;
  }
};

// A new polynomial holding `count` monomials written by fill(gd*), flagged
// simple, under the build's copy limit, loaded in one array of whole blocks.
// The zero polynomial when count is 0.
template <typename Fill>
poly built_poly(std::uint64_t count, Fill fill) {
  poly P = no_poly();  // the one object returned: no copy on return
  if (count == 0) {
    poly zero;
    P.swap(zero);
    return P;
  }
  require_within_copy_limit(count);
  if (!poly_internal::load_written(P, static_cast<unsigned int>(count), fill)) throw mem_limite(12);
  return P;
}

// The pattern q, pruned and in simple form (a finite staircase), folded into
// one period: each q[i] before the last is pushed by whole periods into the
// window [q[j].g, q[j].g + r.g) of the last monomial q[j].  The copies that
// the pushes pass over, q[i] (x) r^k for k <= c_i, are returned as
// progressions; the window, in simple form, is one period of the periodic
// part.  A pattern that already fits in one period is its own window.
std::vector<wide_gd> fold(const poly& q, const gd& r, std::vector<staircase_merge::progression>& passed) {
  std::vector<wide_gd> v = widen_all(q);
  const wide_gd step = widen(r);
  const wide_gd qj = v.back(), q0 = v.front();
  if (qj.g - q0.g < step.g && qj.d - q0.d < step.d) return v;
  passed.reserve(v.size() - 1);
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    const std::int64_t c = (qj.g - v[i].g - 1) / step.g;
    passed.push_back({v[i], c + 1});
  }
  auto pushed = [&](std::size_t i) { return i + 1 < v.size() ? plus(v[i], passed[i].count, step) : qj; };
  std::vector<wide_gd> window;
  if (step.g <= 4 * static_cast<std::int64_t>(v.size())) {
    // Every pushed monomial has its g in [qj.g, qj.g + r.g): the largest d
    // at each g, then the staircase of those, without a sort.
    constexpr std::int64_t none = INT64_MIN;
    std::vector<std::int64_t> top(static_cast<std::size_t>(step.g), none);
    for (std::size_t i = 0; i < v.size(); ++i) {
      const wide_gd m = pushed(i);
      std::int64_t& t = top[static_cast<std::size_t>(m.g - qj.g)];
      t = std::max(t, m.d);
    }
    for (std::int64_t g = 0; g < step.g; ++g) {
      const std::int64_t d = top[static_cast<std::size_t>(g)];
      if (d != none && (window.empty() || d > window.back().d)) window.push_back({qj.g + g, d});
    }
  } else {
    window.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) window.push_back(pushed(i));
    to_staircase(window);
  }
  return window;
}

// Reduces the period R of the periodic part whose first period is `window`
// to the least one that still repeats it: for a common divisor k of R.g and
// R.d (largest first), the window must be k copies of its first
// (R.g / k, R.d / k) window, each shifted by that much from the one before.
// Returns the periodic staircase of the reduced pattern.
periodic_staircase least_period(std::vector<wide_gd> window, wide_gd R) {
  std::vector<std::int64_t> candidates = common_divisors(R.g, R.d);
  std::size_t c = 0;
  while (c < candidates.size() && window.size() > 1) {
    const std::int64_t k = candidates[c];
    const wide_gd part{R.g / k, R.d / k};
    const std::size_t n = window.size();
    // The monomials of the first part: window[0], then those within `part`
    // of it (the last monomial never counts).
    std::size_t m = 1;
    while (m < n - 1 && window[m].g - window[0].g < part.g && window[m].d - window[0].d < part.d) ++m;
    bool repeats = static_cast<std::uint64_t>(n) == static_cast<std::uint64_t>(m) * static_cast<std::uint64_t>(k);
    for (std::size_t j = m; repeats && j < n; ++j)
      repeats = window[j] == plus(window[j % m], static_cast<std::int64_t>(j / m), part);
    if (repeats) {
      window.resize(m);
      R = part;
      candidates = common_divisors(R.g, R.d);
      c = 0;
    } else {
      ++c;
    }
  }
  return {std::move(window), R};
}

// The series p + q.r* in canonical form, for p the zero polynomial or a
// finite staircase, q a finite staircase and r a proper period: the results
// are built in np, nq and R, and true returned; false when p, q and r are
// that form already.  p and q are only read (q has been pruned).
bool canonical_general(const poly& p, const poly& q, const gd& r, poly& np, poly& nq, gd& R) {
  const wide_gd step = widen(r);
  std::vector<staircase_merge::progression> passed;
  const periodic_staircase E = least_period(fold(q, r, passed), widen(r));
  std::vector<wide_gd> fixed = is_zero_poly(p) ? std::vector<wide_gd>() : widen_all(p);
  // Few passed copies (a fold over a few periods): written out and merged
  // with p at once.
  std::uint64_t copies = 0;
  for (const staircase_merge::progression& pr : passed) copies += static_cast<std::uint64_t>(pr.count);
  if (!passed.empty() && copies <= 4 * (std::uint64_t{q.getn()} + fixed.size())) {
    for (const staircase_merge::progression& pr : passed)
      for (std::int64_t c = 0; c < pr.count; ++c) fixed.push_back(plus(pr.base, c, step));
    to_staircase(fixed);
    passed.clear();
  }

  staircase_merge merge(fixed, passed, step, &E, INT64_MAX);
  merge.run();
  const std::vector<staircase_merge::item>& items = merge.items();

  // The periodic part reaches back over every range and monomial that
  // continues E backwards without a gap: E(start - 1) is pattern[pos]
  // shifted by k periods.
  const std::int64_t n = static_cast<std::int64_t>(E.pattern.size());
  std::int64_t start = 0, k = 0, pos = 0;
  auto go_to = [&](std::int64_t t) {
    start = t;
    k = floor_div(start - 1, n);
    pos = start - 1 - k * n;
  };
  go_to(merge.tail());
  auto back = [&]() {
    --start;
    if (--pos < 0) {
      pos = n - 1;
      --k;
    }
  };
  auto continues = [&](const wide_gd& m) { return m == E.value(pos, k, start - 1); };
  std::size_t end = items.size();
  std::int64_t cut_last = -1;
  while (end > 0) {
    const staircase_merge::item& it = items[end - 1];
    if (it.k == staircase_merge::kind::periodic_range && it.i1 == start - 1) {
      go_to(it.i0);
    } else if (it.k != staircase_merge::kind::periodic_range) {
      std::int64_t i = it.i1;
      while (i >= it.i0 && continues(item_monomial(it, i, fixed, passed, step, &E))) {
        back();
        --i;
      }
      if (i >= it.i0) {
        cut_last = i - it.i0 + 1;
        break;
      }
    } else {
      break;
    }
    --end;
  }

  const kept_monomials kept{items, end, cut_last, fixed, passed, step, &E};
  kept.require_storable();
  // The form it has already (a canonical series) is kept as it is.
  bool same = E.step == widen(r) && static_cast<std::int64_t>(q.getn()) == n;
  {
    periodic_staircase::cursor c(E, start);
    for (std::int64_t i = 0; i < n; ++i, c.next()) {
      const gd m = to_stored(c.value());
      same = same && m == at(q, static_cast<unsigned int>(i));
    }
  }
  if (same && kept.same_as(p)) return false;

  poly transient = built_poly(kept.count(), [&kept](gd* w) { kept.write(w); });
  poly pattern = built_poly(static_cast<std::uint64_t>(n), [&](gd* w) {
    periodic_staircase::cursor c(E, start);
    for (std::int64_t i = 0; i < n; ++i, c.next()) w[i] = to_stored(c.value());
  });
  np.swap(transient);
  nq.swap(pattern);
  R = gd(static_cast<exponent>(E.step.g), static_cast<exponent>(E.step.d));
  return true;
}

// The vertical tail of p + q.r* where p or q ends with a vertical monomial
// and r is proper: the staircase of p, q and the copies q (x) r^k below the
// least g at which the value turns vertical, then that vertical monomial.
// The copies that the sum absorbs are jumped over, never built.
poly vertical_sum(const poly& p, const poly& q, const gd& r) {
  exponent start = plus_infinity;
  if (last(p).getd() == plus_infinity) start = last(p).getg();
  if (last(q).getd() == plus_infinity && last(q).getg() < start) start = last(q).getg();
  std::vector<wide_gd> fixed;
  std::vector<staircase_merge::progression> copies;
  if (!is_zero_poly(p))
    for (unsigned int i = 0; i < p.getn(); ++i)
      if (at(p, i).getd() != plus_infinity) fixed.push_back(widen(at(p, i)));
  const wide_gd step = widen(r);
  for (unsigned int i = 0; i < q.getn(); ++i) {
    const gd& m = at(q, i);
    if (m.getd() == plus_infinity || m.getg() >= start) continue;
    copies.push_back({widen(m), (wide(start) - 1 - wide(m.getg())) / step.g + 1});
  }
  staircase_merge merge(fixed, copies, step, nullptr, start);
  merge.run();
  const kept_monomials kept{merge.items(), merge.items().size(), -1, fixed, copies, step, nullptr};
  kept.require_storable();
  return built_poly(kept.count() + 1, [&kept, start](gd* w) { *kept.write(w) = gd(start, plus_infinity); });
}

// Runs work(), the general case or the vertical sum, whose work storage is
// standard containers: a growth that finds no storage is reported as the
// canonical form's own storage failure, mem_limite(12), never as
// std::bad_alloc.
template <typename Work>
auto with_work_storage(Work work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    throw mem_limite(12);
  }
}

}  // namespace

void serie::canon() {
  if (canonise == 1) return;

  fill_if_empty(p);
  fill_if_empty(q);
  p.simpli();
  q.simpli();
  read_in_simple_form(p);
  read_in_simple_form(q);

  // Top anywhere: the Top series.
  if (first(p) == Top || first(q) == Top) {
    p = epsilon;
    q = Top;
    r = gd(0, 0);
    canonise = 1;
    return;
  }

  // No pattern: the series is the polynomial p (the zero series when p is
  // zero too).
  if (first(q) == epsilon) {
    const gd tail = last(p);
    q = tail;
    p.pop();
    r = polynomial_period(tail);
    canonise = 1;
    return;
  }

  // A vertical monomial in p or q: the value ends in a vertical tail.
  if (last(q).getd() == plus_infinity || last(p).getd() == plus_infinity) {
    const bool period_is_unit = r.getd() == 0 || r.getg() == plus_infinity;
    poly sum = no_poly();
    if (period_is_unit) {
      poly s = oplus(p, q);
      sum.swap(s);
    } else if (r.getg() > 0 && r.getd() != plus_infinity) {
      // A proper period: the copies q.r^k that begin before the vertical
      // contribute their monomials below it.
      poly s = with_work_storage([&] { return vertical_sum(p, q, r); });
      sum.swap(s);
    } else {
      // The least g at which the true value turns vertical: that of p and
      // q themselves, or that which the period makes.  A period (g > 0, +inf)
      // makes q[0].r vertical; a period (0, d > 0) makes q[0] itself vertical.
      poly s = oplus(p, q);
      exponent start = last(s).getd() == plus_infinity ? last(s).getg() : plus_infinity;
      const std::int64_t g = r.getg() == 0 ? wide(first(q).getg()) : wide(first(q).getg()) + wide(r.getg());
      if (g < wide(start)) start = exact::narrow(g);
      poly tail_poly(start, plus_infinity);
      poly cut = oplus(s, tail_poly);
      sum.swap(cut);
    }
    q = last(sum);
    sum.pop();
    p.swap(sum);
    r = gd(0, plus_infinity);
    canonise = 1;
    return;
  }

  // r* = e: the polynomial p + q.
  if (r.getg() == plus_infinity || r.getd() == 0) {
    poly sum = oplus(p, q);
    q = last(sum);
    sum.pop();
    p.swap(sum);
    r = gd(0, 0);
    canonise = 1;
    return;
  }

  // Every copy of q beyond the first is vertical, from q[0].r on.
  if (r.getg() > 0 && r.getd() == plus_infinity) {
    poly sum = oplus(p, q);
    poly tail(exact::product(first(q), r));
    if (last(sum).getg() >= first(tail).getg()) {
      poly cut = oplus(sum, tail);
      cut.pop();
      sum.swap(cut);
    }
    p.swap(sum);
    q.swap(tail);
    r = gd(0, plus_infinity);
    canonise = 1;
    return;
  }

  // A period that only raises d: q[0] itself turns vertical.  The first two
  // assignments keep the value (q[0] is vertical either way) and cannot throw.
  if (r.getg() == 0 && r.getd() >= 1) {
    r = gd(0, plus_infinity);
    q = otimes(first(q), r);
    poly sum = oplus(p, q);
    sum.pop();
    p.swap(sum);
    canonise = 1;
    return;
  }

  // General case: 0 < r.g < +inf and 0 < r.d < +inf.  Pruning q by its own
  // period keeps the value, so it is done on q in place.
  poly np = no_poly(), nq = no_poly();
  gd R = r;
  const bool changed = with_work_storage([&] {
    if (fits_in_one_period(q, r))
      ;  // no monomial of q is a whole period past another: nothing to prune
    else if (q.getn() >= prune_direct_from && finite_staircase(q))
      prune_staircase(q, r);
    else
      prune_pairwise(q, r);
    return canonical_general(p, q, r, np, nq, R);
  });
  if (changed) {
    // Install what was built aside; nothing below can throw.
    p.swap(np);
    q.swap(nq);
    r = R;
  }
  canonise = 1;
}

// ---------------------------------------------------------------------------
// Text form

std::ostream& operator<<(std::ostream& flot, const serie& s) {
  if (!is_zero_poly(s.getp())) flot << s.getp() << "+";
  if (is_zero_poly(s.getq()))
    flot << "eps";
  else
    flot << "(" << s.getq() << ")[" << s.getr() << "]*";
  return flot;
}

std::fstream& operator<<(std::fstream& flot, const serie& s) {
  if (!is_zero_poly(s.getp())) {
    flot << s.getp();
    static_cast<std::ostream&>(flot) << "+";
  }
  if (is_zero_poly(s.getq())) {
    static_cast<std::ostream&>(flot) << "eps";
  } else {
    static_cast<std::ostream&>(flot) << "(";
    flot << s.getq();
    static_cast<std::ostream&>(flot) << ")[";
    flot << s.getr();
    static_cast<std::ostream&>(flot) << "]*";
  }
  return flot;
}

}  // namespace kelo
