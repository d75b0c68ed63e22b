#include "base/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "base/text.h"

namespace qx {
namespace {

constexpr Lang kLangs[] = {Lang::kRu, Lang::kEn};

/// The "%N" placeholders of `text`.
std::multiset<std::string> Placeholders(std::string_view text) {
  std::multiset<std::string> found;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9') {
      found.emplace(text.substr(i, 2));
    }
  }
  return found;
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLetter(char c) { return IsUpper(c) || (c >= 'a' && c <= 'z'); }

/// The words of `text`: runs of letters.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : std::string(text) + " ") {
    if (IsLetter(c)) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  return words;
}

/// The words written in capitals: abbreviations that English writes so.
const std::set<std::string> kAbbreviations = {"CPU", "FAIL", "ID", "PATH", "PID", "QX", "XML"};
/// The names that English writes with a capital inside a sentence.
const std::set<std::string> kNames = {"MiB", "Zembra"};

/// Why the English `text` of `kind` breaks the rules of its kind; "" when
/// it keeps them.
std::string EnglishFault(TextKind kind, std::string_view text) {
  if (!IsAscii(text)) return "not plain ASCII (another alphabet?)";
  const std::vector<std::string> words = Words(text);
  for (const std::string& w : words) {
    const bool capitals = w.size() > 1 && std::all_of(w.begin(), w.end(), IsUpper);
    if (capitals && !kAbbreviations.contains(w)) return "\"" + w + "\" in capitals";
  }
  const bool first_capital = !text.empty() && IsUpper(text[0]);
  const bool first_abbreviation =
      !words.empty() && text.starts_with(words[0]) && kAbbreviations.contains(words[0]);
  // Sentence case: a capital only for the first word, an abbreviation or a
  // name.
  const auto sentence_case = [&]() -> std::string {
    if (IsLetter(text[0]) && !first_capital) return "begins in lower case";
    for (size_t i = 1; i < words.size(); ++i) {
      const std::string& w = words[i];
      if (IsUpper(w[0]) && !kAbbreviations.contains(w) && !kNames.contains(w))
        return "\"" + w + "\" is not in sentence case";
    }
    return "";
  };
  switch (kind) {
    case TextKind::kCaption:
      if (text.ends_with('.') || text.ends_with(' ')) return "a caption ends with its last word";
      return sentence_case();
    case TextKind::kPrefix:
      if (!text.ends_with(' ')) return "a prefix ends in a blank";
      return sentence_case();
    case TextKind::kNotice:
      if (!first_capital) return "a notice begins with a capital";
      if (!text.ends_with('.')) return "a notice ends with a full stop";
      return "";
    case TextKind::kConsole:
      if (IsLetter(text[0]) && !first_capital) return "a terminal line begins with a capital";
      return "";
    case TextKind::kPiece:
      if (first_capital && !first_abbreviation) return "a piece of a line begins in lower case";
      if (text.ends_with('.')) return "a piece of a line has no full stop";
      return "";
  }
  return "";
}

TEST(Catalogue, EveryEntryInEveryLanguage) {
  ASSERT_FALSE(Catalogue().empty());
  for (const CatalogueEntry& entry : Catalogue()) {
    const size_t n = static_cast<size_t>(entry.phrase);
    const std::string_view ru = entry.text[static_cast<size_t>(Lang::kRu)];
    SCOPED_TRACE("phrase " + std::to_string(n) + ": " + std::string(ru));
    // The catalogue is looked up by the phrase's number.
    EXPECT_EQ(&Catalogue()[n], &entry);
    const std::multiset<std::string> marks = Placeholders(Split(ru, '|')[0]);
    EXPECT_EQ(std::set<std::string>(marks.begin(), marks.end()).size(), marks.size());
    for (const Lang lang : kLangs) {
      const std::string_view text = entry.text[static_cast<size_t>(lang)];
      EXPECT_EQ(Say(entry.phrase, lang), text);
      // One form, or one per kind of number the language tells apart.
      const std::vector<std::string_view> forms = Split(text, '|');
      EXPECT_LE(forms.size(), lang == Lang::kRu ? 3u : 2u) << text;
      for (const std::string_view form : forms) {
        EXPECT_FALSE(form.empty());
        // Every language and form reports the same names and failures,
        // each once, and each is filled in.
        EXPECT_EQ(Placeholders(form), marks) << form;
        // A text ending in a blank (a prefix or a title) ends so in every
        // language.
        EXPECT_EQ(form.ends_with(' '), ru.ends_with(' ')) << form;
      }
      const std::string filled =
          forms.size() == 1 ? SayWith(entry.phrase, lang, {"<one>", "<two>", "<3>", "<4>"})
                            : SayCount(entry.phrase, lang, 2, {"<one>", "<two>", "<3>", "<4>"});
      EXPECT_TRUE(Placeholders(filled).empty()) << filled;
      EXPECT_EQ(filled.find("<one>") != std::string::npos, marks.count("%1") == 1);
      EXPECT_EQ(filled.find("<two>") != std::string::npos, marks.count("%2") == 1);
    }
    // A Russian notice has no full stop of its own: notices join them
    // with ". ".
    if (entry.kind == TextKind::kNotice) {
      EXPECT_FALSE(ru.ends_with('.')) << ru;
    }
  }
}

