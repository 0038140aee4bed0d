/*
 * Converts between the fixed-size node chain and the category and account lists, and frees chains.
 * MakeNodeChain links nodes in list order and copies each text into its field, cut to fit.
 * ListsFromNodes reads each field up to its first zero byte and numbers records from 1 in chain
 * order. FreeNodeChain wipes each node before deleting it.
 */
#include "database/psw_nodes.h"

#include <algorithm>
#include <cstring>

namespace quillet {
namespace {

template <std::size_t N>
void CopyIntoField(char (&field)[N], std::string_view text) {
  // Keeps one byte for the terminator. For example, with N = 32, a 40-byte text copies 31 bytes
  // and sets field[31] to zero.
  const std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

template <std::size_t N>
SecureString TextOfField(const char (&field)[N]) {
  // strnlen stops at N, so a field with no zero byte gives all N bytes and the scan stays inside
  // the field.
  return SecureString(field, ::strnlen(field, N));
}

template <class Node>
void WipeAndDelete(Node* node) noexcept {
  // The whole node is wiped, texts and links included, so the freed memory keeps none of its
  // contents.
  SecureWipe(node, sizeof(Node));
  delete node;
}

}  // namespace

void FreeNodeChain(PswCategoryNode* first) noexcept {
  while (first != nullptr) {
    // The link is read before the node is wiped and deleted, because it cannot be read afterwards.
    PswCategoryNode* nextCategory = first->next;
    for (PswAccountNode* a = first->firstAccount; a != nullptr;) {
      PswAccountNode* nextAccount = a->next;
      WipeAndDelete(a);
      a = nextAccount;
    }
    WipeAndDelete(first);
    first = nextCategory;
  }
}

NodeChain MakeNodeChain(const CategoryList& categories) {
  NodeChain chain;
  PswCategoryNode* tail = nullptr;
  for (const CategoryRecord& category : categories) {
    auto* node = new PswCategoryNode;
    node->previous = tail;
    if (tail == nullptr) {
      chain.reset(node);
    } else {
      tail->next = node;
    }
    tail = node;
    CopyIntoField(node->name, category.name);

    PswAccountNode* accountTail = nullptr;
    for (const AccountRecord& account : category.accounts) {
      auto* a = new PswAccountNode;
      a->previous = accountTail;
      if (accountTail == nullptr) {
        node->firstAccount = a;
      } else {
        accountTail->next = a;
      }
      accountTail = a;
      CopyIntoField(a->name, account.name);
      CopyIntoField(a->account, account.account);
      CopyIntoField(a->password, account.password);
      CopyIntoField(a->url, account.url);
      CopyIntoField(a->remark, account.remark);
    }
  }
  return chain;
}

CategoryList ListsFromNodes(const PswCategoryNode* first) {
  CategoryList categories;
  std::int32_t n = 0;
  for (const PswCategoryNode* node = first; node != nullptr; node = node->next) {
    CategoryRecord& category = categories.emplace_back();
    category.sequence = ++n;
    category.name = TextOfField(node->name);
    // Account numbering restarts at 1 in each category.
    std::int32_t m = 0;
    for (const PswAccountNode* a = node->firstAccount; a != nullptr; a = a->next) {
      AccountRecord& account = category.accounts.emplace_back();
      account.sequence = ++m;
      account.name = TextOfField(a->name);
      account.account = TextOfField(a->account);
      account.password = TextOfField(a->password);
      account.url = TextOfField(a->url);
      account.remark = TextOfField(a->remark);
    }
  }
  return categories;
}

}  // namespace quillet
