/*
 * Checks the language table and the functions that pick a record from it. The first test walks
 * Lang::All(), so a new record is covered without a change here; the other tests are tables of
 * fixed cases for the panel's code, the plural rules and the terminal's locale. The locale values
 * are passed as arguments, so the environment of the test run plays no part.
 */
#include "base/language.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qx {
namespace {

TEST(Language, EveryLanguageIsFoundByItsCodeAndHasItsOwnColumn) {
  std::set<std::string_view> codes;
  // Each language reads a column of its own.
  Translations marked{};
  // Addresses are collected, not texts: the columns of an empty Translations would all compare
  // equal.
  std::set<const std::string_view*> columns;
  for (const Lang lang : Lang::All()) {
    const Language& language = lang.Record();
    EXPECT_EQ(LangFromCode(language.code), lang) << language.code;
    EXPECT_EQ(LangCode(lang), language.code);
    codes.insert(language.code);
    columns.insert(&(marked.*language.column));
    EXPECT_GE(language.plural_forms, 1u) << language.code;
    // The result is an index into the forms, so it must stay below plural_forms. These counts
    // reach each Russian form: 1, 21 and 101 give 0, 2 gives 1, and 0, 5, 11 and 1012 give 2.
    for (const uint64_t n : {0, 1, 2, 5, 11, 21, 101, 1012})
      EXPECT_LT(language.plural(n), language.plural_forms) << language.code << " " << n;
  }
  EXPECT_EQ(codes.size(), Lang::All().size());
  EXPECT_EQ(columns.size(), Lang::All().size());
}

// The match is exact, without case folding, trimming or prefixes, so en-US is Russian here
// although a locale of en_US is English.
TEST(Language, TheLangAttribute) {
  struct Case {
    std::string_view code;
    Lang want;
  } cases[] = {
      {"en", Lang::kEn}, {"ru", Lang::kRu},    {"", Lang::kRu},  {"EN", Lang::kRu},
      {"en-US", Lang::kRu}, {" en", Lang::kRu}, {"de", Lang::kRu},
  };
  for (const Case& c : cases) EXPECT_EQ(LangFromCode(c.code), c.want) << c.code;
  EXPECT_EQ(LangCode(Lang::kRu), "ru");
  EXPECT_EQ(LangCode(Lang::kEn), "en");
}

// Russian looks at the last two digits: 111 % 100 is 11, so it takes form 2 despite its final 1,
// while 101 takes form 0.
TEST(Language, KindsOfNumber) {
  struct Case {
    Lang lang;
    uint64_t count;
    size_t want;
  } cases[] = {
      {Lang::kEn, 0, 1},    {Lang::kEn, 1, 0},    {Lang::kEn, 2, 1},    {Lang::kEn, 21, 1},
      {Lang::kRu, 0, 2},    {Lang::kRu, 1, 0},    {Lang::kRu, 2, 1},    {Lang::kRu, 4, 1},
      {Lang::kRu, 5, 2},    {Lang::kRu, 11, 2},   {Lang::kRu, 12, 2},   {Lang::kRu, 14, 2},
      {Lang::kRu, 21, 0},   {Lang::kRu, 22, 1},   {Lang::kRu, 101, 0},  {Lang::kRu, 111, 2},
      {Lang::kRu, 1012, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.lang.Record().plural(c.count), c.want) << LangCode(c.lang) << " " << c.count;
  }
}

// With LANG ru_RU.UTF-8 and LANGUAGE fr_FR:de:en_GB, two entries match no prefix and the third
// gives English.
TEST(Language, TerminalLanguageFollowsTheLocaleAsGettextReadsIt) {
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
      // Entries of no language the plugin speaks are skipped, as gettext
      // skips a language it has no catalogue for; with none left, the
      // locale decides.
      {"", "", "en_US.UTF-8", "fr:ru", Lang::kRu},
      {"", "", "ru_RU.UTF-8", "fr_FR:de:en_GB", Lang::kEn},
      {"", "", "ru_RU.UTF-8", "fr:de", Lang::kRu},
      {"", "", "en_US.UTF-8", "uk:", Lang::kEn},
      {"", "ru_RU.UTF-8", "en_US.UTF-8", "fr", Lang::kRu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocaleLang(c.lc_all, c.lc_messages, c.lang, c.language), c.want)
        << c.lc_all << "|" << c.lc_messages << "|" << c.lang << "|" << c.language;
  }
}

}  // namespace
}  // namespace qx
