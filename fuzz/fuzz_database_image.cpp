// Feeds arbitrary bytes to the database reader as a decrypted plain image. Whatever
// it reads must convert to the lists and back, and reading straight into the lists
// must give the same; a chain read in full must come back
// the same when written as a new image and read again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>

#include "database/psw_image.h"
#include "database/psw_nodes.h"

namespace {

using namespace quillet;

// The texts of a chain as the nodes hold them (each up to its first zero byte).
std::string Describe(const PswCategoryNode* c) {
  std::string out;
  for (; c != nullptr; c = c->next) {
    out.append("\n<").append(c->name, ::strnlen(c->name, sizeof c->name));
    for (const PswAccountNode* a = c->firstAccount; a != nullptr; a = a->next) {
      for (const auto& [field, size] : {std::pair{a->name, sizeof a->name},
                                        {a->account, sizeof a->account},
                                        {a->password, sizeof a->password},
                                        {a->url, sizeof a->url},
                                        {a->remark, sizeof a->remark}}) {
        out.append("|").append(field, ::strnlen(field, size));
      }
    }
  }
  return out;
}

// Names that are empty up to their first zero byte cannot be written again: the
// writer would end the list there.
bool NamesWritable(const PswCategoryNode* c) {
  for (; c != nullptr; c = c->next) {
    if (c->name[0] == '\0') return false;
    for (const PswAccountNode* a = c->firstAccount; a != nullptr; a = a->next) {
      if (a->name[0] == '\0') return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  NodeChain chain;
  const int result = psw_image::Read(data, size, chain);
  if (result != psw_image::kOk && result != psw_image::kBadData) std::abort();

  // The lists made from what was read give the same chain back.
  const std::string read = Describe(chain.get());
  if (Describe(MakeNodeChain(ListsFromNodes(chain.get())).get()) != read) std::abort();

  // Reading straight into the lists gives the same result and the same records.
  CategoryList lists;
  if (psw_image::Read(data, size, lists) != result) std::abort();
  if (Describe(MakeNodeChain(lists).get()) != read) std::abort();

  // So does reading a copy in a block of its own that is handed back behind the reading.
  if (size != 0) {
    SecureBytes block(std::max(size, kUndumpedBlockSize));
    std::memcpy(block.data(), data, size);
    CategoryList discarding;
    if (psw_image::ReadDiscarding(block.data(), size, discarding, {}) != result) std::abort();
    if (Describe(MakeNodeChain(discarding).get()) != read) std::abort();
  }

  if (result == psw_image::kOk && NamesWritable(chain.get())) {
    psw_image::ImageBuffer image;
    if (psw_image::Build(chain.get(), image) != psw_image::kOk) std::abort();
    NodeChain again;
    if (psw_image::Read(image.data(), image.length(), again) != psw_image::kOk) std::abort();
    if (Describe(again.get()) != read) std::abort();
  }
  return 0;
}
