// Periodic series p + q.r*: construction, assignment, equality, text form
// and the canonical form.
#include "serie.h"

#include <cstdint>
#include <iostream>
#include <memory>
#include <new>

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

// The period of a polynomial series ending in `tail`: a last monomial with
// d = +inf makes a vertical tail, (0, +inf); any other (the Top monomial
// aside, which stays the Top series) a polynomial, (0, 0).
gd polynomial_period(const gd& tail) {
  if (tail.getd() == plus_infinity && tail.getg() != minus_infinity) return gd(0, plus_infinity);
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

serie::serie(const gd& m) : p(), q(m), r(0, 0), canonise(1) {}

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
  r = gd(0, 0);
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

void serie::canon() {
  if (canonise == 1) return;

  fill_if_empty(p);
  fill_if_empty(q);
  p.simpli();
  q.simpli();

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
    p = sum;
    q = last(p);
    p.pop();
    r = gd(0, plus_infinity);
    canonise = 1;
    return;
  }

  // r* = e: the polynomial p + q.
  if (r.getg() == plus_infinity || r.getd() == 0) {
    p = oplus(p, q);
    q = last(p);
    p.pop();
    r = gd(0, 0);
    canonise = 1;
    return;
  }

  // Every copy of q beyond the first is vertical, from q[0].r on.
  if (r.getg() > 0 && r.getd() == plus_infinity) {
    p = oplus(p, q);
    poly head(first(q));
    q = otimes(head, r);
    if (last(p).getg() >= first(q).getg()) {
      p = oplus(p, q);
      p.pop();
    }
    r = gd(0, plus_infinity);
    canonise = 1;
    return;
  }

  // A period that only raises d: q[0] itself turns vertical.
  if (r.getg() == 0 && r.getd() >= 1) {
    r = gd(0, plus_infinity);
    q = otimes(first(q), r);
    p = oplus(p, q);
    p.pop();
    canonise = 1;
    return;
  }

  // General case: 0 < r.g < +inf and 0 < r.d < +inf.  Differences of
  // exponents and the counts derived from them are taken in 64 bits, so the
  // buffer sizes below always cover what the fold writes.

  // Prune q by its own period: q[j] goes when some q[i].r^k absorbs it.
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

  // Fold the pattern into one period: each q[i] before the last is pushed
  // by whole periods into the window [q[j].g, q[j].g + r.g); the copies it
  // passes over go to the transient, the first copy inside to the pattern.
  {
    const unsigned int count = q.getn();
    const unsigned int j = count - 1;
    const gd qj = at(q, j);
    const gd q0 = first(q);
    if (wide(qj.getg()) - wide(q0.getg()) >= wide(r.getg()) ||
        wide(qj.getd()) - wide(q0.getd()) >= wide(r.getd())) {
      std::unique_ptr<gd[]> periodique(new (std::nothrow) gd[count]);
      if (!periodique) throw mem_limite(11);
      periodique[0] = qj;
      const std::int64_t nb_max = (wide(qj.getg()) - wide(q0.getg())) / wide(r.getg()) + 1;
      const std::int64_t size = std::int64_t{count} * nb_max;
      std::unique_ptr<gd[]> transitoire(new (std::nothrow) gd[static_cast<std::size_t>(size)]);
      if (!transitoire) throw mem_limite(12);
      std::int64_t k = 0;
      for (unsigned int i = 0; i < j; ++i) {
        transitoire[k] = at(q, i);
        const std::int64_t nbcoups = (wide(qj.getg()) - wide(at(q, i).getg()) - 1) / wide(r.getg());
        for (std::int64_t n = 1; n <= nbcoups; ++n) transitoire[k + n] = otimes(transitoire[k + n - 1], r);
        k += nbcoups;
        periodique[i + 1] = otimes(transitoire[k], r);
        ++k;
      }
      poly passed;
      passed.init(static_cast<unsigned int>(k), transitoire.get(), 0);
      p = oplus(p, passed);
      q.init(count, periodique.get(), 0);
    }
  }

  // Reduce the period to the smallest divisor that still repeats the pattern.
  {
    exponent indice = r.getg() <= r.getd() ? r.getg() : r.getd();
    while (indice > 1 && q.getn() > 1) {
      if (r.getg() % indice == 0 && r.getd() % indice == 0) {
        const exponent nu = r.getg() / indice;
        const exponent tau = r.getd() / indice;
        const gd q0 = first(q);
        poly nouveau(q0);
        for (unsigned int i = 1; i < q.getn() - 1 && wide(at(q, i).getg()) - wide(q0.getg()) < nu &&
                                 wide(at(q, i).getd()) - wide(q0.getd()) < tau;
             ++i)
          nouveau.add(at(q, i));
        nouveau.setsimple();
        poly etendu(nouveau);
        for (exponent i = 1; i <= indice - 1; ++i) {
          poly shifted = otimes(nouveau, gd(wrap::mul(nu, i), wrap::mul(tau, i)));
          etendu = oplus(etendu, shifted);
        }
        bool egaux = etendu.getn() == q.getn();
        for (unsigned int i = nouveau.getn(); egaux && i < q.getn(); ++i)
          if (at(etendu, i) != at(q, i)) egaux = false;
        if (egaux) {
          q = nouveau;
          r = gd(nu, tau);
          indice = r.getg() <= r.getd() ? r.getg() : r.getd();
        } else {
          --indice;
        }
      } else {
        --indice;
      }
    }
  }

  // Drop the tail of p that the pattern itself absorbs.
  for (bool domine = true; domine;) {
    domine = false;
    const gd x = last(p);
    if (x == epsilon) break;
    for (unsigned int j = 0; j < q.getn(); ++j) {
      if (x <= at(q, j)) {
        p.pop();
        domine = true;
        break;
      }
    }
  }

  // Push the pattern past p, moving the periods it passes into p.
  {
    const gd x = last(p);
    if (x != epsilon) {
      poly passed;
      while (x.getg() >= first(q).getg() || x.getd() >= first(q).getd()) {
        for (unsigned int i = 0; i < q.getn(); ++i) passed.add(at(q, i));
        q = otimes(q, r);
      }
      p = oplus(passed, p);
    }
  }

  // Pull the pattern back while p's last monomial is where the pattern's
  // previous period would put it.
  while (last(q) == otimes(last(p), r)) {
    const gd x = last(p);
    for (unsigned int i = q.getn() - 1; i >= 1; --i) q.getpol(static_cast<int>(i)) = at(q, i - 1);
    q.getpol(0) = x;
    p.pop();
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
