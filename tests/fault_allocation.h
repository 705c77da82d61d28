// Replacement of every global allocation function of one test executable,
// so that a test can make a chosen allocation fail.  Include it in exactly
// one source of the executable, and define there
//
//   bool fault::refuse(std::size_t size, bool nothrow_array);
//
// which is asked before each allocation (nothrow_array: the nothrow array
// form, through which the library obtains its monomial storage and work
// tables).  A refused allocation throws std::bad_alloc from the throwing
// forms and returns no storage from the nothrow forms.  Everything goes
// through malloc/free, so the sanitizers still see leaks and double frees.
#pragma once

#include <cstdlib>
#include <new>

namespace fault {
bool refuse(std::size_t size, bool nothrow_array);
inline void* allocate(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }
// Out of line, so that the compiler does not pair a free() with the
// operator new it came from.
[[gnu::noinline]] inline void release(void* p) noexcept { std::free(p); }
}  // namespace fault

void* operator new(std::size_t size) {
  void* p = fault::refuse(size, false) ? nullptr : fault::allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return fault::refuse(size, false) ? nullptr : fault::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return fault::refuse(size, true) ? nullptr : fault::allocate(size);
}
void operator delete(void* p) noexcept { fault::release(p); }
void operator delete[](void* p) noexcept { fault::release(p); }
void operator delete(void* p, std::size_t) noexcept { fault::release(p); }
void operator delete[](void* p, std::size_t) noexcept { fault::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { fault::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { fault::release(p); }
