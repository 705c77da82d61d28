// Greatest lower bound, residuation, odot product and causal projection of
// periodic series.
//
// The greatest lower bound (meet) of two elements is the pointwise minimum of
// their staircases D(g) = the largest d reached at g.  The meets here walk
// that minimum corner by corner (a corner of the minimum is a corner of one
// of the two staircases, or the point where one passes the other), so they
// cost what the minimum holds, and stop where the rest is known: where a
// periodic tail goes on unchanged, or where the minimum stays constant.
// The residuation of two series is the meet of the residuations by every
// monomial of the divisor; by a pattern and its period, the numerator's
// staircase is first divided by the period's star, which keeps a period of
// its own (the numerator's, or a divisor of it).
//
// Exponents: every count, power, lcm and finite exponent of a result is
// computed exactly (64 bits, 128 for the products of the slope test) and
// throws taille_incorrecte(2) when it cannot be stored; polynomial products
// and quotients by a monomial are checked before they are formed.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

#include "internal.h"
#include "serie.h"
#include "tools.h"
#include "vars.h"

namespace kelo {

namespace {

using i64 = std::int64_t;
using i128 = __int128;

inline const gd& first(const poly& P) { return P.getpol(0); }
inline const gd& last(const poly& P) { return P.getpol(static_cast<int>(P.getn()) - 1); }
inline const gd& at(const poly& P, unsigned int i) { return P.getpol(static_cast<int>(i)); }

inline i64 wide(exponent x) { return static_cast<i64>(x); }

using exact::ceil_div;
using exact::compare_slopes;
using exact::floor_div;

// The values of a staircase: NEG (nothing reached), POS (+infinity), and
// finite values kept well inside [NEG, POS] (far past the 32-bit range).
constexpr i64 NEG = INT64_MIN / 4;
constexpr i64 POS = INT64_MAX / 4;
constexpr i64 FAR = POS / 2;

i64 saturate(i128 v) { return v > FAR ? FAR : (v < -FAR ? -FAR : static_cast<i64>(v)); }

// One corner (g, d) of a staircase, in 64 bits.
struct corner {
  i64 g, d;
};

// A staircase with strictly increasing corners: the corners of `head`, then
// `copies` copies of the pattern `pat` (g span below rg, d span below rd),
// the c-th shifted by (c rg, c rd); `copies` may be unbounded.  Built from a
// polynomial in simple form or from a series in canonical form, which keep
// that order.
struct staircase {
  std::vector<corner> head, pat;
  i64 rg = 0, rd = 0, copies = 0;

  static constexpr i64 unbounded = INT64_MAX;

  static i64 dvalue(exponent d) { return d == plus_infinity ? POS : (d == minus_infinity ? NEG : d); }
  static i64 gvalue(exponent g) { return g == minus_infinity ? NEG : g; }

  static void load(std::vector<corner>& out, const poly& P) {
    for (unsigned int i = 0; i < P.getn(); ++i) {
      const gd& m = at(P, i);
      if (m.getg() == plus_infinity || m.getd() == minus_infinity) continue;  // of value zero
      out.push_back({gvalue(m.getg()), dvalue(m.getd())});
    }
  }

  static staircase of(const poly& P) {
    staircase s;
    load(s.head, P);
    return s;
  }

  // The series (p, q, r), canonical with a proper period; `with_p` false
  // leaves out the transient, `count` limits the copies of q.
  static staircase of(const serie& s, bool with_p = true, i64 count = unbounded) {
    staircase st;
    if (with_p) load(st.head, s.getp());
    load(st.pat, s.getq());
    st.rg = s.getr().getg();
    st.rd = s.getr().getd();
    st.copies = st.pat.empty() ? 0 : count;
    return st;
  }

  i64 begin() const {
    if (!head.empty()) return head.front().g;
    return copies > 0 ? pat.front().g : POS;
  }

  // The copy that holds g (g at or after the pattern's start), capped to the
  // last copy.
  i64 copy_of(i64 g) const {
    const i64 c = floor_div(g - pat.front().g, rg);
    return c < copies ? c : copies - 1;
  }

  // D(g): the largest d of a corner at or before g.
  i64 value(i64 g) const {
    if (copies > 0 && g >= pat.front().g) {
      const i64 c = copy_of(g);
      const i64 shift = static_cast<i64>(static_cast<i128>(c) * rg);
      const i64 off = g - shift;
      auto it = std::upper_bound(pat.begin(), pat.end(), off, [](i64 x, const corner& k) { return x < k.g; });
      return saturate(static_cast<i128>((it - 1)->d) + static_cast<i128>(c) * rd);
    }
    auto it = std::upper_bound(head.begin(), head.end(), g, [](i64 x, const corner& k) { return x < k.g; });
    return it == head.begin() ? NEG : (it - 1)->d;
  }

