// ASCII letter case, for the names and keywords the panel and the tools
// write in either case (the XML declaration, zbrctl's answers) and for the
// lower-case field names made from type names.
#pragma once

#include <algorithm>
#include <string_view>

namespace qx {

/// `c` in lower case when it is an ASCII capital letter, else `c`.
inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

/// True when `a` equals `b` ignoring ASCII letter case.
inline bool EqualFold(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace qx
