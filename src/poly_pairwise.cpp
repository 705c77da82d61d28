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
struct node {
  monomial_buffer data;
  std::size_t len;
  unsigned level;
};

// Merges a (first range) with b into a fresh buffer sized to both; `message`
// for a buffer without storage (mem_limite(9)).
node merge_nodes(const node& a, const node& b, const char* message) {
  monomial_buffer out = work_monomials(a.len + b.len, message, 9);
  const gd* end = mymerge(a.data.get(), a.data.get() + a.len, b.data.get(), b.data.get() + b.len, out.get());
  const auto len = static_cast<std::size_t>(end - out.get());
  return node{std::move(out), len, a.level + 1};
}

}  // namespace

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
  const gd* shorter = p1->getdata();
  const gd* longer = p2->getdata();

  // Row j: p2 shifted by p1[j], every slot written.
  auto make_row = [&](std::size_t j) {
    monomial_buffer r = work_monomials(b, "poly::otimes(const poly &,const poly &) - 5", 9);
    for (std::size_t i = 0; i < b; ++i) r[i] = otimes(shorter[j], longer[i]);
    return node{std::move(r), b, 0};
  };
  auto merge_checked = [](const node& x, const node& y) {
    if (x.level >= 1) {
      const long long pair = static_cast<long long>(x.len) + static_cast<long long>(y.len);
      if (config::product_limit != 0 && pair > static_cast<long long>(config::product_limit))
        stop_at_product_limit();
      return merge_nodes(x, y, "poly::otimes(const poly &,const poly &) - 7");
    }
    return merge_nodes(x, y, "poly::otimes(const poly &,const poly &) - 6");
  };

  if (a == 1) {
    const node row0 = make_row(0);
    result.init(static_cast<unsigned int>(b), row0.data.get(), 1);
    return result;
  }

  // Runs waiting for a partner, levels strictly decreasing from the bottom.
  std::vector<node> pending;
  for (std::size_t j = 0; j < a; ++j) {
    node cur = make_row(j);
    while (!pending.empty() && pending.back().level == cur.level) {
      cur = merge_checked(pending.back(), cur);
      pending.pop_back();
    }
    pending.push_back(std::move(cur));
  }
  // The runs left over are the lone last runs of their passes: each goes on
  // unchanged until it meets the run before it.
  node cur = std::move(pending.back());
  pending.pop_back();
  while (!pending.empty()) {
    cur.level = pending.back().level;
    cur = merge_checked(pending.back(), cur);
    pending.pop_back();
  }
  result.init(static_cast<unsigned int>(cur.len), cur.data.get(), 3);
  return result;
}

}  // namespace kelo
