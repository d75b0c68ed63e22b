/*
 * Answers small questions about tokens and names by a switch or a linear scan, returning views of
 * existing characters and allocating nothing.
 */
#include "xmlpipe/token.h"

namespace qx {

std::string_view TokenKindName(TokenKind kind) {
  switch (kind) {
    case TokenKind::kNone: return "None";
    case TokenKind::kStartElement: return "StartElement";
    case TokenKind::kEndElement: return "EndElement";
    case TokenKind::kCharData: return "CharData";
    case TokenKind::kComment: return "Comment";
    case TokenKind::kProcInst: return "ProcInst";
    case TokenKind::kDirective: return "Directive";
  }
  // Reached only by a value outside the enumeration.
  return "None";
}

std::string_view Token::Attribute(std::string_view name) const {
  for (const Attr& a : attrs) {
    if (a.name == name) return a.value;
  }
  return {};
}

std::string_view LocalName(std::string_view name) {
  const size_t colon = name.find(':');
  // An empty prefix or local part does not count: ":a" and "a:" come back whole, while "a:b:c"
  // gives "b:c".
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == name.size()) return name;
  return name.substr(colon + 1);
}

}  // namespace qx
