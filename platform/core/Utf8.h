#pragma once
// UTF-8 as every reader of text in the engine and the game takes it: strict (no overlong forms,
// no surrogates, nothing past U+10FFFF), the rules JSON writers and fonts agree on.
#include <cstddef>
#include <string>
#include <string_view>

namespace eng::utf8 {

// What Next returns for a sequence that is not UTF-8.
constexpr char32_t kInvalid = 0xFFFFFFFFu;

// Decodes the sequence at `i` and moves `i` past it. A malformed one gives kInvalid and moves
// past its lead byte and the continuation bytes that belonged to it (one replacement per broken
// sequence, as text renderers show it). `i` must be below text.size().
char32_t Next(std::string_view text, std::size_t& i);
// Whether every byte of `text` belongs to a well-formed sequence.
bool IsValid(std::string_view text);
// Appends the code point's UTF-8 bytes (`cp` at most U+10FFFF).
void Append(std::string& out, char32_t cp);

}  // namespace eng::utf8
