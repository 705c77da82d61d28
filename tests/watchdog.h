// A test executable that runs past its time limit (an operation that walks a
// period at a time, or a loop that does not end) fails instead of stalling
// the suite:
//
//   const kelo::testing::Watchdog watchdog("test_name", std::chrono::minutes(2));
//
// seconds_taken(f) runs f and returns the wall time it took, for the
// deadline of one operation within such a test.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace kelo::testing {

struct Watchdog {
  Watchdog(const char* name, std::chrono::minutes limit) {
    std::thread([name, limit] {
      std::this_thread::sleep_for(limit);
      std::fprintf(stderr, "%s: time limit passed\n", name);
      std::_Exit(1);
    }).detach();
  }
};

template <typename F>
double seconds_taken(F f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace kelo::testing
