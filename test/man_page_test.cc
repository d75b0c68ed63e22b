// The manual page, dist/qx-isp-plugin.8, against the program: it lists
// exactly the options the program takes (those of its usage text, and the
// two that ask for it), and exactly the exit statuses the program ends
// with.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_host.h"

namespace qx::testing {
namespace {

/// The heading line of every paragraph tag (the line after ".TP") in the
/// section `name` of the manual page.
std::vector<std::string> TagsOfSection(const std::string& name) {
  std::ifstream in(QX_SOURCE_DIR "/dist/qx-isp-plugin.8");
  EXPECT_TRUE(in.good()) << "the manual page cannot be read";
  std::vector<std::string> tags;
  bool inside = false, tag_next = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH ", 0) == 0) {
      inside = line == ".SH " + name;
      continue;
    }
    if (!inside) continue;
    if (tag_next) tags.push_back(line);
    tag_next = line == ".TP";
  }
  EXPECT_FALSE(tags.empty()) << "the manual page has no tagged paragraphs in " << name;
  return tags;
}

/// The options a tag names, each written "\-name".
std::set<std::string> OptionsOfManPage() {
  std::set<std::string> names;
  for (const std::string& tag : TagsOfSection("OPTIONS")) {
    for (size_t at = tag.find("\\-"); at != std::string::npos; at = tag.find("\\-", at)) {
      at += 2;
      const size_t end = tag.find_first_not_of("abcdefghijklmnopqrstuvwxyz", at);
      names.insert(tag.substr(at, end - at));
    }
  }
  return names;
}

/// The options that the usage text lists, each on a line "  -name".
std::set<std::string> OptionsOfUsage(const std::string& usage) {
  std::set<std::string> names;
  std::istringstream in(usage);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("  -", 0) == 0) names.insert(line.substr(3));
  return names;
}

TEST(ManPage, ListsExactlyTheOptionsTheProgramTakes) {
  TestHost host;
  const Outcome help = host.Run({.args = {"-h"}});
  ASSERT_EQ(help.status, 0);
  const std::set<std::string> usage = OptionsOfUsage(help.err);
  ASSERT_FALSE(usage.empty()) << help.err;
  const std::set<std::string> man = OptionsOfManPage();

  for (const std::string& name : usage)
    EXPECT_TRUE(man.count(name)) << "-" << name << " is missing from the manual page";
  // What the usage text does not list must be a way to ask for it.
  for (const std::string& name : man) {
    if (usage.count(name)) continue;
    const Outcome o = host.Run({.args = {"-" + name}});
    EXPECT_EQ(o.status, 0) << "the manual page lists -" << name
                           << ", which the program does not take: " << o.err;
    EXPECT_EQ(o.err, help.err) << "-" << name;
  }
  for (const char* asking : {"h", "help"})
    EXPECT_TRUE(man.count(asking)) << "-" << asking << " is missing from the manual page";
}

TEST(ManPage, ListsExactlyTheExitStatusesTheProgramEndsWith) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::function<void(TestHost*)> prepare;
    int status;
  } cases[] = {
      {"the version", {"-version"}, nullptr, 0},
      {"the usage text", {"-help"}, nullptr, 0},
      {"a request", {}, nullptr, 0},
      {"-init without the panel",
       {"-init"},
       [](TestHost* h) { std::filesystem::remove(h->Path("/usr/local/mgr5/sbin/mgrctl")); },
       1},
      {"a log that cannot be opened",
       {"-h"},
       [](TestHost* h) { std::filesystem::create_directory(h->Path("/var/log/qxplugin.log")); },
       1},
      {"-check where the plugin is not installed", {"-check"}, nullptr, 1},
      {"an unknown option", {"-verbose"}, nullptr, 2},
      {"a value other than true or false", {"-init=yes"}, nullptr, 2},
  };
  std::set<int> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost host;
    if (c.prepare) c.prepare(&host);
    const Outcome o = host.Run({.args = c.args});
    EXPECT_EQ(o.status, c.status) << o.err;
    seen.insert(o.status);
  }

  std::set<int> documented;
  for (const std::string& tag : TagsOfSection("EXIT STATUS")) {
    ASSERT_EQ(tag.rfind(".B ", 0), 0u) << tag;
    documented.insert(std::stoi(tag.substr(3)));
  }
  EXPECT_EQ(documented, seen);
}

}  // namespace
}  // namespace qx::testing
