#pragma once
// Making random passwords of 1 to 32 printable ASCII characters from up to four
// character classes: digits, lowercase letters, uppercase letters, and "other", the
// 32 punctuation marks from 33 to 126 (never a space).
//
// Each character is a fresh draw whose low 8 bits, taken as a signed character, are
// kept when they fall in a ticked class and drawn again otherwise; every character
// is thus uniform over the union of the ticked classes. Repeats are allowed. Unless
// asked for every class, no class is forced to appear; asked, a password that misses
// a ticked class is drawn again whole, so every password holding each ticked class
// is equally likely and no class is tied to any position.

#include <string>

#include "random/random_source.h"
#include "secure/wipe.h"

namespace quillet::passwords {

inline constexpr int kMinLength = 1;
inline constexpr int kMaxLength = 32;

struct CharacterClasses {
  bool digits = false;
  bool lowercase = false;
  bool uppercase = false;
  bool other = false;

  bool Any() const { return digits || lowercase || uppercase || other; }
};

// What the generator starts with when nothing is stored: digits and both cases, 16
// characters.
inline constexpr CharacterClasses kDefaultClasses{true, true, true, false};
inline constexpr int kDefaultLength = 16;

// Whether the character code `c` may appear in a password of these classes.
bool IsAllowed(int c, const CharacterClasses& classes);

// `length` brought into 1 ... 32.
int ClampLength(int length);

// The length after one step of the up-down arrows. The arrows report their change
// the other way round: +1 (the down arrow) shortens, anything else (-1, the up
// arrow) lengthens. The result stays in 1 ... 32.
int StepLength(int length, int reportedChange);

// The number of ticked classes.
int CountTicked(const CharacterClasses& classes);

// A password of `length` characters (which must lie in 1 ... 32) drawn from `draw`.
// At least one class must be ticked, or no character could ever be kept. With
// `eachClass`, a password at least as long as the number of ticked classes holds a
// character of each of them (a shorter one cannot, and is drawn as without it).
SecureString MakePassword(const CharacterClasses& classes, int length, const RandomSource& draw,
                          bool eachClass = false);

}  // namespace quillet::passwords
