#include "database/record_arena.h"

#include <algorithm>
#include <new>

namespace quillet {
namespace {

// The first block is small, so that a small database costs little; each further one
// doubles up to the largest, so that a large one needs few.
constexpr std::size_t kFirstBlock = std::size_t{256} << 10;
constexpr std::size_t kLargestBlock = std::size_t{16} << 20;
// Texts are at most a few hundred bytes; larger requests are the pool's own.
constexpr std::size_t kLargestPooled = 1024;

std::pmr::pool_options PoolOptions() {
  std::pmr::pool_options options;
  options.largest_required_pool_block = kLargestPooled;
  return options;
}

}  // namespace

RecordArena::Blocks::~Blocks() {
  for (const Block& block : blocks_) {
    SecureWipe(block.data, block.used);
    ReleaseUndumped(block.data, block.size);
  }
}

std::size_t RecordArena::Blocks::MappedBytes() const noexcept {
  std::size_t total = 0;
  for (const Block& block : blocks_) total += block.size;
  return total;
}

void* RecordArena::Blocks::do_allocate(std::size_t bytes, std::size_t alignment) {
  if (!blocks_.empty()) {
    Block& last = blocks_.back();
    const std::size_t at = (last.used + alignment - 1) / alignment * alignment;
    if (at <= last.size && last.size - at >= bytes) {
      last.used = at + bytes;
      return last.data + at;
    }
  }
  std::size_t size = blocks_.empty() ? kFirstBlock : std::min(blocks_.back().size * 2, kLargestBlock);
  if (bytes > size) size = (bytes + kFirstBlock - 1) / kFirstBlock * kFirstBlock;
  blocks_.reserve(blocks_.size() + 1);
  auto* data = static_cast<std::byte*>(AllocateUndumped(size));
  blocks_.push_back(Block{data, size, bytes});  // page-aligned: any alignment holds
  return data;
}

RecordArena::RecordArena() : pool_(PoolOptions(), &blocks_) {}

RecordArena::~RecordArena() = default;

void* RecordArena::do_allocate(std::size_t bytes, std::size_t alignment) { return pool_.allocate(bytes, alignment); }

void RecordArena::do_deallocate(void* p, std::size_t bytes, std::size_t alignment) {
  if (tearingDown_) return;
  SecureWipe(p, bytes);
  pool_.deallocate(p, bytes, alignment);
}

}  // namespace quillet
