// Catalogues of texts: each layer that says something keeps its own, an
// enum of its phrases and a table with one entry per phrase, every entry in
// every language. Code asks for a text by its phrase and a language.
//
// A catalogue is checked when it is compiled: where a language's text is
// missing, a counted text has other forms than its language tells apart,
// or the languages fill in other placeholders, the build stops, naming the
// entry and the language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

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

/// One text of a catalogue. A text said of a number of things (SayCount)
/// gives its forms separated by "|": one form for any number; two, for one
/// thing and for any other number; or one per kind of number its language
/// tells apart (Language::plural_forms).
template <typename Phrase>
struct CatalogueEntry {
  Phrase phrase;
  TextKind kind;
  Translations text;
};

namespace catalogue_internal {

// Called only where an entry is wrong, so that the compiler stops there and
// says what is wrong, in which entry (CheckEntry<PHRASE>) and language
// (CheckIn<&Translations::LANGUAGE>); never defined.
void TextMissing();
void FormsNotAsTheLanguageCounts();
void EmptyForm();
void PlaceholdersDiffer();
void PlaceholderTwice();
void EndsInABlankUnlikeTheOthers();
void NoticeEndsUnlikeItsJoint();

/// The placeholders "%1" to "%9" of `form`, as a mask of their numbers,
/// with each one found twice noted in `*twice`.
constexpr unsigned Placeholders(std::string_view form, bool* twice) {
  unsigned mask = 0;
  for (size_t i = 0; i + 1 < form.size(); ++i) {
    if (form[i] != '%' || form[i + 1] < '1' || form[i + 1] > '9') continue;
    const unsigned bit = 1u << (form[i + 1] - '1');
    if ((mask & bit) != 0) *twice = true;
    mask |= bit;
  }
  return mask;
}

/// The language whose column is `column`.
constexpr const Language& LanguageOf(std::string_view Translations::*column) {
  for (const Language& language : kLanguages)
    if (language.column == column) return language;
  throw "no language has this column";
}

/// Stops the compiler where the text of `kind` in the column Column breaks
/// a rule above; `marks` are the placeholders of the first language's
/// first form, and `blank` whether it ends in a blank.
template <std::string_view Translations::*Column>
constexpr void CheckIn(TextKind kind, const Translations& text, unsigned marks, bool blank) {
  const Language& language = LanguageOf(Column);
  const std::string_view said = text.*Column;
  if (said.empty()) TextMissing();
  size_t forms = 1;
  for (const char c : said) forms += c == '|' ? 1 : 0;
  if (forms != 1 && forms != 2 && forms != language.plural_forms) FormsNotAsTheLanguageCounts();
  for (size_t start = 0; start <= said.size();) {
    size_t end = said.find('|', start);
    if (end == std::string_view::npos) end = said.size();
    const std::string_view form = said.substr(start, end - start);
    bool twice = false;
    if (form.empty()) EmptyForm();
    if (Placeholders(form, &twice) != marks) PlaceholdersDiffer();
    if (twice) PlaceholderTwice();
    if (form.ends_with(' ') != blank) EndsInABlankUnlikeTheOthers();
    if (kind == TextKind::kNotice && form.ends_with('.') == language.sentence_joint.starts_with('.'))
      NoticeEndsUnlikeItsJoint();
    start = end + 1;
  }
}

template <typename Phrase, size_t... LanguageIndex>
constexpr void CheckEveryLanguage(const CatalogueEntry<Phrase>& entry,
                                  std::index_sequence<LanguageIndex...>) {
  const std::string_view first = entry.text.*kLanguages[0].column;
  bool twice = false;
  const unsigned marks = Placeholders(first.substr(0, first.find('|')), &twice);
  (CheckIn<kLanguages[LanguageIndex].column>(entry.kind, entry.text, marks, first.ends_with(' ')),
   ...);
}

/// Stops the compiler at the entry of ThePhrase where it breaks a rule.
template <auto ThePhrase>
constexpr bool CheckEntry(const CatalogueEntry<decltype(ThePhrase)>& entry) {
  CheckEveryLanguage(entry, std::make_index_sequence<std::size(kLanguages)>());
  return true;
}

/// Entry Index of the catalogue Entries, checked: each entry is a constant
/// of its own, so that the compiler names every entry that is wrong, not
/// only the first.
template <const auto& Entries, size_t Index>
inline constexpr bool kEntryChecked =
    CheckEntry<static_cast<decltype(Entries[0].phrase)>(Index)>(Entries[Index]);

template <const auto& Entries, size_t... Index>
constexpr bool EveryEntryChecked(std::index_sequence<Index...>) {
  return (kEntryChecked<Entries, Index> && ...);
}

}  // namespace catalogue_internal

/// True when the catalogue Entries holds one entry per phrase of its enum,
/// in the order of the enum (whose last enumerator is kCount), so that a
/// phrase's number finds its entry. An entry that lacks a language's text,
/// gives another number of forms, fills in other placeholders than the
/// first language, ends in a blank unlike it or (a notice) ends unlike its
/// language's sentences join stops the compiler there.
template <const auto& Entries>
consteval bool IsCatalogueOf() {
  using Phrase = decltype(Entries[0].phrase);
  constexpr size_t kSize = std::size(Entries);
  for (size_t i = 0; i < kSize; ++i)
    if (Entries[i].phrase != static_cast<Phrase>(i)) return false;
  if (kSize != static_cast<size_t>(Phrase::kCount)) return false;
  return catalogue_internal::EveryEntryChecked<Entries>(std::make_index_sequence<kSize>());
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
