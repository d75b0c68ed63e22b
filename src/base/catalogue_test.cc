#include "base/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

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

TEST(Catalogue, EveryEntryInEveryLanguage) {
  ASSERT_FALSE(Catalogue().empty());
  for (const CatalogueEntry& entry : Catalogue()) {
    const size_t n = static_cast<size_t>(entry.phrase);
    const std::string_view ru = entry.text[static_cast<size_t>(Lang::kRu)];
    const std::string_view en = entry.text[static_cast<size_t>(Lang::kEn)];
    SCOPED_TRACE("phrase " + std::to_string(n) + ": " + std::string(ru));
    // The catalogue is looked up by the phrase's number.
    EXPECT_EQ(&Catalogue()[n], &entry);
    for (const Lang lang : kLangs) {
      const std::string_view text = entry.text[static_cast<size_t>(lang)];
      EXPECT_FALSE(text.empty());
      EXPECT_EQ(Say(entry.phrase, lang), text);
      // Every language reports the same names and failures, each once,
      // and each is filled in.
      const std::multiset<std::string> marks = Placeholders(ru);
      EXPECT_EQ(Placeholders(text), marks);
      EXPECT_EQ(std::set<std::string>(marks.begin(), marks.end()).size(), marks.size());
      const std::string filled = SayWith(entry.phrase, lang, {"<one>", "<two>"});
      EXPECT_TRUE(Placeholders(filled).empty()) << filled;
      EXPECT_EQ(filled.find("<one>") != std::string::npos, marks.count("%1") == 1);
      EXPECT_EQ(filled.find("<two>") != std::string::npos, marks.count("%2") == 1);
    }
    // English is plain ASCII, and a text that is already English (no byte
    // of another alphabet) stays as it is.
    EXPECT_TRUE(IsAscii(en)) << en;
    if (IsAscii(ru)) {
      EXPECT_EQ(en, ru);
    }
    // A text ending in a blank (a prefix or a title) ends so in every language.
    EXPECT_EQ(en.ends_with(' '), ru.ends_with(' ')) << en;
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
            "Could not remount the file system of %2 (100%)");
  EXPECT_EQ(SayWith(Phrase::kRemountFailed, Lang::kRu, {"web1"}),
            "Не удалось перемонтировать файловую систему web1 (%2)");
  EXPECT_EQ(SayWith(Phrase::kReportCpu, Lang::kEn, {"x"}), "CPU, %");
}

}  // namespace
}  // namespace qx
