// Nicknames as people read them: two nicknames are the same when they are equal after Unicode
// NFKC case folding, and too alike when their confusable skeletons are equal. Both forms are
// stored beside the nickname so that a new one is compared through an index.
#pragma once
#include <string>
#include <string_view>

struct NicknameForms {
    std::string key;       // NFKC case folded
    std::string skeleton;  // the confusable skeleton of the key
};

// A nickname the pages accept (see isValidNickname) that also holds no control, format (zero
// width, bidi), private, unassigned or default-ignorable code point.
bool isAcceptableNickname(std::string_view nickname);
// The compared forms of an acceptable nickname; empty forms when ICU cannot make them.
NicknameForms nicknameForms(std::string_view nickname);
// The Unicode and ICU versions the forms depend on; stored forms are made again when it changes.
std::string nicknameFormsVersion();
