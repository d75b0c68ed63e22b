/*
 * Follows a token stream and keeps, between calls, a count of the matching elements that are open.
 * Detect first resets the flags that describe one token, then moves depth on start and end tags
 * and answers from it, so tokens must come in document order with none skipped. The makers differ
 * in the strings and wildcard flags they set. RootAttribute needs no finder and reads a document
 * itself.
 */
#include "xmlpipe/element_finder.h"

#include <cstdio>
#include <utility>

#include "base/text.h"
#include "xmlpipe/xml_reader.h"

namespace qx {

bool ElementFinder::Detect(const Token& t) {
  inside = at_edge = blank = false;
  last = FinderToken::kNone;
  // Captures are dropped on the token after the closing end tag, so a caller can still read
  // element and value at that end tag.
  if (depth <= 0) {
    if (any_value) value.clear();
    if (any_attributes) attribute.clear();
    if (any_element) element.clear();
  }
  switch (t.kind) {
    case TokenKind::kEndElement:
      last = FinderToken::kEndTag;
      // The decrement runs last, so depth cannot fall below 0 here. Closing a nested match takes
      // it from 2 to 1, which is still inside but not an edge.
      if (LocalName(t.name) == element && depth > 0 && --depth == 0) {
        inside = at_edge = true;
        return true;
      }
      if (depth <= 0) return false;
      inside = true;
      return true;

    case TokenKind::kStartElement: {
      last = FinderToken::kStartTag;
      if (any_element && any_attributes) {
        depth = 0;
        at_edge = false;
      } else {
        const std::string_view local = LocalName(t.name);
        // With any_element a name matches outside a subtree only: in <field tervalion="yes"><i
        // tervalion="yes"/></field> the inner tag leaves depth at 1 and the captured name stays
        // "field".
        const bool name_matches = any_element ? depth <= 0 : local == element;
        bool attribute_matches = false;
        std::string_view found_value;
        if (name_matches && any_attributes) {
          attribute_matches = true;
        } else if (name_matches) {
          for (const Attr& a : t.attrs) {
            if (LocalName(a.name) == attribute && (any_value || a.value == value)) {
              attribute_matches = true;
              found_value = a.value;
              break;
            }
          }
        }
        if (name_matches && attribute_matches) {
          if (any_value) value = found_value;
          if (any_element) element = local;
          ++depth;
          at_edge = true;
        }
      }
      if (depth <= 0) return false;
      inside = true;
      // This also runs for a child's start tag at depth 1, so text read before the child is gone.
      if (depth == 1) text.clear();
      return true;
    }

    case TokenKind::kCharData:
      last = FinderToken::kText;
      if (IsBlank(t.text)) blank = true;
      if (depth == 1) text = t.text;
      if (depth <= 0) return false;
      if (depth == 1) at_edge = true;
      inside = true;
      return true;

    case TokenKind::kProcInst:
      last = FinderToken::kProcInst;
      return false;

    case TokenKind::kNone:
    case TokenKind::kComment:
    case TokenKind::kDirective:
      break;
  }
  // depth is untouched, so a comment inside a subtree gives false but the next token is inside
  // again.
  std::string line = "Unknown type: ";
  line += TokenKindName(t.kind);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  return false;
}

ElementFinder ElementWith(std::string node, std::string name, std::string value) {
  ElementFinder finder;
  finder.element = std::move(node);
  finder.attribute = std::move(name);
  finder.value = std::move(value);
  return finder;
}

ElementFinder AnyElementWith(std::string name, std::string value) {
  ElementFinder finder = ElementWith("", std::move(name), std::move(value));
  finder.any_element = true;
  return finder;
}

ElementFinder ElementNamed(std::string node) {
  ElementFinder finder = ElementWith(std::move(node), "", "");
  finder.any_attributes = finder.any_value = true;
  return finder;
}

std::string RootAttribute(std::string_view doc, std::string_view name) {
  XmlReader dec(doc);
  while (dec.Next()) {
    const Token& t = dec.Current();
    // Next also returns true at the end of the document, where the token is kNone, so the loop
    // must stop here.
    if (t.kind == TokenKind::kNone) break;
    if (t.kind == TokenKind::kStartElement) return std::string(t.Attribute(name));
  }
  return {};
}

}  // namespace qx
