// The folder rule of src/: a file includes only its own folder and the
// folders below it, as the build links them (layers.txt, written by the
// build from the one place the layers are declared). The programs
// (app/main*.cc) put the top together and may include any folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace qx {
namespace {

using Graph = std::map<std::string, std::set<std::string>>;

/// Each layer and the layers it links directly.
Graph ReadLayers() {
  Graph graph;
  std::ifstream in(QX_LAYERS_FILE);
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream below(line.substr(colon + 1));
    std::set<std::string>& deps = graph[line.substr(0, colon)];
    for (std::string dep; below >> dep;) deps.insert(dep);
  }
  return graph;
}

/// The layers below `layer`, linked directly or through others.
std::set<std::string> Below(const Graph& graph, const std::string& layer) {
  std::set<std::string> all;
  for (const std::string& dep : graph.at(layer)) {
    all.insert(dep);
    all.merge(Below(graph, dep));
  }
  return all;
}

TEST(Layers, EveryFolderIsALayerAboveWhatItLinks) {
  const Graph graph = ReadLayers();
  ASSERT_TRUE(graph.contains("base"));
  EXPECT_TRUE(graph.at("base").empty());
  for (const auto& [layer, deps] : graph) {
    for (const std::string& dep : deps) EXPECT_TRUE(graph.contains(dep)) << layer << " " << dep;
    EXPECT_FALSE(Below(graph, layer).contains(layer)) << layer << " links itself";
  }
}

TEST(Layers, NoFileIncludesAFolderAboveOrBesideItsOwn) {
  const Graph graph = ReadLayers();
  const std::filesystem::path src = std::filesystem::path(QX_SOURCE_DIR) / "src";
  for (const auto& dir : std::filesystem::directory_iterator(src)) {
    const std::string layer = dir.path().filename();
    ASSERT_TRUE(graph.contains(layer)) << "src/" << layer << " is in no layer";
    std::set<std::string> allowed = Below(graph, layer);
    allowed.insert(layer);
    for (const auto& file : std::filesystem::directory_iterator(dir)) {
      const std::string name = file.path().filename();
      if (layer == "app" && (name == "main.cc" || name == "main_sandbox.cc")) continue;
      std::ifstream in(file.path());
      for (std::string line; std::getline(in, line);) {
        if (!line.starts_with("#include \"")) continue;
        const std::string included = line.substr(10, line.find('"', 10) - 10);
        const size_t slash = included.find('/');
        if (slash == std::string::npos) continue;
        EXPECT_TRUE(allowed.contains(included.substr(0, slash)))
            << "src/" << layer << "/" << name << " includes " << included
            << ", a folder above or beside " << layer;
      }
    }
  }
}

}  // namespace
}  // namespace qx
