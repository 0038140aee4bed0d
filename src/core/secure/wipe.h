#pragma once
// Wiping of secrets: key material and decrypted images are cleared before their
// memory is given back, so that a later allocation or a core dump cannot show them.
// Large blocks (decrypted images, the file tool's chunks) are also kept out of core
// files altogether.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <memory_resource>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace quillet {

// Clears n bytes at p in a way the compiler may not drop as a dead store.
void SecureWipe(void* p, std::size_t n) noexcept;

// Blocks of at least this many bytes get pages of their own that core files leave out.
inline constexpr std::size_t kUndumpedBlockSize = 64 * 1024;

// A block of `bytes` (more than zero; whole pages are mapped) in its own page-aligned
// mapping, marked to be left out of core files. Blocks of 2 MiB and more are advised
// onto huge pages. Throws std::bad_alloc.
void* AllocateUndumped(std::size_t bytes);
// Makes the pages of a block of AllocateUndumped (p and n multiples of the page size)
// present and writable in one call, ahead of writing them all: one fault per page, each
// a trap into the system, costs far more than that where the pages are small.
void PopulatePages(void* p, std::size_t n) noexcept;
// Wipes whole pages of a block of AllocateUndumped (p and n multiples of the page
// size) and hands them back to the system; they read as zeros afterwards.
void WipeAndDiscardPages(void* p, std::size_t n) noexcept;
// Wipes the pages of a block of AllocateUndumped that hold anything (those never
// touched or already handed back hold nothing and stay untouched), then gives it back.
void WipeAndReleaseUndumped(void* p, std::size_t bytes) noexcept;
// Gives back a block of AllocateUndumped with the same size.
void ReleaseUndumped(void* p, std::size_t bytes) noexcept;

// An allocator that wipes every block before releasing it. By default its blocks
// come from the heap (large ones from undumped mappings); one made with a memory
// resource takes them from there instead, as the records of an open database take
// theirs from the database's arena, and the resource wipes what it is handed back
// (the arena wipes a text when it keeps its room for reuse, or with its whole block). A copy of a container made with a
// resource gets the default allocator, and assigning to a container keeps its own: a text copied out of a record never
// points into the arena, and one copied into a record stays there.
template <class T>
struct WipingAllocator {
  using value_type = T;
  using propagate_on_container_copy_assignment = std::false_type;
  using propagate_on_container_move_assignment = std::false_type;
  using propagate_on_container_swap = std::false_type;
  using is_always_equal = std::false_type;

  WipingAllocator() noexcept = default;
  explicit WipingAllocator(std::pmr::memory_resource* resource) noexcept : resource_(resource) {}
  template <class U>
  WipingAllocator(const WipingAllocator<U>& other) noexcept : resource_(other.resource()) {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    if (resource_ != nullptr) return static_cast<T*>(resource_->allocate(n * sizeof(T), alignof(T)));
    if (n * sizeof(T) >= kUndumpedBlockSize) return static_cast<T*>(AllocateUndumped(n * sizeof(T)));
    return std::allocator<T>{}.allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (resource_ != nullptr) return resource_->deallocate(p, n * sizeof(T), alignof(T));
    if (n * sizeof(T) >= kUndumpedBlockSize) return WipeAndReleaseUndumped(p, n * sizeof(T));
    SecureWipe(p, n * sizeof(T));
    std::allocator<T>{}.deallocate(p, n);
  }
  WipingAllocator select_on_container_copy_construction() const noexcept { return {}; }

  std::pmr::memory_resource* resource() const noexcept { return resource_; }
  template <class U>
  bool operator==(const WipingAllocator<U>& other) const noexcept {
    return resource_ == other.resource();
  }

 private:
  std::pmr::memory_resource* resource_ = nullptr;  // null: the heap
};

// Bytes that hold a secret (a plain image, a key text); wiped when released.
using SecureBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

// Clears a string's characters, its inline buffer included, and empties it.
template <class S>
void WipeString(S& s) noexcept {
  if (s.capacity() != 0) SecureWipe(s.data(), s.capacity());
  s.clear();
}

// A text that holds a secret (a password, a key text). Its characters are wiped
// when it is destroyed: those in the object's inline buffer here, those in an
// allocated block by the allocator that releases it.
class SecureString : public std::basic_string<char, std::char_traits<char>, WipingAllocator<char>> {
 public:
  using Base = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;
  using Base::Base;
  SecureString() = default;
  SecureString(const SecureString&) = default;
  SecureString(SecureString&& other) noexcept : Base(std::move(other)) { WipeString(other); }
  SecureString& operator=(const SecureString&) = default;
  // Between texts of different memory resources a move copies, which may throw.
  SecureString& operator=(SecureString&& other) noexcept(std::is_nothrow_move_assignable_v<Base>) {
    if (this != &other) {
      WipeString(*this);
      Base::operator=(std::move(other));
      WipeString(other);
    }
    return *this;
  }
  ~SecureString() {
    const auto* object = reinterpret_cast<const char*>(this);
    if (std::less_equal<>{}(object, data()) && std::less<>{}(data(), object + sizeof(*this))) {
      SecureWipe(data(), capacity());
    }
  }
};

}  // namespace quillet
