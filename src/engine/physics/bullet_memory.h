// The memory under Bullet: a pool of blocks in size classes that every Bullet allocation goes through, and
// the count of blocks it takes from the system heap. What Bullet keeps in the blocks, and when, is Bullet's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

/// The largest block the pool keeps for reuse; larger ones go to the system heap and back.
inline constexpr std::size_t kLargestPooledBlock = std::size_t{64} << 10;

/// Puts the pool under Bullet. Runs once, while the program starts; later calls do nothing. Under the
/// address sanitizer it installs nothing, so that the sanitizer sees Bullet's own frees.
void InstallBulletMemory();
/// Fills the pool, once, with the blocks a busy level holds at most, so that its first fights take none from
/// the system. For the first physics world; does nothing when the pool is not in use.
void ReserveBulletMemory();
/// Whether Bullet's blocks are kept for reuse (not under the address sanitizer).
bool BulletMemoryPooled();
/// Blocks the pool took from the system heap on the calling thread since the thread started.
uint64_t BulletHeapBlocksOnThisThread();

/// A block of at least `size` bytes starting on a multiple of `alignment` (a power of two), reused from the
/// pool where one of its class is free. The pool's side of Bullet's btAlignedAlloc.
void* BulletAllocate(std::size_t size, int alignment);
/// Gives a block from BulletAllocate back (null is ignored). The pool's side of Bullet's btAlignedFree.
void BulletFree(void* block);

}  // namespace engine
