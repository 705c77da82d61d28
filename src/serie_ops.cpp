// Sum and product of periodic series, and their overloads with a polynomial
// or a monomial operand.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "internal.h"
#include "serie.h"
#include "tools.h"
#include "vars.h"

namespace kelo {

namespace {

inline const gd& first(const poly& P) { return P.getpol(0); }
inline const gd& last(const poly& P) { return P.getpol(static_cast<int>(P.getn()) - 1); }
inline const gd& at(const poly& P, unsigned int i) { return P.getpol(static_cast<int>(i)); }

inline std::int64_t wide(exponent x) { return static_cast<std::int64_t>(x); }

// Counts of periods are formed in 128 bits: a product of a period's exponent
// by a difference of two exponents can pass 64 bits.
using i128 = __int128;

using exact::ceil_div;
using exact::compare_slopes;
using exact::floor_div;

// m (x) r^i for a finite monomial m and a proper period r, i >= 0, every
// exponent exact (taille_incorrecte(2) when it is not storable).
gd shifted(const gd& m, const gd& r, std::int64_t i) {
  return gd(exact::narrow(wide(m.getg()) + i * wide(r.getg())), exact::narrow(wide(m.getd()) + i * wide(r.getd())));
}

// A count of periods past which nothing is built; one that is not storable
// leaves the exponents of its last period out of range as well.
std::int64_t period_count(i128 n) {
  if (n <= 0) return 0;
  if (n > exact::highest) exact::out_of_range();
  return static_cast<std::int64_t>(n);
}

// The copies q[j] (x) r^i, i = from .. count[j] - 1, of each monomial q[j]
// of a pattern q in turn, less those that a monomial of `absorbing` (a
// staircase in simple form, when given) absorbs: a sum with it drops them.
struct counted_copies {
  const poly& q;
  gd r;
  std::vector<std::int64_t> count;
  std::int64_t from = 0;
  const poly* absorbing = nullptr;
};

using index_ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;  // [from, to)

// The indices in [from, count) of a run of copies, in staircase order, that
// no monomial of the staircase `absorbing` (when given) absorbs.  A monomial
// a absorbs the copies from the first with g >= a.g, first_g(a.g), to the
// last with d <= a.d, the one before end_d(a.d) (all from there on when a.d
// is +inf); along a staircase these ranges only move on.
template <typename FirstG, typename EndD>
index_ranges not_absorbed(const poly* absorbing, std::int64_t from, std::int64_t count, FirstG first_g, EndD end_d) {
  index_ranges kept;
  if (absorbing != nullptr)
    for (unsigned int i = 0; i < absorbing->getn() && from < count; ++i) {
      const gd& a = at(*absorbing, i);
      if (!exact::finite(a.getg()) || a.getd() == minus_infinity) continue;
      const std::int64_t lo = std::max<std::int64_t>(from, first_g(a.getg()));
      const std::int64_t hi = a.getd() == plus_infinity ? count : std::min<std::int64_t>(count, end_d(a.getd()));
      if (lo >= hi) continue;
      kept.emplace_back(from, lo);
      from = hi;
    }
  if (from < count) kept.emplace_back(from, count);
  return kept;
}

// The indices i in [from, count) of the copies m (x) r^i that no monomial of
// `absorbing` absorbs.
index_ranges kept_copies(const gd& m, const gd& r, std::int64_t from, std::int64_t count, const poly* absorbing) {
  return not_absorbed(
      absorbing, from, count, [&](exponent g) { return ceil_div(wide(g) - wide(m.getg()), wide(r.getg())); },
      [&](exponent d) {
        return static_cast<std::int64_t>(std::min<i128>(count, floor_div(wide(d) - wide(m.getd()), wide(r.getd())) + 1));
      });
}

// P followed by the copies of each part in turn: the polynomial that
// appending them to P one at a time (poly::add) would leave, less the
// absorbed copies.  The exponents are tested first (the last copy of each
// q[j] is the largest), then the build's copy limit on what P will hold, so
// that either acts before anything is built; the monomials are then loaded
// in one allocation.
void append_counted(poly& P, std::initializer_list<counted_copies> parts) {
  std::uint64_t appended = 0;
  std::vector<index_ranges> kept;
  for (const counted_copies& c : parts)
    for (unsigned int j = 0; j < c.q.getn(); ++j) {
      if (c.count[j] > c.from) shifted(at(c.q, j), c.r, c.count[j] - 1);
      kept.push_back(kept_copies(at(c.q, j), c.r, c.from, c.count[j], c.absorbing));
      for (const auto& [a, b] : kept.back()) appended += static_cast<std::uint64_t>(b - a);
    }
  if (appended == 0) return;
  const std::uint64_t total = P.getn() + appended;
  require_within_copy_limit(total);
  monomial_buffer w = work_monomials(static_cast<std::size_t>(total), "poly::add(const gd &)", 5);
  gd* out = std::copy(P.getdata(), P.getdata() + P.getn(), w.get());
  std::size_t t = 0;
  for (const counted_copies& c : parts)
    for (unsigned int j = 0; j < c.q.getn(); ++j, ++t)
      for (const auto& [a, b] : kept[t])
        for (std::int64_t i = a; i < b; ++i) *out++ = shifted(at(c.q, j), c.r, i);
  P.init(static_cast<unsigned int>(total), w.get(), 1);
}

// The index of the first monomial of the staircase q for which `holds` is
// false, `holds` being true on a prefix of q.
template <typename Holds>
std::int64_t first_not(const poly& q, Holds holds) {
  const gd* begin = &q.getpol(0);
  return std::partition_point(begin, begin + q.getn(), holds) - begin;
}

// The copies q[j] (x) r^i, i >= 0, of a canonical pattern q with a proper
// period r form one staircase, copy after copy; copy i, monomial j stands at
// index i |q| + j of it.
struct pattern_copies {
  const poly& q;
  gd r;

