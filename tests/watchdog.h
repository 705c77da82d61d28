// A test executable that runs past its time limit (an operation that walks a
// period at a time, or a loop that does not end) fails instead of stalling
// the suite:
//
//   const kelo::testing::Watchdog watchdog("test_name", std::chrono::minutes(2));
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

}  // namespace kelo::testing
