// Every catalogue of the program, in every language: each entry is found
// by its phrase and says what its kind asks for. What the compiler already
// refuses (a missing text, forms or placeholders that differ) is checked
// where the entries are built.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/app_phrases.h"
#include "base/text.h"
#include "forms/forms_phrases.h"
#include "limits/limits_phrases.h"
#include "pages/pages_phrases.h"
#include "relay/relay_phrases.h"
#include "xmlpipe/xmlpipe_phrases.h"

namespace qx {
namespace {

/// An entry of a layer's catalogue, whatever its phrases.
struct Entry {
  TextKind kind;
  Translations text;
};

/// A layer's catalogue, with the texts it gives for its phrases.
struct LayerCatalogue {
  std::string layer;
  std::vector<Entry> entries;
  /// Say() of the phrase numbered `phrase`.
  std::string_view (*say)(size_t phrase, Lang lang);
};

template <typename Phrase>
LayerCatalogue Of(std::string layer) {
  LayerCatalogue c = {layer, {}, [](size_t phrase, Lang lang) {
                        return Say(static_cast<Phrase>(phrase), lang);
                      }};
  for (const CatalogueEntry<Phrase>& entry : Catalogue(Phrase{}))
    c.entries.push_back({entry.kind, entry.text});
  return c;
}

const std::vector<LayerCatalogue>& Catalogues() {
  static const std::vector<LayerCatalogue> kAll = {
      Of<AppPhrase>("app"),       Of<FormsPhrase>("forms"), Of<LimitsPhrase>("limits"),
      Of<PagesPhrase>("pages"),   Of<RelayPhrase>("relay"), Of<XmlPhrase>("xmlpipe"),
  };
  return kAll;
}

TEST(Catalogues, EveryLayersCatalogueIsChecked) {
  // A layer's catalogue is its file NAME_phrases.h.
  std::set<std::string> files;
  for (const auto& dir : std::filesystem::directory_iterator(std::string(QX_SOURCE_DIR) + "/src")) {
    const std::string layer = dir.path().filename();
    if (std::filesystem::exists(dir.path() / (layer + "_phrases.h"))) files.insert(layer);
  }
  std::set<std::string> listed;
  for (const LayerCatalogue& c : Catalogues()) listed.insert(c.layer);
  EXPECT_EQ(listed, files);
}

TEST(Catalogues, EveryPhraseFindsItsEntryInEveryLanguage) {
  for (const LayerCatalogue& c : Catalogues()) {
    ASSERT_FALSE(c.entries.empty()) << c.layer;
    for (size_t i = 0; i < c.entries.size(); ++i) {
      for (const Lang lang : Lang::All()) {
        EXPECT_EQ(c.say(i, lang), TextIn(c.entries[i].text, lang)) << c.layer << " " << i;
        EXPECT_FALSE(c.say(i, lang).empty()) << c.layer << " " << i;
      }
    }
  }
}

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

TEST(Catalogues, EveryFormIsFilledIn) {
  for (const LayerCatalogue& c : Catalogues()) {
    for (const Entry& entry : c.entries) {
      for (const Lang lang : Lang::All()) {
        const std::string_view text = TextIn(entry.text, lang);
        for (const uint64_t count : {1, 2, 5}) {
          const std::string filled =
              Fill(CountedForm(text, lang, count), {"<one>", "<two>", "<3>", "<4>"});
          EXPECT_TRUE(Placeholders(filled).empty()) << filled;
        }
      }
    }
  }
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
const std::set<std::string> kAbbreviations = {"CPU", "FAIL", "FIFO", "ID",
                                               "PATH", "PID", "QX", "XML"};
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
  // Where a sentence ends inside the text, the next one begins: a caption
  // or a prefix is one phrase, and every other sentence begins with a
  // capital, as the first of a notice or a terminal line does.
  for (size_t i = 0; i + 2 < text.size(); ++i) {
    if ((text[i] != '.' && text[i] != '?' && text[i] != '!') || text[i + 1] != ' ') continue;
    if (kind == TextKind::kCaption || kind == TextKind::kPrefix)
      return "a caption is one phrase, not sentences";
    if (IsLetter(text[i + 2]) && !IsUpper(text[i + 2]))
      return "a sentence after \"" + std::string(text.substr(0, i + 1)) + "\" begins in lower case";
  }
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

TEST(Catalogues, EnglishReadsAsEnglish) {
  // Every English text, each form as it is said, printed for a reader and
  // held to the rules of its kind.
  std::string all;
  for (const LayerCatalogue& c : Catalogues()) {
    for (const Entry& entry : c.entries) {
      const std::vector<std::string_view> forms = Split(TextIn(entry.text, Lang::kEn), '|');
      for (size_t i = 0; i < forms.size(); ++i) {
        const std::string said = Fill(forms[i], {"web1", "7", "8", "9"});
        all += said + "\n";
        EXPECT_EQ(EnglishFault(entry.kind, forms[i]), "") << c.layer << ": " << said;
      }
    }
  }
  std::cout << all;
  EXPECT_TRUE(IsAscii(all));
}

}  // namespace
}  // namespace qx
