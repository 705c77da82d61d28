// Integer helpers of the series operations.
#pragma once

namespace kelo {

// Greatest common divisor: while b > 0, (a, b) = (b, a % b); returns a.
// gcd(a, 0) = a, and a second argument of 0 or less returns the first.
int gcd(int a, int b);

// Least common multiple (a / gcd(a, b)) * b, formed in 64 bits and then
// wrapped to 32; lcm(0, 0) = 0.
int lcm(int a, int b);

}  // namespace kelo