  std::int64_t size() const { return q.getn(); }
  gd at_index(std::int64_t t) const { return shifted(at(q, static_cast<unsigned int>(t % size())), r, t / size()); }
  // How many of them have g < x, and how many have d <= y: a whole number of
  // copies (each spans less than a period), then a part of the next one.
  std::int64_t below_g(std::int64_t x) const {
    const std::int64_t c = floor_div(x - wide(first(q).getg()), wide(r.getg()));
    if (c < 0) return 0;
    const std::int64_t shift = c * wide(r.getg());
    return c * size() + first_not(q, [&](const gd& m) { return wide(m.getg()) + shift < x; });
  }
  std::int64_t up_to_d(std::int64_t y) const {
    const std::int64_t c = floor_div(y - wide(first(q).getd()), wide(r.getd()));
    if (c < 0) return 0;
    const std::int64_t shift = c * wide(r.getd());
    return c * size() + first_not(q, [&](const gd& m) { return wide(m.getd()) + shift <= y; });
  }
};

// The copies of the canonical pattern q by r that lie before the vertical at
// g0, less those that a monomial of the staircase `absorbing` absorbs (which
// a sum with it would drop), in simple form.  Their exponents are tested as
// the copies were when each was built, then the build's copy limit is
// applied to what is kept, before anything is built; the kept copies are
// then loaded in one allocation.  The zero polynomial when none is kept.
poly copies_below(const poly& q, const gd& r, exponent g0, const poly& absorbing) {
  std::int64_t total = 0;
  for (unsigned int j = 0; j < q.getn(); ++j) {
    const gd& m = at(q, j);
    // m (x) r^i lies before the vertical for i < ceil((g0 - m.g) / r.g).
    const std::int64_t count = period_count(ceil_div(wide(g0) - wide(m.getg()), wide(r.getg())));
    if (count > 0) shifted(m, r, count - 1);
    total += count;
  }
  const pattern_copies copies{q, r};
  const index_ranges kept = not_absorbed(
      &absorbing, 0, total, [&](exponent g) { return copies.below_g(g); }, [&](exponent d) { return copies.up_to_d(d); });
  std::uint64_t n = 0;
  for (const auto& [a, b] : kept) n += static_cast<std::uint64_t>(b - a);
  poly W;
  if (n == 0) return W;
  require_within_copy_limit(n);
  monomial_buffer w = work_monomials(static_cast<std::size_t>(n), "poly::add(const gd &)", 5);
  gd* out = w.get();
  for (const auto& [a, b] : kept)
    for (std::int64_t t = a; t < b; ++t) *out++ = copies.at_index(t);
  W.init(static_cast<unsigned int>(n), w.get(), 3);
  return W;
}

// The simple form of the monomials (t G / D, t) for the t = D (c a + i b)
// below D n, c and i >= 0, with a and b coprime: each x = c a + i b has one
// such sum with 0 <= i < a, given by i = x b^-1 mod a, and x is one exactly
// when that i b <= x.  So the x below n are walked once, in order, and no
// sum is formed twice (the polynomial holds each t once, sorted, as the
// appends of every sum and the simple form would leave it).
poly combinations_below(std::int64_t a, std::int64_t b, std::int64_t n, std::int64_t G, std::int64_t D) {
  poly o;
  if (n <= 0) return o;
  // b^-1 mod a, by the extended Euclid algorithm.
  std::int64_t inverse = 0;
  {
    std::int64_t r0 = a, r1 = b % a, s0 = 0, s1 = 1;
    while (r1 != 0) {
      const std::int64_t quotient = r0 / r1;
      std::int64_t t = r0 - quotient * r1;
      r0 = r1;
      r1 = t;
      t = s0 - quotient * s1;
      s0 = s1;
      s1 = t;
    }
    inverse = ((s0 % a) + a) % a;
  }
  // Counted first, then written in one allocation.
  auto walk = [&](auto keep) {
    for (std::int64_t x = 0, i = 0; x < n; ++x, i = (i + inverse) % a)
      if (i * b <= x) keep(x);
  };
  std::uint64_t count = 0;
  walk([&](std::int64_t) { ++count; });
  if (count == 0) return o;
  monomial_buffer w = work_monomials(static_cast<std::size_t>(count), "poly::add(const gd &)", 5);
  gd* out = w.get();
  walk([&](std::int64_t x) { *out++ = gd(static_cast<exponent>(x * G), static_cast<exponent>(x * D)); });
  poly_internal::load_appended(o, static_cast<unsigned int>(count), w.get());
  return o;
}

// The exactness of the product.  Each of its four terms p1.p2, p1.q2.r2*,
// p2.q1.r1* and q1.q2.r1*.r2* is a polynomial of monomials m, each standing
// for its ray m (x) S, S the term's star (of no, one or two periods).  A
// monomial whose exponents are not storable may still be absorbed, ray and
// all, by the product: then it is dropped, and only one that the product
// does not absorb throws taille_incorrecte(2).  The absorbers are the rays
// of the terms' storable monomials (parts of the product) that every period
// of the dropped monomial's star maps into themselves: a monomial below such
// a ray has its whole ray below it.

// A star: its periods other than (0, 0), each proper or vertical (0, +inf).
struct term_star {
  gd periods[2];
  int n = 0;
  term_star& with(const gd& r) {
    if (r.getd() != 0) periods[n++] = r;
    return *this;
  }
};

inline bool vertical(const gd& r) { return r.getd() == plus_infinity; }

// A monomial in 64 bits: d = kUp for +inf; zero monomials are not held.
constexpr std::int64_t kUp = INT64_MAX / 4;
struct wide_monomial {
  std::int64_t g, d;
  bool storable() const { return exact::storable(g) && (d == kUp || exact::storable(d)); }
  gd narrow() const { return gd(static_cast<exponent>(g), d == kUp ? plus_infinity : static_cast<exponent>(d)); }
};

// The products of the monomials of A and B, zero ones left out, the sums
// of finite exponents exact.
std::vector<wide_monomial> wide_product(const poly& A, const poly& B) {
  auto zero = [](const gd& m) { return m.getg() == plus_infinity || m.getd() == minus_infinity; };
  std::vector<wide_monomial> out;
  for (unsigned int i = 0; i < A.getn(); ++i) {
    const gd& a = at(A, i);
    if (zero(a)) continue;
    for (unsigned int j = 0; j < B.getn(); ++j) {
      const gd& b = at(B, j);
      if (zero(b)) continue;
      const bool up = a.getd() == plus_infinity || b.getd() == plus_infinity;
      out.push_back({wide(a.getg()) + b.getg(), up ? kUp : wide(a.getd()) + b.getd()});
    }
  }
  return out;
}

class product_absorbers {
 public:
  // The rays of the storable monomials of the four terms of s1 (x) s2
  // (both canonical, neither zero nor Top).
  product_absorbers(const serie& s1, const serie& s2) {
    const gd r1 = s1.getr(), r2 = s2.getr();
    add(wide_product(s1.getp(), s2.getp()), term_star());
    add(wide_product(s1.getp(), s2.getq()), term_star().with(r2));
    add(wide_product(s2.getp(), s1.getq()), term_star().with(r1));
    add(wide_product(s1.getq(), s2.getq()), term_star().with(r1).with(r2));
  }

