// For tests: golden files, the byte-exact answers kept in test/fixtures.
// Run the tests with QX_UPDATE_GOLDEN=1 in the environment and each golden
// comparison first writes what the program gave into its file; read the
// new file (git diff) before you commit it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "base/env_map.h"
#include "xmlpipe/reencode.h"
#include "xmlpipe/tag_space.h"

namespace qx {

/// True when the golden files are to be written rather than compared.
inline bool UpdatingGoldenFiles() {
  const char* update = std::getenv("QX_UPDATE_GOLDEN");
  return update != nullptr && std::string_view(update) == "1";
}

/// The path of the golden file `name`.
inline std::string GoldenPath(const std::string& name) {
  return std::string(QX_SOURCE_DIR) + "/test/fixtures/" + name;
}

/// The content of the golden file `name` ("" when there is none).
inline std::string GoldenText(const std::string& name) {
  std::ifstream in(GoldenPath(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Expects `text` to be the content of the golden file `name`; in update
/// mode writes it there first.
inline void ExpectGoldenText(const std::string& text, const std::string& name) {
  if (UpdatingGoldenFiles()) std::ofstream(GoldenPath(name), std::ios::binary) << text;
  EXPECT_EQ(text, GoldenText(name)) << "golden file test/fixtures/" << name
                                    << " (QX_UPDATE_GOLDEN=1 rewrites it)";
}

/// The golden document `name` as the plugin prints it, without space
/// between tags: the file holds it indented for reading.
inline std::string GoldenDocument(const std::string& name) {
  std::string doc = GoldenText(name);
  while (!doc.empty() && doc.back() == '\n') doc.pop_back();
  return RemoveSpaceBetweenTags(doc);
}

/// Expects the answer `doc`, as the plugin prints it, to be the golden
/// document `name`; in update mode writes it there, indented, first.
inline void ExpectGoldenDocument(const std::string& doc, const std::string& name) {
  if (UpdatingGoldenFiles())
    std::ofstream(GoldenPath(name), std::ios::binary) << Reencode(doc, EnvMap()) << "\n";
  EXPECT_EQ(doc, GoldenDocument(name))
      << "golden file test/fixtures/" << name << " (QX_UPDATE_GOLDEN=1 rewrites it)";
}

}  // namespace qx
