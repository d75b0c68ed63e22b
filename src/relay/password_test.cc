/*
 * Checks the encoder against fixed vectors, generated passwords for length, alphabet and
 * freshness, and the comparison against near misses. The device fallback needs a process in which
 * getrandom fails, and an installed system call filter cannot be taken off again. So that test
 * forks a child per error code, filters only the child and gets the passwords back through a pipe.
 */
#include "relay/password.h"

#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "base/seccomp_for_test.h"

namespace qx {
namespace {

TEST(Password, Base64UrlFollowsRfc4648WithoutPadding) {
  // Lengths 0 to 6 cover every remainder of a division by 3. For f, 0x66 splits into 011001 (25,
  // Z) and 10, filled up to 100000 (32, g).
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},           {"f", "Zg"},         {"fo", "Zm8"},
      {"foo", "Zm9v"},    {"foob", "Zm9vYg"},  {"fooba", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy"},
      // The two letters where the URL-safe alphabet differs.
      {"\xfb\xff\xbf", "-_-_"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(Base64Url(in), want) << in;
}

TEST(Password, SixteenUrlSafeCharactersFreshEachTime) {
  std::string a, b, err;
  ASSERT_TRUE(GeneratePassword(16, &a, &err)) << err;
  ASSERT_TRUE(GeneratePassword(16, &b, &err)) << err;
  EXPECT_EQ(a.size(), 16u);
  EXPECT_EQ(a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
            std::string::npos)
      << a;
  EXPECT_NE(a, b);
  // One byte encodes to two characters, so this shows the cut to n; for 16 bytes it takes 22
  // characters down to 16.
  ASSERT_TRUE(GeneratePassword(1, &a, &err));
  EXPECT_EQ(a.size(), 1u);
}

/// Makes getrandom(2) fail with `error` in this process from now on, as
/// on a kernel older than 3.17 (ENOSYS) or under a policy that forbids it
/// (EPERM).
bool WithoutGetrandom(int error) {
  // Jump offsets count from the next instruction: a match (0) falls through to the errno return,
  // any other call (1) skips it and is allowed.
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<uint32_t>(error)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  return InstallSyscallFilter(filter);
}

TEST(Password, MadeFromUrandomWhereGetrandomFails) {
  for (const int error : {ENOSYS, EPERM}) {
    SCOPED_TRACE(error);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child reports two passwords, or exits with what went wrong.
      ::close(fds[0]);
      char byte;
      // The direct call proves the filter is in force; otherwise the passwords could come from
      // getrandom and leave the fallback untested.
      if (!WithoutGetrandom(error) || ::getrandom(&byte, 1, 0) != -1 || errno != error) ::_exit(2);
      std::string a, b, err;
      if (!GeneratePassword(16, &a, &err) || !GeneratePassword(16, &b, &err)) ::_exit(3);
      const std::string both = a + b;
      ::_exit(::write(fds[1], both.data(), both.size()) == ssize_t(both.size()) ? 0 : 4);
    }
    ::close(fds[1]);
    std::string both, err;
    // EXPECT, not ASSERT, so that a failed read still reaches the waitpid that reaps the child.
    EXPECT_TRUE(ReadToEnd(fds[0], "pipe", 64, &both, &err)) << err;
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    ASSERT_EQ(both.size(), 32u);
    EXPECT_EQ(both.find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos)
        << both;
    EXPECT_NE(both.substr(0, 16), both.substr(16));
  }
}

TEST(Password, MatchesOnlyTheSameBytes) {
  struct Case {
    std::string pwd, given;
    bool want;
  } cases[] = {
      {"abcdefgh", "abcdefgh", true},
      {"abcdefgh", "abcdefgX", false},
      {"abcdefgh", "Xbcdefgh", false},
      {"abcdefgh", "abcdefg", false},
      {"abcdefgh", "abcdefghi", false},
      {"abcdefgh", "", false},
      // A server without a password accepts nothing, not even no password.
      {"", "", false},
      {"", "x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(PasswordMatches(c.pwd, c.given), c.want) << c.given;
}

}  // namespace
}  // namespace qx
