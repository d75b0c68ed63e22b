// ElementFinder: recognises places in a token stream, such as the subtree
// of a page with a given name, so that a handler can drop it or write
// before it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xmlpipe/token.h"

namespace qx {

/// The kind of the last token an element finder took, as far as it
/// matters to the finder.
enum class FinderToken : uint8_t {
  kNone,      ///< no token yet, or a kind the finder does not handle
  kProcInst,  ///< a processing instruction
  kStartTag,
  kEndTag,
  kText,  ///< character data
};

/// The state of an element finder: what the last token was, how deep the
/// found element is open, and the wildcard configuration.
struct FinderState {
  /// The last token belongs to the found subtree (the last Detect result).
  bool inside = false;
  /// The last token is the found element's own start tag, the end tag
  /// that closed the subtree, or text directly inside the outermost found
  /// element.
  bool at_edge = false;
  /// The last token was character data of white space only.
  bool blank = false;
  /// Nesting count of the found element; 0 outside the subtree.
  int64_t depth = 0;
  /// Kind of the last token.
  FinderToken last = FinderToken::kNone;
  /// Configuration: any element name matches and is captured in `element`.
  bool any_element = false;
  /// Configuration: attributes are not looked at.
  bool any_attributes = false;
  /// Configuration: any value of `attribute` matches and is captured in
  /// `value`.
  bool any_value = false;
  /// The last character data seen at depth 1, untrimmed.
  std::string text;
};

/// Finds an element in a token stream: feed it every token of a stream in
/// order with Detect and read its predicates right after each call. Build
/// it with one of the makers below.
struct ElementFinder : FinderState {
  /// Element name to match, or the captured name (`any_element`).
  std::string element;
  /// Attribute the start tag must carry (unless `any_attributes`).
  std::string attribute;
  /// Value that attribute must have, or the captured value (`any_value`).
  std::string value;

  /// Takes the next token; true when it belongs to the found subtree
  /// (its opening start tag, everything inside, its closing end tag).
  bool Detect(const Token& t);

  /// The last token was the start tag that opened (or re-opened) the
  /// found element.
  bool AtStartTag() const { return inside && at_edge && last == FinderToken::kStartTag; }
  /// The last token was the end tag that closed the found subtree.
  bool AtEndTag() const { return inside && at_edge && last == FinderToken::kEndTag; }
  /// The last token was text directly inside the outermost found element;
  /// `text` holds it.
  bool AtText() const { return inside && at_edge && last == FinderToken::kText; }
  /// The last token was a processing instruction (which never belongs to
  /// a subtree).
  bool AtProcInst() const { return last == FinderToken::kProcInst; }
};

/// Finds the element `node` whose attribute `name` is `value`, such as the
/// page named "qxlimits".
ElementFinder ElementWith(std::string node, std::string name, std::string value);

/// Finds every element whose attribute `name` is `value`, whatever the
/// element's name (captured in `element`).
ElementFinder AnyElementWith(std::string name, std::string value);

/// Finds the element `node`, whatever its attributes.
ElementFinder ElementNamed(std::string node);

/// The value of the attribute `name` on the start tag of the root element
/// of `doc` (such as the lang of <doc lang="en">); empty when the tag does
/// not carry it or cannot be read. Reads no further than that tag.
std::string RootAttribute(std::string_view doc, std::string_view name);

}  // namespace qx
