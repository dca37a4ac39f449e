#pragma once
// Floating-point text with std::to_chars / std::from_chars semantics, on every standard library
// (LLVM 14's libc++, the WebAssembly build's, has only the integer forms). Stored formats are
// written with these, so the output is the same byte for byte everywhere.
#include <charconv>

namespace eng {

// std::from_chars(first, last, value) for the general format: no leading '+' or space; a number
// too large (infinite) or too small (nonzero text that rounds to zero) is result_out_of_range,
// and `value` is left as it was on any error.
std::from_chars_result ParseFloat(const char* first, const char* last, float& value);
std::from_chars_result ParseFloat(const char* first, const char* last, double& value);

// std::to_chars(first, last, value): the shortest text that reads back as `value`, fixed or
// scientific, whichever is shorter (fixed on a tie).
std::to_chars_result FormatShortest(char* first, char* last, float value);
std::to_chars_result FormatShortest(char* first, char* last, double value);

// std::to_chars(first, last, value, std::chars_format::general, precision): printf's %.*g.
std::to_chars_result FormatGeneral(char* first, char* last, double value, int precision);

}  // namespace eng
