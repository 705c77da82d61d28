// Drives the polynomial limits that end the process, for the end-to-end
// tests: `limits copy N` copies a staircase of N monomials into a polynomial;
// `limits product A B` multiplies staircases of A and B monomials whose rows
// interleave (no monomial of the product is dominated).
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "poly.h"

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
  if (argc < 3) return 2;
  const std::string what = argv[1];
  if (what == "copy") {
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
  return 2;
}