  // m (x) S lies below the product.
  bool absorbs(const wide_monomial& m, const term_star& S) const {
    for (const ray& y : rays_)
      if (y.m.g <= m.g && maps_into_itself(y, S) && reach(y, m.g) >= m.d) return true;
    return false;
  }

 private:
  struct ray {
    wide_monomial m;
    term_star S;
  };
  std::vector<ray> rays_;

  void add(const std::vector<wide_monomial>& X, const term_star& S) {
    for (const wide_monomial& m : X)
      if (m.storable()) rays_.push_back({m, S});
  }

  static bool has_vertical(const term_star& S) {
    return std::any_of(S.periods, S.periods + S.n, [](const gd& r) { return vertical(r); });
  }

  // Every period of S maps the ray y into itself: y is vertical, or its
  // star holds a vertical period, or a power of one of its periods lies
  // above each period of S.
  static bool maps_into_itself(const ray& y, const term_star& S) {
    if (y.m.d == kUp || has_vertical(y.S)) return true;
    for (int i = 0; i < S.n; ++i) {
      const gd& r = S.periods[i];
      if (vertical(r)) return false;
      bool covered = false;
      for (int j = 0; j < y.S.n && !covered; ++j) {
        const gd& t = y.S.periods[j];
        covered = wide(r.getg()) / t.getg() * wide(t.getd()) >= r.getd();
      }
      if (!covered) return false;
    }
    return true;
  }

