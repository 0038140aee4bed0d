#pragma once
// The memory of an open database's records: their list nodes and texts come from a
// few large blocks instead of one heap block each. The blocks are undumped mappings
// (left out of core files, on huge pages where the system offers them), so reading a
// large database takes a page fault per 2 MiB rather than per 4 KiB, and closing it
// hands everything back at once. Room is handed out in steps of 8 bytes; freed room
// is wiped and kept on a list of its size, to be handed out again first. The blocks
// are wiped as a whole when the arena goes.
//
// Closing a large database frees hundreds of thousands of records just before the
// arena itself goes. After BeginTeardown the arena takes them back without wiping or
// keeping them one by one: the wipe of the whole blocks covers them a moment later.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <vector>

#include "secure/wipe.h"

namespace quillet {

class RecordArena final : public std::pmr::memory_resource {
 public:
  RecordArena();
  RecordArena(const RecordArena&) = delete;
  RecordArena& operator=(const RecordArena&) = delete;
  ~RecordArena() override;

  // The allocator for texts that live here.
  WipingAllocator<char> Texts() noexcept { return WipingAllocator<char>(this); }
  // Every record is about to be released and the arena with them: from now on room
  // handed back is left as it is, to be wiped with its block when the arena goes.
  void BeginTeardown() noexcept { tearingDown_ = true; }

  // Room for a file's image that is read into the arena: `bytes` in a block of its
  // own. Throws std::bad_alloc.
  std::uint8_t* ImageRoom(std::size_t bytes);
  // Takes back room of ImageRoom that the reading has left behind, wiped here: the
  // records made afterwards are carved from it before any new block is mapped, so the
  // pages the image filled hold its records next, and no fresh page is zeroed for
  // them by the system.
  void Recycle(std::uint8_t* p, std::size_t n) noexcept;

 private:
  static constexpr std::size_t kGrain = 8;
  // Room up to this size is kept for reuse when freed (a text is at most a few
  // hundred bytes, a list node a few hundred); larger room waits for the arena's end.
  static constexpr std::size_t kLargestKept = 2048;

  struct Block {
    std::byte* data;
    std::size_t size;
  };
  struct Span {
    std::byte* begin;
    std::byte* end;
  };
  struct FreeRoom {
    FreeRoom* next;
  };

  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
  // Room from the span being carved; then from recycled room, in order; then from a
  // new block.
  void* Carve(std::size_t bytes, std::size_t alignment);
  // Makes the pages of the new block being carved present up to past the carving.
  void Populate() noexcept;

  std::vector<Block> blocks_;  // wiped where touched and released when the arena goes
  Span carving_{};
  std::byte* populated_ = nullptr;  // carving a new block: its pages below are present; else null
  std::vector<Span> recycled_;      // room not carved yet, in the order it came back
  std::size_t nextRecycled_ = 0;
  std::size_t nextBlockSize_;
  std::array<FreeRoom*, kLargestKept / kGrain + 1> free_{};  // by size in grains
  bool tearingDown_ = false;
};

}  // namespace quillet
