#include "database/record_arena.h"

#include <algorithm>

namespace quillet {
namespace {

// The first block is small, so that a small database costs little; each further one
// doubles up to the largest, so that a large one needs few.
constexpr std::size_t kFirstBlock = std::size_t{256} << 10;
constexpr std::size_t kLargestBlock = std::size_t{16} << 20;
// Pages are made present in steps of this many bytes (a multiple of the page size).
constexpr std::size_t kPopulateStep = std::size_t{256} << 10;

}  // namespace

RecordArena::RecordArena() : nextBlockSize_(kFirstBlock) {}

// Pages never touched hold nothing and are not wiped (nor brought in to be wiped).
RecordArena::~RecordArena() {
  for (const Block& block : blocks_) WipeAndReleaseUndumped(block.data, block.size);
}

std::uint8_t* RecordArena::ImageRoom(std::size_t bytes) {
  blocks_.reserve(blocks_.size() + 1);
  auto* data = static_cast<std::byte*>(AllocateUndumped(bytes));
  blocks_.push_back(Block{data, bytes});
  PopulatePages(data, bytes);  // all of it is read into
  return reinterpret_cast<std::uint8_t*>(data);
}

void RecordArena::Recycle(std::uint8_t* p, std::size_t n) noexcept {
  if (n == 0) return;
  SecureWipe(p, n);
  auto* begin = reinterpret_cast<std::byte*>(p);
  try {
    recycled_.push_back(Span{begin, begin + n});
  } catch (const std::bad_alloc&) {
    // Not kept for records: it stays wiped until the arena goes.
  }
}

void* RecordArena::Carve(std::size_t bytes, std::size_t alignment) {
  while (true) {
    const auto at = (reinterpret_cast<std::uintptr_t>(carving_.begin) + alignment - 1) / alignment * alignment;
    const auto end = reinterpret_cast<std::uintptr_t>(carving_.end);
    if (carving_.begin != nullptr && at <= end && end - at >= bytes) {
      auto* room = reinterpret_cast<std::byte*>(at);
      carving_.begin = room + bytes;
      if (populated_ != nullptr && carving_.begin > populated_) Populate();
      return room;
    }
    // What the span has left is a few bytes, wiped (recycled room) or never touched.
    if (nextRecycled_ == recycled_.size()) break;
    carving_ = recycled_[nextRecycled_++];
    populated_ = nullptr;
  }
  std::size_t size = nextBlockSize_;
  nextBlockSize_ = std::min(size * 2, kLargestBlock);
  if (bytes > size) size = (bytes + kFirstBlock - 1) / kFirstBlock * kFirstBlock;
  blocks_.reserve(blocks_.size() + 1);
  auto* data = static_cast<std::byte*>(AllocateUndumped(size));  // page-aligned: any alignment holds
  blocks_.push_back(Block{data, size});
  carving_ = Span{data + bytes, data + size};
  populated_ = data;
  Populate();
  return data;
}

// A new block's pages are made present a step at a time ahead of the carving (recycled
// room is present already).
void RecordArena::Populate() noexcept {
  const std::size_t left = static_cast<std::size_t>(carving_.end - populated_);
  const std::size_t behind = static_cast<std::size_t>(carving_.begin - populated_);
  const std::size_t step = std::min(left, (behind / kPopulateStep + 1) * kPopulateStep);
  PopulatePages(populated_, step);
  populated_ += step;
}

void* RecordArena::do_allocate(std::size_t bytes, std::size_t alignment) {
  const std::size_t size = std::max(kGrain, (bytes + kGrain - 1) / kGrain * kGrain);
  if (size > kLargestKept || alignment > kGrain) return Carve(size, std::max(alignment, kGrain));
  FreeRoom*& kept = free_[size / kGrain];
  if (kept == nullptr) return Carve(size, kGrain);
  FreeRoom* room = kept;
  kept = room->next;
  room->next = nullptr;  // the rest was wiped when it was freed
  return room;
}

void RecordArena::do_deallocate(void* p, std::size_t bytes, std::size_t alignment) {
  if (tearingDown_) return;
  SecureWipe(p, bytes);
  const std::size_t size = std::max(kGrain, (bytes + kGrain - 1) / kGrain * kGrain);
  if (size > kLargestKept || alignment > kGrain) return;  // wiped; its block goes with the arena
  FreeRoom*& kept = free_[size / kGrain];
  kept = ::new (p) FreeRoom{kept};
}

}  // namespace quillet
