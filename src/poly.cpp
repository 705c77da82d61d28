// Polynomials: storage, copy limit, simple form; monomial arrays; sums and
// the sorted product of polynomials.
#include "poly.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <optional>

#include "internal.h"
#include "vars.h"

namespace kelo {

namespace {

// A fresh array of `count` monomials; null when no storage.  The slots are
// not filled: a polynomial writes data[0] to data[n-1] before it reads them
// and never reads past n.
gd* new_array(std::size_t count) { return raw_monomials(count); }

std::size_t capacity(unsigned int blocks) {
  return static_cast<std::size_t>(blocks) * config::poly_block;
}

// Writes the copy-limit message, reads one character and ends the process.
[[noreturn]] void stop_at_copy_limit(std::uint64_t shown) {
  std::cout << config::active.copy_message_head << shown << config::active.copy_message_tail
            << std::endl;
  std::getchar();
  std::exit(10);
}

// Puts t[0..n) into the sort order when it is in order already or when only
// a few monomials at its end are out of place (the usual case after add()
// appends to a sorted polynomial): each of those is inserted by binary
// search.  Otherwise returns false and changes nothing.
bool order_nearly_sorted(gd* t, unsigned int n) {
  constexpr unsigned int short_tail = 8;
  if (n < 2) return true;
  unsigned int p = 1;
  while (p < n && !(t[p] < t[p - 1])) ++p;
  if (n - p > short_tail) return false;
  for (unsigned int i = p; i < n; ++i) {
    const gd x = t[i];
    gd* pos = std::upper_bound(t, t + i, x);
    std::copy_backward(pos, t + i, t + i + 1);
    *pos = x;
  }
  return true;
}

// Whether a copy of n monomials passes the build's copy limit while forcage
// is 0: the count is tested at every copy; the blocks only when the copy
// makes the array grow.
bool over_copy_limit(std::uint64_t n, bool grows) {
  if (forcage != 0) return false;
  if constexpr (config::copy_limit_kind == config::CopyLimit::count_exit)
    return n > config::copy_limit;
  else
    return grows && n / config::poly_block + 1 > config::copy_limit_blocks;
}

// The build's action for a copy of n monomials past its copy limit: stops
// the process or throws mem_limite(0), as the build says.
void apply_copy_limit(std::uint64_t n, bool grows) {
  if (!over_copy_limit(n, grows)) return;
  if constexpr (config::copy_limit_kind == config::CopyLimit::count_exit)
    stop_at_copy_limit(config::copy_limit);
  else if constexpr (config::copy_limit_kind == config::CopyLimit::blocks_exit)
    stop_at_copy_limit(static_cast<unsigned int>((n / config::poly_block + 1) * config::poly_block));
  else
    throw mem_limite(0);
}

}  // namespace

void require_within_copy_limit(std::uint64_t n) {
  apply_copy_limit(n, n / config::poly_block + 1 > 1);  // a new polynomial holds one block
  if (n > 0xffffffffu) throw mem_limite(1);              // more than a polynomial can count
}

bool passes_copy_limit(std::uint64_t n) {
  // A new polynomial holds one block: past the block limit, it grows.
  return n > 0xffffffffu || over_copy_limit(n, true);
}

namespace {

// The stop of the sorted product at its limit: message, exit 1.
[[noreturn]] void stop_at_sorted_product_limit() {
  std::cout << config::active.product_message_head << config::product_limit
            << config::active.product_message_tail << std::endl;
  std::exit(1);
}

}  // namespace

void require_within_product_limit(std::uint64_t c1, std::uint64_t c2) {
  if constexpr (config::product_limit == 0) {
    return;
  } else if constexpr (config::product == config::Product::sorted) {
    if (static_cast<unsigned __int128>(c1) * c2 > config::product_limit) stop_at_sorted_product_limit();
  } else {
    require_within_pairwise_limit(c1, c2);
  }
}

// ---------------------------------------------------------------------------
// poly: construction, copy, destruction

poly::poly() : data(new_array(config::poly_block)), n(1), nblock(1), simple(1) {
  if (data == nullptr) throw mem_limite(2);
  data[0] = gd();
}

poly::poly(const poly& poly1) : data(nullptr), n(0), nblock(0), simple(0) {
  affecte(poly1.n, poly1.data, poly1.simple);
}

poly::poly(unsigned int n1, const gd* vect) : data(nullptr), n(0), nblock(0), simple(0) {
  affecte(n1, vect, 0);
  simpli();
}

poly::poly(const gd& gd1) : data(new_array(config::poly_block)), n(1), nblock(1), simple(1) {
  if (data == nullptr) throw mem_limite(3);
  data[0] = gd1;
}

poly::poly(exponent g, exponent d) : data(new_array(config::poly_block)), n(1), nblock(1), simple(1) {
  if (data == nullptr) throw mem_limite(4);
  data[0] = gd(g, d);
}

poly::~poly() { release(); }

void poly::release() {
  release_monomials(data);
  data = nullptr;
}

poly& poly::operator=(const poly& poly1) {
  if (&poly1 != this) affecte(poly1.n, poly1.data, poly1.simple);
  return *this;
}

poly& poly::operator=(const gd& gd1) {
  const gd copy(gd1);  // gd1 may lie in this polynomial's own array
  affecte(1, &copy, 1);
  simple = 1;
  return *this;
}

// The one copy routine.  The new array (when one is needed) is obtained and
// filled before the old one is released, and the limits are tested before
// anything changes, so a copy that throws leaves the polynomial as it was.
void poly::affecte(unsigned int n1, const gd* vect, unsigned int propre) {
  if (vect == data) return;
  if (n1 == 0) {
    release();
    n = 0;
    nblock = 0;
    return;
  }
  const unsigned int nbb = n1 / config::poly_block + 1;
  apply_copy_limit(n1, nblock < nbb);
  if (nblock < nbb) {
    gd* fresh = new_array(capacity(nbb));
    if (fresh == nullptr) throw mem_limite(1);
    std::copy(vect, vect + n1, fresh);
    release();
    data = fresh;
    nblock = nbb;
  } else {
    std::copy(vect, vect + n1, data);  // vect never lies before data within it
  }
  n = n1;
  simple = propre;
}

void poly::init(unsigned int n1, const gd* vect, int can) {
  if (n1 == 0) std::cout << config::active.init_diagnostic;
  affecte(n1, vect, 0);
  switch (can) {
    case 0: simpli(); break;
    case 2: onlysimpli(); break;
    case 3: simple = 1; break;
    default: break;  // 1 and any other value: left as loaded, not simple
  }
}

poly& poly::init(exponent g, exponent d) {
  const gd m(g, d);
  affecte(1, &m, 1);
  simple = 1;
  return *this;
}

poly& poly::operator()(exponent g, exponent d) {
  add(gd(g, d));
  simpli();
  return *this;
}

// ---------------------------------------------------------------------------
// poly: simple form and array edits

void poly::simpli() {
  if (simple == 1 || data == nullptr) return;
  // Either sort gives the one array in the sort order (monomials that compare
  // equal are identical).
  if (!order_nearly_sorted(data, n)) {
    if constexpr (config::simpli_sort == config::SimpliSort::std_sort)
      std::sort(data, data + n);  // gd::operator< is mycompgd's order
    else
      qsort_gd(data, 0, static_cast<int>(n) - 1, compgd);
  }
  onlysimpli();
}

void poly::onlysimpli() {
  if (simple == 1 || data == nullptr) return;
  // Staircase: keep each monomial whose d exceeds the last kept one.
  unsigned int k = 0;
  for (unsigned int i = 1; i < n; ++i) {
    if (data[i].getd() > data[k].getd()) {
      ++k;
      data[k] = data[i];
    }
  }
  n = k + 1;
  if (data[0].getg() == minus_infinity) {
    if (data[0].getd() != minus_infinity) {
      affecte(1, &Top, 1);
      return;
    }
    while (data[0].getg() == minus_infinity) popj(0);
  }
  if (data[n - 1].getg() == plus_infinity && data[n - 1].getd() != minus_infinity) popj(n - 1);
  if (data[0].getd() == minus_infinity && data[0].getg() != plus_infinity) popj(0);
  simple = 1;
}

void poly::popj(unsigned int j) {
  if (data == nullptr) return;
  if (j < n - 1) std::copy(data + j + 1, data + n, data + j);
  if (j < n) pop();
}

void poly::pop() {
  if (data == nullptr) return;  // the empty polynomial has nothing to remove
  if (n >= 2)
    --n;
  else
    data[0] = epsilon;
}

void poly_internal::load_appended(poly& P, unsigned int n, const gd* v) {
  const unsigned int blocks = n / config::poly_block + 1;
  gd* fresh = new_array(capacity(blocks));
  if (fresh == nullptr) no_work_storage("poly::add(const gd &)", 5);
  std::copy(v, v + n, fresh);
  P.release();
  P.data = fresh;
  P.n = n;
  P.nblock = blocks;
  P.simple = 1;
}

void poly::add(const gd& m1) {
  if (m1.getg() == plus_infinity && m1.getd() == minus_infinity) return;
  if (n < capacity(nblock)) {
    data[n] = m1;
    ++n;
  } else {
    gd* fresh = new_array(capacity(nblock + 1));
    if (fresh == nullptr) {
      std::cout << "poly::add(const gd &)" << std::endl;
      throw mem_limite(5);
    }
    if (data != nullptr) std::copy(data, data + n, fresh);
    fresh[n] = m1;
    release();
    data = fresh;
    ++nblock;
    ++n;
  }
  simple = 0;
}

int poly::operator==(const poly& p1) const {
  if (n != p1.n) return 0;
  for (unsigned int i = 0; i < n; ++i)
    if (data[i] != p1.data[i]) return 0;
  return 1;
}

std::ostream& operator<<(std::ostream& flot, const poly& poly1) {
  poly& p = const_cast<poly&>(poly1);  // read only: getdata() is the raw array
  if (p.getdata() == nullptr) return flot;
  for (unsigned int i = 0; i < p.getn(); ++i) {
    if (i > 0) flot << "+";
    flot << p.getpol(static_cast<int>(i));
  }
  return flot;
}

std::fstream& operator<<(std::fstream& flot, const poly& poly1) {
  static_cast<std::ostream&>(flot) << poly1;
  return flot;
}

// ---------------------------------------------------------------------------
// Monomial arrays

namespace {

// The output staircase of a merge: its last kept monomial is at `last` and
// its exponents are held in g and d (the output never aliases the inputs).
struct staircase_out {
  gd* last;
  exponent g;
  exponent d;

