// Fuzzes the reader and the re-encoder through Reencode. Besides finding
// crashes it checks that a document the reader accepts comes out as one the
// reader accepts again, with the same elements, attributes, comments,
// directives and (white space aside) text, and that a document the reader
// refuses comes back unchanged. It prints nothing per input: a finding is
// what libFuzzer reports.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/text.h"
#include "xmlpipe/reencode.h"
#include "xmlpipe/xml_reader.h"

namespace {

/// Appends `s` with its length in front, so that fields cannot run together.
void Field(std::string* out, std::string_view s) {
  *out += std::to_string(s.size());
  *out += ':';
  *out += s;
}

/// `s` without any Unicode white space.
std::string WithoutSpace(std::string_view s) {
  std::string out;
  while (!s.empty()) {
    uint32_t cp;
    int len = qx::DecodeRune(s, &cp);
    if (len == 0) len = 1;
    else if (qx::IsUnicodeSpace(cp)) cp = 0;
    if (cp != 0) out.append(s.substr(0, len));
    s.remove_prefix(len);
  }
  return out;
}

/// Reads `doc` and describes what the re-encoder must keep of it: the
/// tokens it writes, in order, with the text between two markup tokens
/// joined and stripped of white space. When `as_input` is set, the
/// re-encoder's rules for processing instructions and the declaration are
/// applied. False when the reader refuses `doc`.
bool Describe(std::string_view doc, bool as_input, std::string* out) {
  qx::XmlReader dec(doc);
  std::string text;
  bool any = false;  // a token has been kept
  while (dec.Next()) {
    const qx::Token& t = dec.Current();
    if (t.kind == qx::TokenKind::kNone) {
      *out += 'T';
      Field(out, text);
      return true;
    }
    if (t.kind == qx::TokenKind::kCharData) {
      if (!qx::IsBlank(t.text) || !as_input) text += WithoutSpace(t.text);
      continue;
    }
    if (t.kind == qx::TokenKind::kProcInst && as_input && any) continue;
    if (!text.empty()) {
      *out += 'T';
      Field(out, text);
      text.clear();
    }
    if (!any && as_input && t.kind != qx::TokenKind::kProcInst) {
      *out += 'P';
      Field(out, "xml");
      Field(out, R"(version="1.0" encoding="UTF-8")");
    }
    any = true;
    switch (t.kind) {
      case qx::TokenKind::kStartElement: *out += 'S'; break;
      case qx::TokenKind::kEndElement: *out += 'E'; break;
      case qx::TokenKind::kComment: *out += 'C'; break;
      case qx::TokenKind::kProcInst: *out += 'P'; break;
      default: *out += 'D'; break;
    }
    Field(out, t.name);
    Field(out, t.text);
    for (const qx::Attr& a : t.attrs) {
      Field(out, a.name);
      Field(out, a.value);
    }
  }
  return false;
}

}  // namespace

// The re-encoder is called without its message for a refused document,
// which would otherwise be printed for every such input and bury a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string doc(reinterpret_cast<const char*>(data), size);
  std::string out;
  if (!qx::TryReencode(doc, &out)) out = doc;  // as Reencode answers it
  std::string want, got;
  if (!Describe(doc, true, &want)) {
    if (out != doc) abort();  // a refused document comes back as it was
    return 0;
  }
  if (!Describe(out, false, &got)) abort();  // the output must read back
  if (got != want) abort();
  return 0;
}
