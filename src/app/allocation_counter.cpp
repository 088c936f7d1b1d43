// The program's global operator new and delete: malloc and free, with a count kept per thread so that a
// frame's count is not disturbed by what the save writer allocates beside it; Bullet's pool counts its own
// blocks. Under the address sanitizer, which owns operator new there, its allocation hook counts instead
// (malloc included, and so Bullet, which is not pooled there).
#include "app/allocation_counter.h"

#include <cstdlib>
#include <new>

#include "engine/physics/bullet_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define RAILSHOT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RAILSHOT_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef RAILSHOT_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// Plain and zero-initialised: no guard runs on first use, so it is safe inside operator new itself.
thread_local uint64_t t_allocations = 0;

#ifdef RAILSHOT_ADDRESS_SANITIZER

void CountAllocation(const volatile void*, std::size_t) { ++t_allocations; }
void IgnoreFree(const volatile void*) {}
const int kHooksInstalled = __sanitizer_install_malloc_and_free_hooks(&CountAllocation, &IgnoreFree);

}  // namespace

namespace railshot {
uint64_t AllocationsOnThisThread() {
  (void)kHooksInstalled;
  return t_allocations;
}
}  // namespace railshot

#else

void* Allocate(std::size_t size) {
  ++t_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  ++t_allocations;
  const std::size_t a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}

}  // namespace

namespace railshot {
uint64_t AllocationsOnThisThread() { return t_allocations + engine::BulletHeapBlocksOnThisThread(); }
}  // namespace railshot

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

#endif  // RAILSHOT_ADDRESS_SANITIZER
