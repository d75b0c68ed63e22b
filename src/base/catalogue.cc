/*
 * Fills placeholders into catalogue texts and picks the form of a counted text, which SayCount
 * then passes to Fill.
 */
#include "base/catalogue.h"

#include <algorithm>
#include <vector>

#include "base/text.h"

namespace qx {

std::string Fill(std::string_view text, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A character below '1' wraps round to a huge index, so the one comparison with args.size()
    // also turns away "%0" and "% "; a final "%" is copied as it is.
    const size_t n = i + 1 < text.size() ? static_cast<size_t>(text[i + 1] - '1') : args.size();
    if (text[i] == '%' && n < args.size()) {
      out += args.begin()[n];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string_view CountedForm(std::string_view text, Lang lang, uint64_t count) {
  const std::vector<std::string_view> forms = Split(text, '|');
  if (forms.size() == 1) return forms[0];
  if (forms.size() == 2) return forms[count == 1 ? 0 : 1];
  // Entries are checked to give one form per kind of number.
  return forms[std::min(lang.Record().plural(count), forms.size() - 1)];
}

}  // namespace qx
