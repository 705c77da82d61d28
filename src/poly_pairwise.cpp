// The pairwise-merge product of two polynomials: one row per monomial of the
// shorter operand (the longer one shifted by that monomial, already sorted by
// g), merged two by two with mymerge, pass after pass, until one row is left.
// Same value as the sorted product, without forming and sorting all products.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "internal.h"

namespace kelo {

namespace {

// The stop of builds with a product limit: message, prompt, one character, exit 1.
[[noreturn]] void stop_at_product_limit() {
  std::cout << config::active.product_message_head << config::active.product_message_tail << std::endl;
  if constexpr (config::product_stop_prompts) {
    std::cout << "Press Enter to continue" << std::endl;
    std::getchar();
  }
  std::exit(1);
}

// One row or merge output of the tournament: `len` monomials at `data`, the
// merge of the rows of one aligned run of 2^level rows (a lone last run of a
// pass goes on unchanged to the next pass, so it keeps its level there).
// `owned` holds the storage of a merge output (`capacity` monomials); a row
// lies in one of the two row arrays of its tournament.
struct run {
  monomial_buffer owned;
  std::size_t capacity = 0;
  const gd* data = nullptr;
  std::size_t len = 0;
  unsigned level = 0;
};

// The work storage of one product: two row arrays (rows 2k and 2k + 1 are
// formed in turn and merged at once) and the largest merge buffer released
// so far, taken again by a later merge that fits in it, so that no buffer is
// obtained and touched afresh for every merge.
class tournament {
 public:
  tournament(const gd* shorter, const gd* longer, std::size_t b) : shorter_(shorter), longer_(longer), b_(b) {}

  // Row j: the longer operand shifted by shorter[j], every slot written.
  run row(std::size_t j) {
    monomial_buffer& r = rows_[j % 2];
    if (!r) r = work_monomials(b_, "poly::otimes(const poly &,const poly &) - 5", 9);
    for (std::size_t i = 0; i < b_; ++i) r[i] = otimes(shorter_[j], longer_[i]);
    run out;
    out.data = r.get();
    out.len = b_;
    return out;
  }

  // x (first range) merged with y, both released.  A merge of two outputs of
  // a pass (not of two rows) is first tested against the build's limit.
  run merge(run& x, run& y) {
    const std::size_t need = x.len + y.len;
    const char* message = "poly::otimes(const poly &,const poly &) - 6";
    if (x.level >= 1) {
      if (config::product_limit != 0 && need > config::product_limit) stop_at_product_limit();
      message = "poly::otimes(const poly &,const poly &) - 7";
    }
    run out;
    if (spare_capacity_ >= need) {
      out.owned = std::move(spare_);
      out.capacity = spare_capacity_;
      spare_capacity_ = 0;
      out.owned[0] = gd();  // what mymerge requires of its output
    } else {
      out.owned = work_monomials(need, message, 9);
      out.capacity = need;
    }
    const gd* end = mymerge(x.data, x.data + x.len, y.data, y.data + y.len, out.owned.get());
    out.data = out.owned.get();
    out.len = static_cast<std::size_t>(end - out.data);
    out.level = x.level + 1;
    keep(x);
    keep(y);
    return out;
  }

 private:
  void keep(run& r) {
    if (r.owned && r.capacity > spare_capacity_) {
      spare_ = std::move(r.owned);
      spare_capacity_ = r.capacity;
    }
    r.owned.reset();
  }

  const gd* shorter_;
  const gd* longer_;
  std::size_t b_;
  monomial_buffer rows_[2];
  monomial_buffer spare_;
  std::size_t spare_capacity_ = 0;
};

}  // namespace

// Where every merge keeps all it is given, the largest merge of two outputs
// of a pass is the last one, of all a b products, and there is one only from
// three rows on.
void require_within_pairwise_limit(std::uint64_t c1, std::uint64_t c2) {
  if constexpr (config::product_limit != 0) {
    const std::uint64_t a = std::min(c1, c2), b = std::max(c1, c2);
    if (a >= 3 && b > config::product_limit / a) stop_at_product_limit();
  }
}

// The passes of the tournament merge rows 2k and 2k + 1 of a pass into output
// k of the next, a lone last row going on unchanged.  The same merges are made
// here depth first: rows are formed one at a time as they are needed and each
// merge output is kept only until it is merged in turn, so at most one run per
// level is held at once instead of every row and every buffer of a pass.  The
// merges, their operands and their order within each pair are those of the
// passes, so every merge output and the result are the same; a merge of two
// outputs of the first pass or later is tested against the build's limit
// before its buffer is obtained, as the passes test it.
poly otimes_pairwise(poly& poly1, poly& poly2) {
  poly result;
  std::optional<poly> z1, z2;
  poly& o1 = nonempty(poly1, z1);
  poly& o2 = nonempty(poly2, z2);
  o1.simpli();
  o2.simpli();
  poly* p1 = &o1;
  poly* p2 = &o2;
  // p1 is the operand with fewer monomials; on equal counts it is poly2.
  if (o1.getn() >= o2.getn()) std::swap(p1, p2);
  const std::size_t a = p1->getn();
  const std::size_t b = p2->getn();
  tournament t(p1->getdata(), p2->getdata(), b);

  if (a == 1) {
    const run row0 = t.row(0);
    result.init(static_cast<unsigned int>(b), row0.data, 1);
    return result;
  }

  // Runs waiting for a partner, levels strictly decreasing from the bottom.
  // A row waits only for the next row, or as the lone last one.
  std::vector<run> pending;
  for (std::size_t j = 0; j < a; ++j) {
    run cur = t.row(j);
    while (!pending.empty() && pending.back().level == cur.level) {
      cur = t.merge(pending.back(), cur);
      pending.pop_back();
    }
    pending.push_back(std::move(cur));
  }
  // The runs left over are the lone last runs of their passes: each goes on
  // unchanged until it meets the run before it.
  run cur = std::move(pending.back());
  pending.pop_back();
  while (!pending.empty()) {
    cur.level = pending.back().level;
    cur = t.merge(pending.back(), cur);
    pending.pop_back();
  }
  result.init(static_cast<unsigned int>(cur.len), cur.data, 3);
  return result;
}

}  // namespace kelo
