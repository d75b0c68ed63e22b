// The character classes of XML 1.0, shared by the token reader and the
// re-encoder.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/text.h"

namespace qx {

/// True for a character that XML 1.0 allows in a document (production Char).
inline bool IsXmlChar(uint32_t cp) {
  if (cp < 0x20) return cp == '\t' || cp == '\n' || cp == '\r';
  if (cp <= 0xD7FF) return true;
  if (cp < 0xE000) return false;
  if (cp <= 0xFFFD) return true;
  return cp >= 0x10000 && cp <= 0x10FFFF;
}

/// Length of the well-formed UTF-8 sequence at the start of `s` when it
/// encodes a character XML allows; 0 otherwise. Meant for a lead byte of
/// 0x80 or above: the two-byte case, every Cyrillic letter, is decided here.
inline int XmlRuneLen(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    return s.size() >= 2 && (static_cast<unsigned char>(s[1]) & 0xC0) == 0x80 ? 2 : 0;
  }
  uint32_t cp;
  const int len = DecodeRune(s, &cp);
  return len != 0 && IsXmlChar(cp) ? len : 0;
}

/// True for a character that may begin an XML name (NameStartChar).
inline bool IsNameStartChar(uint32_t cp) {
  if (cp < 0x80) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == '_' || cp == ':';
  }
  return (cp >= 0xC0 && cp <= 0xD6) || (cp >= 0xD8 && cp <= 0xF6) ||
         (cp >= 0xF8 && cp <= 0x2FF) || (cp >= 0x370 && cp <= 0x37D) ||
         (cp >= 0x37F && cp <= 0x1FFF) || (cp >= 0x200C && cp <= 0x200D) ||
         (cp >= 0x2070 && cp <= 0x218F) || (cp >= 0x2C00 && cp <= 0x2FEF) ||
         (cp >= 0x3001 && cp <= 0xD7FF) || (cp >= 0xF900 && cp <= 0xFDCF) ||
         (cp >= 0xFDF0 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0xEFFFF);
}

/// True for a character that may continue an XML name (NameChar).
inline bool IsNameChar(uint32_t cp) {
  if (cp < 0x80) {
    return IsNameStartChar(cp) || cp == '-' || cp == '.' || (cp >= '0' && cp <= '9');
  }
  return IsNameStartChar(cp) || cp == 0xB7 || (cp >= 0x300 && cp <= 0x36F) ||
         (cp >= 0x203F && cp <= 0x2040);
}

/// True for XML's own white space (production S): blank, tab, CR, LF.
inline bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace qx
