// What an administrator starts by hand speaks the language of the
// terminal's locale, read as gettext reads it; no locale, C and POSIX are
// Russian as the plugin always spoke. What the panel starts keeps its
// texts whatever locale it inherits.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_host.h"

namespace qx::testing {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// Compared byte for byte with stderr. QX_SANDBOX_BIN is also the path that the test host starts
// the program by, so the first line fits only while the plugin prints the name it was started
// with.
const std::string kRussianUsage =
    "Usage of " QX_SANDBOX_BIN ":\n"
    "  -check\n    \tПроверить, что нужно плагину для работы, ничего не меняя\n"
    "  -debug\n    \tВключить режим отладки\n"
    "  -init\n    \tИнициализация параметров плагина\n"
    "  -req\n    \tВключить режим вывода вызовов при отладке\n"
    "  -var\n    \tВключить режим вывода переменных при отладке\n"
    "  -version\n    \tПоказать имя и версию плагина\n"
    "  -xml\n    \tВключить режим вывода xml при отладке\n";

// Same seven options in the same order as the Russian text, but not a translation of it: -init
// here names the addon files and the restart, there only the setting up of parameters. A new
// option needs an entry in both.
const std::string kEnglishUsage =
    "Usage of " QX_SANDBOX_BIN ":\n"
    "  -check\n    \tCheck what the plugin needs to work, changing nothing\n"
    "  -debug\n    \tRun as the debug server\n"
    "  -init\n    \tCreate the preset addon files and restart the panel\n"
    "  -req\n    \tWith -debug, print the function of each request\n"
    "  -var\n    \tWith -debug, print the environment of each request\n"
    "  -version\n    \tPrint the plugin's name and version\n"
    "  -xml\n    \tWith -debug, print each processed document\n";

struct Locale {
  const char* what;
  Env env;
  bool english;
};

// The rows pin the order of precedence: LC_ALL and LC_MESSAGES beat LANG, and LANGUAGE beats LANG
// unless the locale is C. With LANG=en_US.UTF-8 and LANGUAGE=fr:ru:en, fr is skipped and ru wins,
// so Russian is expected. With fr:de no entry fits and LANG decides.
const Locale kLocales[] = {
    {"no locale", {}, false},
    {"C", {{"LANG", "C"}}, false},
    {"C.UTF-8 whatever LANGUAGE says", {{"LANG", "C.UTF-8"}, {"LANGUAGE", "en_US:en"}}, false},
    {"POSIX in LC_ALL", {{"LC_ALL", "POSIX"}, {"LANG", "en_US.UTF-8"}}, false},
    {"Russian", {{"LANG", "ru_RU.UTF-8"}}, false},
    {"English", {{"LANG", "en_US.UTF-8"}}, true},
    {"English messages", {{"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "ru_RU.UTF-8"}}, true},
    {"LANGUAGE first", {{"LANG", "ru_RU.UTF-8"}, {"LANGUAGE", "en:ru"}}, true},
    {"another language", {{"LANG", "de_DE.UTF-8"}}, true},
    {"LANGUAGE's first entry the plugin speaks",
     {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "fr:ru:en"}}, false},
    {"LANGUAGE without an entry the plugin speaks",
     {{"LANG", "ru_RU.UTF-8"}, {"LANGUAGE", "fr:de"}}, false},
};

TEST(Terminal, UsageAndOptionErrorsSpeakTheLocale) {
  for (const Locale& l : kLocales) {
    SCOPED_TRACE(l.what);
    TestHost host;
    // Help that was asked for ends with status 0, yet goes to stderr like the usage after a wrong
    // option, which ends with 2.
    Outcome o = host.Run({.env = l.env, .args = {"-h"}});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, l.english ? kEnglishUsage : kRussianUsage);

    o = host.Run({.env = l.env, .args = {"-verbose"}});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, (l.english ? "Unknown option: -verbose\n" + kEnglishUsage
                                : "flag provided but not defined: -verbose\n" + kRussianUsage));

    o = host.Run({.env = l.env, .args = {"-init=yes"}});
    EXPECT_EQ(o.status, 2);
    // Only the first line is compared here; what follows it is left open.
    EXPECT_EQ(o.err.substr(0, o.err.find('\n')),
              l.english ? "Invalid value \"yes\" for -init: use true or false"
                        : "invalid boolean value \"yes\" for -init: parse error");
  }
}

TEST(Terminal, InitSpeaksTheLocale) {
  for (const Locale& l : kLocales) {
    SCOPED_TRACE(l.what);
    TestHost host;
    // Without its link the panel tool cannot be started, which gives -init a failure whose system
    // error text is known in advance.
    std::filesystem::remove(host.Path("/usr/local/mgr5/sbin/mgrctl"));
    const Outcome o = host.Run({.env = l.env, .args = {"-init"}});
    EXPECT_EQ(o.status, 1);
    // Drops the first two space-separated words, which the test leaves open: in "a b Could" the
    // inner find gives 1, the outer 3, and the text starts at 4. With fewer than two spaces npos +
    // 1 wraps to 0 and the whole text is compared.
    const std::string said = o.err.substr(o.err.find(' ', o.err.find(' ') + 1) + 1);
    EXPECT_EQ(said, std::string(l.english ? "Could not restart the panel: "
                                          : "Не удалось перезапустить панель: ") +
                        "mgrctl -m ispmgr exit: not started: No such file or directory\n");
  }
}

TEST(Terminal, WhatThePanelStartsKeepsItsTexts) {
  // Requests on a terminal of any locale: stderr keeps its Russian, and an
  // answer speaks the language of the panel's document.
  TestHost silent;
  // The document never ends here, so the plugin has to give up waiting by itself.
  EXPECT_EQ(silent.Run({.env = {{"LANG", "en_US.UTF-8"}}, .keep_stdin_open = true}).err,
            "Таймаут: данных в stdin нет.\n");
  for (const Locale& l : kLocales) {
    SCOPED_TRACE(l.what);
    TestHost host;
    Env env = l.env;
    // The request variables join those of the locale, so each row sends the same request. The lang
    // of the document is en throughout: under the Russian rows the answer must still be English.
    env.insert(env.end(),
               {{"ACTION_NAME", "site.edit"}, {"AUTH_LEVEL", "30"}, {"PARAM_sok", "ok"}});
    const Outcome o = host.Run({.env = env, .stdin_doc = "<doc lang=\"en\"/>"});
    EXPECT_EQ(o.out, ErrorAnswer("No site name was given.", Lang::kEn));
    EXPECT_EQ(o.err, "site name empty\n");
  }
}

}  // namespace
}  // namespace qx::testing
