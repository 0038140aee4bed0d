#include "database/psw_serializer.h"

#include "cipher/block_cipher.h"
#include "cipher/cipher_engine.h"
#include "database/psw_image.h"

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
  return CCipherEngine::EncryptMtoF(keyText, image.data(), image.length(), image.capacity(), path,
                                    fs::kPrivateFileMode, identity);
}

// Decrypts the file and reads its image into `records` (emptied first).
template <class Records>
int LoadImage(std::string_view keyText, const std::string& path, Records& records,
              fs::FileIdentity* identity = nullptr) {
  SecureBytes image;
  std::size_t length = 0;
  const int decrypted = CCipherEngine::DecryptFtoM(keyText, path, image, length, identity);
  if (decrypted != CCipherEngine::kOk) return decrypted;
  return psw_image::Read(image.data(), length, records);
}

}  // namespace

int CPswSerializer::Save(std::string_view keyText, const std::string& path, const PswCategoryNode* first) {
  return SaveImage(keyText, path, first);
}

int CPswSerializer::Save(std::string_view keyText, const std::string& path,
                         const std::list<CategoryRecord>& categories, fs::FileIdentity* identity) {
  return SaveImage(keyText, path, categories, identity);
}

int CPswSerializer::Load(std::string_view keyText, const std::string& path, NodeChain& first) {
  first.reset();
  return LoadImage(keyText, path, first);
}

int CPswSerializer::Load(std::string_view keyText, const std::string& path, std::list<CategoryRecord>& categories,
                         fs::FileIdentity* identity) {
  categories.clear();
  return LoadImage(keyText, path, categories, identity);
}

}  // namespace quillet
