#include "passwords/password_generator.h"

#include <algorithm>
#include <stdexcept>

namespace quillet::passwords {

bool IsAllowed(int c, const CharacterClasses& classes) {
  if (c <= 32 || c >= 127) return false;
  if (c >= '0' && c <= '9') return classes.digits;
  if (c >= 'a' && c <= 'z') return classes.lowercase;
  if (c >= 'A' && c <= 'Z') return classes.uppercase;
  return classes.other;
}

int ClampLength(int length) { return std::clamp(length, kMinLength, kMaxLength); }

int StepLength(int length, int reportedChange) {
  // Widened first: a length read from the edit may sit at the ends of int.
  const long long stepped =
      reportedChange == 1 ? static_cast<long long>(length) - 1 : static_cast<long long>(length) + 1;
  return static_cast<int>(std::clamp<long long>(stepped, kMinLength, kMaxLength));
}

int CountTicked(const CharacterClasses& classes) {
  return int{classes.digits} + int{classes.lowercase} + int{classes.uppercase} + int{classes.other};
}

namespace {

// Whether `password` holds a character of every ticked class.
bool HoldsEachClass(const SecureString& password, const CharacterClasses& classes) {
  CharacterClasses seen;
  for (const char c : password) {
    if (c >= '0' && c <= '9') {
      seen.digits = true;
    } else if (c >= 'a' && c <= 'z') {
      seen.lowercase = true;
    } else if (c >= 'A' && c <= 'Z') {
      seen.uppercase = true;
    } else {
      seen.other = true;
    }
  }
  return (seen.digits || !classes.digits) && (seen.lowercase || !classes.lowercase) &&
         (seen.uppercase || !classes.uppercase) && (seen.other || !classes.other);
}

void Draw(SecureString& password, const CharacterClasses& classes, int length, const RandomSource& draw) {
  password.clear();
  while (static_cast<int>(password.size()) < length) {
    // The low 8 bits as a signed character: 128 ... 255 read as negative codes.
    const int c = static_cast<signed char>(static_cast<unsigned char>(draw() & 0xFF));
    if (IsAllowed(c, classes)) password.push_back(static_cast<char>(c));
  }
}

}  // namespace

// Drawing the whole password again (rather than putting the missing classes at chosen
// places) keeps every character uniform over its position. Even the worst case, four
// characters of four classes, is kept about once in 15 draws.
SecureString MakePassword(const CharacterClasses& classes, int length, const RandomSource& draw, bool eachClass) {
  if (!classes.Any()) throw std::invalid_argument("no character class ticked");
  if (length < kMinLength || length > kMaxLength) throw std::invalid_argument("password length out of range");
  SecureString password;
  password.reserve(static_cast<std::size_t>(length));
  const bool forced = eachClass && length >= CountTicked(classes);
  do {
    Draw(password, classes, length, draw);
  } while (forced && !HoldsEachClass(password, classes));
  return password;
}

}  // namespace quillet::passwords
