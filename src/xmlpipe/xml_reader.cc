/*
 * Turns an XML document into tokens in one forward pass and stops for good at the first thing that
 * is not well formed. Next() handles the final states and the pending end tag, then Read() picks a
 * method by the first bytes at pos_, and that method advances pos_ and fills token_. Start tags
 * push names on open_ and end tags pop them; whether the stack is empty decides what may stand at
 * a place. Text stays a view of the input until a reference or a carriage return forces a copy
 * into buf_, which later tokens overwrite.
 */
#include "xmlpipe/xml_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/text.h"
#include "xmlpipe/ascii_case.h"
#include "xmlpipe/xml_char.h"

namespace qx {

namespace {

/// What the text scanner does with a byte.
enum ByteClass : uint8_t {
  kPlain,    // part of the text as it is
  kStop,     // "<": the text ends
  kAmp,      // a reference begins
  kCR,       // a line end to normalise
  kBracket,  // "]": the start of a forbidden "]]>" in text
  kQuote,    // a quote: ends an attribute value when it matches
  kLead2,    // lead byte of a two-byte sequence, as in Cyrillic text
  kHigh,     // any other byte from 0x80 up
  kBad,      // a control character XML does not allow
};

// Bytes not named here keep the value 0, so kPlain must remain the first enumerator. Order matters
// in the last two loops: everything from 0x80 up becomes kHigh first, then 0xC2 to 0xDF are
// overridden with kLead2.
constexpr std::array<ByteClass, 256> kClasses = [] {
  std::array<ByteClass, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = kBad;
  t['\t'] = t['\n'] = kPlain;
  t['\r'] = kCR;
  t['<'] = kStop;
  t['&'] = kAmp;
  t[']'] = kBracket;
  t['"'] = t['\''] = kQuote;
  for (int c = 0x80; c < 0x100; ++c) t[c] = kHigh;
  for (int c = 0xC2; c <= 0xDF; ++c) t[c] = kLead2;
  return t;
}();

// The cast is needed where char is signed: byte 0xD0 would otherwise index the table at -48.
inline ByteClass ClassOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }

/// True when every character of `s` is one XML allows.
bool AllXmlChars(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x80) {
      ++i;
    } else if (c < 0x20) {
      if (c != '\t' && c != '\n' && c != '\r') return false;
      ++i;
    } else {
      const int len = XmlRuneLen(s.substr(i));
      if (len == 0) return false;
      i += len;
    }
  }
  return true;
}

/// Checks the content of an XML declaration (what follows "<?xml" and its
/// white space): version 1.0, encoding UTF-8 if named, standalone yes/no.
bool ValidDeclaration(std::string_view s) {
  size_t i = 0;
  auto skip_space = [&] {
    const size_t from = i;
    while (i < s.size() && IsXmlSpace(s[i])) ++i;
    return i - from;
  };
  // Reads `name` Eq quoted-value into `*value`.
  auto pseudo_attr = [&](std::string_view name, std::string_view* value) {
    if (s.substr(i, name.size()) != name) return false;
    i += name.size();
    skip_space();
    if (i == s.size() || s[i] != '=') return false;
    ++i;
    skip_space();
    if (i == s.size() || (s[i] != '"' && s[i] != '\'')) return false;
    const size_t close = s.find(s[i], i + 1);
    if (close == std::string_view::npos) return false;
    *value = s.substr(i + 1, close - i - 1);
    i = close + 1;
    return true;
  };
  std::string_view value;
  if (!pseudo_attr("version", &value) || value != "1.0") return false;
  size_t space = skip_space();
  if (i < s.size() && s[i] == 'e') {
    // The gap before an optional part is measured before the part is read, so
    // version="1.0"encoding="UTF-8" fails with a gap of 0.
    if (space == 0 || !pseudo_attr("encoding", &value) || !EqualFold(value, "utf-8")) return false;
    space = skip_space();
  }
  if (i < s.size() && s[i] == 's') {
    if (space == 0 || !pseudo_attr("standalone", &value) || (value != "yes" && value != "no"))
      return false;
    skip_space();
  }
  // Anything left over is an error. This also enforces the order of the parts: an encoding after
  // standalone is never looked for and remains here unread.
  return i == s.size();
}

}  // namespace

