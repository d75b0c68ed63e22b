#include "pages/page_text.h"

namespace qx {

std::string PageStart(std::string_view func, Lang lang) {
  std::string start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc lang=\"";
  start += LangCode(lang);
  start += "\" func=\"";
  start += func;
  start += "\">\n";
  return start;
}

void AppendCaptions(std::string* out, std::span<const Caption> captions, std::string_view after,
                    Lang lang) {
  for (const Caption& c : captions) {
    *out += c.before;
    *out += Say(c.text, lang);
    *out += after;
  }
}

}  // namespace qx
