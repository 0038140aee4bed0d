#include "database/psw_serializer.h"

#include "cipher/block_cipher.h"
#include "cipher/cipher_engine.h"
#include "database/psw_image.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "settings/settings.h"

namespace quillet {

namespace {

// Builds the image of `records` (a node chain or the lists) and writes it encrypted.
template <class Records>
int SaveImage(std::string_view keyText, const std::string& path, const Records& records,
              fs::FileIdentity* identity = nullptr) {
  psw_image::ImageBuffer image;
  if (psw_image::Build(records, image) != psw_image::kOk) return CPswSerializer::kNoMemory;
  // The encryption pads in place when the capacity allows: the bytes it reads after
  // the image must be set.
  image.ClearUpTo(CBlockCipher::PaddedSize(image.length()));
  const fs::InPlaceCopy copy{CPswSerializer::InPlaceCopyPath(path)};
  return CCipherEngine::EncryptMtoF(keyText, image.data(), image.length(), image.capacity(), path, fs::kPrivateFileMode,
                                    &copy, identity);
}

// Decrypts the file and reads its image into `records` (emptied first).
template <class Records, class... Texts>
int LoadImage(std::string_view keyText, const std::string& path, Records& records, const Texts&... texts) {
  SecureBytes image;
  std::size_t length = 0;
  const int decrypted = CCipherEngine::DecryptFtoM(keyText, path, image, length);
  if (decrypted != CCipherEngine::kOk) return decrypted;
  if constexpr (sizeof...(texts) != 0) {
    // A large image is handed back while the lists are made of it (its own block).
    if (image.capacity() >= kUndumpedBlockSize)
      return psw_image::ReadDiscarding(image.data(), length, records, texts...);
  }
  return psw_image::Read(image.data(), length, records, texts...);
}

}  // namespace

int CPswSerializer::Load(std::string_view keyText, const std::string& path, CategoryList& categories,
                         RecordArena& arena, struct stat* status) {
  categories.clear();
  std::uint8_t* image = nullptr;
  std::size_t size = 0;
  const auto room = [&](std::size_t bytes) {
    size = bytes;
    return image = arena.ImageRoom(bytes);
  };
  std::size_t length = 0;
  const int decrypted = CCipherEngine::DecryptFtoRoom(keyText, path, room, length, status);
  if (decrypted != CCipherEngine::kOk) return decrypted;
  std::uint8_t* handedBack = image;
  const int result = psw_image::ReadDiscarding(image, length, categories, arena.Texts(),
                                               [&arena, &handedBack](std::uint8_t* bytes, std::size_t n) {
                                                 arena.Recycle(bytes, n);
                                                 handedBack = bytes + n;
                                               });
  // Nothing of the image outlives the reading: the rest (all of a small one) is wiped too.
  arena.Recycle(handedBack, static_cast<std::size_t>(image + size - handedBack));
  return result;
}

std::string CPswSerializer::InPlaceCopyPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
  const std::string key = error ? path : absolute.string();
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  const std::string name = std::filesystem::path(key).filename().string();
  return CSettings::SettingsDirectory() + "in-place-copies/" + name + "-" + digits;
}

int CPswSerializer::Save(std::string_view keyText, const std::string& path, const PswCategoryNode* first) {
  return SaveImage(keyText, path, first);
}

int CPswSerializer::Save(std::string_view keyText, const std::string& path, const CategoryList& categories,
                         fs::FileIdentity* identity) {
  return SaveImage(keyText, path, categories, identity);
}

int CPswSerializer::Load(std::string_view keyText, const std::string& path, NodeChain& first) {
  first.reset();
  return LoadImage(keyText, path, first);
}

int CPswSerializer::Load(std::string_view keyText, const std::string& path, CategoryList& categories) {
  categories.clear();
  return LoadImage(keyText, path, categories, TextAllocator(categories.get_allocator().resource()));
}

}  // namespace quillet
