// XmlReader: the strict pull reader of the panel's XML documents.
//
// Written by hand because the rules are fixed exactly (the five predefined
// entities only, literal newlines kept in attribute values, CDATA as text,
// a truncated document an error) and no available library reads that way.
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "xmlpipe/token.h"

namespace qx {

/// Reads well-formed XML 1.0 in UTF-8 as a stream of tokens, one per call
/// of Next(). Views in the current token point into the input wherever
/// the text stands there as it is, else into the reader's own buffer; they
/// live until the next call. Nesting is tracked on an explicit stack.
class XmlReader {
 public:
  /// Deepest nesting of elements that the reader accepts; a deeper
  /// document is a read error. The re-encoder indents by depth, so its
  /// output grows with the square of the nesting; real panel documents
  /// nest a dozen levels.
  static constexpr size_t kMaxDepth = 1024;

  /// A reader over `input`, which must outlive it.
  explicit XmlReader(std::string_view input) : in_(input) {}
  /// A temporary string would not outlive the reader.
  template <typename S>
    requires std::same_as<S, std::string>
  explicit XmlReader(S&&) = delete;

  /// Reads the next token into the current token and returns true; at the
  /// end of the input the current token is empty and the result still
  /// true. On a read error the current token is empty and the result false,
  /// now and on every later call.
  bool Next();

  /// The current token: empty before the first read, at the end and after
  /// a read error.
  const Token& Current() const { return token_; }

 private:
  /// Reads one token; false on a read error.
  bool Read();
  /// Character data inside the root element, up to the next markup.
  bool ReadText();
  /// White space before or after the root element (nothing else may stand
  /// there).
  bool ReadSpaceOutsideRoot();
  /// A start tag with its attributes; a self-closing tag leaves its end
  /// tag pending.
  bool ReadStartTag();
  /// An end tag, which must close the innermost open element.
  bool ReadEndTag();
  /// A processing instruction; the declaration only before any other
  /// markup.
  bool ReadProcInst();
  /// A comment, without "--" inside.
  bool ReadComment();
  /// A CDATA section, as character data.
  bool ReadCData();
  /// The document type declaration, as a directive.
  bool ReadDirective();

  /// Reads an XML name at the current position into `*name`.
  bool ReadName(std::string_view* name);
  /// Reads an attribute value up to its closing `quote` (the opening one
  /// was consumed). A value that differs from the input goes to `buf_`
  /// and is pointed at once the tag is read, see `buffered_`.
  bool ReadAttrValue(char quote, std::string_view* value);
  /// Resolves the reference that starts with "&" at the current position
  /// and appends its character to `buf_`.
  bool ReadReference();
  /// True when no two attributes of the current start tag share a name.
  bool AttrsUnique();
  /// Skips XML white space; returns how many bytes were skipped.
  size_t SkipSpace();
  /// True when a continuation byte follows the two-byte lead at `at`.
  bool IsTwoByteRune(size_t at) const {
    return at + 1 < in_.size() && (static_cast<unsigned char>(in_[at + 1]) & 0xC0) == 0x80;
  }
  /// True when the input continues with `c` at the current position.
  bool AtChar(char c) const { return pos_ < in_.size() && in_[pos_] == c; }
  /// True when the input continues with `s` at the current position.
  bool At(std::string_view s) const { return in_.substr(pos_, s.size()) == s; }
  /// `raw` with "\r\n" and lone "\r" read as "\n" (copied into `buf_` when
  /// that changes anything).
  std::string_view NormalizeNewlines(std::string_view raw);

  /// The document and the read position in it.
  std::string_view in_;
  size_t pos_ = 0;
  /// The current token.
  Token token_;
  /// Names of the open elements, innermost last.
  std::vector<std::string_view> open_;
  /// Attributes of the current start tag.
  std::vector<Attr> attrs_;
  /// Attributes of the current start tag whose values live in `buf_`:
  /// index, offset and length.
  struct BufferedValue {
    size_t attr, off, len;
  };
  std::vector<BufferedValue> buffered_;
  /// Scratch list for the duplicate-attribute test of large tags.
  std::vector<std::string_view> names_;
  /// Text that differs from the input (references resolved, newlines
  /// normalised).
  std::string buf_;
  /// Set after a self-closing tag: the next token is its end tag.
  bool pending_end_ = false;
  /// A byte order mark has been looked for.
  bool started_ = false;
  /// Markup has been read: a declaration can no longer come.
  bool markup_seen_ = false;
  /// The root element has closed: no other element may start.
  bool root_closed_ = false;
  /// The document type declaration has been read.
  bool doctype_seen_ = false;
  /// The end of the input has been reached.
  bool done_ = false;
  /// A read error occurred.
  bool failed_ = false;
};

}  // namespace qx
