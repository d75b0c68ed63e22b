/*
 * Compares the whole error document with a literal in Russian and in English, so a change to a
 * space, a line break or the attribute order fails here, as does a reworded program error phrase.
 */
#include "forms/error_document.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

// The raw "<" and "&" in the message pin that the text is inserted as it stands; a caller that
// needs well-formed XML has to pass text that already is.
TEST(ErrorDocument, IsByteExactWithTheTextUnescaped) {
  EXPECT_EQ(ErrorDocument("a < b & c", Lang::kRu),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<doc>\n"
            "  <error type=\"xml\" object=\"qxplugin\" report=\"yes\" lang=\"ru\" "
            "help=\"https://qx-isp-plugin.example.org/help\">\n"
            "    <param name=\"object\" type=\"msg\" msg=\"Ошибка исполнения программы\">"
            "qxplugin</param>\n"
            "    <param name=\"value\">qxplugin</param>\n"
            "    <msg>a < b & c</msg>\n"
            "  </error>\n"
            "</doc>");
}

TEST(ErrorDocument, NamesTheLanguageItSpeaks) {
  EXPECT_EQ(ErrorDocument("preset empty", Lang::kEn),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<doc>\n"
            "  <error type=\"xml\" object=\"qxplugin\" report=\"yes\" lang=\"en\" "
            "help=\"https://qx-isp-plugin.example.org/help\">\n"
            "    <param name=\"object\" type=\"msg\" msg=\"Plugin error\">qxplugin</param>\n"
            "    <param name=\"value\">qxplugin</param>\n"
            "    <msg>preset empty</msg>\n"
            "  </error>\n"
            "</doc>");
}

}  // namespace
}  // namespace qx
