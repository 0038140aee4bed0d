#include "database/psw_serializer.h"

#include "cipher/cipher_engine.h"
#include "database/psw_image.h"

namespace quillet {

int CPswSerializer::Save(std::string_view keyText, const std::string& path, const PswCategoryNode* first) {
  SecureBytes image;
  std::size_t length = 0;
  if (psw_image::Build(first, image, length) != psw_image::kOk) return kNoMemory;
  return CCipherEngine::EncryptMtoF(keyText, image.data(), length, image.size(), path);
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