  // The g of the first corner after g, POS when there is none.
  i64 next(i64 g) const {
    if (!head.empty() && g < head.back().g) {
      auto it = std::upper_bound(head.begin(), head.end(), g, [](i64 x, const corner& k) { return x < k.g; });
      return it->g;
    }
    if (copies == 0) return POS;
    if (g < pat.front().g) return pat.front().g;
    const i64 c = floor_div(g - pat.front().g, rg);
    if (c >= copies) return POS;
    const i64 shift = static_cast<i64>(static_cast<i128>(c) * rg);
    auto it = std::upper_bound(pat.begin(), pat.end(), g - shift, [](i64 x, const corner& k) { return x < k.g; });
    if (it != pat.end()) return it->g + shift;
    return c + 1 < copies ? pat.front().g + shift + rg : POS;
  }
};

// The corners of the pointwise minimum of X and Y at the g below g_end, in
// order, each handed to sink.one(k).  From one corner the minimum next rises
// where both staircases are above its value: at once for the higher one, at
// its next corner for a staircase at that value.  Where one staircase Z
// stays below the level w of the other, W, for whole copies of its pattern,
// those copies c0 .. c1 are handed at once (sink.copies(Z, c0, c1)): each of
// their corners is one of the minimum, since W keeps its level up to its
// next corner.  So the walk costs what the two staircases hold, not what
// the minimum holds.
template <typename Sink>
void walk_meet(const staircase& X, const staircase& Y, i64 g_end, Sink& sink) {
  i64 g = std::max(X.begin(), Y.begin());
  while (g < g_end && g < POS) {
    const i64 x = X.value(g), y = Y.value(g);
    if (x != y) {
      const staircase& Z = x < y ? X : Y;
      const staircase& W = x < y ? Y : X;
      const i64 w = std::max(x, y);
      if (Z.copies > 0 && g >= Z.pat.front().g && (g - Z.pat.front().g) % Z.rg == 0) {
        // g starts copy c0 of Z's pattern; c1 is the last copy that ends
        // before W's next corner (and g_end) with its last d below w.
        const i64 c0 = (g - Z.pat.front().g) / Z.rg;
        const corner& pl = Z.pat.back();
        i128 c1 = Z.copies - 1;
        c1 = std::min(c1, i128{ceil_div(i128{std::min(W.next(g), g_end)} - pl.g, i128{Z.rg})} - 1);
        if (w < POS) c1 = std::min(c1, i128{ceil_div(i128{w} - pl.d, i128{Z.rd})} - 1);
        if (c0 < Z.copies && c1 >= c0) {
          const i64 last = static_cast<i64>(c1);
          sink.copies(Z, c0, last);
          g = last + 1 < Z.copies ? saturate(i128{Z.pat.front().g} + (i128{last} + 1) * Z.rg) : POS;
          continue;
        }
      }
    }
    const i64 v = std::min(x, y);
    sink.one({g, v});
    if (v >= POS) break;
    const i64 tx = x > v ? g : X.next(g);
    const i64 ty = y > v ? g : Y.next(g);
    g = std::max(tx, ty);
  }
}

// Corner j of copy c of Z's pattern.
corner pattern_corner(const staircase& Z, std::size_t j, i64 c) {
  const corner& k = Z.pat[j];
  return {saturate(i128{k.g} + i128{c} * Z.rg), saturate(i128{k.d} + i128{c} * Z.rd)};
}

// The corners of the pointwise minimum of X and Y at the g below g_end, in
// order.
std::vector<corner> meet_corners(const staircase& X, const staircase& Y, i64 g_end) {
  struct {
    std::vector<corner> out;
    void one(const corner& k) { out.push_back(k); }
    void copies(const staircase& Z, i64 c0, i64 c1) {
      for (i64 c = c0; c <= c1; ++c)
        for (std::size_t j = 0; j < Z.pat.size(); ++j) one(pattern_corner(Z, j, c));
    }
  } list;
  walk_meet(X, Y, g_end, list);
  return std::move(list.out);
}

// The polynomial of these corners (the zero polynomial when there are none);
// each exponent must be storable.
poly corners_poly(const std::vector<corner>& v) {
  if (v.empty()) return poly();
  std::vector<gd> m;
  m.reserve(v.size());
  for (const corner& k : v)
    m.push_back(gd(exact::narrow(k.g), k.d >= POS ? plus_infinity : exact::narrow(k.d)));
  return poly(static_cast<unsigned int>(m.size()), m.data());
}

// The corners of a walk, counted, with the first, the last and the last
// finite one (the corners increase, so these bound every exponent).
struct corner_count {
  std::uint64_t n = 0;
  std::optional<corner> front, back, back_finite;

  void one(const corner& k) {
    n = n + 1;
    if (!front) front = k;
    back = k;
    if (k.d < POS) back_finite = k;
  }
  void copies(const staircase& Z, i64 c0, i64 c1) {
    const std::uint64_t whole = static_cast<std::uint64_t>(c1 - c0) + 1;
    const std::uint64_t size = Z.pat.size();
    n = whole > (UINT64_MAX - n) / size ? UINT64_MAX : n + whole * size;
    if (!front) front = pattern_corner(Z, 0, c0);
    back = back_finite = pattern_corner(Z, Z.pat.size() - 1, c1);
  }
  // Throws taille_incorrecte(2) unless every corner converts to a stored
  // monomial.
  void require_storable() const {
    for (const auto& k : {front, back})
      if (k) exact::narrow(k->g);
    for (const auto& k : {front, back_finite})
      if (k && k->d < POS) exact::narrow(k->d);
  }
};

// The corners of a walk written out as monomials.
struct corner_writer {
  gd* out;

