// Monomials gamma^g delta^d of the dioid, and the library's two exception
// classes.
//
// API first:
//   plus_infinity, minus_infinity   exponent sentinels (+inf = 2^31-1, -inf = -(2^31-1))
//   wrap::add/sub/mul/neg            32-bit two's-complement exponent arithmetic
//   class gd                         the monomial; gd() is epsilon
//   inf otimes frac Dualfrac odot fracodotsharp fracodotflat   on two monomials
//   operator<<                       " g^<g> d^<d>"
//   mem_limite, taille_incorrecte    exceptions carrying an integer code
#pragma once

#include <cstdint>
#include <fstream>
#include <ostream>
#include <type_traits>

namespace kelo {

using exponent = std::int32_t;

inline constexpr exponent plus_infinity = 2147483647;
inline constexpr exponent minus_infinity = -2147483647;

// Finite exponent arithmetic wraps around as 32-bit two's complement, with no
// overflow test and no saturation.  It is computed in unsigned arithmetic so
// that wrapping is defined behaviour.
namespace wrap {
constexpr exponent add(exponent a, exponent b) {
  return static_cast<exponent>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr exponent sub(exponent a, exponent b) {
  return static_cast<exponent>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr exponent mul(exponent a, exponent b) {
  return static_cast<exponent>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
constexpr exponent neg(exponent a) { return static_cast<exponent>(0u - static_cast<std::uint32_t>(a)); }
}  // namespace wrap

class gd {
 public:
  // epsilon: g = +inf, d = -inf.
  constexpr gd() : g(plus_infinity), d(minus_infinity) {}
  // Copies are plain copies of the two exponents, so that arrays of monomials
  // copy as raw memory; self-assignment changes nothing.
  constexpr gd(const gd& other) = default;
  constexpr gd& operator=(const gd& other) = default;
  // gamma^g1 delta^d1, stored verbatim (nothing normalises a monomial).
  constexpr gd(exponent g1, exponent d1) : g(g1), d(d1) {}

  constexpr gd& init(exponent g1, exponent d1) {  // both exponents verbatim
    affecte(g1, d1);
    return *this;
  }
  constexpr gd& operator()(exponent g1, exponent d1) { return init(g1, d1); }  // same as init

  constexpr exponent getg() const { return g; }
  constexpr exponent getd() const { return d; }

  // Both exponents equal.
  constexpr int operator==(const gd& other) const { return g == other.g && d == other.d ? 1 : 0; }
  constexpr int operator!=(const gd& other) const { return g == other.g && d == other.d ? 0 : 1; }
  // Dioid order: g <= other.g and d >= other.d.
  constexpr int operator>=(const gd& other) const { return g <= other.g && d >= other.d ? 1 : 0; }
  // Dioid order: g >= other.g and d <= other.d.
  constexpr int operator<=(const gd& other) const { return g >= other.g && d <= other.d ? 1 : 0; }
  // Sort order: g ascending, then d descending.
  constexpr bool operator<(const gd& other) const { return g < other.g || (g == other.g && d > other.d); }

 protected:
  constexpr void affecte(exponent g1, exponent d1) {
    g = g1;
    d = d1;
  }

  exponent g;
  exponent d;
};

// Operations on two monomials; each computes its g part and d part separately
// with the sentinel rules of the dioid (see gd.cpp).
gd inf(const gd& a, const gd& b);            // (max g, min d)
constexpr gd otimes(const gd& a, const gd& b);  // product: +inf wins in g, -inf wins in d
gd frac(const gd& a, const gd& b);           // residuation a / b
gd Dualfrac(const gd& a, const gd& b);       // dual residuation
gd odot(const gd& a, const gd& b);           // g added, smaller d kept
gd fracodotsharp(const gd& a, const gd& b);  // sharp residuation of odot
gd fracodotflat(const gd& a, const gd& b);   // flat residuation of odot; a.d > b.d: message, Top

std::ostream& operator<<(std::ostream& flot, const gd& gd1);
std::fstream& operator<<(std::fstream& flot, const gd& gd1);

static_assert(std::is_trivially_copyable_v<gd>, "monomial arrays are copied as raw memory");

// ---------------------------------------------------------------------------
// Details

// The sum of two exponents with the sentinel rules of a product: `first`
// when either is `first`, else `second` when either is `second`, else the
// wrapped sum.
constexpr exponent sentinel_sum(exponent x, exponent y, exponent first, exponent second) {
  if (x == first || y == first) return first;
  if (x == second || y == second) return second;
  return wrap::add(x, y);
}

// Inline: the products of polynomials form one per pair of monomials.
constexpr gd otimes(const gd& a, const gd& b) {
  return gd(sentinel_sum(a.getg(), b.getg(), plus_infinity, minus_infinity),
            sentinel_sum(a.getd(), b.getd(), minus_infinity, plus_infinity));
}

// Thrown by value when storage is missing, or (in some builds) at the copy
// limit of a polynomial with code 0.
class mem_limite {
 public:
  explicit mem_limite(int code) : memoire(code) {}
  int memoire;
};

// Thrown by value for a negative period (code 0), an index out of range
// (code 1), or a series operation that would compute a period, a count or a
// finite exponent outside [-2147483646, 2147483646], -2147483648 among them
// (code 2; the operands keep their values).  An operand's -2147483648 is read
// as a finite exponent, refused only where what is computed from it leaves
// that range.
class taille_incorrecte {
 public:
  explicit taille_incorrecte(int code) : erreur(code) {}
  int erreur;
};

}  // namespace kelo
