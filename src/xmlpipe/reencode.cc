#include "xmlpipe/reencode.h"

#include <cstdio>

#include "base/options.h"
#include "base/text.h"
#include "xmlpipe/xml_reader.h"
#include "xmlpipe/xml_writer.h"
#include "xmlpipe/xmlpipe_phrases.h"

namespace qx {

bool TryReencode(const std::string& doc, std::string* out) {
  XmlReader dec(doc);
  XmlWriter enc;
  // Indentation makes the output somewhat longer than the input. Pages of
  // the room reserved beyond what is written are never touched, so they
  // cost no memory, and the buffer is not copied while it grows.
  enc.Reserve(doc.size() * 2);
  while (dec.Next()) {
    const Token& t = dec.Current();
    if (t.kind == TokenKind::kNone) {
      *out = enc.ToPrettyString();
      return true;
    }
    if (!enc.Encode(t)) break;
  }
  return false;
}

std::string Reencode(const std::string& doc, const EnvMap&) {
  std::string out;
  if (TryReencode(doc, &out)) return out;
  const std::string message =
      std::string(Say(XmlPhrase::kEncodingFailed, options().console_lang)) + "\n";
  std::fwrite(message.data(), 1, message.size(), stderr);
  return doc;
}

std::string TrimLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (;;) {
    const size_t nl = text.find('\n');
    out += TrimSpace(text.substr(0, nl));
    if (nl == std::string_view::npos) return out;
    out += '\n';
    text.remove_prefix(nl + 1);
  }
}

}  // namespace qx
