// The library's global values, constructed before main in this order:
// Top, epsilon, e (monomials, constant-initialised), then eps (a series).
#pragma once

#include "gd.h"
#include "serie.h"

namespace kelo {

// Lifts the copy limit of polynomials when non-zero; nothing changes it.
extern int forcage;

extern const gd Top;      // (-inf, +inf), the greatest element
extern const gd epsilon;  // (+inf, -inf), the zero
extern const gd e;        // (0, 0), the unit

// The zero series by value (serie(), not flagged canonical).
extern serie eps;

}  // namespace kelo
