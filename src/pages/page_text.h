// What the plugin's own pages say: the start of their documents, naming the
// language they speak, and their messages and list values from the
// catalogue.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "pages/pages_phrases.h"

namespace qx {

/// A text of a page: the markup before it (a start tag, with the line
/// layout it stands in) and what it says.
struct Caption {
  std::string_view before;
  PagesPhrase text;
};

/// The XML declaration and the start tag of `doc` for the page `func`, in
/// `lang`, each on a line of its own.
std::string PageStart(std::string_view func, Lang lang);

/// Appends each of `captions`: its markup, its text in `lang`, then `after`
/// (the end tag and the line layout).
void AppendCaptions(std::string* out, std::span<const Caption> captions, std::string_view after,
                    Lang lang);

}  // namespace qx
