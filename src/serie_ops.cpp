// Sum and product of periodic series, and their overloads with a polynomial
// or a monomial operand.
#include <cstdint>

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

// Ceiling and floor of the exact quotient a / b, for b > 0.
std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// A 64-bit count brought back into the exponent range (clamped).
exponent clamp32(std::int64_t x) {
  if (x > plus_infinity) return plus_infinity;
  if (x < minus_infinity) return minus_infinity;
  return static_cast<exponent>(x);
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

// The series (p, q, r) not flagged canonical, then canonicalised.
serie canonical(const poly& p, const poly& q, const gd& r) {
  serie s;
  serie_internal::set(s, p, q, r, 0);
  s.canon();
  return s;
}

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

// Slopes r.g / r.d of two proper periods, compared exactly: the sign of
// r1.g / r1.d - r2.g / r2.d (negative when the first slope is the smaller).
int compare_slopes(const gd& r1, const gd& r2) {
  const std::int64_t left = wide(r1.getg()) * wide(r2.getd());
  const std::int64_t right = wide(r2.getg()) * wide(r1.getd());
  return left < right ? -1 : (left > right ? 1 : 0);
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
    if (S.getr().getg() != 0) return canonical(oplus(S.getp(), P.getp(), P.getq()), S.getq(), S.getr());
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
  // unrolled up to the vertical, which absorbs the rest.
  if (r1.getg() == 0 || r2.getg() == 0) {
    serie& S = r1.getg() != 0 ? s1 : s2;
    serie& V = r1.getg() != 0 ? s2 : s1;
    const gd& r = S.getr();
    const exponent g0 = first(V.getq()).getg();
    poly W(S.getq());
    for (exponent i = 1; last(W).getg() <= g0; ++i) {
      poly shifted = otimes(S.getq(), gd(wrap::mul(r.getg(), i), wrap::mul(r.getd(), i)));
      W = oplus(W, shifted);
    }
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
    const exponent gap = wrap::sub(a0.getg(), b0.getg());
    exponent num = wrap::add(
        wrap::mul(ra.getg(), wrap::sub(wrap::add(ra.getd(), blast.getd()), a0.getd())),
        wrap::mul(gap, ra.getd()));
    exponent den = wrap::sub(wrap::mul(ra.getd(), rb.getg()), wrap::mul(rb.getd(), ra.getg()));
    std::int64_t k1;
    if (den > 0) {
      k1 = ceil_div(num, den);
    } else {
      // The 32-bit denominator has wrapped (the exact one is positive): the
      // exact quotient is used instead of dividing by it.
      const std::int64_t num64 = wide(ra.getg()) * (wide(ra.getd()) + wide(blast.getd()) - wide(a0.getd())) +
                                 (wide(a0.getg()) - wide(b0.getg())) * wide(ra.getd());
      const std::int64_t den64 = wide(ra.getd()) * wide(rb.getg()) - wide(rb.getd()) * wide(ra.getg());
      k1 = ceil_div(num64, den64);
    }
    const std::int64_t k2 = ceil_div(gap, rb.getg());
    std::int64_t k = 0;
    if (k1 > k) k = k1;
    if (k2 > k) k = k2;
    const exponent periods = clamp32(k);

    poly P = oplus(A.getp(), B.getp());
    const poly& bq = B.getq();
    for (exponent i = 0; i < periods; ++i) {
      const exponent dg = wrap::mul(rb.getg(), i), dd = wrap::mul(rb.getd(), i);
      for (unsigned int j = 0; j < bq.getn(); ++j)
        P.add(gd(wrap::add(at(bq, j).getg(), dg), wrap::add(at(bq, j).getd(), dd)));
    }
    return canonical(P, A.getq(), ra);
  }

  // Equal slopes: both patterns over the common period.
  poly P = oplus(s1.getp(), s2.getp());
  const gd R(lcm(r1.getg(), r2.getg()), lcm(r1.getd(), r2.getd()));
  const exponent N1 = R.getg() / r1.getg();
  const exponent N2 = R.getg() / r2.getg();
  const poly& q1 = s1.getq();
  const poly& q2 = s2.getq();
  poly W(q1);
  for (exponent i = 1; i <= N1 - 1; ++i) {
    const gd shift(wrap::mul(r1.getg(), i), wrap::mul(r1.getd(), i));
    for (unsigned int j = 0; j < q1.getn(); ++j) W.add(otimes(shift, at(q1, j)));
  }
  for (exponent i = 0; i <= N2 - 1; ++i) {
    const exponent dg = wrap::mul(r2.getg(), i), dd = wrap::mul(r2.getd(), i);
    for (unsigned int j = 0; j < q2.getn(); ++j)
      W.add(gd(wrap::add(at(q2, j).getg(), dg), wrap::add(at(q2, j).getd(), dd)));
  }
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

  // p1.p2 and p1.q2.r2*.
  poly pp = otimes(s1.getp(), s2.getp());
  poly pq = otimes(s1.getp(), s2.getq());
  serie result = canonical(pp, pq, r2);

  // p2.q1.r1*.
  serie temp1 = canonical(poly(), otimes(s2.getp(), s1.getq()), r1);
  result = oplus(result, temp1);

  // q1.q2.r1*.r2*, built on temp1's p and r as the canonical form left them.
  serie_internal::set_canonise(temp1, 0);
  temp1.getq() = otimes(s1.getq(), s2.getq());

  if (r1.getd() == 0 && r2.getd() == 0) {
    result = oplus(result, temp1);
  } else if (r1 == gd(0, plus_infinity) || r2 == gd(0, plus_infinity)) {
    temp1.getp() = poly();
    temp1.getr() = gd(0, plus_infinity);
    result = oplus(result, temp1);
  } else if ((r1 == gd(0, 0) && r2.getg() != 0 && r2.getd() > 0 && r2.getd() < plus_infinity) ||
             (r2 == gd(0, 0) && r1.getg() != 0 && r1.getd() > 0 && r1.getd() < plus_infinity)) {
    temp1.getr() = r1 == gd(0, 0) ? r2 : r1;
    temp1.getp() = poly();
    temp1.canon();
    result = oplus(result, temp1);
  } else {
    const int order = compare_slopes(r1, r2);
    if (order != 0) {
      // r1*.r2* = A.r* (e + B.r + ... + B.r^k): the powers of B's period
      // past k are absorbed by those of A's.
      const gd ra = order < 0 ? r1 : r2;
      const gd rb = order < 0 ? r2 : r1;
      const exponent num = wrap::mul(ra.getg(), ra.getd());
      const exponent den = wrap::sub(wrap::mul(ra.getd(), rb.getg()), wrap::mul(ra.getg(), rb.getd()));
      std::int64_t k;
      if (den > 0) {
        k = ceil_div(num, den);
      } else {
        // Wrapped 32-bit denominator (the exact one is positive): exact quotient.
        k = ceil_div(wide(ra.getg()) * wide(ra.getd()),
                     wide(ra.getd()) * wide(rb.getg()) - wide(ra.getg()) * wide(rb.getd()));
      }
      if (k < 0) k = 0;
      exponent kk = clamp32(k);
      auto next_w = [&](exponent kv) {
        return clamp32(floor_div(wrap::mul(rb.getg(), kv), ra.getg()));
      };
      exponent W = next_w(kk);
      while (wrap::mul(ra.getd(), W) >= wrap::mul(rb.getd(), kk) && kk >= 1) {
        --kk;
        W = next_w(kk);
      }
      poly t(0, 0);
      for (exponent i = 1; i <= kk; ++i) t.add(gd(wrap::mul(rb.getg(), i), wrap::mul(rb.getd(), i)));
      temp1.getq() = otimes(temp1.getq(), t);
      temp1.getp() = poly();
      temp1.getr() = ra;
    } else {
      // r1*.r2* = o + (Ng, Nd).(G, D)*: o holds every combination of the two
      // periods below the threshold (Ng, Nd), past which every multiple of
      // (G, D) is one.
      const exponent G = gcd(r1.getg(), r2.getg());
      const exponent D = gcd(r1.getd(), r2.getd());
      temp1.getr() = gd(G, D);
      const exponent Ng = static_cast<exponent>(static_cast<std::uint32_t>(
          (wide(r1.getg()) - G) * (wide(r2.getg()) - G) / G));
      const exponent Nd = static_cast<exponent>(static_cast<std::uint32_t>(
          (wide(r1.getd()) - D) * (wide(r2.getd()) - D) / D));
      poly o;
      for (std::int64_t c = 0; c * r1.getd() < Nd; ++c) {
        for (std::int64_t i = 0;; ++i) {
          const std::int64_t teta = c * r1.getd() + i * r2.getd();
          if (teta >= Nd) break;
          o.add(gd(static_cast<exponent>(static_cast<std::uint32_t>(teta * G / D)),
                   static_cast<exponent>(teta)));
        }
      }
      o.simpli();
      poly qq = temp1.getq();
      temp1.getp() = otimes(o, qq);
      temp1.getq() = otimes(qq, gd(Ng, Nd));
    }
    temp1.canon();
    result = oplus(result, temp1);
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
