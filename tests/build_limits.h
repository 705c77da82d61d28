// What a build does with a result past its copy limit or its product limit,
// for the tests that run such a result to the limit:
//
//   outcome_of_copy(n)      the build's action for a new polynomial of n monomials
//   copy_limit_pattern()    its copy-limit message, as a death-test pattern
//   product_limit_pattern() its product-limit message (the sorted product)
//   memoire_of(f)           the code of the mem_limite that f() throws, -1 when none
//   run_to_exit(f)          in a death-test child: f() with the standard output
//                           sent to the standard error (where EXPECT_EXIT reads
//                           it), the standard input closed and a 20 s deadline
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gd.h"
#include "profile.h"

namespace kelo::testing {

enum class LimitOutcome { answers, exits_10, throws_code_0 };

inline LimitOutcome outcome_of_copy(std::uint64_t n) {
  using config::CopyLimit;
  if constexpr (config::copy_limit_kind == CopyLimit::count_exit)
    return n > config::copy_limit ? LimitOutcome::exits_10 : LimitOutcome::answers;
  if (n / config::poly_block + 1 <= config::copy_limit_blocks) return LimitOutcome::answers;
  return config::copy_limit_kind == CopyLimit::blocks_exit ? LimitOutcome::exits_10 : LimitOutcome::throws_code_0;
}

// text as a regular expression that matches it literally.
inline std::string literal(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (std::string("\\.()[]{}*+?^$|").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

// The blocks_exit builds write the new capacity, which the tests need not
// know to the block.
inline std::string copy_limit_pattern() {
  const std::string count = config::copy_limit_kind == config::CopyLimit::count_exit
                                ? std::to_string(config::copy_limit)
                                : std::string("[0-9]+");
  return literal(config::active.copy_message_head) + count + literal(config::active.copy_message_tail);
}

inline std::string product_limit_pattern() {
  return literal(config::active.product_message_head) + std::to_string(config::product_limit) +
         literal(config::active.product_message_tail);
}

template <typename F>
int memoire_of(F f) {
  try {
    f();
  } catch (const mem_limite& x) {
    return x.memoire;
  }
  return -1;
}

template <typename F>
void run_to_exit(F f) {
  std::fflush(stdout);
  dup2(2, 1);
  if (std::freopen("/dev/null", "r", stdin) == nullptr) std::_Exit(3);
  alarm(20);
  f();
  std::exit(0);
}

}  // namespace kelo::testing
