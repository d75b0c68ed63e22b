#include "base/language.h"

#include <cstdlib>

#include "base/text.h"

namespace qx {

namespace {

/// The language a terminal speaks when its locale asks for none that the
/// plugin knows.
constexpr Lang kOtherLocales = Lang::kEn;

}  // namespace

Lang LangFromCode(std::string_view code) {
  for (const Lang lang : Lang::All())
    if (lang.record().code == code) return lang;
  return Lang::kRu;
}

std::string_view LangCode(Lang lang) { return lang.record().code; }

Lang LocaleLang(std::string_view lc_all, std::string_view lc_messages, std::string_view lang,
                std::string_view language) {
  std::string_view locale = !lc_all.empty() ? lc_all : !lc_messages.empty() ? lc_messages : lang;
  const std::string_view name = locale.substr(0, locale.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return Lang::kRu;
  for (const std::string_view entry : Split(language, ':')) {
    if (entry.empty()) continue;
    locale = entry;
    break;
  }
  for (const Lang candidate : Lang::All()) {
    for (const std::string_view prefix : candidate.record().locale_prefixes)
      if (!prefix.empty() && locale.starts_with(prefix)) return candidate;
  }
  return kOtherLocales;
}

Lang TerminalLang() {
  const auto var = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string_view(value != nullptr ? value : "");
  };
  return LocaleLang(var("LC_ALL"), var("LC_MESSAGES"), var("LANG"), var("LANGUAGE"));
}

}  // namespace qx
