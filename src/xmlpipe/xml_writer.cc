#include "xmlpipe/xml_writer.h"

#include <sys/mman.h>

#include <array>
#include <cstdint>

#include "base/text.h"
#include "xmlpipe/xml_char.h"

namespace qx {

namespace {

/// The declaration written before a document that does not begin with a
/// processing instruction of its own.
constexpr std::string_view kDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

/// What the escaper does with a byte.
enum EscapeClass : uint8_t {
  kCopy,    // printable ASCII other than the markup characters, and newline
  kLead2,   // lead byte of a two-byte sequence, as in Cyrillic text
  kSpecial, // anything else: escaped, replaced or checked at length
};

constexpr std::array<EscapeClass, 256> kEscapeClasses = [] {
  std::array<EscapeClass, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = kSpecial;
  t['\n'] = kCopy;
  t['&'] = t['<'] = t['>'] = t['"'] = t['\''] = kSpecial;
  for (int c = 0x80; c < 0x100; ++c) t[c] = kSpecial;
  for (int c = 0xC2; c <= 0xDF; ++c) t[c] = kLead2;
  return t;
}();

/// Appends `s` escaped for character data, or for an attribute value when
/// `attr` is set (there a newline is escaped too). A byte that does not
/// start a character XML allows becomes U+FFFD.
void AppendEscaped(std::string* out, std::string_view s, bool attr) {
  const auto* const p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t run = 0;  // start of the bytes not yet appended
  size_t i = 0;
  auto put = [&](std::string_view replacement, size_t consumed) {
    out->append(s.data() + run, i - run);
    out->append(replacement);
    i += consumed;
    run = i;
  };
  while (i < n) {
    const unsigned char c = p[i];
    const EscapeClass k = kEscapeClasses[c];
    if (k == kCopy && !(attr && c == '\n')) {
      ++i;
      continue;
    }
    if (k == kLead2 && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
      i += 2;
      continue;
    }
    switch (c) {
      case '&': put("&amp;", 1); continue;
      case '<': put("&lt;", 1); continue;
      case '>': put("&gt;", 1); continue;
      case '"': put("&#34;", 1); continue;
      case '\'': put("&#39;", 1); continue;
      case '\t': put("&#x9;", 1); continue;
      case '\r': put("&#xD;", 1); continue;
      case '\n': put("&#xA;", 1); continue;
      default: break;
    }
    if (c < 0x80) {
      put(kReplacement, 1);  // a control character
    } else if (const int len = XmlRuneLen(s.substr(i)); len != 0) {
      i += len;
    } else {
      // A well-formed character XML does not allow is replaced whole; a
      // broken sequence byte by byte.
      uint32_t cp;
      const int whole = DecodeRune(s.substr(i), &cp);
      put(kReplacement, whole != 0 ? whole : 1);
    }
  }
  out->append(s.data() + run, n - run);
}

}  // namespace

bool XmlWriter::Encode(const Token& t) {
  if (t.kind == TokenKind::kCharData && IsBlank(t.text)) return true;
  if (t.kind == TokenKind::kProcInst) {
    if (declaration_written_) return true;
    out_ += "<?";
    out_ += t.name;
    if (!t.text.empty()) {
      out_ += ' ';
      out_ += t.text;
    }
    out_ += "?>\n";
    declaration_written_ = true;
    return true;
  }
  if (t.kind == TokenKind::kNone) return false;
  if (!declaration_written_) {
    out_ += kDeclaration;
    out_ += '\n';
    declaration_written_ = true;
  }
  switch (t.kind) {
    case TokenKind::kStartElement:
      return WriteStart(t.name, t.attrs);
    case TokenKind::kEndElement:
      return WriteEnd(t.name);
    case TokenKind::kCharData:
      WriteText(t.text);
      return true;
    case TokenKind::kComment:
      out_ += "<!--";
      out_ += t.text;
      out_ += "-->";
      return true;
    case TokenKind::kDirective:
      out_ += "<!";
      out_ += t.text;
      out_ += '>';
      return true;
    case TokenKind::kNone:
    case TokenKind::kProcInst:
      break;
  }
  return false;
}

std::string XmlWriter::ToPrettyString() {
  const std::string_view trimmed = TrimSpace(out_);
  const size_t front = trimmed.data() - out_.data();
  out_.resize(front + trimmed.size());
  out_.erase(0, front);
  return std::move(out_);
}

void XmlWriter::Reserve(size_t bytes) {
  out_.reserve(bytes);
  // A large output is written once from front to back; in huge pages it
  // takes a few hundred page faults instead of thousands, which is most of
  // the system time of re-encoding a large document. Only whole huge pages
  // inside the buffer are advised; a kernel without them ignores this.
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<uintptr_t>(out_.data());
  const uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t last = (begin + bytes) & ~(kHuge - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

bool XmlWriter::WriteStart(std::string_view name, std::span<const Attr> attrs) {
  if (name.empty()) return false;
  const size_t depth = open_ends_.size();
  if (first_tag_) {
    first_tag_ = false;
  } else {
    out_ += '\n';
    out_.append(2 * depth, ' ');
  }
  open_names_ += name;
  open_ends_.push_back(open_names_.size());
  indented_in_ = true;
  out_ += '<';
  out_ += name;
  for (const Attr& a : attrs) {
    out_ += ' ';
    out_ += a.name;
    out_ += "=\"";
    AppendEscaped(&out_, a.value, true);
    out_ += '"';
  }
  out_ += '>';
  return true;
}

bool XmlWriter::WriteEnd(std::string_view name) {
  if (open_ends_.empty()) return false;
  const size_t begin = open_ends_.size() > 1 ? open_ends_[open_ends_.size() - 2] : 0;
  if (std::string_view(open_names_).substr(begin) != name) return false;
  open_names_.resize(begin);
  open_ends_.pop_back();
  if (indented_in_) {
    indented_in_ = false;
  } else {
    out_ += '\n';
    out_.append(2 * open_ends_.size(), ' ');
  }
  out_ += "</";
  out_ += name;
  out_ += '>';
  return true;
}

void XmlWriter::WriteText(std::string_view text) { AppendEscaped(&out_, text, false); }

}  // namespace qx
