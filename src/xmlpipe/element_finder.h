// ElementFinder: recognises places in a token stream, such as the subtree of a page
// with a given name, so that a handler can drop it or write before it.
#pragma once

#include <cstdint>
#include <string>

#include "xmlpipe/token.h"

namespace qx {

/// The state of a detector: what the last token was, how deep the detected
/// element is open, and the wildcard configuration.
struct FinderState {
  /// The last token belongs to the detected subtree (the last Detect result).
  bool Yes = false;
  /// The last token is the detected element's own start tag, the end tag
  /// that closed the subtree, or text directly inside the outermost
  /// detected element.
  bool Equal = false;
  /// The last token was character data of white space only.
  bool Empty = false;
  /// Nesting count of the detected element; 0 outside the subtree.
  int64_t Index = 0;
  /// Kind of the last token: 0 none, 1 processing instruction, 2 start
  /// tag, 3 end tag, 4 character data.
  int64_t Position = 0;
  /// Configuration: any element name matches and is captured in Node.
  bool EmptyNode = false;
  /// Configuration: attributes are not looked at.
  bool EmptyName = false;
  /// Configuration: any value of attribute Name matches and is captured in
  /// Value.
  bool EmptyValue = false;
  /// The last character data seen at Index 1, untrimmed.
  std::string Data;
};

/// A structural position detector: feed it every token of a stream in
/// order with Detect and read its predicates right after each call. Build
/// it with one of the makers below.
struct ElementFinder : FinderState {
  /// Element name to match, or the captured name (EmptyNode).
  std::string Node;
  /// Attribute the start tag must carry (unless EmptyName).
  std::string Name;
  /// Value that attribute must have, or the captured value (EmptyValue).
  std::string Value;

  /// Takes the next token; true when it belongs to the detected subtree
  /// (its opening start tag, everything inside, its closing end tag).
  bool Detect(const Token& t);

  /// The last token was the start tag that opened (or re-opened) the
  /// detected element.
  bool IsStartPosition() const { return Yes && Equal && Position == 2; }
  /// The last token was the end tag that closed the detected subtree.
  bool IsEndPosition() const { return Yes && Equal && Position == 3; }
  /// The last token was text directly inside the outermost detected
  /// element; Data holds it.
  bool IsDataPosition() const { return Yes && Equal && Position == 4; }
  /// The last token was a processing instruction (which never belongs to
  /// a subtree).
  bool IsInitPosition() const { return Position == 1; }
};

/// Finds the element `node` whose attribute `name` is `value`, such as the
/// page named "qxlimits".
ElementFinder ElementWith(std::string node, std::string name, std::string value);

/// Finds every element whose attribute `name` is `value`, whatever the
/// element's name (captured in Node).
ElementFinder AnyElementWith(std::string name, std::string value);

/// Finds the element `node`, whatever its attributes.
ElementFinder ElementNamed(std::string node);

}  // namespace qx
