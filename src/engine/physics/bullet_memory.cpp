// Bullet's blocks in power-of-two classes on free lists, so that the blocks a pair of bodies makes when they
// meet and frees when they part come back; what Bullet allocates, and when, stays Bullet's.
#include "engine/physics/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#define RAILSHOT_BULLET_UNPOOLED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RAILSHOT_BULLET_UNPOOLED 1
#endif
#endif

namespace engine {

namespace {

// Under the address sanitizer a reused block would hide Bullet's own use after free from it, so every block
// goes back to the system there (and the sanitizer's malloc hook counts them).
#ifdef RAILSHOT_BULLET_UNPOOLED
constexpr bool kPool = false;
#else
constexpr bool kPool = true;
#endif

// Before every block, whether pooled or not: where its system allocation starts, its class, and a tag that
// tells a live block of ours from a freed one or from one that never came from here.
struct Header {
  void* base;
  uint32_t sizeClass;
  uint32_t tag;
};
static_assert(sizeof(Header) == 16 && alignof(std::max_align_t) >= 16,
              "the header keeps malloc's 16-byte alignment, which is Bullet's");

constexpr std::size_t kSmallestBlock = 16;
constexpr uint32_t kClasses = std::countr_zero(kLargestPooledBlock) - std::countr_zero(kSmallestBlock) + 1;
constexpr uint32_t kUnpooled = kClasses;
// Alignment that malloc and the header give every block without padding.
constexpr std::size_t kNaturalAlignment = sizeof(Header);
constexpr uint32_t kLiveTag = 0x6c6c7562;
constexpr uint32_t kFreeTag = 0x65657266;

static_assert(std::has_single_bit(kLargestPooledBlock) && kLargestPooledBlock >= kSmallestBlock);

struct FreeBlock {
  FreeBlock* next;
};

// The pool. Constant-initialised and never destroyed, so that it outlives every Bullet object that static
// destructors may still free, and its lists keep the cached blocks reachable for the leak checker.
// One lock: worlds may step on several threads, and a block is taken or given only when a pair of bodies
// starts or stops touching, not in every step.
std::mutex g_lock;
FreeBlock* g_free[kClasses] = {};

// Plain and zero-initialised, like the program's own allocation count: no guard runs on first use.
thread_local uint64_t t_heapBlocks = 0;

constexpr uint32_t ClassOf(std::size_t size) {
  return size <= kSmallestBlock ? 0u
                                : static_cast<uint32_t>(std::bit_width(size - 1)) -
                                      static_cast<uint32_t>(std::countr_zero(kSmallestBlock));
}

constexpr std::size_t ClassSize(uint32_t sizeClass) { return kSmallestBlock << sizeClass; }

static_assert(ClassOf(1) == 0 && ClassOf(16) == 0 && ClassOf(17) == 1 && ClassOf(32) == 1 &&
              ClassOf(kLargestPooledBlock) == kClasses - 1 && ClassSize(kClasses - 1) == kLargestPooledBlock);

Header* HeaderOf(void* block) { return static_cast<Header*>(block) - 1; }

// The blocks the pool holds before Bullet's first world: about twice as many of each class as the shipped
// levels keep live at once at their busiest (level2: 1,097 of 16 bytes, 294 of 32, 603 of 64, 805 of 128,
// 139 of 256, 177 of 512, 220 of 1 KiB; the solver's arrays up to 5 of each larger class as they double).
// Without them the first fights would take a pair's blocks from the system each time more bodies touch than
// ever before, inside frames that make nothing. 6,328 blocks, 2.2 MB, taken from the system in one piece.
constexpr uint32_t kReserved[kClasses] = {2048, 512, 1024, 1536, 256, 384, 512, 16, 8, 8, 8, 8, 8};

void* FromSystem(std::size_t bytes, std::size_t alignment, uint32_t sizeClass) {
  const std::size_t padding = alignment > kNaturalAlignment ? alignment - 1 : 0;
  if (bytes > SIZE_MAX - sizeof(Header) - padding) return nullptr;
  void* base = std::malloc(sizeof(Header) + bytes + padding);
  if (!base) return nullptr;
  ++t_heapBlocks;
  unsigned char* block = static_cast<unsigned char*>(base) + sizeof(Header);
  const std::size_t past = reinterpret_cast<std::uintptr_t>(block) & (alignment - 1);
  if (past != 0) block += alignment - past;
  *HeaderOf(block) = Header{base, sizeClass, kLiveTag};
  return block;
}

[[noreturn]] void Corrupt(const char* what) {
  std::fprintf(stderr, "railshot: Bullet freed a block %s\n", what);
  std::abort();
}

// Once, while the program starts. Nothing of ours makes a Bullet object before main (no object of a
// Bullet type has static storage), and Bullet's libraries allocate nothing while they load, so no block
// from Bullet's default allocator can ever reach BulletFree. The calls from the physics parts keep this
// file in every program that uses them and cover an object made during another file's static start.
[[maybe_unused]] const bool kInstalledAtStart = (InstallBulletMemory(), true);

}  // namespace

void InstallBulletMemory() {
  // Swapping the allocator later would hand blocks of one to the other: the pool goes in once, for good.
  if constexpr (kPool) {
    static const bool installed = (btAlignedAllocSetCustomAligned(&BulletAllocate, &BulletFree), true);
    (void)installed;
  }
}

void ReserveBulletMemory() {
  if constexpr (kPool) {
    static const bool reserved = [] {
      std::size_t bytes = 0;
      for (uint32_t c = 0; c < kClasses; ++c) bytes += kReserved[c] * (sizeof(Header) + ClassSize(c));
      auto* slab = static_cast<unsigned char*>(std::malloc(bytes));
      if (!slab) return false;  // Bullet takes its blocks one by one then
      ++t_heapBlocks;
      // Never freed: pooled blocks go back to their list, not to the system.
      const std::lock_guard<std::mutex> hold(g_lock);
      for (uint32_t c = 0; c < kClasses; ++c) {
        for (uint32_t i = 0; i < kReserved[c]; ++i) {
          auto* header = reinterpret_cast<Header*>(slab);
          *header = Header{slab, c, kFreeTag};
          auto* block = reinterpret_cast<FreeBlock*>(header + 1);
          block->next = g_free[c];
          g_free[c] = block;
          slab += sizeof(Header) + ClassSize(c);
        }
      }
      return true;
    }();
    (void)reserved;
  }
}

bool BulletMemoryPooled() { return kPool; }

uint64_t BulletHeapBlocksOnThisThread() { return t_heapBlocks; }

void* BulletAllocate(std::size_t size, int alignment) {
  const std::size_t align = alignment > 0 ? static_cast<std::size_t>(alignment) : 1;
  if (!std::has_single_bit(align)) return nullptr;
  // Bullet asks for 16-byte alignment; a wider one would need padding that a class does not hold.
  if (size > kLargestPooledBlock || align > kNaturalAlignment) return FromSystem(size, align, kUnpooled);
  const uint32_t sizeClass = ClassOf(size);
  if constexpr (kPool) {
    FreeBlock* reused = nullptr;
    {
      const std::lock_guard<std::mutex> hold(g_lock);
      reused = g_free[sizeClass];
      if (reused) g_free[sizeClass] = reused->next;
    }
    if (reused) {
      HeaderOf(reused)->tag = kLiveTag;
      return reused;
    }
  }
  return FromSystem(ClassSize(sizeClass), kNaturalAlignment, sizeClass);
}

void BulletFree(void* block) {
  if (!block) return;
  Header* header = HeaderOf(block);
  if (header->tag != kLiveTag) Corrupt(header->tag == kFreeTag ? "twice" : "that was not the pool's");
  if (kPool && header->sizeClass < kClasses) {
    header->tag = kFreeTag;
    auto* freed = static_cast<FreeBlock*>(block);
    const std::lock_guard<std::mutex> hold(g_lock);
    freed->next = g_free[header->sizeClass];
    g_free[header->sizeClass] = freed;
    return;
  }
  header->tag = kFreeTag;
  std::free(header->base);
}

}  // namespace engine
