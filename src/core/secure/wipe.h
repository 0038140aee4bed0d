#pragma once
// Wiping of secrets: key material and decrypted images are cleared before their
// memory is given back, so that a later allocation or a core dump cannot show them.
// Large blocks (decrypted images, the file tool's chunks) are also kept out of core
// files altogether.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace quillet {

// Clears n bytes at p in a way the compiler may not drop as a dead store.
void SecureWipe(void* p, std::size_t n) noexcept;

// Blocks of at least this many bytes get pages of their own that core files leave out.
inline constexpr std::size_t kUndumpedBlockSize = 64 * 1024;

// A block of `bytes` (at least kUndumpedBlockSize) in its own page-aligned mapping,
// marked to be left out of core files. Throws std::bad_alloc.
void* AllocateUndumped(std::size_t bytes);
// Gives back a block of AllocateUndumped with the same size.
void ReleaseUndumped(void* p, std::size_t bytes) noexcept;

// An allocator that wipes every block before releasing it.
template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() noexcept = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    if (n * sizeof(T) >= kUndumpedBlockSize) return static_cast<T*>(AllocateUndumped(n * sizeof(T)));
    return std::allocator<T>{}.allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    SecureWipe(p, n * sizeof(T));
    if (n * sizeof(T) >= kUndumpedBlockSize) {
      ReleaseUndumped(p, n * sizeof(T));
    } else {
      std::allocator<T>{}.deallocate(p, n);
    }
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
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
// when it is destroyed, also when they live in the object's inline buffer.
class SecureString : public std::basic_string<char, std::char_traits<char>, WipingAllocator<char>> {
 public:
  using Base = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;
  using Base::Base;
  SecureString() = default;
  SecureString(const SecureString&) = default;
  SecureString(SecureString&& other) noexcept : Base(std::move(other)) { WipeString(other); }
  SecureString& operator=(const SecureString&) = default;
  SecureString& operator=(SecureString&& other) noexcept {
    if (this != &other) {
      WipeString(*this);
      Base::operator=(std::move(other));
      WipeString(other);
    }
    return *this;
  }
  ~SecureString() { WipeString(*this); }
};

}  // namespace quillet
