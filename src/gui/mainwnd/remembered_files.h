#pragma once
// Short lists of files the window remembers across runs (the files an offer is not
// to be made for again), one entry a line, kept enciphered in the settings like the
// recent files: they name the person's files. The newest come first; the oldest
// leave when the setting is full.

#include <string>

namespace quillet {

// Whether the list under `key` holds `entry`.
bool IsRemembered(const char* key, const std::string& entry);
// Puts `entry` first in the list under `key`.
void Remember(const char* key, const std::string& entry);

}  // namespace quillet