bool XmlReader::Next() {
  token_ = Token{};
  if (failed_) return false;
  if (done_) return true;
  // The second half of a self-closing tag. Its name was left on open_ for this moment, so for a
  // root "<a/>" the stack empties and root_closed_ turns true only when the end tag is delivered.
  if (pending_end_) {
    pending_end_ = false;
    token_.kind = TokenKind::kEndElement;
    token_.name = open_.back();
    open_.pop_back();
    root_closed_ = open_.empty();
    return true;
  }
  if (!Read()) {
    token_ = Token{};
    // The failure is kept because pos_ may stand in the middle of a construct, from where reading
    // on would make no sense.
    failed_ = true;
    return false;
  }
  // Character data outside the root is white space, which may stand before
  // the declaration too.
  markup_seen_ = markup_seen_ || (token_.kind != TokenKind::kNone &&
                                  token_.kind != TokenKind::kCharData);
  return true;
}

bool XmlReader::Read() {
  if (!started_) {
    started_ = true;
    if (At("\xEF\xBB\xBF")) pos_ = 3;  // a byte order mark is not part of the text
  }
  if (pos_ == in_.size()) {
    // An element still open here means a truncated document. Otherwise token_ keeps kNone, which
    // tells the caller of Next() that this is the end.
    if (!open_.empty()) return false;
    done_ = true;
    return true;
  }
  if (in_[pos_] != '<') return open_.empty() ? ReadSpaceOutsideRoot() : ReadText();
  // A "<" that is the last byte gives '\0' here and goes to ReadStartTag(), which finds no name
  // and fails.
  switch (pos_ + 1 < in_.size() ? in_[pos_ + 1] : '\0') {
    case '/': return ReadEndTag();
    case '?': return ReadProcInst();
    case '!':
      if (At("<!--")) return ReadComment();
      if (At("<![CDATA[")) return ReadCData();
      return ReadDirective();
    default: return ReadStartTag();
  }
}

// Nothing is copied before the first reference or carriage return; from then on buf_ collects the
// text run by run. For "x&amp;y" the run "x" is flushed, "&" is appended, a new run starts at "y",
// and the append after the loop picks that up.
bool XmlReader::ReadText() {
  const size_t start = pos_;
  size_t run = start;  // start of the bytes not yet copied to buf_
  bool buffered = false;
  auto flush_run = [&] {
    if (!buffered) {
      buf_.clear();
      buffered = true;
    }
    buf_.append(in_.data() + run, pos_ - run);
  };
  while (pos_ < in_.size()) {
    const char c = in_[pos_];
    switch (ClassOf(c)) {
      case kPlain:
      case kQuote:
        ++pos_;
        continue;
      case kStop:
        break;
      case kAmp:
        flush_run();
        // ReadReference() appends to buf_ itself, so the run before the "&" has to be in there
        // already, and the next run starts behind the ";".
        if (!ReadReference()) return false;
        run = pos_;
        continue;
      case kCR:
        flush_run();
        buf_.push_back('\n');
        pos_ += At("\r\n") ? 2 : 1;
        run = pos_;
        continue;
      case kBracket:
        // Only the full "]]>" is refused; in "]]" each bracket passes as text by itself.
        if (At("]]>")) return false;
        ++pos_;
        continue;
      case kLead2:
        // A lead from 0xC2 to 0xDF with a continuation byte encodes U+0080 to U+07FF, all of which
        // XML allows, so the character need not be decoded.
        if (!IsTwoByteRune(pos_)) return false;
        pos_ += 2;
        continue;
      case kHigh: {
        const int len = XmlRuneLen(in_.substr(pos_));
        if (len == 0) return false;
        pos_ += len;
        continue;
      }
      case kBad:
        return false;
    }
    // Only kStop gets here: its break leaves the switch, while the other cases continue the loop
    // or return.
    break;
  }
  token_.kind = TokenKind::kCharData;
  if (buffered) {
    buf_.append(in_.data() + run, pos_ - run);
    token_.text = buf_;
  } else {
    token_.text = in_.substr(start, pos_ - start);
  }
  return true;
}

