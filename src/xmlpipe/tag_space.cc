/*
 * Removes white space between neighbouring tags by copying the text leftwards over itself, one
 * piece at a time, each piece running up to and including the next ">" or to the end.
 */
#include "xmlpipe/tag_space.h"

#include <cstring>

namespace qx {

namespace {

bool IsTagSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

}  // namespace

std::string RemoveSpaceBetweenTags(std::string text) {
  // Compacts in place: `out` never passes `in`.
  size_t out = 0, in = 0;
  const size_t size = text.size();
  while (in < size) {
    const char* gt = static_cast<const char*>(std::memchr(text.data() + in, '>', size - in));
    const size_t end = gt == nullptr ? size : static_cast<size_t>(gt - text.data()) + 1;
    if (out != in) std::memmove(text.data() + out, text.data() + in, end - in);
    out += end - in;
    in = end;
    size_t next = in;
    while (next < size && IsTagSpace(text[next])) ++next;
    // The run is skipped only if "<" follows it; in "<a> text" it stays and is copied with the
    // next piece.
    if (next > in && next < size && text[next] == '<') in = next;
  }
  text.resize(out);
  return text;
}

}  // namespace qx
