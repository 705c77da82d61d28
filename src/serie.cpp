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
// same (their simple forms, the pruning of q, dropping the monomials of p
// that q absorbs), builds every other result aside and installs it with
// poly::swap once nothing more can throw.  The steps that the work of a loop
// can give at once are computed directly, each with the result of the loop;
// where that loop's copies would meet the build's copy limit, or where the
// exponents leave the range in which the direct result is exact, the loop
// itself runs.

namespace {

// The empty polynomial (no storage, no allocation): a place for a result
// that is swapped in later.
inline poly no_poly() { return poly(0u, nullptr); }

inline bool is_finite(exponent x) { return x != plus_infinity && x != minus_infinity; }
inline bool is_finite(const gd& m) { return is_finite(m.getg()) && is_finite(m.getd()); }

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
// increasing), on which the direct computations below are exact.
bool finite_staircase(const poly& P) {
  const gd* m = &first(P);
  for (unsigned int i = 0; i < P.getn(); ++i) {
    if (!is_finite(m[i])) return false;
    if (i > 0 && !(m[i - 1].getg() < m[i].getg() && m[i - 1].getd() < m[i].getd())) return false;
  }
  return true;
}

// True when copying n monomials into a polynomial of one block meets the
// build's copy limit (the stop or the throw of poly::affecte).
bool copy_meets_limit(std::uint64_t n) {
  if (forcage != 0 || n == 0) return false;
  if constexpr (config::copy_limit_kind == config::CopyLimit::count_exit)
    return n > config::copy_limit;
  else
    return n / config::poly_block + 1 > config::copy_limit_blocks;
}

// The work arrays that stand for monomials which the loop appended one at a
// time report a missing storage as that growth did.
const char* const add_message = "poly::add(const gd &)";

// The monomial m shifted by k periods, on exponents known to stay finite.
inline gd shifted(const gd& m, std::int64_t k, const gd& r) {
  return gd(static_cast<exponent>(wide(m.getg()) + k * wide(r.getg())),
            static_cast<exponent>(wide(m.getd()) + k * wide(r.getd())));
}

// True when q[last] shifted by k periods stays finite in 32 bits.
bool shift_stays_finite(const poly& q, std::int64_t k, const gd& r) {
  const gd& ql = last(q);
  const std::int64_t room_g = wide(plus_infinity) - 1 - wide(ql.getg());
  const std::int64_t room_d = wide(plus_infinity) - 1 - wide(ql.getd());
  return k >= 0 && room_g >= 0 && room_d >= 0 && k <= room_g / wide(r.getg()) && k <= room_d / wide(r.getd());
}

// Step A as the loop states it: q[j] goes when some q[i], i < j, absorbs it
// through k = (q[j].g - q[i].g) / r.g >= 1 periods.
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

inline std::int64_t floor_div(std::int64_t x, std::int64_t y) {
  const std::int64_t t = x / y;
  return (x % y < 0) ? t - 1 : t;
}

// Step A on a finite staircase, in O(n log n), keeping the same monomials:
// the loop removes q[j] exactly when some q[i], i < j, absorbs it, the
// removed ones included.  With g = a r.g + b (0 <= b < r.g), the periods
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
  std::vector<std::int64_t> order(residues);
  std::sort(order.begin(), order.end());
  order.erase(std::unique(order.begin(), order.end()), order.end());
  const std::size_t ranks = order.size();
  std::vector<std::size_t> rank(n);
  for (unsigned int i = 0; i < n; ++i)
    rank[i] = static_cast<std::size_t>(std::lower_bound(order.begin(), order.end(), residues[i]) - order.begin());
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
  gd* data = q.getdata();
  unsigned int kept = 0, in_low = 0, in_high = 0;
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

// Patterns up to this many monomials are pruned by the loop itself.
constexpr unsigned int prune_direct_from = 32;

// The common divisors of r.g and r.d above 1, largest first: the values of
// `indice` for which step C builds `etendu` (the others it only passes).
std::vector<exponent> common_divisors(const gd& r) {
  const exponent g = std::gcd(r.getg(), r.getd());
  std::vector<exponent> small, large;
  for (exponent t = 1; t <= g / t; ++t) {
    if (g % t != 0) continue;
    if (t > 1) small.push_back(t);
    if (g / t != t) large.push_back(g / t);
  }
  std::vector<exponent> all(large.begin(), large.end());  // descending
  for (auto it = small.rbegin(); it != small.rend(); ++it) all.push_back(*it);
  return all;
}

// The count of `nouveau` in step C: q[0], then q[i] for i = 1, 2, ... while
// i < q's count - 1 and q[i] lies within (nu, tau) of q[0].
unsigned int window_count(const poly& q, exponent nu, exponent tau) {
  const gd q0 = first(q);
  unsigned int i = 1;
  while (i < q.getn() - 1 && wide(at(q, i).getg()) - wide(q0.getg()) < nu &&
         wide(at(q, i).getd()) - wide(q0.getd()) < tau)
    ++i;
  return i;
}

// The first m monomials of q, flagged simple.
poly window_of(const poly& q, unsigned int m) {
  poly nouveau(first(q));
  for (unsigned int i = 1; i < m; ++i) nouveau.add(at(q, i));
  nouveau.setsimple();
  return nouveau;
}

// Step C's test by its merges: `etendu`, the sum of the `indice` shifted
// copies of `nouveau`, holds as many monomials as q and equals q from the
// count of `nouveau` on.
bool repeats_by_merges(poly& q, poly& nouveau, exponent indice, exponent nu, exponent tau) {
  poly etendu(nouveau);
  for (exponent i = 1; i <= indice - 1; ++i) {
    poly copy = otimes(nouveau, gd(wrap::mul(nu, i), wrap::mul(tau, i)));
    etendu = oplus(etendu, copy);
  }
  bool egaux = etendu.getn() == q.getn();
  for (unsigned int i = nouveau.getn(); egaux && i < q.getn(); ++i)
    if (at(etendu, i) != at(q, i)) egaux = false;
  return egaux;
}

// The same test computed directly, for a finite staircase q whose first
// period from q[0] stays finite: the copies of the window lie in successive
// disjoint windows, so `etendu` is their concatenation, indice * m monomials.
bool repeats_directly(const poly& q, unsigned int m, exponent indice, exponent nu, exponent tau) {
  if (std::uint64_t{q.getn()} != std::uint64_t{m} * static_cast<std::uint64_t>(indice)) return false;
  const gd step(nu, tau);
  for (unsigned int j = m; j < q.getn(); ++j)
    if (at(q, j) != shifted(at(q, j % m), j / m, step)) return false;
  return true;
}

// Step D's test: some monomial of q absorbs x (x <= q[j] in the dioid order).
// On a finite staircase q, the candidate is the last q[j] with q[j].g <= x.g.
bool absorbed_by(const gd& x, const poly& q, bool staircase) {
  if (!staircase || !is_finite(x)) {
    for (unsigned int j = 0; j < q.getn(); ++j)
      if (x <= at(q, j)) return true;
    return false;
  }
  const gd* begin = &at(q, 0);
  const gd* end = begin + q.getn();
  const gd* after = std::upper_bound(begin, end, x.getg(), [](exponent g, const gd& m) { return g < m.getg(); });
  return after != begin && x.getd() <= (after - 1)->getd();
}

// The number of passes of step E: the least k >= 0 for which x.g and x.d
// are both below those of q[0] shifted by k periods.
std::int64_t passes_past(const gd& x, const gd& q0, const gd& r) {
  auto count = [](std::int64_t xv, std::int64_t qv, std::int64_t rv) -> std::int64_t {
    return xv >= qv ? (xv - qv) / rv + 1 : 0;
  };
  return std::max(count(x.getg(), q0.getg(), r.getg()), count(x.getd(), q0.getd(), r.getd()));
}

// Step F computed at once: the pulls while q's last monomial is p's last
// times r, counted on p followed by q, then applied in place (no storage is
// obtained, nothing throws).
void pull_back(poly& p, poly& q, const gd& r) {
  const unsigned int nq = q.getn();
  const unsigned int np = is_zero_poly(p) ? 0 : p.getn();
  gd* qd = q.getdata();
  const gd* pd = p.getdata();
  auto joined = [&](unsigned int i) -> const gd& { return i < np ? pd[i] : qd[i - np]; };
  unsigned int pulls = 0;
  while (pulls < np && joined(np - pulls + nq - 1) == otimes(joined(np - pulls - 1), r)) ++pulls;
  if (pulls == 0) return;
  if (pulls < nq) std::copy_backward(qd, qd + (nq - pulls), qd + nq);
  for (unsigned int i = 0; i < std::min(pulls, nq); ++i) qd[i] = pd[np - pulls + i];
  for (unsigned int i = 0; i < pulls; ++i) p.pop();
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
    poly sum = oplus(p, q);
    if (!period_is_unit) {
      // The least g at which the true value turns vertical: that of p and
      // q themselves, or that which the period makes.  A period (g > 0, +inf)
      // makes q[0].r vertical; a period (0, d > 0) makes q[0] itself vertical.
      exponent start = last(sum).getd() == plus_infinity ? last(sum).getg() : plus_infinity;
      const bool proper = r.getg() > 0 && r.getd() != plus_infinity;
      if (r.getg() == 0) {
        if (first(q).getg() < start) start = first(q).getg();
      } else if (!proper) {
        const exponent g = otimes(first(q), r).getg();
        if (g < start) start = g;
      } else {
        // The copies q.r^k that begin before the vertical contribute their
        // monomials below it.  The start of each copy is followed exactly,
        // in 64 bits, so the loop ends even where the exponents wrap around.
        poly copy = otimes(q, r);
        for (std::int64_t g = wide(first(q).getg()) + wide(r.getg()); g < wide(start); g += wide(r.getg())) {
          sum = oplus(sum, copy);
          copy = otimes(copy, r);
        }
      }
      poly tail_poly(start, plus_infinity);
      sum = oplus(sum, tail_poly);
    }
    p.swap(sum);
    q = last(p);
    p.pop();
    r = gd(0, plus_infinity);
    canonise = 1;
    return;
  }

