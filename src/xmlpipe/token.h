// One item of an XML token stream, as the reader yields it and the
// re-encoder takes it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qx {

/// The six kinds of token, and kNone for no token at all.
enum class TokenKind : uint8_t {
  kNone,
  kStartElement,
  kEndElement,
  kCharData,
  kComment,
  kProcInst,
  kDirective,
};

/// The name of a token kind ("StartElement", "Comment", ...) for diagnostics.
std::string_view TokenKindName(TokenKind kind);

/// One attribute of a start tag.
struct Attr {
  std::string_view name;
  std::string_view value;
};

/// One token. The views point into the reader's input or buffer, or into
/// whatever the builder of the token owns; they live until the next read.
struct Token {
  TokenKind kind = TokenKind::kNone;
  /// Element name (start and end tag) or target (processing instruction).
  std::string_view name;
  /// Character data with references resolved, comment text, processing
  /// instruction content or directive text (between "<!" and ">").
  std::string_view text;
  /// Attributes of a start tag, in document order.
  std::span<const Attr> attrs;

  /// The value of the attribute named `name` (the whole qualified name);
  /// empty when the token does not carry it.
  std::string_view Attribute(std::string_view name) const;
};

/// The local part of a qualified name: what follows the first colon when
/// there is a prefix and a local part, else the whole name.
std::string_view LocalName(std::string_view name);

}  // namespace qx