bool XmlReader::ReadSpaceOutsideRoot() {
  const size_t start = pos_;
  SkipSpace();
  // Running into the end of the input is no error; the next read then reports the end.
  if (pos_ < in_.size() && in_[pos_] != '<') return false;  // only white space outside the root
  token_.kind = TokenKind::kCharData;
  token_.text = NormalizeNewlines(in_.substr(start, pos_ - start));
  return true;
}

bool XmlReader::ReadStartTag() {
  ++pos_;  // "<"
  std::string_view name;
  if (!ReadName(&name)) return false;
  // These three belong together: buffered_ holds indexes into attrs_ and offsets into buf_, so all
  // of them start afresh with each tag.
  attrs_.clear();
  buffered_.clear();
  buf_.clear();
  bool self_closing = false;
  for (;;) {
    const size_t space = SkipSpace();
    if (AtChar('>')) {
      ++pos_;
      break;
    }
    if (AtChar('/') && At("/>")) {
      pos_ += 2;
      self_closing = true;
      break;
    }
    Attr attr;
    // An attribute needs white space before it, so b="1"c="2" fails at c. The gap is not tested
    // before ">" or "/>", where it is optional.
    if (space == 0 || !ReadName(&attr.name)) return false;
    SkipSpace();
    if (!AtChar('=')) return false;
    ++pos_;
    SkipSpace();
    if (pos_ == in_.size() || (in_[pos_] != '"' && in_[pos_] != '\'')) return false;
    if (!ReadAttrValue(in_[pos_++], &attr.value)) return false;
    attrs_.push_back(attr);
  }
  // buf_ has stopped growing: its values can be pointed at now.
  for (const BufferedValue& b : buffered_) {
    attrs_[b.attr].value = std::string_view(buf_).substr(b.off, b.len);
  }
  if (!AttrsUnique()) return false;
  // Tested before the push, so open_ never holds more than kMaxDepth names: with 1024 elements
  // open, one more fails, even a self-closing one.
  if (root_closed_ || open_.size() >= kMaxDepth) return false;
  // A self-closing element is pushed too, because Next() takes the name of its end tag from the
  // stack.
  open_.push_back(name);
  pending_end_ = self_closing;
  token_.kind = TokenKind::kStartElement;
  token_.name = name;
  token_.attrs = attrs_;
  return true;
}

bool XmlReader::ReadEndTag() {
  pos_ += 2;  // "</"
  std::string_view name;
  if (!ReadName(&name)) return false;
  SkipSpace();
  if (!AtChar('>')) return false;
  ++pos_;
  // The test for an empty stack must come first, as back() on an empty vector is undefined. Names
  // are compared byte for byte with their prefix.
  if (open_.empty() || open_.back() != name) return false;
  open_.pop_back();
  root_closed_ = open_.empty();
  token_.kind = TokenKind::kEndElement;
  token_.name = name;
  return true;
}

bool XmlReader::ReadProcInst() {
  // Next() updates markup_seen_ after Read() returns, so here it still speaks of the tokens before
  // this one.
  const bool first = !markup_seen_;
  pos_ += 2;  // "<?"
  std::string_view target;
  if (!ReadName(&target)) return false;
  std::string_view content;
  if (!At("?>")) {
    // After the target comes either "?>" or white space; "<?pi?x?>" has neither and fails.
    if (SkipSpace() == 0) return false;
    const size_t end = in_.find("?>", pos_);
    if (end == std::string_view::npos) return false;
    content = in_.substr(pos_, end - pos_);
    if (!AllXmlChars(content)) return false;
    pos_ = end;
  }
  pos_ += 2;  // "?>"
  if (EqualFold(target, "xml")) {
    // The declaration, only before any other markup; other letter cases
    // of the name are reserved.
    if (target != "xml" || !first || !ValidDeclaration(content)) return false;
  }
  token_.kind = TokenKind::kProcInst;
  token_.name = target;
  token_.text = NormalizeNewlines(content);
  return true;
}

bool XmlReader::ReadComment() {
  const size_t start = pos_ + 4;  // after "<!--"
  const size_t dashes = in_.find("--", start);
  // The first "--" after the opener has to be the closer itself. In "a --->" it is found at the
  // first of the three dashes, where "-->" does not match, so the comment is refused.
  if (dashes == std::string_view::npos || !in_.substr(dashes).starts_with("-->")) return false;
  const std::string_view body = in_.substr(start, dashes - start);
  if (!AllXmlChars(body)) return false;
  pos_ = dashes + 3;
  token_.kind = TokenKind::kComment;
  token_.text = NormalizeNewlines(body);
  return true;
}

