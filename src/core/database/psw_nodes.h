#pragma once
// The flat nodes that the database file writer and reader exchange with the lists:
// fixed, zero-filled text fields, linked through raw pointers. A chain is made by
// MakeNodeChain or by the reader and released by FreeNodeChain (which wipes every
// node, since they hold passwords); NodeChain owns one.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>

#include "database/records.h"

namespace quillet {

struct PswAccountNode {
  std::int32_t sequence = 0;
  // Zero-terminated texts; every byte after a text's terminator is zero. Each field
  // holds its longest allowed text, its terminator and some room to spare.
  char name[34] = {};
  char account[34] = {};
  char password[34] = {};
  char url[130] = {};
  char remark[772] = {};
  PswAccountNode* previous = nullptr;
  PswAccountNode* next = nullptr;
};

struct PswCategoryNode {
  std::int32_t sequence = 0;
  char name[36] = {};
  PswAccountNode* firstAccount = nullptr;
  PswCategoryNode* previous = nullptr;
  PswCategoryNode* next = nullptr;
};

// Releases every account node of every category node, then the category nodes;
// each node is wiped first. Null is allowed.
void FreeNodeChain(PswCategoryNode* first) noexcept;

struct NodeChainDeleter {
  void operator()(PswCategoryNode* first) const noexcept { FreeNodeChain(first); }
};
// Owns a chain through its first category node (null for an empty chain).
using NodeChain = std::unique_ptr<PswCategoryNode, NodeChainDeleter>;

// The chain for the lists, in list order. Sequence numbers stay 0; the category
// name of accounts is not copied. A text longer than its node field is cut to the
// field (the lists never hold one: texts are checked where they enter them).
NodeChain MakeNodeChain(const CategoryList& categories);

// The lists for a chain: categories numbered 1, 2, 3 ... in chain order, the
// accounts of each category likewise; each text is the field up to its first zero
// byte; no view handles.
CategoryList ListsFromNodes(const PswCategoryNode* first);

}  // namespace quillet
