#pragma once
// The memory of an open database's records: their texts come from a few large
// blocks instead of one heap block each. The blocks are undumped mappings (left out
// of core files, on huge pages where the system offers them), so reading a large
// database takes a page fault per 2 MiB rather than per 4 KiB, and closing it hands
// everything back at once. Freed texts are wiped by their allocator and their room
// is used again; the blocks are wiped as a whole when the arena goes.
//
// Closing a large database frees hundreds of thousands of texts just before the
// arena itself goes. After BeginTeardown the arena takes them back without wiping or
// keeping them one by one: the wipe of the whole blocks covers them a moment later.

#include <cstddef>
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
  // Every text is about to be released and the arena with them: from now on a text
  // handed back is left as it is, to be wiped with its block when the arena goes.
  void BeginTeardown() noexcept { tearingDown_ = true; }
  // Bytes of the blocks mapped so far.
  std::size_t MappedBytes() const noexcept { return blocks_.MappedBytes(); }

 private:
  // Hands out room from undumped blocks in order and never takes any back; the blocks
  // are wiped up to what was handed out and released when it goes.
  class Blocks final : public std::pmr::memory_resource {
   public:
    Blocks() = default;
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;
    ~Blocks() override;
    std::size_t MappedBytes() const noexcept;

   private:
    struct Block {
      std::byte* data;
      std::size_t size;
      std::size_t used;
    };
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    std::vector<Block> blocks_;
  };

  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  Blocks blocks_;
  std::pmr::unsynchronized_pool_resource pool_;  // reuses freed room; its chunks come from blocks_
  bool tearingDown_ = false;
};

}  // namespace quillet
