// Catalogues of texts: each layer that says something keeps its own, an
// enum of its phrases and a table with one entry per phrase, every entry in
// every language. Code asks for a text by its phrase and a language.
//
// An entry is checked when it is compiled: a language's text is missing,
// a counted text has other forms than its language tells apart, or the
// languages fill in other placeholders, and the build stops at that entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/language.h"

namespace qx {

/// What a text is, for the rules that its English keeps.
enum class TextKind : uint8_t {
  /// A caption, column, button, option or list item: sentence case, no
  /// full stop.
  kCaption,
  /// The start of a caption that a value or a title completes: sentence
  /// case, ending in a blank.
  kPrefix,
  /// Told to the operator through the panel (a notification, an error
  /// document): sentences, each ending as its language joins them.
  kNotice,
  /// A line on the terminal, begun with a capital letter.
  kConsole,
  /// A piece that code puts into a line: a value with its unit, or what a
  /// -check line checked, found and advises.
  kPiece,
};

namespace catalogue_internal {

// Called only where an entry is wrong, so that the compiler stops there and
// says what is wrong; never defined.
void TextMissingIn(std::string_view language);
void FormsNotAsTheLanguageCountsIn(std::string_view language);
void EmptyFormIn(std::string_view language);
void PlaceholdersDifferIn(std::string_view language);
void PlaceholderTwiceIn(std::string_view language);
void EndsInABlankUnlikeTheOthersIn(std::string_view language);
void NoticeEndsUnlikeItsJointIn(std::string_view language);

/// The placeholders "%1" to "%9" of `form`, as a mask of their numbers,
/// with each one found twice noted in `*twice`.
consteval unsigned Placeholders(std::string_view form, bool* twice) {
  unsigned mask = 0;
  for (size_t i = 0; i + 1 < form.size(); ++i) {
    if (form[i] != '%' || form[i + 1] < '1' || form[i + 1] > '9') continue;
    const unsigned bit = 1u << (form[i + 1] - '1');
    if ((mask & bit) != 0) *twice = true;
    mask |= bit;
  }
  return mask;
}

/// Stops the compiler at an entry that breaks a rule above.
consteval void Check(TextKind kind, const Translations& text) {
  const std::string_view first = TextIn(text, Lang::kRu);
  bool twice = false;
  const unsigned marks = Placeholders(first.substr(0, first.find('|')), &twice);
  for (const Lang lang : Lang::All()) {
    const Language& language = lang.record();
    const std::string_view said = TextIn(text, lang);
    if (said.empty()) TextMissingIn(language.code);
    size_t forms = 1;
    for (const char c : said) forms += c == '|' ? 1 : 0;
    if (forms != 1 && forms != 2 && forms != language.plural_forms)
      FormsNotAsTheLanguageCountsIn(language.code);
    for (size_t start = 0; start <= said.size();) {
      size_t end = said.find('|', start);
      if (end == std::string_view::npos) end = said.size();
      const std::string_view form = said.substr(start, end - start);
      if (form.empty()) EmptyFormIn(language.code);
      if (Placeholders(form, &twice) != marks) PlaceholdersDifferIn(language.code);
      if (twice) PlaceholderTwiceIn(language.code);
      if (form.ends_with(' ') != first.ends_with(' '))
        EndsInABlankUnlikeTheOthersIn(language.code);
      const bool own_stop = form.ends_with('.');
      if (kind == TextKind::kNotice && own_stop == language.sentence_joint.starts_with('.'))
        NoticeEndsUnlikeItsJointIn(language.code);
      start = end + 1;
    }
  }
}

}  // namespace catalogue_internal

/// One text of a catalogue. A text said of a number of things (SayCount)
/// gives its forms separated by "|": one form for any number; two, for one
/// thing and for any other number; or one per kind of number its language
/// tells apart (Language::plural_forms).
struct CatalogueEntry {
  template <typename Phrase>
    requires std::is_enum_v<Phrase>
  consteval CatalogueEntry(Phrase phrase, TextKind kind, Translations text)
      : phrase(static_cast<size_t>(phrase)), kind(kind), text(text) {
    catalogue_internal::Check(kind, text);
  }

  /// The number of its phrase.
  size_t phrase;
  TextKind kind;
  Translations text;
};

/// True when `entries` hold one entry per phrase of `Phrase`, in the order
/// of the enum (whose last enumerator is kCount), so that a phrase's number
/// finds its entry.
template <typename Phrase>
consteval bool IsCatalogueOf(std::span<const CatalogueEntry> entries) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].phrase != i) return false;
  return entries.size() == static_cast<size_t>(Phrase::kCount);
}

/// The text of `phrase` in `lang`, from the catalogue of its layer, which
/// the function Catalogue(phrase) of the phrase's namespace gives.
template <typename Phrase>
  requires std::is_enum_v<Phrase>
std::string_view Say(Phrase phrase, Lang lang) {
  return TextIn(Catalogue(phrase)[static_cast<size_t>(phrase)].text, lang);
}

/// `text` with each "%N" (N from 1 to 9) replaced by the Nth of `args`. The
/// arguments are placed as they are: a "%" in them is not read again.
std::string Fill(std::string_view text, std::initializer_list<std::string_view> args);

/// The form of the counted `text` in `lang` that agrees with `count`.
std::string_view CountedForm(std::string_view text, Lang lang, uint64_t count);

/// The text of `phrase` in `lang`, filled in with `args`.
template <typename Phrase>
std::string SayWith(Phrase phrase, Lang lang, std::initializer_list<std::string_view> args) {
  return Fill(Say(phrase, lang), args);
}

/// SayWith of the form of `phrase` in `lang` that agrees with `count`.
template <typename Phrase>
std::string SayCount(Phrase phrase, Lang lang, uint64_t count,
                     std::initializer_list<std::string_view> args) {
  return Fill(CountedForm(Say(phrase, lang), lang, count), args);
}

}  // namespace qx
