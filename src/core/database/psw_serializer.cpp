#include "database/psw_serializer.h"

#include "cipher/block_cipher.h"
#include "cipher/cipher_engine.h"
#include "database/psw_image.h"

namespace quillet {

int CPswSerializer::Save(std::string_view keyText, const std::string& path, const PswCategoryNode* first) {
  psw_image::ImageBuffer image;
  if (psw_image::Build(first, image) != psw_image::kOk) return kNoMemory;
  // The encryption pads in place when the capacity allows: the bytes it reads after
  // the image must be set.
  image.ClearUpTo(CBlockCipher::PaddedSize(image.length()));
  return CCipherEngine::EncryptMtoF(keyText, image.data(), image.length(), image.capacity(), path);
}

int CPswSerializer::Load(std::string_view keyText, const std::string& path, NodeChain& first) {
  first.reset();
  SecureBytes image;
  std::size_t length = 0;
  const int decrypted = CCipherEngine::DecryptFtoM(keyText, path, image, length);
  if (decrypted != CCipherEngine::kOk) return decrypted;
  return psw_image::Read(image.data(), length, first);
}

}  // namespace quillet
