/*
 * Runs the parser on small argument lists and checks the outcome, the flags and the message. The
 * language is left at its default, so the option texts are expected in Russian, while the usage
 * heading and the error lines are expected in English.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(ParseOptions, GoStyleBooleans) {
  struct Case {
    std::vector<std::string> args;
    // The last two fields have defaults, so a row names them only when it sets one of them.
    bool debug, init, xml, var, req, check = false, version = false;
  } cases[] = {
      {{}, false, false, false, false, false},
      {{"-debug"}, true, false, false, false, false},
      {{"--init", "-xml"}, false, true, true, false, false},
      {{"-var=true", "-req=false"}, false, false, false, true, false},
      {{"-debug=1", "-debug=F"}, false, false, false, false, false},
      {{"-xml", "file", "-debug"}, false, false, true, false, false},  // stops at a non-option
      {{"-", "-debug"}, false, false, false, false, false},
      {{"--", "-debug"}, false, false, false, false, false},
      {{"-check"}, false, false, false, false, false, true, false},
      {{"--version", "-check=false"}, false, false, false, false, false, false, true},
  };
  // Each row compares all seven flags, so an option that set a neighbour's field would show up
  // too. In the row "-debug=1", "-debug=F" the later word wins and debug ends false.
  for (const Case& c : cases) {
    Options o;
    std::string msg;
    ASSERT_EQ(ParseOptions("p", c.args, &o, &msg), ParseOutcome::kOk) << msg;
    EXPECT_EQ(o.debug, c.debug);
    EXPECT_EQ(o.init_plugin, c.init);
    EXPECT_EQ(o.print_xml, c.xml);
    EXPECT_EQ(o.print_var, c.var);
    EXPECT_EQ(o.print_req, c.req);
    EXPECT_EQ(o.check, c.check);
    EXPECT_EQ(o.version, c.version);
  }
}

TEST(ParseOptions, HelpListsOptionsSortedWithTheirTexts) {
  for (const char* arg : {"-h", "-help", "--help"}) {
    Options o;
    std::string msg;
    ASSERT_EQ(ParseOptions("qx", {arg}, &o, &msg), ParseOutcome::kHelp);
    // The whole text is compared, so a change to the table's order, the indentation or a phrase
    // must be made here as well.
    EXPECT_EQ(msg,
              "Usage of qx:\n"
              "  -check\n    \tПроверить, что нужно плагину для работы, ничего не меняя\n"
              "  -debug\n    \tВключить режим отладки\n"
              "  -init\n    \tИнициализация параметров плагина\n"
              "  -req\n    \tВключить режим вывода вызовов при отладке\n"
              "  -var\n    \tВключить режим вывода переменных при отладке\n"
              "  -version\n    \tПоказать имя и версию плагина\n"
              "  -xml\n    \tВключить режим вывода xml при отладке\n");
  }
}

TEST(ParseOptions, BadOptionsNameTheProblem) {
  struct Case {
    std::vector<std::string> args;
    std::string first_line;
  } cases[] = {
      {{"-verbose"}, "flag provided but not defined: -verbose"},
      {{"-debug", "--nope=1"}, "flag provided but not defined: -nope"},
      {{"-debug=yes"}, "invalid boolean value \"yes\" for -debug: parse error"},
      {{"---debug"}, "bad flag syntax: ---debug"},
      {{"-=x"}, "bad flag syntax: -=x"},
  };
  // A valid option before the bad one does not save the call. The error names the option with one
  // dash even when two were typed: "--nope=1" is reported as "-nope".
  for (const Case& c : cases) {
    Options o;
    std::string msg;
    EXPECT_EQ(ParseOptions("qx", c.args, &o, &msg), ParseOutcome::kBad);
    EXPECT_EQ(msg.substr(0, msg.find('\n')), c.first_line);
    EXPECT_NE(msg.find("Usage of qx:"), std::string::npos);
  }
}

}  // namespace
}  // namespace qx
