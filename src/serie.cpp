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
// poly::swap once nothing more can throw.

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
      poly passed;
      passed.init(static_cast<unsigned int>(k), transitoire.get(), 0);
      poly sum = oplus(p, passed);
      poly folded;
      folded.init(count, periodique.get(), 0);
      np.swap(sum);
      nq.swap(folded);
      cp = &np;
      cq = &nq;
    }
  }

  // Reduce the period to the smallest divisor that still repeats the pattern.
  {
    exponent indice = R.getg() <= R.getd() ? R.getg() : R.getd();
    while (indice > 1 && cq->getn() > 1) {
      if (R.getg() % indice == 0 && R.getd() % indice == 0) {
        const exponent nu = R.getg() / indice;
        const exponent tau = R.getd() / indice;
        poly nouveau = window_of(*cq, window_count(*cq, nu, tau));
        if (repeats_by_merges(*cq, nouveau, indice, nu, tau)) {
          poly copy(nouveau);
          nq.swap(copy);
          cq = &nq;
          R = gd(nu, tau);
          indice = R.getg() <= R.getd() ? R.getg() : R.getd();
        } else {
          --indice;
        }
      } else {
        --indice;
      }
    }
  }

  // Drop the tail of p that the pattern itself absorbs (this keeps the
  // value, so it may be done on p in place).
  for (bool domine = true; domine;) {
    domine = false;
    const gd x = last(*cp);
    if (x == epsilon) break;
    for (unsigned int j = 0; j < cq->getn(); ++j) {
      if (x <= at(*cq, j)) {
        cp->pop();
        domine = true;
        break;
      }
    }
  }

  // Push the pattern past p, moving the periods it passes into p.
  {
    const gd x = last(*cp);
    if (x != epsilon) {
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

  // Pull the pattern back while p's last monomial is where the pattern's
  // previous period would put it.  This keeps the value at each pull and
  // obtains no storage.
  while (last(*cq) == otimes(last(*cp), R)) {
    const gd x = last(*cp);
    for (unsigned int i = cq->getn() - 1; i >= 1; --i) cq->getpol(static_cast<int>(i)) = at(*cq, i - 1);
    cq->getpol(0) = x;
    cp->pop();
  }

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
