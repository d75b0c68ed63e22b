/*
 * Consumes the input from the front, one byte or one whole UTF-8 sequence per turn, and only ever
 * appends to the caller's string, so text already there stays.
 */
#include "base/json.h"

#include <cstdint>

#include "base/text.h"

namespace qx {

void AppendJsonEscaped(std::string* out, std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  while (!s.empty()) {
    const auto c = static_cast<unsigned char>(s[0]);
    if (c >= 0x80) {
      uint32_t cp;
      const int len = DecodeRune(s, &cp);
      if (len == 0) {
        out->append("\\ufffd");
        s.remove_prefix(1);
      } else {
        out->append(s.substr(0, len));
        s.remove_prefix(len);
      }
      continue;
    }
    switch (c) {
      case '"': out->append("\\\""); break;
      case '\\': out->append("\\\\"); break;
      case '\n': out->append("\\n"); break;
      case '\r': out->append("\\r"); break;
      case '\t': out->append("\\t"); break;
      default:
        if (c < 0x20) {
          out->append("\\u00");
          // High nibble first: 0x1f gives 1, then f.
          out->push_back(kHex[c >> 4]);
          out->push_back(kHex[c & 0xF]);
        } else {
          out->push_back(static_cast<char>(c));
        }
    }
    s.remove_prefix(1);
  }
}

void AppendJsonString(std::string* out, std::string_view s) {
  out->push_back('"');
  AppendJsonEscaped(out, s);
  out->push_back('"');
}

}  // namespace qx