TEST(Catalogue, EnglishReadsAsEnglish) {
  // Every English text, each form as it is said, printed for a reader and
  // held to the rules of its kind.
  std::string all;
  for (const CatalogueEntry& entry : Catalogue()) {
    const std::vector<std::string_view> forms =
        Split(entry.text[static_cast<size_t>(Lang::kEn)], '|');
    for (size_t i = 0; i < forms.size(); ++i) {
      const std::string said =
          SayCount(entry.phrase, Lang::kEn, i == 0 ? 1 : 2, {"web1", "7", "8", "9"});
      all += said + "\n";
      EXPECT_EQ(EnglishFault(entry.kind, forms[i]), "") << said;
    }
  }
  std::cout << all;
  EXPECT_TRUE(IsAscii(all));
}

TEST(Catalogue, CountedTextsAgreeWithTheirNumber) {
  struct Case {
    Lang lang;
    uint64_t count;
    std::string want;
  } cases[] = {
      {Lang::kEn, 0, "0 records"},     {Lang::kEn, 1, "1 record"},
      {Lang::kEn, 2, "2 records"},     {Lang::kEn, 21, "21 records"},
      {Lang::kRu, 0, "0 записей"},     {Lang::kRu, 1, "1 запись"},
      {Lang::kRu, 2, "2 записи"},      {Lang::kRu, 4, "4 записи"},
      {Lang::kRu, 5, "5 записей"},     {Lang::kRu, 11, "11 записей"},
      {Lang::kRu, 12, "12 записей"},   {Lang::kRu, 14, "14 записей"},
      {Lang::kRu, 21, "21 запись"},    {Lang::kRu, 22, "22 записи"},
      {Lang::kRu, 101, "101 запись"},  {Lang::kRu, 111, "111 записей"},
      {Lang::kRu, 1012, "1012 записей"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SayCount(Phrase::kCheckRecords, c.lang, c.count, {std::to_string(c.count)}), c.want);
  }
  // Two forms are one thing and any other number, in either language; a
  // text of one form is said of any number.
  EXPECT_EQ(SayCount(Phrase::kPresetUsersUnknown, Lang::kEn, 2, {"gold", "a, b"}),
            "Preset gold was not applied to a, b: the users' presets could not be read from the "
            "panel.");
  EXPECT_EQ(SayCount(Phrase::kCheckUnnamed, Lang::kRu, 21, {"f", "a, b"}),
            "в f не названы a, b: панель не вызывает для них плагин");
  EXPECT_EQ(SayCount(Phrase::kPresetUsersUnknown, Lang::kRu, 3, {"gold", "a, b, c"}),
            "Пресет gold не применён к a, b, c: не удалось узнать пресет пользователя");
}

TEST(Catalogue, TerminalLanguageFollowsTheLocaleAsGettextReadsIt) {
  struct Case {
    std::string_view lc_all, lc_messages, lang, language;
    Lang want;
  } cases[] = {
      {"", "", "", "", Lang::kRu},
      {"", "", "en_US.UTF-8", "", Lang::kEn},
      {"", "", "ru_RU.UTF-8", "", Lang::kRu},
      {"", "", "ru", "", Lang::kRu},
      {"", "", "de_DE.UTF-8", "", Lang::kEn},
      // No locale, or C or POSIX with or without a suffix: Russian, whatever
      // LANGUAGE says.
      {"", "", "C", "en", Lang::kRu},
      {"", "", "C.UTF-8", "en_GB:en", Lang::kRu},
      {"POSIX", "", "en_US.UTF-8", "", Lang::kRu},
      {"", "", "", "en", Lang::kRu},
      // The first that is set wins: LC_ALL, LC_MESSAGES, LANG.
      {"ru_RU.UTF-8", "en_US.UTF-8", "en_US.UTF-8", "", Lang::kRu},
      {"", "en_US.UTF-8", "ru_RU.UTF-8", "", Lang::kEn},
      {"", "C", "en_US.UTF-8", "", Lang::kRu},
      {"en_US.UTF-8", "C", "C", "", Lang::kEn},
      // Otherwise LANGUAGE's first entry decides.
      {"", "", "en_US.UTF-8", "ru:en", Lang::kRu},
      {"", "", "ru_RU.UTF-8", "en_GB:ru", Lang::kEn},
      {"", "", "ru_RU.UTF-8", ":en", Lang::kEn},
      {"", "", "de_DE.UTF-8", "ru_UA", Lang::kRu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocaleLang(c.lc_all, c.lc_messages, c.lang, c.language), c.want)
        << c.lc_all << "|" << c.lc_messages << "|" << c.lang << "|" << c.language;
  }
}

TEST(Catalogue, LanguageOfTheLangAttribute) {
  struct Case {
    std::string_view code;
    Lang want;
  } cases[] = {
      {"en", Lang::kEn}, {"ru", Lang::kRu}, {"", Lang::kRu},   {"EN", Lang::kRu},
      {"en-US", Lang::kRu}, {" en", Lang::kRu}, {"de", Lang::kRu},
  };
  for (const Case& c : cases) EXPECT_EQ(LangFromCode(c.code), c.want) << c.code;
  for (const Lang lang : kLangs) EXPECT_EQ(LangFromCode(LangCode(lang)), lang);
  EXPECT_EQ(LangCode(Lang::kRu), "ru");
}

TEST(Catalogue, ArgumentsArePlacedAsTheyAre) {
  // An argument that itself looks like a placeholder is not read again; a
  // placeholder without an argument stays.
  EXPECT_EQ(SayWith(Phrase::kRemountFailed, Lang::kEn, {"%2", "100%"}),
            "Could not remount the file system of %2 (100%).");
  EXPECT_EQ(SayWith(Phrase::kRemountFailed, Lang::kRu, {"web1"}),
            "Не удалось перемонтировать файловую систему web1 (%2)");
  EXPECT_EQ(SayWith(Phrase::kReportCpu, Lang::kEn, {"x"}), "CPU, %");
}

}  // namespace
}  // namespace qx
