// Bullet's block pool: reuse within a class, the blocks it does not keep, the alignment Bullet asks for, and
// a world whose bodies keep meeting and parting that takes nothing from the heap once it has warmed up.
#include "engine/physics/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "app/allocation_counter.h"
#include "engine/physics/physics_fixture.h"
#include "support/sanitized.h"

namespace {

using engine::BulletAllocate;
using engine::BulletFree;
using engine::BulletHeapBlocksOnThisThread;
using engine::kLargestPooledBlock;

// Under the address sanitizer nothing is pooled: every block is the system's, so that it sees Bullet's frees.
constexpr bool kPooled = !test::kAddressSanitized;

bool AlignedTo(const void* p, std::size_t alignment) {
  return reinterpret_cast<std::uintptr_t>(p) % alignment == 0;
}

TEST(BulletMemory, PoolsExactlyWhereTheSanitizerIsAbsent) {
  EXPECT_EQ(engine::BulletMemoryPooled(), kPooled);
}

// Every size and alignment Bullet may ask for gives a block it can fill to the last byte (the sanitizer
// checks the bounds where it runs), on the alignment asked, distinct from the blocks still held.
TEST(BulletMemory, BlocksHoldTheirSizeOnTheAlignmentAsked) {
  struct Case {
    std::size_t size;
    int alignment;
  };
  const Case cases[] = {{0, 16},
                        {1, 16},
                        {16, 16},
                        {17, 16},
                        {100, 16},
                        {1000, 4},
                        {kLargestPooledBlock - 1, 16},
                        {kLargestPooledBlock, 16},
                        {kLargestPooledBlock + 1, 16},
                        {3 * kLargestPooledBlock, 16},
                        {40, 32},
                        {40, 64},
                        {5000, 128},
                        {kLargestPooledBlock + 7, 256}};
  std::vector<void*> held;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.size << " bytes on " << c.alignment);
    void* p = BulletAllocate(c.size, c.alignment);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AlignedTo(p, static_cast<std::size_t>(std::max(c.alignment, 16))));
    EXPECT_EQ(std::find(held.begin(), held.end(), p), held.end());
    std::memset(p, 0xab, c.size);
    held.push_back(p);
  }
  for (void* p : held) BulletFree(p);
  BulletFree(nullptr);
}

// A freed block is the next one given out of its class, and taking it costs the system nothing; a size
// of another class gets another block.
TEST(BulletMemory, AFreedBlockComesBackForTheNextRequestOfItsClass) {
  if (!kPooled) GTEST_SKIP() << "nothing is pooled under the address sanitizer";
  for (const std::size_t size : {std::size_t{8}, std::size_t{100}, std::size_t{1500}, kLargestPooledBlock}) {
    SCOPED_TRACE(size);
    void* first = BulletAllocate(size, 16);
    BulletFree(first);
    const uint64_t before = BulletHeapBlocksOnThisThread();
    // Any size up to the same power of two is the same class.
    void* again = BulletAllocate(size / 2 + size / 4 + 1, 16);
    EXPECT_EQ(BulletHeapBlocksOnThisThread(), before);
    EXPECT_EQ(again, first);
    void* other = BulletAllocate(size * 2 + 1, 16);
    EXPECT_NE(other, first);
    BulletFree(other);
    BulletFree(again);
    void* third = BulletAllocate(size, 16);
    EXPECT_EQ(third, first);
    BulletFree(third);
  }
}

