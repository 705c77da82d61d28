// Integer helpers of the series operations.
#include "tools.h"

#include <cstdint>

namespace kelo {

int gcd(int a, int b) {
  while (b > 0) {
    const int rest = a % b;
    a = b;
    b = rest;
  }
  return a;
}

// The quotient by the gcd comes first, so the product only exceeds 32 bits
// when the least common multiple itself does; it is then wrapped to 32 bits
// (the conversion of an out-of-range int64 is modular).
int lcm(int a, int b) {
  const int divisor = gcd(a, b);
  if (divisor == 0) return 0;  // only for a = 0 with b <= 0, lcm(0, 0) among them
  const std::int64_t product = (std::int64_t{a} / divisor) * std::int64_t{b};
  return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(product)));
}

}  // namespace kelo
