/*
 * Defines the library's globals; the constinit monomials are ready before any dynamic initialiser
 * runs.
 */
#include "vars.h"

namespace kelo {

int forcage = 0;

constinit const gd Top(minus_infinity, plus_infinity);
constinit const gd epsilon(plus_infinity, minus_infinity);
constinit const gd e(0, 0);

serie eps;

}  // namespace kelo