  // Offers x: kept when its d exceeds the last kept d, in place of the last
  // kept monomial when its g does not exceed that one's g.
  void offer(const gd& x) {
    if (x.getd() > d) {
      if (x.getg() > g) ++last;
      *last = x;
      g = x.getg();
      d = x.getd();
    }
  }
};

}  // namespace

gd* mymerge(const gd* first1, const gd* last1, const gd* first2, const gd* last2, gd* temp) {
  staircase_out out{temp, temp->getg(), temp->getd()};
  if (first1 != last1 && first2 != last2) {
    for (;;) {
      if (first2->getg() < first1->getg())
        out.offer(*first2++);
      else
        out.offer(*first1++);
      if (first1 == last1 || first2 == last2) break;
    }
  }
  while (first2 != last2) out.offer(*first2++);
  while (first1 != last1) out.offer(*first1++);
  return out.last + 1;
}

bool mycompgd(gd pr1, gd pr2) {
  if (pr1.getg() < pr2.getg()) return true;
  if (pr1.getg() > pr2.getg()) return false;
  return pr1.getd() > pr2.getd();
}

int compgd(const void* p1, const void* p2) {
  const gd& x = *static_cast<const gd*>(p1);
  const gd& y = *static_cast<const gd*>(p2);
  if (x.getg() < y.getg()) return -1;
  if (x.getg() > y.getg()) return 1;
  if constexpr (config::compgd_ties_first)
    return x.getd() >= y.getd() ? -1 : 0;
  else
    return x.getd() > y.getd() ? -1 : 0;
}

void swapgd(gd& a, gd& b) {
  gd t(a);
  a = b;
  b = t;
}

namespace {

// The quicksort behind qsort_gd and the qsort builds' simpli.  `before(x, y)`
// is comp(&x, &y) == -1: only that result sends an element to the left part.
template <typename Before>
int partition_by(gd* tab, int debut, int dernier, int pivot, Before before) {
  swapgd(tab[pivot], tab[dernier]);
  int s = debut;
  for (int i = debut; i < dernier; ++i) {
    if (before(tab[i], tab[dernier])) {
      swapgd(tab[i], tab[s]);
      ++s;
    }
  }
  swapgd(tab[s], tab[dernier]);
  return s;
}

// The index of the median of tab[i], tab[j], tab[k] in the order of `before`.
template <typename Before>
int median_of_three(const gd* tab, int i, int j, int k, Before before) {
  if (before(tab[j], tab[i])) std::swap(i, j);  // now tab[i] before tab[j] or tied
  if (before(tab[k], tab[j])) return before(tab[k], tab[i]) ? i : k;
  return j;
}

// Ranges this short are finished by insertion.
constexpr int insertion_span = 16;

// Sorts tab[premier..dernier] into the order of `before`.  The pivot is the
// median of the first, middle and last elements, so runs already in order
// split evenly.  It recurses into the smaller part and loops over the larger
// one (stack depth logarithmic); when `depth` partitions have not brought the
// range down (many equal monomials), the rest is heap sorted, so the time
// stays n log n.  The partition and the insertion never leave the range,
// whatever `before` answers.
template <typename Before>
void quicksort(gd* tab, int premier, int dernier, Before before, int depth) {
  while (dernier - premier >= insertion_span) {
    if (depth-- == 0) {
      gd* first = tab + premier;
      gd* last = tab + dernier + 1;
      std::make_heap(first, last, before);
      std::sort_heap(first, last, before);
      return;
    }
    const int middle = premier + (dernier - premier) / 2;
    const int p = partition_by(tab, premier, dernier, median_of_three(tab, premier, middle, dernier, before),
                               before);
    if (p - premier < dernier - p) {
      quicksort(tab, premier, p - 1, before, depth);
      premier = p + 1;
    } else {
      quicksort(tab, p + 1, dernier, before, depth);
      dernier = p - 1;
    }
  }
  for (int i = premier + 1; i <= dernier; ++i) {
    const gd x = tab[i];
    int j = i;
    for (; j > premier && before(x, tab[j - 1]); --j) tab[j] = tab[j - 1];
    tab[j] = x;
  }
}

template <typename Before>
void sort_range(gd* tab, int premier, int dernier, Before before) {
  if (premier >= dernier) return;
  int depth = 0;
  for (unsigned int span = static_cast<unsigned int>(dernier - premier) + 1; span > 1; span >>= 1) depth += 2;
  quicksort(tab, premier, dernier, before, depth);
}

}  // namespace

int partitionner(gd* tab, int debut, int dernier, int pivot, int (*comp)(const void*, const void*)) {
  return partition_by(tab, debut, dernier, pivot, [comp](const gd& x, const gd& y) { return comp(&x, &y) == -1; });
}

void qsort_gd(gd* adtab, int premier, int dernier, int (*comp)(const void*, const void*)) {
  if (comp == compgd)  // the same order, with the comparison inlined
    sort_range(adtab, premier, dernier, [](const gd& x, const gd& y) { return compgd(&x, &y) == -1; });
  else
    sort_range(adtab, premier, dernier, [comp](const gd& x, const gd& y) { return comp(&x, &y) == -1; });
}

// ---------------------------------------------------------------------------
// Sums

namespace {

gd* merge_into(poly& a, poly& b, gd* out) {
  return mymerge(a.getdata(), a.getdata() + a.getn(), b.getdata(), b.getdata() + b.getn(), out);
}

}  // namespace

poly oplus(poly& poly1, poly& poly2) {
  poly result;
  std::optional<poly> z1, z2;
  poly& a = nonempty(poly1, z1);
  poly& b = nonempty(poly2, z2);
  a.simpli();
  b.simpli();
  auto w = work_monomials(std::size_t{a.getn()} + b.getn(), "poly::oplus(const poly &, poly &)", 6);
  gd* end = merge_into(a, b, w.get());
  result.init(static_cast<unsigned int>(end - w.get()), w.get(), 3);
  return result;
}

poly oplus(poly& poly1, poly& poly2, poly& poly3) {
  poly result;
  std::optional<poly> z1, z2, z3;
  poly& a = nonempty(poly1, z1);
  poly& b = nonempty(poly2, z2);
  poly& c = nonempty(poly3, z3);
  a.simpli();
  b.simpli();
  c.simpli();
  const std::size_t ab = std::size_t{a.getn()} + b.getn();
  auto w1 = work_monomials(ab, "poly::oplus(const poly &,const poly &,const poly &)", 7);
  auto w2 = work_monomials(ab + c.getn(), nullptr, 7);
  gd* end1 = merge_into(a, b, w1.get());
  gd* end2 = mymerge(w1.get(), end1, c.getdata(), c.getdata() + c.getn(), w2.get());
  result.init(static_cast<unsigned int>(end2 - w2.get()), w2.get(), 3);
  return result;
}

poly oplus(poly& poly1, poly& poly2, poly& poly3, poly& poly4) {
  static const char* const message = "poly::oplus(const poly &,const poly &,const poly &,const poly &)";
  poly result;
  std::optional<poly> z1, z2, z3, z4;
  poly& a = nonempty(poly1, z1);
  poly& b = nonempty(poly2, z2);
  poly& c = nonempty(poly3, z3);
  poly& d = nonempty(poly4, z4);
  a.simpli();
  b.simpli();
  c.simpli();
  d.simpli();
  const std::size_t ab = std::size_t{a.getn()} + b.getn();
  const std::size_t cd = std::size_t{c.getn()} + d.getn();
  auto w1 = work_monomials(ab, message, 7);
  auto w2 = work_monomials(cd, message, 7);
  auto w3 = work_monomials(ab + cd, message, 7);
  gd* end1 = merge_into(a, b, w1.get());
  gd* end2 = merge_into(c, d, w2.get());
  gd* end3 = mymerge(w1.get(), end1, w2.get(), end2, w3.get());
  result.init(static_cast<unsigned int>(end3 - w3.get()), w3.get(), 3);
  return result;
}

poly oplus(poly& poly1, const gd& gd1) {
  poly result(gd1);
  std::optional<poly> z;
  poly& p = nonempty(poly1, z);
  p.simpli();
  result = oplus(result, p);
  return result;
}

poly oplus(const gd& gd1, poly& poly1) { return oplus(poly1, gd1); }

poly oplus(const gd& gd1, const gd& gd2) {
  poly result(gd1);
  result = oplus(result, gd2);
  return result;
}

// ---------------------------------------------------------------------------
// Products

poly otimes(poly& poly1, poly& poly2) {
  if constexpr (config::product == config::Product::pairwise) {
    return otimes_pairwise(poly1, poly2);
  } else {
    poly result;
    std::optional<poly> z1, z2;
    poly& a = nonempty(poly1, z1);
    poly& b = nonempty(poly2, z2);
    if constexpr (config::product_simplifies_operands) {
      a.simpli();
      b.simpli();
    }
    const std::uint64_t c1 = a.getn(), c2 = b.getn();
    const std::uint64_t count = c1 * c2;
    if (count > config::product_limit) stop_at_sorted_product_limit();
    monomial_buffer w(raw_monomials(count));  // every slot written below
    if (!w) throw mem_limite(9);
    const gd* pa = a.getdata();
    const gd* pb = b.getdata();
    for (std::uint64_t i = 0; i < c2; ++i)
      for (std::uint64_t j = 0; j < c1; ++j) w[c1 * i + j] = otimes(pb[i], pa[j]);
    result.init(static_cast<unsigned int>(count), w.get(), 0);
    return result;
  }
}

// The products p[i] (x) gd2 are added one at a time and the result brought to
// simple form after each.  While they form a staircase of finite g (g and d
// strictly increasing, the first one neither Top-like nor with d = -inf)
// each such step keeps the array exactly as appended, so they are only
// appended; from the first product that breaks it on, every step is made in
// full.  The array grows one block at a time either way.
poly otimes(poly& poly1, const gd& gd2) {
  poly result;
  std::optional<poly> z;
  poly& p = nonempty(poly1, z);
  p.simpli();
  const unsigned int count = p.getn();
  const gd* src = p.getdata();
  gd prev = otimes(src[0], gd2);
  result.getpol(0) = prev;
  const bool starts = prev.getg() != minus_infinity && prev.getd() != minus_infinity;
  unsigned int i = 1;
  for (; starts && i < count; ++i) {
    const gd m = otimes(src[i], gd2);
    if (!(m.getg() > prev.getg() && m.getd() > prev.getd() && m.getg() != plus_infinity)) break;
    result.add(m);
    prev = m;
  }
  result.setsimple();  // the state after the last full step
  for (; i < count; ++i) {
    const gd m = otimes(src[i], gd2);
    result(m.getg(), m.getd());
  }
  result.setsimple();
  return result;
}

poly otimes(const gd& gd2, poly& poly1) { return otimes(poly1, gd2); }

}  // namespace kelo
