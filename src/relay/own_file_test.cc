#include "relay/own_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace qx {
namespace {

namespace fs = std::filesystem;

class OwnFileTest : public ::testing::Test {
 protected:
  OwnFileTest() {
    std::string templ = (fs::temp_directory_path() / "qxown.XXXXXX").string();
    dir_ = mkdtemp(templ.data());
    path_ = dir_ + "/file";
  }
  ~OwnFileTest() override { fs::remove_all(dir_); }

  void Put(const std::string& path, const std::string& content) const {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  }
  std::string Get(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  unsigned Mode(const std::string& path) const {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }

  std::string dir_, path_;
};

TEST_F(OwnFileTest, ReadsAndWritesTheUsersOwnRegularFile) {
  std::string content, err;
  ASSERT_TRUE(WriteOwnFile(path_, "12345", &err)) << err;
  EXPECT_EQ(Mode(path_), 0600u);
  ASSERT_TRUE(ReadOwnFile(path_, &content, &err)) << err;
  EXPECT_EQ(content, "12345");

  // Replaced whole, and an existing file keeps its mode.
  chmod(path_.c_str(), 0640);
  ASSERT_TRUE(WriteOwnFile(path_, "7", &err)) << err;
  EXPECT_EQ(Get(path_), "7");
  EXPECT_EQ(Mode(path_), 0640u);
}

TEST_F(OwnFileTest, RefusesLinksOtherUsersFilesAndOtherKinds) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  const std::string target = dir_ + "/target";
  const std::string kNotOwn = ": not a regular file owned by the current user";
  struct Case {
    const char* name;
    void (*make)(const std::string& path, const std::string& target);
    std::string read_err, write_err;  // "" for the reason "not own"
  } cases[] = {
      {"symbolic link",
       [](const std::string& path, const std::string& target) {
         fs::create_symlink(target, path);
       },
       "open " + path_ + ": Too many levels of symbolic links",
       "open " + path_ + ": Too many levels of symbolic links"},
      {"another user's file",
       [](const std::string& path, const std::string&) {
         std::ofstream(path) << "old";
         ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
       },
       "", ""},
      {"directory",
       [](const std::string& path, const std::string&) { fs::create_directory(path); },
       "", "open " + path_ + ": Is a directory"},
      {"FIFO without a reader or writer",
       [](const std::string& path, const std::string&) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       "", "open " + path_ + ": No such device or address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(target, "old");
    c.make(path_, target);
    std::string content, err;
    EXPECT_FALSE(ReadOwnFile(path_, &content, &err));
    EXPECT_EQ(err, c.read_err.empty() ? path_ + kNotOwn : c.read_err);
    err.clear();
    EXPECT_FALSE(WriteOwnFile(path_, "new", &err));
    EXPECT_EQ(err, c.write_err.empty() ? path_ + kNotOwn : c.write_err);
    EXPECT_EQ(Get(target), "old");
    if (fs::is_regular_file(fs::symlink_status(path_))) {
      EXPECT_EQ(Get(path_), "old");
    }
    fs::remove(path_);
  }
}

TEST_F(OwnFileTest, MissingFileCannotBeRead) {
  std::string content, err;
  EXPECT_FALSE(ReadOwnFile(path_, &content, &err));
  EXPECT_EQ(err, "open " + path_ + ": No such file or directory");
}

}  // namespace
}  // namespace qx
