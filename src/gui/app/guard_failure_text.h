#pragma once
// The window's message when the process guard does not hold, in the language of the
// resource set: still dumpable (61901), traced by another process (61902, with its
// ID), or whether it is traced cannot be told (61903).

#include <QString>

#include "resource_set.h"
#include "secure/process_guard.h"

namespace quillet {

QString GuardFailureText(const ResourceSet& res, const GuardCheck& check);

}  // namespace quillet
