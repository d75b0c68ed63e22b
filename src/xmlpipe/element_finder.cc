#include "xmlpipe/element_finder.h"

#include <cstdio>
#include <utility>

#include "base/text.h"

namespace qx {

bool ElementFinder::Detect(const Token& t) {
  Yes = Equal = Empty = false;
  Position = 0;
  if (Index <= 0) {
    if (EmptyValue) Value.clear();
    if (EmptyName) Name.clear();
    if (EmptyNode) Node.clear();
  }
  switch (t.kind) {
    case TokenKind::kEndElement:
      Position = 3;
      if (LocalName(t.name) == Node && Index > 0 && --Index == 0) {
        Yes = Equal = true;
        return true;
      }
      if (Index <= 0) return false;
      Yes = true;
      return true;

    case TokenKind::kStartElement: {
      Position = 2;
      if (EmptyNode && EmptyName) {
        Index = 0;
        Equal = false;
      } else {
        const std::string_view local = LocalName(t.name);
        const bool element = EmptyNode ? Index <= 0 : local == Node;
        bool attribute = false;
        std::string_view value;
        if (element && EmptyName) {
          attribute = true;
        } else if (element) {
          for (const Attr& a : t.attrs) {
            if (LocalName(a.name) == Name && (EmptyValue || a.value == Value)) {
              attribute = true;
              value = a.value;
              break;
            }
          }
        }
        if (element && attribute) {
          if (EmptyValue) Value = value;
          if (EmptyNode) Node = local;
          ++Index;
          Equal = true;
        }
      }
      if (Index <= 0) return false;
      Yes = true;
      if (Index == 1) Data.clear();
      return true;
    }

    case TokenKind::kCharData:
      Position = 4;
      if (IsBlank(t.text)) Empty = true;
      if (Index == 1) Data = t.text;
      if (Index <= 0) return false;
      if (Index == 1) Equal = true;
      Yes = true;
      return true;

    case TokenKind::kProcInst:
      Position = 1;
      return false;

    case TokenKind::kNone:
    case TokenKind::kComment:
    case TokenKind::kDirective:
      break;
  }
  std::string line = "Unknown type: ";
  line += TokenKindName(t.kind);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  return false;
}

ElementFinder ElementWith(std::string node, std::string name, std::string value) {
  ElementFinder sp;
  sp.Node = std::move(node);
  sp.Name = std::move(name);
  sp.Value = std::move(value);
  return sp;
}

ElementFinder AnyElementWith(std::string name, std::string value) {
  ElementFinder sp = ElementWith("", std::move(name), std::move(value));
  sp.EmptyNode = true;
  return sp;
}

ElementFinder ElementNamed(std::string node) {
  ElementFinder sp = ElementWith(std::move(node), "", "");
  sp.EmptyName = sp.EmptyValue = true;
  return sp;
}

}  // namespace qx