  void one(const corner& k) {
    *out++ = gd(exact::narrow(k.g), k.d >= POS ? plus_infinity : exact::narrow(k.d));
  }
  void copies(const staircase& Z, i64 c0, i64 c1) {
    for (i64 c = c0; c <= c1; ++c)
      for (std::size_t j = 0; j < Z.pat.size(); ++j) one(pattern_corner(Z, j, c));
  }
};

// corners_poly(meet_corners(X, Y, g_end)), with its outcomes, but with the
// corners counted first: their exponents are tested, then (when their
// number passes the build's copy limit) first_limit() is called, then the
// copy limit is applied, before any corner is formed; they are then written
// in one allocation (mem_limite(1) without storage, as a copy).
template <typename FirstLimit>
poly meet_poly(const staircase& X, const staircase& Y, i64 g_end, FirstLimit first_limit) {
  corner_count count;
  walk_meet(X, Y, g_end, count);
  if (count.n == 0) return poly();
  count.require_storable();
  if (passes_copy_limit(count.n)) first_limit();
  require_within_copy_limit(count.n);
  monomial_buffer w(raw_monomials(static_cast<std::size_t>(count.n)));
  if (!w) throw mem_limite(1);
  corner_writer writer{w.get()};
  walk_meet(X, Y, g_end, writer);
  return poly(static_cast<unsigned int>(count.n), w.get());
}

// The monomial r^c = (r.g c, r.d c) for a period, exact (c may be negative).
gd power(const gd& r, i64 c) {
  return gd(exact::narrow(saturate(static_cast<i128>(c) * r.getg())),
            exact::narrow(saturate(static_cast<i128>(c) * r.getd())));
}

// Throws taille_incorrecte(2) unless every finite exponent of A less the
// finite exponent of m (g with g, d with d) is storable: then the quotient
// of A by m is exact.
void require_exact_quotient(const poly& A, const gd& m) {
  const exact::finite_span a = exact::span_of(A);
  auto check = [](i64 lo, i64 hi, exponent x) {
    if (lo > hi || !exact::finite(x)) return;
    if (!exact::storable(lo - x) || !exact::storable(hi - x)) exact::out_of_range();
  };
  check(a.g_lo, a.g_hi, m.getg());
  check(a.d_lo, a.d_hi, m.getd());
}

// A series shifted by a monomial (m (x) s) must keep exact exponents.
void require_exact_shift(const serie& s, const gd& m) {
  exact::require_exact_product(s.getp(), m);
  exact::require_exact_product(s.getq(), m);
}

// The monomial quotient op(a, b) (frac or Dualfrac) with its sentinel rules,
// where a difference of two finite exponents is exact.  A quotient of value
// zero is epsilon whatever its other exponent.
template <typename Op>
gd exact_quotient(const gd& a, const gd& b, Op op) {
  const gd w = op(a, b);
  const bool g_exact = exact::finite(a.getg()) && exact::finite(b.getg());
  const bool d_exact = exact::finite(a.getd()) && exact::finite(b.getd());
  const i64 g = g_exact ? wide(a.getg()) - b.getg() : w.getg();
  const i64 d = d_exact ? wide(a.getd()) - b.getd() : w.getd();
  const bool zero = (!g_exact && g == plus_infinity) || (!d_exact && d == minus_infinity);
  if ((g_exact && !exact::storable(g)) || (d_exact && !exact::storable(d))) {
    if (zero) return epsilon;
    exact::out_of_range();
  }
  return gd(static_cast<exponent>(g), static_cast<exponent>(d));
}

// The zero series and the Top series, flagged canonical.
serie zero_series() {
  serie s;
  serie_internal::set(s, poly(), poly(), gd(0, 0), 1);
  return s;
}

serie top_series() {
  serie s;
  serie_internal::set(s, poly(), poly(Top), gd(0, 0), 1);
  return s;
}

// The series (p, q, r) with its fields set directly and the given flag.
serie make_series(const poly& p, const poly& q, const gd& r, int flag) {
  serie s;
  serie_internal::set(s, p, q, r, flag);
  return s;
}

// The series of the polynomial X split by hand: q = {X[last]}, p = X less its
// last monomial ({epsilon} when X has one), period r, flagged canonical.
serie split_polynomial(const poly& X, const gd& r) {
  poly p(X);
  poly q(last(X));
  p.pop();
  return make_series(p, q, r, 1);
}

// The series assigned from the polynomial X (a vertical tail when X ends
// with d = +inf, else a polynomial series), flagged canonical.
serie from_poly(const poly& X) {
  serie s;
  s = X;
  return s;
}

inline bool is_zero(const serie& s) { return first(s.getq()).getg() == plus_infinity; }
inline bool is_top(const serie& s) { return first(s.getq()).getg() == minus_infinity; }

// True when the stored p and q of s (flagged canonical, proper period) form
// one staircase: p and q strictly increasing, p's last strictly before q's
// first, q within one period.  The walks of the meet rely on it.
bool is_staircase(const serie& s) {
  const gd& r = s.getr();
  auto increasing = [](const poly& P) {
    for (unsigned int i = 1; i < P.getn(); ++i)
      if (!(at(P, i - 1).getg() < at(P, i).getg() && at(P, i - 1).getd() < at(P, i).getd())) return false;
    return true;
  };
  const poly& p = s.getp();
  const poly& q = s.getq();
  if (q.getn() == 0 || !increasing(q) || !increasing(p)) return false;
  for (unsigned int i = 0; i < q.getn(); ++i)
    if (!exact::finite(at(q, i).getg()) || !exact::finite(at(q, i).getd())) return false;
  if (wide(last(q).getg()) - first(q).getg() >= r.getg() || wide(last(q).getd()) - first(q).getd() >= r.getd())
    return false;
  if (p.getn() == 0 || first(p) == epsilon) return p.getn() <= 1;
  return last(p).getg() < first(q).getg() && last(p).getd() < first(q).getd();
}

// s itself when it is such a staircase, else its canonical form in `copy`
// (same value; s is left as it is).
const serie& as_staircase(const serie& s, std::optional<serie>& copy) {
  if (is_staircase(s)) return s;
  serie& c = copy.emplace(s);
  serie_internal::set_canonise(c, 0);
  c.canon();
  return c;
}

// q (x) r^c of a pattern, exact.
poly shifted_pattern(const poly& q, const gd& r, i64 c) {
  poly copy(q);
  return exact::otimes(copy, power(r, c));
}

// The residuation of s by m monomial by monomial, with the monomial
// operation `op` (frac or Dualfrac), s read as stored.
template <typename Op>
serie divide_by_monomial(const serie& s, const gd& m, Op op) {
  serie result;
  std::optional<poly> zero_p, zero_q;  // stand-ins, built only for an empty part
  const poly& sp = s.getp().getn() == 0 ? zero_p.emplace() : s.getp();
  const poly& sq = s.getq().getn() == 0 ? zero_q.emplace() : s.getq();
  poly p, q;
  p = exact_quotient(first(sp), m, op);  // kept even when it is epsilon
  for (unsigned int i = 1; i < sp.getn(); ++i) p.add(exact_quotient(at(sp, i), m, op));
  q = exact_quotient(first(sq), m, op);
  for (unsigned int i = 1; i < sq.getn(); ++i) q.add(exact_quotient(at(sq, i), m, op));
  // A part of one monomial keeps the simple flag of the monomial assignment;
  // clear it so that canon() brings a quotient such as (g, -inf) to simple
  // form (the zero polynomial) instead of keeping it as a pattern.
  for (poly* part : {&p, &q})
    if (part->getn() == 1) {
      const gd only = part->getpol(0);
      part->init(1, &only, 1);
    }
  serie_internal::set(result, p, q, s.getr(), 0);
  result.canon();
  return result;
}

// The quotient frac(A, m) of polynomials, exact.
poly exact_frac(poly& A, const gd& m) {
  require_exact_quotient(A, m);
  return frac(A, m);
}

// The quotient frac(A, B) of polynomials, exact.
poly exact_frac(poly& A, poly& B) {
  for (unsigned int i = 0; i < B.getn(); ++i) require_exact_quotient(A, at(B, i));
  return frac(A, B);
}

// m (x) s, exact.
serie exact_shift(const gd& m, serie& s) {
  s.canon();
  require_exact_shift(s, m);
  return otimes(m, s);
}

// A canonical series of one monomial: p = {epsilon} and q = {m}, with the
// period (0, 0), or (0, +inf) when m is vertical (m = (g, +inf)).
bool is_one_monomial(const serie& s) {
  if (!(first(s.getp()) == epsilon) || s.getp().getn() != 1 || s.getq().getn() != 1) return false;
  const gd& r = s.getr();
  return r == gd(0, 0) || (r == gd(0, plus_infinity) && first(s.getq()).getd() == plus_infinity);
}

// The restricted odot of a canonical single monomial m by a series s2: the
// monomials (m.g + g, min(m.d, d)) of s2's monomials (g, d), that is
// gamma^(m.g) (x) inf(s2, gamma^g0 delta^(m.d)) with g0 the least g of s2.
// As the monomial odot gives it, an epsilon on either side gives the zero
// series, and otherwise a Top on either side the Top series.
serie monomial_odot(const gd& m, serie& s2) {
  s2.canon();
  if (m.getg() == plus_infinity || m.getd() == minus_infinity || is_zero(s2)) return zero_series();
  if (m.getg() == minus_infinity || is_top(s2)) return top_series();
  const poly& p2 = s2.getp();
  const exponent g0 = first(p2) == epsilon ? first(s2.getq()).getg() : first(p2).getg();
  serie cut = inf(s2, gd(g0, m.getd()));
  return exact_shift(gd(m.getg(), 0), cut);
}

// The number of powers e, r, r^2, ... of the period of s (proper) up to the
// first whose copy of the pattern starts above d: the powers that a meet of
// s's periodic part with a polynomial ending at d multiplies the pattern by.
std::uint64_t powers_up_to(i64 d, const serie& s) {
  const i64 reach = d - first(s.getq()).getd();
  return reach < 0 ? 1 : static_cast<std::uint64_t>(reach / s.getr().getd()) + 2;
}

// For the minimum of the staircases X and Y below g_end, where B, one of the
// two, has its pattern at or below both from g_end on: the first copy of
// B's pattern that starts after the last g below g_end where the minimum is
// below that pattern (0 when there is none).  On each run of the
// minimum from one corner to the next, its value v is constant and B only
// rises, so the run is below B somewhere when B at its last g passes v;
// whole copies of the other staircase below a level of B are such runs.
i64 copies_before_cut(const staircase& X, const staircase& Y, const staircase& B, i64 g_end) {
  struct {
    const staircase& b;
    i64 g = NEG, v = NEG;  // the run being walked
    std::optional<i64> cut;
    void close(i64 end) {
      if (end > g && end - 1 >= b.pat.front().g && b.value(end - 1) > v) cut = end - 1;
    }
    void one(const corner& k) {
      close(k.g);
      g = k.g;
      v = k.d;
    }
    void copies(const staircase& Z, i64 c0, i64 c1) {
      one(pattern_corner(Z, 0, c0));
      const corner last = pattern_corner(Z, Z.pat.size() - 1, c1);
      if (&Z != &b && (c1 > c0 || Z.pat.size() > 1)) cut = std::max<i64>(cut.value_or(NEG), last.g - 1);
      g = last.g;
      v = last.d;
    }
  } runs{B};
  runs.g = B.pat.front().g;
  walk_meet(X, Y, g_end, runs);
  if (runs.v < POS) runs.close(g_end);
  if (!runs.cut || *runs.cut < B.pat.front().g) return 0;
  return floor_div(*runs.cut - B.pat.front().g, B.rg) + 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Greatest lower bound

// The meet of a series and a polynomial.  P is brought to simple form and s
// to canonical form in place (values unchanged).  P zero or s zero: the zero
// series; P Top: a copy of s; s Top: the series of P.  Otherwise the result
// is canonical: a polynomial series when s is one or P ends at a finite d.
serie inf(serie& s, poly& P0) {
  std::optional<poly> zero;
  poly& P = nonempty(P0, zero);
  P.simpli();
  s.canon();

  if (first(P) == epsilon || is_zero(s)) return zero_series();
  if (first(P).getg() == minus_infinity) return s;
  if (is_top(s)) return from_poly(P);

  const gd r = s.getr();
  if (r == gd(0, 0) || r.getd() == plus_infinity) {
    // A polynomial or a vertical tail: the meet of two polynomials, a
    // vertical tail again when the meet still ends vertically.
    poly sum = oplus(s.getp(), s.getq());
    poly X = inf(sum, P);
    const bool vertical = r.getd() == plus_infinity && last(X).getd() == plus_infinity;
    return split_polynomial(X, vertical ? gd(0, plus_infinity) : gd(0, 0));
  }

  // A proper period: the minimum of the two staircases.
  std::optional<serie> holder;
  const serie& S = as_staircase(s, holder);
  const staircase st = staircase::of(S);
  const staircase sp = staircase::of(P);
  const gd& tail = last(P);

  if (tail.getd() != plus_infinity) {
    // P ends at a finite d, which bounds the meet: a polynomial, whose
    // corners end where s passes that d.  The meet is that of P with the
    // product of the pattern by e + r + ... + r^k, k the last power whose
    // copy of the pattern starts at a d up to P's last: where the corners
    // pass the copy limit, that product's own limit acts first.
    const i64 reach = wide(tail.getd()) - first(S.getq()).getd();
    const std::uint64_t powers = reach < 0 ? 1 : static_cast<std::uint64_t>(reach / r.getd()) + 2;
    return from_poly(meet_poly(st, sp, POS, [&] { require_within_product_limit(powers, S.getq().getn()); }));
  }

  // P ends with the vertical (G, +inf), above which s passes unchanged.  The
  // meet is s from the last point where s is above P on: the copies of the
  // pattern that start after that point continue unchanged, the corners
  // before form the transient.
  const unsigned int n = P.getn();
  std::optional<i64> cut;
  for (unsigned int i = n - 1; i-- > 0 && !cut;) {
    const i64 end = at(P, i + 1).getg();
    if (st.value(end - 1) > at(P, i).getd()) cut = end - 1;
  }
  if (!cut && st.begin() < first(P).getg()) cut = wide(first(P).getg()) - 1;
  const i64 q0 = first(S.getq()).getg();
  const i64 c = cut && *cut >= q0 ? floor_div(*cut - q0, r.getg()) + 1 : 0;
  const i64 start = saturate(static_cast<i128>(c) * r.getg() + q0);
  poly p = meet_poly(st, sp, start, [] {});
  poly rest = shifted_pattern(S.getq(), r, c);
  serie result = make_series(p, rest, r, 0);
  result.canon();
  return result;
}

// The same with the operands exchanged.
serie inf(poly& P, serie& s) { return inf(s, P); }

// The meet with the one-monomial polynomial {m}; s is canonicalised in place.
serie inf(const gd& m, serie& s) {
  poly P;
  P = m;
  return inf(s, P);
}

// The same with the operands exchanged.
serie inf(serie& s, const gd& m) {
  poly P;
  P = m;
  return inf(s, P);
}

// The meet of two series, s1 then s2 canonicalised in place.  A zero operand
// gives the zero series (before any Top); a Top operand returns a copy of the
// other one as it is stored.  Otherwise the result is canonical.
serie inf(serie& s1, serie& s2) {
  s1.canon();
  s2.canon();

  if (is_zero(s1) || is_zero(s2)) return zero_series();
  if (is_top(s1)) return s2;
  if (is_top(s2)) return s1;

  const gd r1 = s1.getr(), r2 = s2.getr();

  // Polynomials and vertical tails: the meet of two polynomials.
  if (r1.getg() == 0 && r2.getg() == 0) {
    poly sum1 = oplus(s1.getp(), s1.getq());
    poly sum2 = oplus(s2.getp(), s2.getq());
    poly X = inf(sum1, sum2);
    const bool vertical = r1.getd() == plus_infinity && r2.getd() == plus_infinity;
    return split_polynomial(X, vertical ? gd(0, plus_infinity) : gd(0, 0));
  }
  if (r1.getg() == 0) {
    poly sum1 = oplus(s1.getp(), s1.getq());
    return inf(s2, sum1);
  }
  if (r2.getg() == 0) {
    poly sum2 = oplus(s2.getp(), s2.getq());
    return inf(s1, sum2);
  }

  std::optional<serie> holder1, holder2;
  const serie& S1 = as_staircase(s1, holder1);
  const serie& S2 = as_staircase(s2, holder2);

  const int order = compare_slopes(r1, r2);
  if (order != 0) {
    // Different slopes: A has the smaller one.  Past k periods of B, B's
    // copies lie below A's pattern, so the meet is B's pattern from there
    // on.  It is B's pattern already from the first copy of B that starts
    // after the last point where the minimum of the two whole staircases is
    // below B's pattern; the corners of the minimum before that copy form
    // the transient.  So the copies of B that the meet keeps as they are,
    // however many, are not formed.
    const serie& A = order > 0 ? S2 : S1;
    const serie& B = order > 0 ? S1 : S2;
    const gd ra = A.getr(), rb = B.getr();
    const gd a0 = first(A.getq()), b0 = first(B.getq());
    const i128 num = static_cast<i128>(ra.getg()) * (wide(ra.getd()) + last(B.getq()).getd() - a0.getd()) +
                     static_cast<i128>(wide(a0.getg()) - b0.getg()) * ra.getd();
    const i128 den = static_cast<i128>(ra.getd()) * rb.getg() - static_cast<i128>(rb.getd()) * ra.getg();
    const i128 a = ceil_div(num, den);
    const i128 b = ceil_div(static_cast<i128>(wide(a0.getg()) - b0.getg()), static_cast<i128>(rb.getg()));
    const i64 k = saturate(std::max<i128>({a, b, 0}));

    // B's pattern from copy k on, which the meet's own pattern is at or
    // before, must be storable.
    exact::narrow(k);
    for (const gd& m : {first(B.getq()), last(B.getq())}) {
      exact::narrow(saturate(i128{m.getg()} + i128{k} * rb.getg()));
      exact::narrow(saturate(i128{m.getd()} + i128{k} * rb.getd()));
    }
    const staircase x = staircase::of(S1), y = staircase::of(S2);
    const i64 end_k = saturate(i128{b0.getg()} + i128{k} * rb.getg());
    const i64 c = copies_before_cut(x, y, &B == &S1 ? x : y, end_k);
    const i64 start = saturate(i128{b0.getg()} + i128{c} * rb.getg());
    // The products that the meet stands for, in the order they are met: the
    // periodic part of each series by the powers of its period up to the
    // other's transient, B's pattern by e + B.r + ... + B.r^(k-1), and A's
    // pattern by the powers up to the last of those copies; each product's
    // limit, then the copy of what it holds.
    auto products = [&] {
      auto product = [](std::uint64_t powers, std::uint64_t pattern) {
        require_within_product_limit(powers, pattern);
        require_within_copy_limit(static_cast<std::uint64_t>(std::min<unsigned __int128>(
            static_cast<unsigned __int128>(powers) * pattern, UINT64_MAX)));
      };
      for (const auto& [P, Q] : {std::pair<const serie*, const serie*>{&S1, &S2}, {&S2, &S1}})
        if (!(first(P->getp()) == epsilon) && last(P->getp()).getd() != plus_infinity)
          product(powers_up_to(last(P->getp()).getd(), *Q), Q->getq().getn());
      const std::uint64_t kept = static_cast<std::uint64_t>(std::max<i64>(k, 1));
      product(kept, B.getq().getn());
      const i128 last_d = i128{last(B.getq()).getd()} + (i128{kept} - 1) * rb.getd();
      product(powers_up_to(saturate(last_d), A), A.getq().getn());
    };
    poly before = meet_poly(x, y, start, products);
    serie result = make_series(before, shifted_pattern(B.getq(), rb, c), rb, 0);
    result.canon();
    return result;
  }

  // Equal slopes.  The transients meet each other and the other series'
  // periodic part.
  poly W = inf(s1.getp(), s2.getp());
  serie periodic2 = make_series(poly(), s2.getq(), r2, 1);
  serie periodic1 = make_series(poly(), s1.getq(), r1, 1);
  serie M1 = inf(periodic2, s1.getp());
  serie M2 = inf(periodic1, s2.getp());
  serie M = oplus(M1, M2);
  M = oplus(W, M);

  // One periodic part above the other from the upper one's
  // start on: the minimum is the lower one from its first copy at or after
  // that start, and before it the corners of the minimum of the two; the
  // common period is not formed.
  if (const int upper = periodic::upper(S1.getq(), r1, S2.getq(), r2)) {
    const serie& H = upper == 1 ? S1 : S2;
    const serie& Lo = upper == 1 ? S2 : S1;
    const gd rl = Lo.getr();
    const i64 start = first(H.getq()).getg(), lo0 = first(Lo.getq()).getg();
    const i64 c = std::max<i64>(0, ceil_div(start - lo0, wide(rl.getg())));
    const staircase sh = staircase::of(H, false);
    const staircase sl = staircase::of(Lo, false);
    const poly before = corners_poly(meet_corners(sh, sl, lo0 + c * rl.getg()));
    serie L = c == 0 ? make_series(before, Lo.getq(), rl, 0) : make_series(before, shifted_pattern(Lo.getq(), rl, c), rl, 0);
    serie result = oplus(L, M);
    result.canon();
    return result;
  }

  // Equal slopes otherwise: both patterns repeat with the common period R,
  // and so does their minimum, from where both have started.  One common
  // period of it is the pattern of the meet of the periodic parts.
  const gd R(exact::lcm(r1.getg(), r2.getg()), exact::lcm(r1.getd(), r2.getd()));
  const staircase sq1 = staircase::of(S1, false);
  const staircase sq2 = staircase::of(S2, false);
  const i64 g0 = std::max(sq1.begin(), sq2.begin());
  poly m = corners_poly(meet_corners(sq1, sq2, g0 + R.getg()));
  serie L = make_series(poly(), m, R, 0);
  serie result = oplus(L, M);
  result.canon();
  return result;
}

// ---------------------------------------------------------------------------
// Residuation

// The residuation s / m, monomial by monomial with the period kept; s is read
// as stored (not canonicalised).  The result is canonicalised; by epsilon it
// is the Top series.
serie frac(serie& s, const gd& m) {
  return divide_by_monomial(s, m, [](const gd& a, const gd& b) { return frac(a, b); });
}

// The dual residuation of s by m, built like frac(s, m) with the monomial
// dual residuation; s is read as stored.
serie Dualfrac(serie& s, const gd& m) {
  return divide_by_monomial(s, m, [](const gd& a, const gd& b) { return Dualfrac(a, b); });
}

// The residuation by the series of the polynomial P (a vertical tail when P
// ends at d = +inf); P is not changed, s is canonicalised in place.
serie frac(serie& s, poly& P) {
  serie T;
  T = P;
  return frac(s, T);
}

namespace {

// The residuation of two series with proper periods, read on staircases.  The
// quotient by the divisor's pattern and period is F = s1 / r2*, F(h) = min
// over j >= 0 of D1(h + j r2.g) - j r2.d: the greatest staircase below s1
// that rises by r2.d or more over every r2.g.  The result is then the
// pointwise minimum of s1 / m over the monomials m of s2's transient and of
// F / m over those of its pattern, each a staircase read shifted, walked
// corner by corner over its transient and two of its periods.

// One staircase of such a minimum: a staircase read shifted, h -> D(h + dg)
// - dd, when `st` is set; otherwise a step of one corner per period (rg,
// rd), h -> d - rd floor((a - 1 - h) / rg), which is d on [a - rg, a), and
// POS from `end` on.
struct term {
  const staircase* st = nullptr;
  i64 dg = 0, dd = 0;
  i64 a = 0, d = 0, rg = 1, rd = 0, end = POS;

  static term shifted(const staircase& s, i64 dg, i64 dd) {
    term t;
    t.st = &s;
    t.dg = dg;
    t.dd = dd;
    return t;
  }
  static term step(i64 a, i64 d, i64 rg, i64 rd, i64 end) {
    term t;
    t.a = a;
    t.d = d;
    t.rg = rg;
    t.rd = rd;
    t.end = end;
    return t;
  }

  // The first g where the value is above NEG.
  i64 begin() const {
    if (!st) return -POS;
    const i64 b = st->begin();
    return b >= POS ? POS : b - dg;
  }
  i64 value(i64 h) const {
    if (st) {
      const i64 v = st->value(h + dg);
      return v == NEG || v == POS ? v : saturate(static_cast<i128>(v) - dd);
    }
    if (h >= end) return POS;
    return saturate(static_cast<i128>(d) - static_cast<i128>(rd) * floor_div(a - 1 - h, rg));
  }
  // The g of the first corner after h, POS when there is none.
  i64 next(i64 h) const {
    if (st) {
      const i64 n = st->next(h + dg);
      return n >= POS ? POS : n - dg;
    }
    if (h >= end) return POS;
    const i128 k = floor_div(a - 1 - h, rg);
    return std::min<i64>(end, saturate(static_cast<i128>(a) - k * rg));
  }
};

// The corners of the pointwise minimum of the terms at the g in [from, to),
// the first at `from` (or where every term has started, when later) whether
// the minimum rises there or not.  From one corner the minimum next rises
// where every term at its value has passed its next corner.
std::vector<corner> min_corners(const std::vector<term>& T, i64 from, i64 to) {
  std::vector<corner> out;
  i64 g = from;
  for (const term& t : T) g = std::max(g, t.begin());
  std::vector<i64> v(T.size());
  while (g < to && g < POS) {
    i64 low = POS;
    for (std::size_t i = 0; i < T.size(); ++i) low = std::min(low, v[i] = T[i].value(g));
    if (out.empty() || low > out.back().d) out.push_back({g, low});
    if (low >= POS) break;
    i64 next = g;
    for (std::size_t i = 0; i < T.size(); ++i)
      if (v[i] == low) next = std::max(next, T[i].next(g));
    g = next;
  }
  return out;
}

// F = s / r* for a canonical staircase s with a proper period and a period r
// of the same slope.  With r.g = b gcd and s.r.g = a gcd (a, b coprime),
// the points h + j r.g, j >= 0, that reach s's pattern meet every g of h's
// class modulo gcd, and D(x) - (x - h) slope depends on x only through
// x - q0 modulo s.r.g: so F is, from the pattern's start q0 on, periodic with
// (gcd(s.r.g, r.g), gcd(s.r.d, r.d)), the minimum over the corner intervals
// [a_i, a_i+1) of the pattern (value d_i) of the steps d_i - t floor((a_i+1
// - 1 - h) / gcd) of that period.  Before q0 the transient's corner
// intervals [b_i, b_i+1) (value e_i) add their steps e_i - r.d floor((b_i+1
// - 1 - h) / r.g), up to b_i+1.  Each step reads D at the last point of its
// interval of h's class, which is at least D there.
staircase star_quotient_same_slope(const staircase& s, i64 nu2, i64 tau2) {
  const i64 gcd_g = std::gcd(s.rg, nu2);
  const i64 t = s.rd / (s.rg / gcd_g);
  const i64 q0 = s.pat.front().g;
  std::vector<term> T;
  for (std::size_t i = 0; i < s.pat.size(); ++i) {
    const i64 a = i + 1 < s.pat.size() ? s.pat[i + 1].g : q0 + s.rg;
    T.push_back(term::step(a, s.pat[i].d, gcd_g, t, POS));
  }
  staircase F;
  F.rg = gcd_g;
  F.rd = t;
  F.copies = staircase::unbounded;
  F.pat = min_corners(T, q0, q0 + gcd_g);
  if (!s.head.empty()) {
    for (std::size_t i = 0; i < s.head.size(); ++i) {
      const i64 b = i + 1 < s.head.size() ? s.head[i + 1].g : q0;
      T.push_back(term::step(b, s.head[i].d, nu2, tau2, b));
    }
    F.head = min_corners(T, s.head.front().g, q0);
  }
  return F;
}

// F = s / r* for a canonical staircase s with a proper period and a period r
// of a smaller slope.  F is periodic with s.r from the pattern's start q0 on
// and the minimum of the copies D(h + j r.g) - j r.d for j below J: past the
// b copies that can reach s's transient, a copy c0 = s.r.g / gcd(s.r.g, r.g)
// later lies above the earlier one (the common period carries s up by more
// than r), and a copy j lies above D(h) itself once j times the difference
// of the slopes passes two periods of s and the rise of s over its
// transient.  `copies` holds the staircases the terms read.
staircase star_quotient_faster(const staircase& s, i64 nu2, i64 tau2) {
  const i64 nu1 = s.rg, tau1 = s.rd;
  const i64 q0 = s.pat.front().g;
  const i64 start = s.begin();
  const i64 b = ceil_div(q0 - start, nu2);
  const i64 c0 = nu1 / std::gcd(nu1, nu2);
  const i128 gap = static_cast<i128>(nu2) * tau1 - static_cast<i128>(tau2) * nu1;  // > 0
  const i128 above = ceil_div(2 * static_cast<i128>(tau1) * nu1 + static_cast<i128>(q0 - start) * tau1, gap);
  const i64 J = static_cast<i64>(std::min<i128>(static_cast<i128>(b) + c0, std::max<i128>(b, above)));
  std::vector<term> T;
  T.reserve(static_cast<std::size_t>(std::max<i64>(J, 1)));
  for (i64 j = 0; j < std::max<i64>(J, 1); ++j)
    T.push_back(term::shifted(s, static_cast<i64>(static_cast<i128>(j) * nu2),
                              static_cast<i64>(static_cast<i128>(j) * tau2)));
  staircase F;
  F.rg = nu1;
  F.rd = tau1;
  F.copies = staircase::unbounded;
  if (start < q0) F.head = min_corners(T, start, q0);
  F.pat = min_corners(T, q0, q0 + nu1);
  return F;
}

// s1 / s2 for two canonical series with proper periods, s1 of a slope (r.d
// per r.g) at least s2's: the minimum of s1 / m over s2's transient and of
// F / m over its pattern.  From the point where every term repeats (with
// s1's period, or F's when s2 has no transient) the first corner starts the
// pattern; the series is then canonicalised.
serie residuation_of_periodic(const serie& s1, const serie& s2) {
  const staircase S = staircase::of(s1);
  const i64 nu2 = s2.getr().getg(), tau2 = s2.getr().getd();
  const staircase F = exact::compare_slopes(s1.getr(), s2.getr()) == 0 ? star_quotient_same_slope(S, nu2, tau2)
                                                                       : star_quotient_faster(S, nu2, tau2);
  const i64 q0 = S.pat.front().g;
  std::vector<term> T;
  i64 repeats = -POS;
  auto add = [&](const staircase& st, const poly& P) {
    for (unsigned int i = 0; i < P.getn(); ++i) {
      const gd& m = at(P, i);
      if (m == epsilon) continue;
      T.push_back(term::shifted(st, m.getg(), m.getd()));
      repeats = std::max(repeats, q0 - m.getg());
    }
  };
  add(S, s2.getp());
  const bool transient = T.size() > 0;
  add(F, s2.getq());
  const i64 rg = transient ? S.rg : F.rg, rd = transient ? S.rd : F.rd;
  for (const term& t : T) repeats = std::max(repeats, t.begin());

  const std::vector<corner> all = min_corners(T, -POS, repeats + 2 * rg);
  auto from = std::lower_bound(all.begin(), all.end(), repeats, [](const corner& k, i64 g) { return k.g < g; });
  const i64 end = from->g + rg;
  auto to = std::lower_bound(from, all.end(), end, [](const corner& k, i64 g) { return k.g < g; });
  serie result = make_series(corners_poly(std::vector<corner>(all.begin(), from)),
                             corners_poly(std::vector<corner>(from, to)), gd(exact::narrow(rg), exact::narrow(rd)), 0);
  result.canon();
  return result;
}

}  // namespace

// The residuation s1 / s2, the greatest x with x (x) s2 <= s1; s1 then s2
// canonicalised in place.  s1 Top or s2 zero: the Top series; s1 zero or s2
// Top: the zero series; so is every pair whose divisor outgrows the
// numerator (a polynomial by a series with a period, a proper series by a
// vertical tail or by one of smaller slope).
serie frac(serie& s1, serie& s2) {
  s1.canon();
  s2.canon();

  if (is_top(s1) || is_zero(s2)) return top_series();
  if (is_zero(s1) || is_top(s2)) return zero_series();

  const gd r1 = s1.getr(), r2 = s2.getr();

  // A polynomial by a series with a period, or a proper series by a
  // vertical tail: nothing times the divisor stays below the numerator.
  if (r1 == gd(0, 0) && r2.getd() != 0) return zero_series();
  if (r1.getg() > 0 && r2.getd() == plus_infinity) return zero_series();

  // Polynomials and vertical tails: the residuation of two polynomials,
  // brought to simple form first.  A divisor monomial with d = +inf turns
  // every finite d into -inf, and the quotient holds these zero monomials
  // (g, -inf) flagged simple; split as they stand they would remain in p.
  if (r1.getg() == 0 && r2.getg() == 0) {
    poly num = oplus(s1.getp(), s1.getq());
    poly den = oplus(s2.getp(), s2.getq());
    poly quotient = exact_frac(num, den);
    poly X;
    X.init(quotient.getn(), quotient.getdata(), 0);
    return from_poly(X);
  }

  // A proper series by a polynomial: the meet of the residuations by its
  // monomials.
  if (r2 == gd(0, 0)) {
    poly M = oplus(s2.getp(), s2.getq());
    serie result = frac(s1, first(M));
    for (unsigned int i = 1; i < M.getn(); ++i) {
      serie part = frac(s1, at(M, i));
      result = inf(result, part);
    }
    result.canon();
    return result;
  }

  // A vertical tail by a proper series: the residuations of its polynomial
  // by the copies of the divisor's pattern that reach it, the result ending
  // vertically.
  if (r1.getg() == 0 && r1.getd() == plus_infinity) {
    poly M = oplus(s1.getp(), s1.getq());
    poly T = exact_frac(M, s2.getp());
    const i64 n = ceil_div(wide(last(M).getg()) - first(M).getg(), wide(r2.getg()));
    poly O(M);
    for (i64 i = 1; i <= n; ++i) {
      poly shifted = exact_frac(M, power(r2, i));
      O = inf(shifted, O);
    }
    const poly& q2 = s2.getq();
    poly part = exact_frac(O, first(q2));
    serie P = from_poly(part);
    for (unsigned int i = 1; i < q2.getn(); ++i) {
      poly next = exact_frac(O, at(q2, i));
      P = inf(P, next);
    }
    serie result = inf(P, T);
    result.getr() = gd(0, plus_infinity);
    return result;
  }

  // Two proper periods.  A numerator of larger slope grows too slowly for
  // any multiple of the divisor.
  if (compare_slopes(r1, r2) > 0) return zero_series();

  // Two proper periods, the numerator rising at least as fast: the meet of
  // the residuations by the divisor's transient and by its pattern and
  // period, walked on the staircases.
  std::optional<serie> holder1, holder2;
  return residuation_of_periodic(as_staircase(s1, holder1), as_staircase(s2, holder2));
}

// ---------------------------------------------------------------------------
// odot and causal projection

// The odot product of two series.  In the build with the general odot, that
// one.  Otherwise the restricted one: a first operand holding more than one
// monomial in p or q (as stored) gets a two-line warning on the standard
// output; s1 is canonicalised in place.  A Top operand (s1 canonical, s2 as
// stored) gives the Top series, not flagged canonical, unless the other
// operand is the zero series, which gives the zero series; a first operand of
// one monomial m, a vertical one included, gives the odot m (.) s2 (s2
// canonicalised in place); any other first operand the product s1 (x) s2.
serie odot(serie& s1, serie& s2) {
  if constexpr (config::odot == config::Odot::general) {
    return odot_general(s1, s2);
  } else {
    if (s1.getp().getn() > 1 || s1.getq().getn() > 1) {
      std::cout << " odot product is only defined between a monomial and a series" << std::endl;
      std::cout << "hence the first argument has to be a monomial" << std::endl;
    }
    s1.canon();

    // Top on either side gives Top, unless the other operand is the zero
    // series (s2 read in a canonical copy, s2 itself left as stored).
    serie T = make_series(poly(), poly(Top), gd(0, 0), 0);
    if (s2 == T) return is_zero(s1) ? zero_series() : T;
    if (s1 == T) {
      serie canonical2(s2);
      canonical2.canon();
      return is_zero(canonical2) ? zero_series() : T;
    }

    // One monomial m: its true odot with s2.  Several monomials, for which
    // the diagnostic above has said the operation is not defined: the
    // product.
    if (is_one_monomial(s1)) return monomial_odot(first(s1.getq()), s2);
    return otimes(s1, s2);
  }
}

// The causal projection: the greatest series below s with no negative
// exponent (a monomial with g < 0 and d >= 0 counts as (0, d)).  s is
// canonicalised in place; the result is canonical.  The Top series gives the
// vertical tail (0, +inf).
serie prcaus(serie& s) {
  s.canon();
  serie result(s);

  serie zero;
  zero.init(epsilon, epsilon, e);
  if (result == zero) return result;

  const gd r = s.getr();
  if (r == gd(0, 0) || r == gd(0, plus_infinity)) {
    poly sum = oplus(s.getp(), s.getq());
    result = prcaus(sum);
    return result;
  }

  // A proper period.
  const poly& q = s.getq();
  const i64 N0 = first(q).getg();
  const i64 T0 = first(q).getd();
  if (N0 >= 0 && T0 >= 0) {
    result.getp() = prcaus(result.getp());
    serie_internal::set_canonise(result, 0);
    result.canon();
    return result;
  }

  // The least number i of periods that brings q's first monomial to g >= 0
  // and d >= 0; the copy before it is projected into the transient (the
  // earlier copies and s's own transient are dominated by that projection).
  const i64 i = std::max<i64>({ceil_div(-N0, wide(r.getg())), ceil_div(-T0, wide(r.getd())), 0});
  poly shifted = shifted_pattern(q, r, i);
  poly before = shifted_pattern(q, r, i - 1);
  result.getq() = shifted;
  result.getp() = prcaus(before);
  serie_internal::set_canonise(result, 0);
  result.canon();
  return result;
}

}  // namespace kelo
