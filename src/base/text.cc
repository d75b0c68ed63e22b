/*
 * Decodes and encodes UTF-8 by hand and builds trimming, number parsing and splitting on top of
 * it. DecodeRune is the base: TrimSpace steps forward over it from the front and, through
 * TrailingSpace, tries it on the last few bytes at the back, with IsUnicodeSpace judging each code
 * point. Trimming and splitting return views into the caller's text, so that text must outlive
 * them. Nothing here keeps state between calls.
 */
#include "base/text.h"

#include <algorithm>
#include <charconv>

namespace qx {

int DecodeRune(std::string_view s, uint32_t* cp) {
  if (s.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  }
  int len;
  uint32_t c;
  uint32_t min;
  // C0 and C1 could only start overlong forms, so two-byte leads begin at C2; a stray continuation
  // byte (80 to BF) falls through to the 0 below.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < static_cast<size_t>(len)) return 0;
  for (int i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  // The lead byte alone can't rule these out: E0 80 80 gives 0, below the 0x800 minimum; ED A0 80
  // gives the surrogate D800; F4 90 80 80 gives 0x110000. `*cp` stays untouched on every refusal.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *cp = c;
  return len;
}

// The value isn't checked: a surrogate comes out as three bytes that DecodeRune refuses. U+00A0
// becomes C2 A0.
void AppendRune(std::string* out, uint32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool IsUnicodeSpace(uint32_t cp) {
  switch (cp) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

namespace {

/// Length of the white-space character that ends `s`, or 0.
int TrailingSpace(std::string_view s) {
  // A UTF-8 sequence is at most four bytes: try each possible start.
  for (int len = 1; len <= 4 && static_cast<size_t>(len) <= s.size(); ++len) {
    uint32_t cp;
    // The decoded length must reach exactly the end of `s`. For a text ending in C2 A0, A0 alone
    // decodes to 0, then both bytes decode to 2 and count as a space.
    if (DecodeRune(s.substr(s.size() - len), &cp) == len)
      return IsUnicodeSpace(cp) ? len : 0;
  }
  return 0;
}

}  // namespace

std::string_view TrimSpace(std::string_view s) {
  for (;;) {
    uint32_t cp;
    const int len = DecodeRune(s, &cp);
    // Length 0 means empty or invalid: a malformed byte ends the trimming and is kept.
    if (len == 0 || !IsUnicodeSpace(cp)) break;
    s.remove_prefix(len);
  }
  while (int len = TrailingSpace(s)) s.remove_suffix(len);
  return s;
}

bool ParseInt64(std::string_view s, int64_t* value) {
  const bool negative = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s.empty() || s[0] < '0' || s[0] > '9') return false;
  uint64_t magnitude;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  // The negative side reaches one further: "-9223372036854775808" has magnitude 2^63, and
  // subtracting it from 0 in unsigned arithmetic avoids signed overflow.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (magnitude > limit) return false;
  *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

std::vector<std::string_view> Split(std::string_view s, char sep, size_t most) {
  std::vector<std::string_view> pieces;
  for (;;) {
    // With `most` 3, "a:b:c:d" is searched twice; then 2 + 1 is no longer below 3 and "c:d" goes
    // in whole. A `most` of 0 acts like 1.
    const size_t at = pieces.size() + 1 < most ? s.find(sep) : std::string_view::npos;
    pieces.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    s.remove_prefix(at + 1);
  }
}

void ForEachLine(std::string_view s, const std::function<void(std::string_view)>& line) {
  for (;;) {
    const size_t at = s.find('\n');
    line(s.substr(0, at));
    if (at == std::string_view::npos) return;
    s.remove_prefix(at + 1);
  }
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (true) {
    i = line.find_first_not_of(" \t", i);
    if (i == std::string_view::npos) return fields;
    // Without the min, a last field that runs to the end would leave npos in `end`.
    const size_t end = std::min(line.find_first_of(" \t", i), line.size());
    fields.push_back(line.substr(i, end - i));
    i = end;
  }
}

std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += sep;
    joined += parts[i];
  }
  return joined;
}

}  // namespace qx
