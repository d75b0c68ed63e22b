#include "pages/page_text.h"

#include <gtest/gtest.h>

#include "pages/pages_phrases.h"

namespace qx {
namespace {

TEST(PageText, StartNamesTheLanguageAndCaptionsSpeakIt) {
  EXPECT_EQ(PageStart("showstatqx", Lang::kRu),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc lang=\"ru\" func=\"showstatqx\">\n");
  EXPECT_EQ(
      PageStart("showactiveqx", Lang::kEn),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<doc lang=\"en\" func=\"showactiveqx\">\n");

  constexpr Caption kCaptions[] = {{"<msg name=\"a\">", PagesPhrase::k1Hour},
                                   {"\n<val key=\"b\">", PagesPhrase::kReportDate}};
  std::string ru = "head";
  AppendCaptions(&ru, kCaptions, "</x>", Lang::kRu);
  EXPECT_EQ(ru, "head<msg name=\"a\">1 час</x>\n<val key=\"b\">Дата</x>");
  std::string en;
  AppendCaptions(&en, kCaptions, "</x>", Lang::kEn);
  EXPECT_EQ(en, "<msg name=\"a\">1 hour</x>\n<val key=\"b\">Date and time</x>");
}

}  // namespace
}  // namespace qx