bool XmlReader::ReadCData() {
  if (open_.empty()) return false;  // CDATA belongs in an element
  const size_t start = pos_ + 9;    // after "<![CDATA["
  const size_t end = in_.find("]]>", start);
  if (end == std::string_view::npos) return false;
  const std::string_view body = in_.substr(start, end - start);
  if (!AllXmlChars(body)) return false;
  pos_ = end + 3;
  token_.kind = TokenKind::kCharData;
  token_.text = NormalizeNewlines(body);
  return true;
}

bool XmlReader::ReadDirective() {
  // The document type declaration is the one directive of a document; it
  // stands before the root, once. Its internal subset is passed over,
  // never expanded.
  const size_t start = pos_ + 2;  // after "<!"
  if (!open_.empty() || root_closed_ || doctype_seen_) return false;
  if (!in_.substr(start).starts_with("DOCTYPE") || start + 7 >= in_.size() ||
      !IsXmlSpace(in_[start + 7])) {
    return false;
  }
  // Looks for the ">" that ends the declaration. The opening "<!" is not counted, so the right one
  // is the first met at depth 0 outside quotes, comments and instructions. In "<!DOCTYPE a
  // [<!ENTITY e "x>">]>" the quoted ">" is ignored, the next one brings depth from 1 back to 0,
  // and the last one ends the loop.
  size_t i = start;
  int depth = 0;
  char quote = 0;
  for (;; ++i) {
    if (i >= in_.size()) return false;
    const char c = in_[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (in_.substr(i).starts_with("<!--") || in_.substr(i).starts_with("<?")) {
      // Comments and processing instructions of the subset may hold quotes.
      // The closer is looked for after the whole opener: in "<!-->" the
      // dashes of the opener are no closer.
      const bool comment = in_[i + 1] == '!';
      const std::string_view close = comment ? "-->" : "?>";
      const size_t end = in_.find(close, i + (comment ? 4 : 2));
      if (end == std::string_view::npos) return false;
      // Stops on the last byte of the closer, since the loop's own ++i steps past it.
      i = end + close.size() - 1;
    } else if (c == '<') {
      ++depth;
    } else if (c == '>') {
      if (depth == 0) break;
      --depth;
    }
  }
  const std::string_view body = in_.substr(start, i - start);
  if (!AllXmlChars(body)) return false;
  pos_ = i + 1;
  doctype_seen_ = true;
  token_.kind = TokenKind::kDirective;
  token_.text = NormalizeNewlines(body);
  return true;
}

bool XmlReader::ReadName(std::string_view* name) {
  const size_t start = pos_;
  while (pos_ < in_.size()) {
    const auto c = static_cast<unsigned char>(in_[pos_]);
    uint32_t cp = c;
    int len = 1;
    if (c >= 0x80) {
      len = DecodeRune(in_.substr(pos_), &cp);
      if (len == 0) return false;
    }
    // The name ends at the first character that cannot belong to it, and the caller judges what
    // stands there. A colon is a name character, so "a:b" is read as one name.
    if (pos_ == start ? !IsNameStartChar(cp) : !IsNameChar(cp)) break;
    pos_ += len;
  }
  if (pos_ == start) return false;
  *name = in_.substr(start, pos_ - start);
  return true;
}

bool XmlReader::ReadAttrValue(char quote, std::string_view* value) {
  const size_t start = pos_;
  size_t run = start;  // start of the bytes not yet copied to buf_
  bool buffered = false;
  size_t off = 0;  // where the value begins in buf_
  auto flush_run = [&] {
    if (!buffered) {
      buffered = true;
      // All rewritten values of a tag share buf_, so it is appended to and not cleared here,
      // unlike in ReadText(). If an earlier value left 3 bytes, v="a&amp;b" gets offset 3 and
      // length 3.
      off = buf_.size();
    }
    buf_.append(in_.data() + run, pos_ - run);
  };
  while (pos_ < in_.size()) {
    const char c = in_[pos_];
    switch (ClassOf(c)) {
      case kPlain:
      case kBracket:
        ++pos_;
        continue;
      case kQuote:
        if (c != quote) {
          ++pos_;
          continue;
        }
        if (buffered) {
          flush_run();
          // An offset is stored and not a view, because a later value may make buf_ reallocate.
          // The caller pushes the attribute after this call, so attrs_.size() is already the index
          // it will have.
          buffered_.push_back({attrs_.size(), off, buf_.size() - off});
        } else {
          *value = in_.substr(start, pos_ - start);
        }
        ++pos_;
        return true;
      case kStop:
      case kBad:
        return false;
      case kAmp:
        flush_run();
        if (!ReadReference()) return false;
        run = pos_;
        continue;
      case kCR:
        flush_run();
        // Only a literal carriage return becomes a newline; one written as "&#13;" comes through
        // ReadReference() and stays as it is.
        buf_.push_back('\n');
        pos_ += At("\r\n") ? 2 : 1;
        run = pos_;
        continue;
      case kLead2:
        if (!IsTwoByteRune(pos_)) return false;
        pos_ += 2;
        continue;
      case kHigh: {
        const int n = XmlRuneLen(in_.substr(pos_));
        if (n == 0) return false;
        pos_ += n;
        continue;
      }
    }
  }
  // The input ended before the closing quote.
  return false;
}

bool XmlReader::ReadReference() {
  ++pos_;  // "&"
  if (At("#")) {
    ++pos_;
    const bool hex = At("x");
    if (hex) ++pos_;
    uint32_t cp = 0;
    size_t digits = 0;
    for (; pos_ < in_.size(); ++pos_, ++digits) {
      const char c = in_[pos_];
      uint32_t d;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (hex && c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (hex && c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
      } else {
        break;
      }
      cp = cp * (hex ? 16 : 10) + d;
      // Tested at every digit so that cp cannot wrap round: the largest value that passes,
      // 0x10FFFF, times 16 plus 15 still fits in 32 bits.
      if (cp > 0x10FFFF) return false;
    }
    // Refuses "&#;" and "&#x;", which have no digits, a missing ";", and numbers such as 0 or
    // 0xD800 that are no XML character.
    if (digits == 0 || !At(";") || !IsXmlChar(cp)) return false;
    ++pos_;
    AppendRune(&buf_, cp);
    return true;
  }
  // The names include their ";", so "&amp" without one matches nothing and is an error.
  static constexpr struct {
    std::string_view name;
    char c;
  } kEntities[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"apos;", '\''}, {"quot;", '"'}};
  for (const auto& e : kEntities) {
    if (At(e.name)) {
      pos_ += e.name.size();
      buf_.push_back(e.c);
      return true;
    }
  }
  return false;
}

bool XmlReader::AttrsUnique() {
  // Up to 16 attributes take at most 120 comparisons in pairs. Above that the names are sorted,
  // which puts equal ones side by side; the sort works on a copy because attrs_ must keep document
  // order.
  if (attrs_.size() <= 16) {
    for (size_t i = 1; i < attrs_.size(); ++i) {
      for (size_t j = 0; j < i; ++j) {
        if (attrs_[i].name == attrs_[j].name) return false;
      }
    }
    return true;
  }
  names_.clear();
  for (const Attr& a : attrs_) names_.push_back(a.name);
  std::sort(names_.begin(), names_.end());
  return std::adjacent_find(names_.begin(), names_.end()) == names_.end();
}

size_t XmlReader::SkipSpace() {
  const size_t start = pos_;
  while (pos_ < in_.size() && IsXmlSpace(in_[pos_])) ++pos_;
  return pos_ - start;
}

std::string_view XmlReader::NormalizeNewlines(std::string_view raw) {
  // The callers pass slices of in_, never of buf_, which is cleared below. A "\r\n" pair counts as
  // one line end, so "a\r\n\rb" becomes "a\n\nb".
  if (raw.find('\r') == std::string_view::npos) return raw;
  buf_.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\r') {
      buf_.push_back(raw[i]);
    } else {
      buf_.push_back('\n');
      if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    }
  }
  return buf_;
}

}  // namespace qx
