// The languages the plugin speaks, one record each: the code the panel
// names it by, the locales that ask for it, how it tells numbers apart and
// how its sentences join. Every text is written once per language, in the
// language's own column of Translations.
//
// A new language is a new column of Translations and a new record of
// kLanguages; the compiler then names every text that lacks it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

namespace qx {

/// Something the plugin says, in every language, each column named by its
/// language so that no two can be swapped: {.ru = "...", .en = "..."}. A
/// column left out is empty, which a catalogue refuses at compile time.
struct Translations {
  std::string_view ru;
  std::string_view en;
};

/// The kind of number of a count: the form of a counted text to use.
using PluralRule = size_t (*)(uint64_t count);

/// One language.
struct Language {
  /// The code of the panel's `lang` attribute, and of the answer's ("ru").
  std::string_view code;
  /// Its column of Translations.
  std::string_view Translations::*column;
  /// The beginnings of a locale name (LANG, LANGUAGE's entries) that ask
  /// for it; an empty one asks for nothing.
  std::array<std::string_view, 2> locale_prefixes;
  /// How many forms a counted text has, one per kind of number.
  size_t plural_forms;
  /// Which of them a count takes.
  PluralRule plural;
  /// What stands between two sentences of a notice.
  std::string_view sentence_joint;
};

namespace language_internal {

/// One thing; any other number.
constexpr size_t OneOrOther(uint64_t count) { return count == 1 ? 0 : 1; }

/// 1, 21, 31 ...; 2-4, 22-24 ...; the rest.
constexpr size_t OneFewMany(uint64_t count) {
  const uint64_t tens = count % 100, ones = count % 10;
  if (ones == 1 && tens != 11) return 0;
  if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) return 1;
  return 2;
}

}  // namespace language_internal

/// Every language, Russian first: it is the panel's own, spoken when the
/// panel names no other.
inline constexpr Language kLanguages[] = {
    {.code = "ru",
     .column = &Translations::ru,
     .locale_prefixes = {"ru"},
     .plural_forms = 3,
     .plural = language_internal::OneFewMany,
     // Russian notices end without their own full stop.
     .sentence_joint = ". "},
    {.code = "en",
     .column = &Translations::en,
     .locale_prefixes = {"en"},
     .plural_forms = 2,
     .plural = language_internal::OneOrOther,
     .sentence_joint = " "},
};

static_assert(sizeof(Translations) == std::size(kLanguages) * sizeof(std::string_view),
              "one column of Translations per record of kLanguages");

/// A language, by its place among kLanguages.
class Lang {
 public:
  /// Russian, the panel's own language.
  static const Lang kRu;
  /// English.
  static const Lang kEn;

  /// The language of code `code`; it must have a record.
  static consteval Lang OfCode(std::string_view code) {
    for (size_t i = 0; i < std::size(kLanguages); ++i)
      if (kLanguages[i].code == code) return Lang(i);
    throw "no language has this code";
  }

  /// Every language, in the order of kLanguages.
  static constexpr std::array<Lang, std::size(kLanguages)> All() {
    std::array<Lang, std::size(kLanguages)> all{};
    for (size_t i = 0; i < all.size(); ++i) all[i] = Lang(i);
    return all;
  }

  constexpr Lang() = default;
  /// Its record.
  constexpr const Language& Record() const { return kLanguages[index_]; }
  constexpr bool operator==(const Lang&) const = default;

 private:
  constexpr explicit Lang(size_t index) : index_(static_cast<uint8_t>(index)) {}
  uint8_t index_ = 0;
};

inline constexpr Lang Lang::kRu = Lang::OfCode("ru");
inline constexpr Lang Lang::kEn = Lang::OfCode("en");

/// The text of `t` in `lang`.
constexpr std::string_view TextIn(const Translations& t, Lang lang) {
  return t.*lang.Record().column;
}

/// The language that the panel's `lang` attribute names: a language's code
/// names it; anything else (or nothing) is Russian.
Lang LangFromCode(std::string_view code);
/// The `lang` attribute value of `lang`: "ru", "en".
std::string_view LangCode(Lang lang);

/// The language of a terminal whose locale variables are these (unset and
/// empty alike), read as gettext reads them: the locale is the first of
/// LC_ALL, LC_MESSAGES and LANG that is not empty. No locale, C or POSIX
/// (with or without a suffix such as ".UTF-8") is Russian, whatever
/// LANGUAGE says; otherwise, as gettext walks it, the first entry of
/// LANGUAGE that begins with a language's locale prefix names it, and
/// without one the locale does; English when neither names a language.
Lang LocaleLang(std::string_view lc_all, std::string_view lc_messages, std::string_view lang,
                std::string_view language);
/// LocaleLang of this process's environment.
Lang TerminalLang();

}  // namespace qx
