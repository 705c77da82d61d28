// Drives the polynomial limits that end the process, for the end-to-end
// tests: `limits copy N` copies a staircase of N monomials into a polynomial;
// `limits product A B` multiplies staircases of A and B monomials whose rows
// interleave (no monomial of the product is dominated); `limits canon-vertical`
// brings to canonical form {epsilon} + {(0,0), (1000000028,+inf)}.(10,3)*,
// whose value holds 10^8 monomials before its vertical one; `limits
// canon-fold X`, {epsilon} + {(0,0), (X,3X)}.(1,1)*, whose transient holds the
// X copies of (0,0) that the fold passes.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "poly.h"
#include "serie.h"

namespace {

// A staircase of `count` monomials (step*i + offset, step*i + offset).
kelo::poly staircase(unsigned int count, kelo::exponent step, kelo::exponent offset) {
  std::vector<kelo::gd> v;
  v.reserve(count);
  for (unsigned int i = 0; i < count; ++i) {
    const kelo::exponent x = kelo::wrap::add(kelo::wrap::mul(step, static_cast<kelo::exponent>(i)), offset);
    v.emplace_back(x, x);
  }
  kelo::poly p;
  p.init(count, v.data(), 3);
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string what = argv[1];
  if (what == "copy" && argc >= 3) {
    const auto count = static_cast<unsigned int>(std::strtoul(argv[2], nullptr, 10));
    kelo::poly p = staircase(count, 1, 1);
    std::cout << "copied " << p.getn() << std::endl;
    return 0;
  }
  if (what == "product" && argc >= 4) {
    const auto a = static_cast<unsigned int>(std::strtoul(argv[2], nullptr, 10));
    const auto b = static_cast<unsigned int>(std::strtoul(argv[3], nullptr, 10));
    kelo::poly p1 = staircase(a, 1, 0);
    kelo::poly p2 = staircase(b, static_cast<kelo::exponent>(a), 0);
    kelo::poly r = kelo::otimes(p1, p2);
    std::cout << "product " << r.getn() << std::endl;
    return 0;
  }
  if (what == "canon-vertical" || (what == "canon-fold" && argc >= 3)) {
    kelo::poly q;
    if (what == "canon-vertical") {
      q = kelo::gd(0, 0);
      q.add(kelo::gd(1000000028, kelo::plus_infinity));
    } else {
      const auto x = static_cast<kelo::exponent>(std::strtol(argv[2], nullptr, 10));
      q = kelo::gd(0, 0);
      q.add(kelo::gd(x, 3 * x));
    }
    const kelo::gd r = what == "canon-vertical" ? kelo::gd(10, 3) : kelo::gd(1, 1);
    kelo::serie s;
    try {
      s.init(kelo::poly(), q, r);
    } catch (const kelo::mem_limite& x) {
      std::cout << "mem_limite " << x.memoire << std::endl;
      return 1;
    }
    std::cout << "canon " << s.getp().getn() << " " << s.getq().getn() << std::endl;
    return 0;
  }
  return 2;
}
