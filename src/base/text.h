// Small text helpers shared by every subsystem: UTF-8 decoding and Unicode
// white space, done by hand because the standard library has neither.
#pragma once

#include <charconv>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

/// Decodes the UTF-8 sequence at the start of `s`. Returns its length in
/// bytes and stores the code point in `*cp`; returns 0 for an invalid,
/// overlong, surrogate or truncated sequence (or an empty `s`).
int DecodeRune(std::string_view s, uint32_t* cp);

/// Appends the UTF-8 encoding of `cp` to `out`.
void AppendRune(std::string* out, uint32_t cp);

/// True for the Unicode white-space characters: tab, newline, vertical tab,
/// form feed, carriage return, space, U+0085, U+00A0 and the space
/// separators U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool IsUnicodeSpace(uint32_t cp);

/// `s` without leading and trailing Unicode white space.
std::string_view TrimSpace(std::string_view s);

/// True when `s` is empty or all Unicode white space.
inline bool IsBlank(std::string_view s) { return TrimSpace(s).empty(); }

/// The pieces of `s` between the `sep` characters, empty pieces included:
/// one piece for an `s` without `sep`, n + 1 pieces for n of them; at most
/// `most`, the last of which then holds the rest of `s`.
std::vector<std::string_view> Split(std::string_view s, char sep, size_t most = SIZE_MAX);

/// Calls `line` with each piece of `s` that Split(s, '\n') gives, in order,
/// without holding them all: a text's lines cost nothing.
void ForEachLine(std::string_view s, const std::function<void(std::string_view)>& line);

/// The fields of `line` separated by spaces and tabs, however many; no
/// empty field.
std::vector<std::string_view> SplitFields(std::string_view line);

/// `parts` joined by `sep`.
std::string Join(const std::vector<std::string>& parts, std::string_view sep);

/// Parses `s` as a decimal integer: an optional sign, then decimal digits
/// and nothing else, within the signed 64-bit range.
bool ParseInt64(std::string_view s, int64_t* value);

/// `s`, all of it, as an unsigned number in `base`: no sign, no space.
template <typename T>
bool ParseUnsigned(std::string_view s, int base, T* value) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *value, base);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

}  // namespace qx