  // A lower bound of the ray's staircase at g >= y.m.g (its monomial and
  // each period's powers alone).
  static i128 reach(const ray& y, std::int64_t g) {
    if (y.m.d == kUp || has_vertical(y.S)) return kUp;
    i128 best = y.m.d;
    for (int j = 0; j < y.S.n; ++j) {
      const gd& t = y.S.periods[j];
      best = std::max(best, y.m.d + i128{(g - y.m.g) / t.getg()} * t.getd());
    }
    return best;
  }
};

// The monomials of A B, a term of the product with the star S, checked
// before the term is formed: the build's own polynomial product when every
// exponent is storable; otherwise the storable products, after every other
// one has been found absorbed by the product (the absorbers built on first
// need), or taille_incorrecte(2).
struct term_check {
  bool exact = true;
  std::vector<gd> kept;
};

term_check check_term(const poly& A, const poly& B, const term_star& S, const serie& s1, const serie& s2,
                      std::optional<product_absorbers>& absorbers) {
  term_check t;
  if (exact::product_is_exact(A, B)) return t;
  t.exact = false;
  if (!absorbers) absorbers.emplace(s1, s2);
  for (const wide_monomial& m : wide_product(A, B)) {
    if (m.storable())
      t.kept.push_back(m.narrow());
    else if (!absorbers->absorbs(m, S))
      exact::out_of_range();
  }
  return t;
}

// The term checked by check_term: A B, or the simple form of what it kept.
poly term_product(poly& A, poly& B, const term_check& t) {
  if (t.exact) return otimes(A, B);
  poly P;
  if (!t.kept.empty()) P.init(static_cast<unsigned int>(t.kept.size()), t.kept.data(), 0);
  return P;
}

// check_term, then the term.
poly term_product(poly& A, poly& B, const term_star& S, const serie& s1, const serie& s2,
                  std::optional<product_absorbers>& absorbers) {
  const term_check t = check_term(A, B, S, s1, s2, absorbers);
  return term_product(A, B, t);
}

// The Top series and the zero series, flagged canonical.
serie top_series() {
  serie s;
  poly p, q(Top);
  serie_internal::set(s, p, q, gd(0, 0), 1);
  return s;
}

serie zero_series() {
  serie s;
  serie_internal::set(s, poly(), poly(), gd(0, 0), 1);
  return s;
}

// The series (p, q, r) not flagged canonical, then canonicalised.  p's
// storage is taken (p is left the zero polynomial); q is copied.
serie canonical(poly& p, const poly& q, const gd& r) {
  serie s;
  s.getp().swap(p);
  serie_internal::set(s, s.getp(), q, r, 0);
  s.canon();
  return s;
}

// s's fields and flag moved into `to` (s is left with to's former ones).
void take(serie& to, serie& s) {
  to.getp().swap(s.getp());
  to.getq().swap(s.getq());
  std::swap(to.getr(), s.getr());
  const int flag = serie_internal::canonise(to);
  serie_internal::set_canonise(to, serie_internal::canonise(s));
  serie_internal::set_canonise(s, flag);
}

// result + s into result.  Where the sum is s itself (result is zero and
// neither is Top, as oplus finds), s's storage is taken rather than copied:
// s is then left as result was.
void add_taking(serie& result, serie& s) {
  result.canon();
  s.canon();
  const exponent g1 = first(result.getq()).getg(), g2 = first(s.getq()).getg();
  if (g1 == plus_infinity && g2 != minus_infinity) {
    take(result, s);
    return;
  }
  serie sum = oplus(result, s);
  take(result, sum);
}

// P into Q, P's storage taken.
void install(poly& Q, poly P) { Q.swap(P); }

// The series assigned from the polynomial P (operator=(const poly&)).
serie from_poly(const poly& P) {
  serie s;
  s = P;
  return s;
}

// The wrappers' temporary: the polynomial operand as a polynomial series
// that is not flagged canonical.  The copy is brought to simple form before
// it is split (whatever P's flag says), so that q is its last monomial in
// value: a last stored monomial of value zero, such as (+inf, 5), would
// otherwise stand as the pattern and hide the rest of P.  P is not changed.
serie temporary(poly& P) {
  std::optional<poly> z;
  poly& src = nonempty(P, z);
  poly p;
  p.init(src.getn(), src.getdata(), 0);
  poly q(last(p));
  p.pop();
  serie t;
  serie_internal::set(t, p, q, gd(0, 0), 0);
  return t;
}

serie temporary(const gd& m) {
  serie t;
  serie_internal::set(t, poly(), poly(m), gd(0, 0), 0);
  return t;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sum

serie oplus(serie& s1, serie& s2) {
  s1.canon();
  s2.canon();
  const gd r1 = s1.getr(), r2 = s2.getr();

  if (first(s1.getq()).getg() == minus_infinity || first(s2.getq()).getg() == minus_infinity)
    return top_series();
  if (first(s1.getq()).getg() == plus_infinity) return s2;
  if (first(s2.getq()).getg() == plus_infinity) return s1;

  // Two polynomials.
  if (r1.getd() == 0 && r2.getd() == 0)
    return from_poly(oplus(s1.getp(), s1.getq(), s2.getp(), s2.getq()));

  // A polynomial P and a series S with a period.
  if (r1.getd() == 0 || r2.getd() == 0) {
    serie& P = r1.getd() == 0 ? s1 : s2;
    serie& S = r1.getd() == 0 ? s2 : s1;
    if (S.getr().getg() != 0) {
      poly sum = oplus(S.getp(), P.getp(), P.getq());
      return canonical(sum, S.getq(), S.getr());
    }
    poly vertical(first(S.getq()).getg(), plus_infinity);
    return from_poly(oplus(S.getp(), P.getp(), P.getq(), vertical));
  }

  // Two vertical tails: the earlier one wins.
  if (r1.getg() == 0 && r2.getg() == 0) {
    poly vertical(first(s1.getq()).getg(), plus_infinity);
    poly sum = oplus(vertical, s1.getp(), s2.getp());
    return from_poly(oplus(sum, gd(first(s2.getq()).getg(), plus_infinity)));
  }

  // A proper period and a vertical tail: the periods of the first are
  // unrolled up to the vertical (g0, +inf), which absorbs every monomial from
  // g0 on; those are not built.
  if (r1.getg() == 0 || r2.getg() == 0) {
    serie& S = r1.getg() != 0 ? s1 : s2;
    serie& V = r1.getg() != 0 ? s2 : s1;
    const gd r = S.getr();
    const exponent g0 = first(V.getq()).getg();
    poly W = copies_below(S.getq(), r, g0, V.getp());
    poly sum = oplus(V.getp(), S.getp(), W);
    serie result = from_poly(oplus(sum, gd(g0, plus_infinity)));
    result.getr() = gd(0, plus_infinity);
    return result;
  }

  // Two proper periods.
  const int order = compare_slopes(r1, r2);
  if (order != 0) {
    // A, of the smaller slope, continues; B is unrolled for k periods, past
    // which A's pattern absorbs it.
    serie& A = order < 0 ? s1 : s2;
    serie& B = order < 0 ? s2 : s1;
    const gd ra = A.getr(), rb = B.getr();
    const gd a0 = first(A.getq()), b0 = first(B.getq()), blast = last(B.getq());
    const i128 rag = ra.getg(), rad = ra.getd(), rbg = rb.getg();
    const i128 den = rad * rbg - i128{rb.getd()} * rag;  // > 0: A's slope is the smaller
    const i128 num = rag * (rad + blast.getd() - a0.getd()) + (i128{a0.getg()} - b0.getg()) * rad;
    i128 k = 0;
    k = std::max(k, ceil_div(num, den));
    k = std::max(k, ceil_div(i128{a0.getg()} - b0.getg(), rbg));

    // Each monomial m of B.q is also absorbed by a0 (x) A.r^* from the period
    // L(m) on, and is unrolled only below min(k, L(m)).  With c the gcd of
    // A.r.g and B.r.g, x = m.g - a0.g + i B.r.g leaves at most
    // R = A.r.g - c + (m.g - a0.g) mod c in x mod A.r.g, so once x >= 0 A's
    // staircase at m's g is at least a0.d + A.r.d (x - R) / A.r.g, which is
    // at least m.d + i B.r.d for i den >= A.r.g (m.d - a0.d) + A.r.d (a0.g - m.g + R).
    const std::int64_t c = std::gcd<std::int64_t>(ra.getg(), rb.getg());
    poly P = oplus(A.getp(), B.getp());
    const poly& bq = B.getq();
    std::vector<std::int64_t> count(bq.getn());
    for (unsigned int j = 0; j < bq.getn(); ++j) {
      const gd& m = at(bq, j);
      const std::int64_t offset = wide(m.getg()) - wide(a0.getg());
      const i128 R = rag - c + (offset % c + c) % c;
      const i128 reached = ceil_div(i128{-offset}, rbg);
      const i128 below = ceil_div(rag * (i128{m.getd()} - a0.getd()) + rad * (R - offset), den);
      count[j] = period_count(std::min(k, std::max(reached, below)));
    }
    append_counted(P, {{bq, rb, std::move(count), 0, &A.getp()}});
    return canonical(P, A.getq(), ra);
  }

  // Equal slopes.
  poly P = oplus(s1.getp(), s2.getp());

  // One periodic part above the other from the upper one's start on: the
  // sum continues with the upper pattern and period, the lower one's copies
  // before that start being unrolled into the transient; the common period
  // is not formed.
  if (const int upper = periodic::upper(s1.getq(), r1, s2.getq(), r2)) {
    serie& H = upper == 1 ? s1 : s2;
    serie& L = upper == 1 ? s2 : s1;
    const gd rl = L.getr();
    const exponent start = first(H.getq()).getg();
    const poly& lq = L.getq();
    std::vector<std::int64_t> count(lq.getn());
    for (unsigned int j = 0; j < lq.getn(); ++j)
      count[j] = period_count(ceil_div(wide(start) - wide(at(lq, j).getg()), wide(rl.getg())));
    append_counted(P, {{lq, rl, std::move(count)}});
    return canonical(P, H.getq(), H.getr());
  }

  // Otherwise both patterns over the common period.
  const gd R(exact::lcm(r1.getg(), r2.getg()), exact::lcm(r1.getd(), r2.getd()));
  const std::int64_t N1 = R.getg() / r1.getg();
  const std::int64_t N2 = R.getg() / r2.getg();
  const poly& q1 = s1.getq();
  const poly& q2 = s2.getq();
  // W: q1, then its copies 1 .. N1 - 1, then those of q2, 0 .. N2 - 1.
  poly W(q1);
  append_counted(W, {{q1, r1, std::vector<std::int64_t>(q1.getn(), N1), 1},
                     {q2, r2, std::vector<std::int64_t>(q2.getn(), N2)}});
  return canonical(P, W, R);
}

serie oplus(poly& P, serie& s) {
  serie t = temporary(P);
  return oplus(t, s);
}

serie oplus(serie& s, poly& P) {
  serie t = temporary(P);
  return oplus(t, s);
}

serie oplus(const gd& m, serie& s) {
  serie t = temporary(m);
  return oplus(t, s);
}

serie oplus(serie& s, const gd& m) {
  serie t = temporary(m);
  return oplus(t, s);
}

// ---------------------------------------------------------------------------
// Product

serie otimes(serie& s1, serie& s2) {
  s1.canon();
  s2.canon();
  if (first(s1.getq()).getg() == plus_infinity || first(s2.getq()).getg() == plus_infinity)
    return zero_series();
  if (first(s1.getq()).getg() == minus_infinity || first(s2.getq()).getg() == minus_infinity)
    return top_series();

  const gd r1 = s1.getr(), r2 = s2.getr();

  // The four terms' polynomials, all checked before any is formed.
  std::optional<product_absorbers> absorbers;
  const term_check tpp = check_term(s1.getp(), s2.getp(), term_star(), s1, s2, absorbers);
  const term_check tpq = check_term(s1.getp(), s2.getq(), term_star().with(r2), s1, s2, absorbers);
  const term_check tqp = check_term(s2.getp(), s1.getq(), term_star().with(r1), s1, s2, absorbers);
  const term_check tqq = check_term(s1.getq(), s2.getq(), term_star().with(r1).with(r2), s1, s2, absorbers);

  // p1.p2 and p1.q2.r2*.
  poly pp = term_product(s1.getp(), s2.getp(), tpp);
  poly pq = term_product(s1.getp(), s2.getq(), tpq);
  serie result = canonical(pp, pq, r2);

  // p2.q1.r1*.
  poly zero;
  serie temp1 = canonical(zero, term_product(s2.getp(), s1.getq(), tqp), r1);
  {
    serie sum = oplus(result, temp1);
    take(result, sum);
  }

  // q1.q2.r1*.r2*, built on temp1's p and r as the canonical form left them.
  serie_internal::set_canonise(temp1, 0);
  install(temp1.getq(), term_product(s1.getq(), s2.getq(), tqq));

  if (r1.getd() == 0 && r2.getd() == 0) {
    add_taking(result, temp1);
  } else if (r1 == gd(0, plus_infinity) || r2 == gd(0, plus_infinity)) {
    temp1.getp() = poly();
    temp1.getr() = gd(0, plus_infinity);
    add_taking(result, temp1);
  } else if ((r1 == gd(0, 0) && r2.getg() != 0 && r2.getd() > 0 && r2.getd() < plus_infinity) ||
             (r2 == gd(0, 0) && r1.getg() != 0 && r1.getd() > 0 && r1.getd() < plus_infinity)) {
    temp1.getr() = r1 == gd(0, 0) ? r2 : r1;
    temp1.getp() = poly();
    temp1.canon();
    add_taking(result, temp1);
  } else {
    const int order = compare_slopes(r1, r2);
    if (order != 0) {
      // r1*.r2* = A.r* (e + B.r + ... + B.r^k): the powers of B's period
      // past k are absorbed by those of A's.  B.r^k is absorbed when
      // A.r.d W >= B.r.d k with W = floor(B.r.g k / A.r.g); k comes down from
      // the first bound until B.r^k is not absorbed.
      const gd ra = order < 0 ? r1 : r2;
      const gd rb = order < 0 ? r2 : r1;
      const i128 rag = ra.getg(), rad = ra.getd(), rbg = rb.getg(), rbd = rb.getd();
      const i128 den = rad * rbg - rag * rbd;  // > 0: A's slope is the smaller
      i128 k = std::max(i128{0}, ceil_div(rag * rad, den));
      // With c the gcd of the two r.g, B.r.g k mod A.r.g is at most
      // A.r.g - c, so every k >= A.r.d (A.r.g - c) / den is absorbed: the
      // descent may start there.  It stops within A.r.g / c steps (the k
      // below that bound with B.r.g k = -c mod A.r.g is not absorbed), so a
      // start that far past the largest storable power of B.r cannot end
      // on a storable one.
      const std::int64_t c = std::gcd<std::int64_t>(ra.getg(), rb.getg());
      k = std::min(k, ceil_div(rad * (rag - c), den));
      const i128 largest = std::min(exact::highest / rb.getg(), exact::highest / rb.getd());
      if (k - rag / c - 1 > largest) exact::out_of_range();
      auto absorbed = [&](i128 kv) { return rad * floor_div(rbg * kv, rag) >= rbd * kv; };
      while (k >= 1 && absorbed(k)) --k;
      const std::int64_t kk = period_count(k);
      if (kk > 0) exact::power(rb, kk);
      // The powers e, B.r, ..., B.r^kk, a staircase: when its product with
      // the pattern is exact (its span is that of its ends), the sorted
      // product's limit on the pair count acts before the powers are
      // formed; they are then loaded in one allocation.
      const std::uint64_t powers = static_cast<std::uint64_t>(kk) + 1;
      if constexpr (config::product == config::Product::sorted) {
        const gd ends[2] = {gd(0, 0), kk > 0 ? exact::power(rb, kk) : gd(0, 0)};
        poly span;
        span.init(kk > 0 ? 2 : 1, ends, 3);
        if (exact::product_is_exact(temp1.getq(), span)) require_within_product_limit(temp1.getq().getn(), powers);
      }
      monomial_buffer w = work_monomials(static_cast<std::size_t>(powers), "poly::add(const gd &)", 5);
      w[0] = gd(0, 0);
      for (std::int64_t i = 1; i <= kk; ++i) w[i] = exact::power(rb, i);
      poly t;
      poly_internal::load_appended(t, static_cast<unsigned int>(powers), w.get());
      install(temp1.getq(), term_product(temp1.getq(), t, term_star().with(ra), s1, s2, absorbers));
      temp1.getp() = poly();
      temp1.getr() = ra;
    } else {
      // r1*.r2* = o + (Ng, Nd).(G, D)*: o holds every combination of the two
      // periods below the threshold (Ng, Nd), past which every multiple of
      // (G, D) is one.
      const std::int64_t G = std::gcd<std::int64_t>(r1.getg(), r2.getg());
      const std::int64_t D = std::gcd<std::int64_t>(r1.getd(), r2.getd());
      const gd threshold(exact::narrow((wide(r1.getg()) - G) * (wide(r2.getg()) - G) / G),
                         exact::narrow((wide(r1.getd()) - D) * (wide(r2.getd()) - D) / D));
      poly o = combinations_below(r1.getd() / D, r2.getd() / D, threshold.getd() / D, G, D);
      poly qq = temp1.getq();
      const gd step(static_cast<exponent>(G), static_cast<exponent>(D));
      poly corner(threshold);
      // Both checked before either product is formed.
      const term_check tbefore = check_term(o, qq, term_star(), s1, s2, absorbers);
      const term_check tafter = check_term(qq, corner, term_star().with(step), s1, s2, absorbers);
      temp1.getr() = step;
      install(temp1.getp(), term_product(o, qq, tbefore));
      install(temp1.getq(), term_product(qq, corner, tafter));
    }
    temp1.canon();
    add_taking(result, temp1);
  }
  return result;
}

serie otimes(poly& P, serie& s) {
  serie t = temporary(P);
  return otimes(t, s);
}

serie otimes(serie& s, poly& P) {
  serie t = temporary(P);
  return otimes(t, s);
}

serie otimes(const gd& m, serie& s) {
  serie t = temporary(m);
  return otimes(t, s);
}

serie otimes(serie& s, const gd& m) {
  serie t = temporary(m);
  return otimes(t, s);
}

}  // namespace kelo
