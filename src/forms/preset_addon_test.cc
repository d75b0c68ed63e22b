#include "forms/preset_addon.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/host.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

/// The names of the preset addon files, from the list the end-to-end tests
/// and the package life cycle test (test/package_lifecycle_test.py) read too.
std::vector<std::string> AddonFiles() {
  std::ifstream list(QX_SOURCE_DIR "/test/fixtures/preset_addon_files");
  std::vector<std::string> names;
  for (std::string name; std::getline(list, name);) names.push_back(name);
  EXPECT_FALSE(names.empty());
  return names;
}

/// Points the host at a fresh temporary root with the panel's etc folder,
/// under umask 022.
class PresetAddonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "qxaddon.XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    root_ = templ;
    fs::create_directories(root_ + "/usr/local/mgr5/etc");
    dir_ = root_ + std::string(paths::kPresetAddonDir);
    saved_ = host();
    SetHost(Host{.root = root_});
    saved_umask_ = umask(022);
  }
  void TearDown() override {
    umask(saved_umask_);
    SetHost(saved_);
    fs::remove_all(root_);
  }
  /// The content of the addon file `entry`.
  std::string Read(const std::string& entry) {
    std::ifstream in(dir_ + entry, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  /// The permission bits of `path`.
  static unsigned Mode(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  std::string root_, dir_;
  std::string err_;
  Host saved_;
  mode_t saved_umask_ = 0;
};

TEST_F(PresetAddonTest, CheckChangesNothingAndCreateMakesTheFiles) {
  EXPECT_FALSE(PresetAddonFilesExist(NamedSliders(), false, &err_));
  EXPECT_FALSE(fs::exists(dir_));

  EXPECT_TRUE(PresetAddonFilesExist(NamedSliders(), true, &err_));
  EXPECT_EQ(Mode(root_ + "/usr/local/mgr5/etc/sql"), 0755u);
  EXPECT_EQ(Mode(dir_), 0755u);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  std::vector<std::string> want = AddonFiles();
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want);
  for (const std::string& entry : want) {
    EXPECT_EQ(fs::file_size(dir_ + entry), 0u) << entry;
    EXPECT_EQ(Mode(dir_ + entry), 0644u) << entry;
  }
  EXPECT_TRUE(PresetAddonFilesExist(NamedSliders(), false, &err_));
}

TEST_F(PresetAddonTest, OnlyTheMissingFileIsCreatedAndTheOthersAreLeftAlone) {
  fs::create_directories(dir_);
  for (const std::string& entry : AddonFiles()) {
    if (entry != "qxproctype") std::ofstream(dir_ + entry) << "kept " << entry;
  }
  EXPECT_FALSE(PresetAddonFilesExist(NamedSliders(), false, &err_));
  EXPECT_FALSE(fs::exists(dir_ + "qxproctype"));

  EXPECT_TRUE(PresetAddonFilesExist(NamedSliders(), true, &err_));
  EXPECT_EQ(Read("qxproctype"), "");
  for (const std::string& entry : AddonFiles()) {
    if (entry == "qxproctype") continue;
    EXPECT_EQ(Read(entry), "kept " + entry);
  }
}

TEST_F(PresetAddonTest, TheEntriesFollowTheSliderNames) {
  std::array<LimitSlider, 1> sliders;
  sliders[0].name = "qxio";
  EXPECT_TRUE(PresetAddonFilesExist(sliders, true, &err_));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"qxfs", "qxio", "qxiotype"}));
}

TEST_F(PresetAddonTest, ALinkInPlaceOfAFileIsNeverFollowed) {
  // A dangling link reads as missing, but creating through it would make
  // a file wherever it points: the file stays missing, which is a failure,
  // and the other files are made all the same.
  fs::create_directories(dir_);
  fs::create_symlink(root_ + "/elsewhere", dir_ + "qxcpu");
  EXPECT_FALSE(PresetAddonFilesExist(NamedSliders(), false, &err_));
  EXPECT_FALSE(PresetAddonFilesExist(NamedSliders(), true, &err_));
  EXPECT_EQ(err_, "create " + dir_ + "qxcpu: a symbolic link to a missing file is in its place");
  EXPECT_FALSE(fs::exists(root_ + "/elsewhere"));
  EXPECT_TRUE(fs::is_symlink(dir_ + "qxcpu"));
  EXPECT_TRUE(fs::exists(dir_ + "qxproctype"));
}

TEST_F(PresetAddonTest, AFolderThatCannotBeMadeFails) {
  // The parent folder is a link to nowhere: the addon folder is missing
  // and cannot be created below it.
  fs::create_symlink(root_ + "/nowhere/sql", root_ + "/usr/local/mgr5/etc/sql");
  EXPECT_FALSE(PresetAddonFilesExist(NamedSliders(), true, &err_));
  EXPECT_FALSE(fs::exists(root_ + "/nowhere"));
}

}  // namespace
}  // namespace qx