// Blocks larger than the largest class, or aligned wider than the pool's 16 bytes, go to the system and
// back: each one is a fresh system block, counted as an allocation of the thread.
TEST(BulletMemory, LargeAndWidelyAlignedBlocksAreTheSystemsEachTime) {
  struct Case {
    std::size_t size;
    int alignment;
  };
  for (const Case c : {Case{kLargestPooledBlock + 1, 16}, Case{4 * kLargestPooledBlock, 16}, Case{64, 64}}) {
    SCOPED_TRACE(::testing::Message() << c.size << " bytes on " << c.alignment);
    for (int round = 0; round < 3; ++round) {
      const uint64_t before = BulletHeapBlocksOnThisThread();
      const uint64_t counted = railshot::AllocationsOnThisThread();
      void* p = BulletAllocate(c.size, c.alignment);
      ASSERT_NE(p, nullptr);
      std::memset(p, round, c.size);
      if (kPooled) {
        EXPECT_EQ(BulletHeapBlocksOnThisThread(), before + 1);
        EXPECT_EQ(railshot::AllocationsOnThisThread(), counted + 1);
      } else {
        EXPECT_GE(railshot::AllocationsOnThisThread(), counted + 1);  // the sanitizer's hook saw the malloc
      }
      BulletFree(p);
    }
  }
}

// Many blocks of mixed classes, freed in another order than they were taken and taken again: none overlaps
// another, none loses its contents while held, and the second round needs nothing new from the system.
TEST(BulletMemory, ManyBlocksFreedOutOfOrderAreReusedIntact) {
  constexpr int kBlocks = 3000;
  auto sizeOf = [](int i) { return static_cast<std::size_t>(1 + (i * 7919) % 3000); };
  struct Held {
    unsigned char* p;
    std::size_t size;
    unsigned char fill;
  };
  auto take = [&](std::vector<Held>& held, int from, int to) {
    for (int i = from; i < to; ++i) {
      const std::size_t size = sizeOf(i);
      auto* p = static_cast<unsigned char*>(BulletAllocate(size, 16));
      ASSERT_NE(p, nullptr);
      ASSERT_TRUE(AlignedTo(p, 16));
      const auto fill = static_cast<unsigned char>(i);
      std::memset(p, fill, size);
      held.push_back({p, size, fill});
    }
  };
  auto intact = [](const std::vector<Held>& held) {
    for (const Held& h : held) {
      for (std::size_t b = 0; b < h.size; ++b) {
        if (h.p[b] != h.fill) return false;
      }
    }
    return true;
  };
  std::vector<Held> held;
  take(held, 0, kBlocks);
  // Every other block first, then the rest from the back.
  std::vector<Held> kept;
  for (int i = 0; i < kBlocks; ++i) {
    if (i % 2 == 0) {
      BulletFree(held[i].p);
    } else {
      kept.push_back(held[i]);
    }
  }
  std::vector<Held> retaken;
  take(retaken, kBlocks, kBlocks + kBlocks / 2);  // other sizes than those freed
  EXPECT_TRUE(intact(kept));
  EXPECT_TRUE(intact(retaken));
  std::vector<unsigned char*> all;
  all.reserve(kept.size() + retaken.size());
  for (const Held& h : kept) all.push_back(h.p);
  for (const Held& h : retaken) all.push_back(h.p);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) BulletFree(it->p);
  for (const Held& h : retaken) BulletFree(h.p);

  // The same blocks once more: the pool holds every one of them now.
  const uint64_t again = BulletHeapBlocksOnThisThread();
  std::vector<Held> last;
  take(last, 0, kBlocks);
  EXPECT_TRUE(intact(last));
  if (kPooled) {
    EXPECT_EQ(BulletHeapBlocksOnThisThread(), again);
  }
  for (const Held& h : last) BulletFree(h.p);
}