  // r* = e: the polynomial p + q.
  if (r.getg() == plus_infinity || r.getd() == 0) {
    poly sum = oplus(p, q);
    p.swap(sum);
    q = last(p);
    p.pop();
    r = gd(0, 0);
    canonise = 1;
    return;
  }

  // Every copy of q beyond the first is vertical, from q[0].r on.
  if (r.getg() > 0 && r.getd() == plus_infinity) {
    poly sum = oplus(p, q);
    poly head(first(q));
    poly tail = otimes(head, r);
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

  // General case: 0 < r.g < +inf and 0 < r.d < +inf.  Differences of
  // exponents and the counts derived from them are taken in 64 bits, so the
  // buffer sizes below always cover what the fold writes.  cp and cq are the
  // transient and the pattern as far as the steps have got: p and q
  // themselves, or the results np and nq built aside; R is the period.
  poly np = no_poly(), nq = no_poly();
  poly* cp = &p;
  poly* cq = &q;
  gd R = r;

  // Prune q by its own period: q[j] goes when some q[i].r^k absorbs it.
  // This keeps the value, so it is done on q in place.
  if (q.getn() >= prune_direct_from && finite_staircase(q))
    prune_staircase(q, R);
  else
    prune_pairwise(q, R);

  // Fold the pattern into one period: each q[i] before the last is pushed
  // by whole periods into the window [q[j].g, q[j].g + r.g); the copies it
  // passes over go to the transient, the first copy inside to the pattern.
  {
    const unsigned int count = q.getn();
    const unsigned int j = count - 1;
    const gd qj = at(q, j);
    const gd q0 = first(q);
    if (wide(qj.getg()) - wide(q0.getg()) >= wide(R.getg()) ||
        wide(qj.getd()) - wide(q0.getd()) >= wide(R.getd())) {
      std::unique_ptr<gd[]> periodique(new (std::nothrow) gd[count]);
      if (!periodique) throw mem_limite(11);
      periodique[0] = qj;
      const std::int64_t nb_max = (wide(qj.getg()) - wide(q0.getg())) / wide(R.getg()) + 1;
      const std::int64_t size = std::int64_t{count} * nb_max;
      std::unique_ptr<gd[]> transitoire(new (std::nothrow) gd[static_cast<std::size_t>(size)]);
      if (!transitoire) throw mem_limite(12);
      std::int64_t k = 0;
      for (unsigned int i = 0; i < j; ++i) {
        transitoire[k] = at(q, i);
        const std::int64_t nbcoups = (wide(qj.getg()) - wide(at(q, i).getg()) - 1) / wide(R.getg());
        for (std::int64_t n = 1; n <= nbcoups; ++n) transitoire[k + n] = otimes(transitoire[k + n - 1], R);
        k += nbcoups;
        periodique[i + 1] = otimes(transitoire[k], R);
        ++k;
      }
      // Sorted here, then loaded with init mode 2: the simple form that init
      // mode 0 reaches (the sort order fixes the array, so any sort does).
      std::sort(transitoire.get(), transitoire.get() + k);
      std::sort(periodique.get(), periodique.get() + count);
      poly passed;
      passed.init(static_cast<unsigned int>(k), transitoire.get(), 2);
      poly sum = oplus(p, passed);
      poly folded;
      folded.init(count, periodique.get(), 2);
      np.swap(sum);
      nq.swap(folded);
      cp = &np;
      cq = &nq;
    }
  }

  const bool staircase = finite_staircase(*cq);

  // Reduce the period to the smallest divisor that still repeats the
  // pattern.  Only the common divisors of r.g and r.d are tried, largest
  // first, starting again from the new period after each reduction.
  {
    std::vector<exponent> candidates = common_divisors(R);
    std::size_t c = 0;
    while (c < candidates.size() && cq->getn() > 1) {
      const exponent indice = candidates[c];
      const exponent nu = R.getg() / indice;
      const exponent tau = R.getd() / indice;
      const unsigned int m = window_count(*cq, nu, tau);
      const bool direct = staircase && wide(first(*cq).getg()) + wide(R.getg()) < plus_infinity &&
                          wide(first(*cq).getd()) + wide(R.getd()) < plus_infinity &&
                          !copy_meets_limit(std::uint64_t{m} * static_cast<std::uint64_t>(indice));
      poly reduced = no_poly();
      bool egaux;
      if (direct) {
        egaux = repeats_directly(*cq, m, indice, nu, tau);
        if (egaux) {
          poly window = window_of(*cq, m);
          reduced.swap(window);
        }
      } else {
        poly nouveau = window_of(*cq, m);
        egaux = repeats_by_merges(*cq, nouveau, indice, nu, tau);
        if (egaux) {
          poly copy(nouveau);
          reduced.swap(copy);
        }
      }
      if (egaux) {
        nq.swap(reduced);
        cq = &nq;
        R = gd(nu, tau);
        candidates = common_divisors(R);
        c = 0;
      } else {
        ++c;
      }
    }
  }

  // Drop the tail of p that the pattern itself absorbs (this keeps the
  // value, so it may be done on p in place).
  for (;;) {
    const gd x = last(*cp);
    if (x == epsilon || !absorbed_by(x, *cq, staircase)) break;
    cp->pop();
  }

  // Push the pattern past p, moving the periods it passes into p.
  {
    const gd x = last(*cp);
    if (x != epsilon) {
      const std::int64_t passes = passes_past(x, first(*cq), R);
      if (staircase && is_finite(x) && shift_stays_finite(*cq, passes, R)) {
        // The passes at once: T is q, q.r, ..., q.r^(passes-1) and the
        // pattern becomes q.r^passes.  T is one staircase when q fits in one
        // period; the sum sorts it otherwise.
        const unsigned int n = cq->getn();
        if (passes > 0) {
          const bool fits = wide(last(*cq).getg()) - wide(first(*cq).getg()) < wide(R.getg()) &&
                            wide(last(*cq).getd()) - wide(first(*cq).getd()) < wide(R.getd());
          const std::uint64_t count = std::uint64_t{n} * static_cast<std::uint64_t>(passes);
          poly passed;
          if (!copy_meets_limit(count)) {
            // Loaded at once: its copy cannot meet the limit.
            auto w = work_table<gd>(count, add_message, 5);
            for (std::int64_t k = 0; k < passes; ++k)
              for (unsigned int i = 0; i < n; ++i) w[k * n + i] = shifted(at(*cq, i), k, R);
            passed.init(static_cast<unsigned int>(count), w.get(), fits ? 3 : 0);
          } else {
            // One monomial at a time, as the passes appended them (no copy).
            passed.getpol(0) = first(*cq);
            for (std::int64_t k = 0; k < passes; ++k)
              for (unsigned int i = (k == 0 ? 1 : 0); i < n; ++i) passed.add(shifted(at(*cq, i), k, R));
            if (fits) passed.setsimple();
          }
          // The new pattern, copied in once with the limit test of each
          // pass's copy (the same count every time).
          poly pattern;
          {
            auto w = work_table<gd>(n, add_message, 5);
            for (unsigned int i = 0; i < n; ++i) w[i] = shifted(at(*cq, i), passes, R);
            pattern.init(n, w.get(), 3);
          }
          poly sum = oplus(passed, *cp);
          np.swap(sum);
          nq.swap(pattern);
          cp = &np;
          cq = &nq;
        } else if (copy_meets_limit(cp->getn())) {
          poly passed;
          poly sum = oplus(passed, *cp);  // the sum of no pass meets the limit here
          np.swap(sum);
          cp = &np;
        }
      } else {
        poly passed;
        while (x.getg() >= first(*cq).getg() || x.getd() >= first(*cq).getd()) {
          for (unsigned int i = 0; i < cq->getn(); ++i) passed.add(at(*cq, i));
          poly moved = otimes(*cq, R);
          nq = moved;
          cq = &nq;
        }
        poly sum = oplus(passed, *cp);
        np.swap(sum);
        cp = &np;
      }
    }
  }

  // Pull the pattern back while p's last monomial is where the pattern's
  // previous period would put it.
  pull_back(*cp, *cq, R);

  // Install what was built aside; nothing below can throw.
  if (cp == &np) p.swap(np);
  if (cq == &nq) q.swap(nq);
  r = R;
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
