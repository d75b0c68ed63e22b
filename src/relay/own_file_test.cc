/*
 * Runs the own-file functions on real files and checks the results, the modes and the error texts.
 * Each test gets a fresh temporary directory in which path_ does not exist yet, so it starts from
 * an absent file or first puts there what it needs. Put and Get go round the functions under test,
 * so that content is set up and judged independently of them.
 */
#include "relay/own_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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
    // lstat does not follow a link, and 0 stands for a path that cannot be examined. The mask
    // drops the file type and keeps the permissions: 0100600 becomes 0600.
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

  // Up to its bound, and no further: a file of 10 GB (sparse) fails after
  // a few KB are read.
  ASSERT_TRUE(WriteOwnFile(path_, std::string(kOwnFileLimit, '1'), &err)) << err;
  ASSERT_TRUE(ReadOwnFile(path_, &content, &err)) << err;
  EXPECT_EQ(content.size(), kOwnFileLimit);
  fs::resize_file(path_, uint64_t{10} << 30);
  EXPECT_FALSE(ReadOwnFile(path_, &content, &err));
  EXPECT_EQ(err, path_ + " holds more than " + std::to_string(kOwnFileLimit) + " bytes");
}

TEST_F(OwnFileTest, RefusesLinksOtherUsersFilesAndOtherKinds) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
  const std::string target = dir_ + "/target";
  const std::string kNotOwn = ": not a regular file owned by the current user";
  struct Case {
    const char* name;
    void (*make)(const std::string& path, const std::string& target);
    // The two differ where open itself depends on the access mode: a directory and a FIFO open for
    // reading and then fail the file type check, while opening them for writing fails at once,
    // with EISDIR and, as the FIFO has no reader, ENXIO.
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
         // Root can open this file whoever owns it, so the refusal has to come from the owner
         // check and not from open.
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
    // symlink_status does not follow a link, so this holds only for the other user's file. Its old
    // content shows that the owner was checked before anything was truncated.
    if (fs::is_regular_file(fs::symlink_status(path_))) {
      EXPECT_EQ(Get(path_), "old");
    }
    // The next case makes its own entry under the same name, and creating a link or a FIFO fails
    // where something already exists.
    fs::remove(path_);
  }
}

TEST_F(OwnFileTest, RefusesAFileWithAnotherName) {
  // A hard link beside the file: writing through it would change the file
  // the other name stands for.
  const std::string other = dir_ + "/other";
  Put(other, "old");
  ASSERT_EQ(link(other.c_str(), path_.c_str()), 0);
  const std::string refused = path_ + ": the file has more than one hard link";
  std::string content, err;
  EXPECT_FALSE(ReadOwnFile(path_, &content, &err));
  EXPECT_EQ(err, refused);
  // ReplaceOwnFile has to refuse as well, although its rename would leave the content under the
  // other name alone.
  for (auto write : {WriteOwnFile, ReplaceOwnFile}) {
    err.clear();
    EXPECT_FALSE(write(path_, "new", &err));
    EXPECT_EQ(err, refused);
    EXPECT_EQ(Get(other), "old");
    EXPECT_EQ(Get(path_), "old");
  }
}

TEST_F(OwnFileTest, ReplacingPutsANewFileInPlace) {
  std::string err;
  ASSERT_TRUE(ReplaceOwnFile(path_, "1", &err)) << err;
  EXPECT_EQ(Get(path_), "1");
  EXPECT_EQ(Mode(path_), 0600u);
  std::string content;
  FileId first, second;
  ASSERT_TRUE(ReadOwnFile(path_, &content, &err, &first)) << err;
  ASSERT_TRUE(ReplaceOwnFile(path_, "2", &err)) << err;
  ASSERT_TRUE(ReadOwnFile(path_, &content, &err, &second)) << err;
  EXPECT_EQ(content, "2");
  // The new file is created beside the old one before the rename, so both exist for a moment and
  // cannot share an inode number.
  EXPECT_NE(first.ino, second.ino);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  // The new file keeps the mode the administrator gave the old one.
  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  ASSERT_TRUE(ReplaceOwnFile(path_, "3", &err)) << err;
  EXPECT_EQ(Get(path_), "3");
  EXPECT_EQ(Mode(path_), 0640u);
}

TEST_F(OwnFileTest, RemovesOnlyTheFileAsItWasRead) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> change;
    bool removed;
  } cases[] = {
      {"unchanged", [](const std::string&) {}, true},
      {"rewritten in place", [](const std::string& path) {
         // Truncating and writing in place keeps the inode, so only the content, "2" against the
         // "1" that was read, keeps this file from being removed.
         std::string err;
         ASSERT_TRUE(WriteOwnFile(path, "2", &err)) << err;
       }, false},
      // The same content in a new file, as a new server with the old id
      // would write it.
      {"replaced", [](const std::string& path) {
         // Here the content matches what was read, and the inode alone saves the file.
         std::string err;
         ASSERT_TRUE(ReplaceOwnFile(path, "1", &err)) << err;
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string content, err;
    FileId id;
    ASSERT_TRUE(ReplaceOwnFile(path_, "1", &err)) << err;
    ASSERT_TRUE(ReadOwnFile(path_, &content, &err, &id)) << err;
    c.change(path_);
    RemoveOwnFileIfUnchanged(path_, id, content);
    EXPECT_EQ(fs::exists(path_), !c.removed);
    fs::remove(path_);
  }
}

TEST_F(OwnFileTest, MissingFileCannotBeRead) {
  std::string content, err;
  // Reading opens without O_CREAT, so an absent file is an error here, whereas WriteOwnFile and
  // ReplaceOwnFile would create it.
  EXPECT_FALSE(ReadOwnFile(path_, &content, &err));
  EXPECT_EQ(err, "open " + path_ + ": No such file or directory");
}

}  // namespace
}  // namespace qx