// Worlds may step on several threads at once: threads taking and giving blocks of the same classes side by
// side never get one block twice (each fills its blocks with its own mark and finds it intact).
TEST(BulletMemory, ThreadsTakingAndGivingSideBySideNeverShareABlock) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 4000;
  std::atomic<int> damaged{0};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &damaged] {
      const auto mark = static_cast<unsigned char>(0x10 + t);
      std::vector<std::pair<unsigned char*, std::size_t>> held;
      held.reserve(8);
      for (int round = 0; round < kRounds; ++round) {
        const std::size_t size = 8 + static_cast<std::size_t>((round * 37 + t * 11) % 600);
        auto* p = static_cast<unsigned char*>(BulletAllocate(size, 16));
        std::memset(p, mark, size);
        held.emplace_back(p, size);
        if (held.size() == 8 || round + 1 == kRounds) {
          for (const auto& [block, bytes] : held) {
            if (std::count(block, block + bytes, mark) != static_cast<std::ptrdiff_t>(bytes)) ++damaged;
            BulletFree(block);
          }
          held.clear();
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(damaged.load(), 0);
}

// Bullet's own allocations go through the pool: a block Bullet frees is the pool's next of its class.
TEST(BulletMemory, BulletAllocatesThroughThePool) {
  if (!kPooled) GTEST_SKIP() << "nothing is installed under the address sanitizer";
  void* fromBullet = btAlignedAlloc(200, 16);
  ASSERT_NE(fromBullet, nullptr);
  btAlignedFree(fromBullet);
  void* fromPool = BulletAllocate(200, 16);
  EXPECT_EQ(fromPool, fromBullet);
  BulletFree(fromPool);
}

// A block freed twice, or one the pool never gave, stops the program with a word on what happened instead
// of going on a free list twice.
TEST(BulletMemory, ABlockFreedTwiceStopsTheProgram) {
  if (!kPooled) GTEST_SKIP() << "the sanitizer reports a double free itself";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        void* p = BulletAllocate(48, 16);
        BulletFree(p);
        BulletFree(p);
      },
      "Bullet freed a block twice");
  EXPECT_DEATH(
      {
        alignas(16) unsigned char foreign[64] = {};
        BulletFree(foreign + 16);
      },
      "that was not the pool's");
}

// Pairs of bodies driven towards each other until they collide and apart again, over and over: each
// meeting makes the pair's collision algorithm and each parting frees it. Once the first meetings have
// passed, frames take nothing from the heap, Bullet's blocks included, for more meetings than the pool's
// reserve holds.
class BulletChurnTest : public test::PhysicsTest {};

TEST_F(BulletChurnTest, BodiesThatKeepMeetingAndPartingAllocateNothingAfterWarmUp) {
  constexpr int kPairs = 16;
  constexpr int kHalfCycle = 25;  // frames
  constexpr int kCycles = 70;
  constexpr float kSpeed = 3;
  physics().SetGravity({0, 0, 0});
  std::vector<engine::Rigidbody*> left, right;
  for (int i = 0; i < kPairs; ++i) {
    const float z = 3.0f * static_cast<float>(i);
    left.push_back(&Body("Left", {-2, 0, z}));
    right.push_back(&Body("Right", {2, 0, z}));
  }
  float nearest = 1e9f, farthest = 0;
  uint64_t warm = 0;
  uint64_t steady = 0;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    for (int frame = 0; frame < 2 * kHalfCycle; ++frame) {
      const float v = frame < kHalfCycle ? kSpeed : -kSpeed;
      const uint64_t before = railshot::AllocationsOnThisThread();
      for (int i = 0; i < kPairs; ++i) {
        left[i]->SetVelocity({v, 0, 0});
        right[i]->SetVelocity({-v, 0, 0});
        left[i]->SetAngularVelocity({0, 0, 0});
        right[i]->SetAngularVelocity({0, 0, 0});
      }
      w_.Step();
      const uint64_t made = railshot::AllocationsOnThisThread() - before;
      (cycle < 2 ? warm : steady) += made;
      if (cycle >= 2) {
        const float gap = right[0]->transform().Position().x - left[0]->transform().Position().x;
        nearest = std::min(nearest, gap);
        farthest = std::max(farthest, gap);
      }
    }
  }
  // They touched (unit boxes, centres one apart) and parted well beyond their boxes' margins every cycle.
  EXPECT_NEAR(nearest, 1.0f, 0.1f);
  EXPECT_GT(farthest, 3.5f);
  if (kPooled) {
    EXPECT_EQ(steady, 0u) << "warm-up took " << warm;
  }
}

}  // namespace
