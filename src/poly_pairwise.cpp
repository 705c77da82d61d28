// The pairwise-merge product of two polynomials: one row per monomial of the
// shorter operand (the longer one shifted by that monomial, already sorted by
// g), merged two by two with mymerge, pass after pass, until one row is left.
// Same value as the sorted product, without forming and sorting all products.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <utility>

#include "internal.h"

namespace kelo {

namespace {

using row = std::unique_ptr<gd[]>;

// The stop of builds with a product limit: message, prompt, one character, exit 1.
[[noreturn]] void stop_at_product_limit() {
  std::cout << config::active.product_message_head << config::active.product_message_tail << std::endl;
  if constexpr (config::product_stop_prompts) {
    std::cout << "Press Enter to continue" << std::endl;
    std::getchar();
  }
  std::exit(1);
}

}  // namespace

poly otimes_pairwise(poly& poly1, poly& poly2) {
  poly result;
  poly z1, z2;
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

  auto temp = work_table<row>(a, "poly::otimes(const poly &,const poly &) - 2", 9);
  std::size_t taillediv2 = (a + 1) / 2;
  auto tampon = work_table<row>(taillediv2, "poly::otimes(const poly &,const poly &) - 3", 9);
  auto tabtaille = work_table<int>(a, "poly::otimes(const poly &,const poly &) - 4", 9);
  for (std::size_t j = 0; j < a; ++j) {
    temp[j] = work_table<gd>(b, "poly::otimes(const poly &,const poly &) - 5", 9);
    tabtaille[j] = static_cast<int>(b);
  }
  for (std::size_t k = 0; k < taillediv2; ++k)
    tampon[k] = work_table<gd>(2 * b, "poly::otimes(const poly &,const poly &) - 6", 9);

  for (std::size_t j = 0; j < a; ++j)
    for (std::size_t i = 0; i < b; ++i)
      temp[j][i] = otimes(p1->getpol(static_cast<int>(j)), p2->getpol(static_cast<int>(i)));

  if (a == 1) {
    result.init(static_cast<unsigned int>(b), temp[0].get(), 1);
    return result;
  }

  std::size_t nbpoly = a;
  while (nbpoly > 1) {
    std::size_t outputs = 0;
    for (std::size_t pos = 0; pos < nbpoly; pos += 2) {
      const std::size_t k = pos / 2;
      if (pos + 1 < nbpoly) {
        gd* end = mymerge(temp[pos].get(), temp[pos].get() + tabtaille[pos], temp[pos + 1].get(),
                          temp[pos + 1].get() + tabtaille[pos + 1], tampon[k].get());
        tabtaille[k] = static_cast<int>(end - tampon[k].get());
        temp[pos].reset();
        temp[pos + 1].reset();
      } else {
        tabtaille[k] = tabtaille[pos];
        tampon[k] = std::move(temp[pos]);  // the lone last row carries over unchanged
      }
      outputs = k + 1;
    }
    nbpoly = outputs;
    for (std::size_t k = 0; k < nbpoly; ++k) temp[k] = std::move(tampon[k]);
    taillediv2 = (nbpoly + 1) / 2;
    if (nbpoly > 1) {
      for (std::size_t k = 0; k < taillediv2; ++k) {
        const std::size_t pos = 2 * k;
        std::size_t size;
        if (pos + 1 < nbpoly) {
          const long long pair = static_cast<long long>(tabtaille[pos]) + tabtaille[pos + 1];
          if (config::product_limit != 0 && pair > static_cast<long long>(config::product_limit))
            stop_at_product_limit();
          size = static_cast<std::size_t>(pair);
        } else {
          size = static_cast<std::size_t>(tabtaille[pos]);
        }
        tampon[k] = work_table<gd>(size, "poly::otimes(const poly &,const poly &) - 7", 9);
      }
    }
  }
  result.init(static_cast<unsigned int>(tabtaille[0]), temp[0].get(), 3);
  return result;
}

}  // namespace kelo
