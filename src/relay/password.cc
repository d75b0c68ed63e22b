#include "relay/password.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_io.h"
#include "base/options.h"
#include "relay/relay_phrases.h"

namespace qx {

namespace {

/// Fills `buf` from /dev/urandom: the source where getrandom(2) fails, as
/// on kernels that predate it (it came with Linux 3.17; CentOS 7 runs
/// 3.10). Returns 0, or the errno of the failure.
int ReadUrandom(char* buf, size_t n) {
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int failure = 0;
  size_t got = 0;
  while (got < n && failure == 0) {
    const ssize_t r = ::read(fd, buf + got, n - got);
    if (r > 0) got += static_cast<size_t>(r);
    else if (r == 0) failure = EIO;
    else if (errno != EINTR) failure = errno;
  }
  ::close(fd);
  return failure;
}

/// Fills `buf` from the kernel's secure random source. Returns 0, or the
/// errno of the failure.
int RandomBytes(char* buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::getrandom(buf + got, n - got, 0);
    if (r >= 0) got += static_cast<size_t>(r);
    // ENOSYS on kernels before 3.17, EPERM (or another error) under a
    // system call policy that forbids it: the device serves then.
    else if (errno != EINTR) return ReadUrandom(buf + got, n - got);
  }
  return 0;
}

}  // namespace

bool GeneratePassword(size_t n, std::string* out, std::string* err) {
  std::string bytes(n, '\0');
  if (const int failure = RandomBytes(bytes.data(), n); failure != 0) {
    *err = SysError(std::string(Say(RelayPhrase::kPasswordNotGenerated, options().console_lang)),
                    failure);
    return false;
  }
  *out = Base64Url(bytes).substr(0, n);
  return true;
}

std::string Base64Url(std::string_view bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 |
                       static_cast<uint8_t>(bytes[i + 1]) << 8 | static_cast<uint8_t>(bytes[i + 2]);
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[v >> 12 & 63]);
    out.push_back(kAlphabet[v >> 6 & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[v >> 18]);
    out.push_back(kAlphabet[v >> 12 & 63]);
    if (rest == 2) out.push_back(kAlphabet[v >> 6 & 63]);
  }
  return out;
}

bool PasswordMatches(std::string_view pwd, std::string_view given) {
  if (pwd.empty() || pwd.size() != given.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < pwd.size(); ++i)
    diff |= static_cast<unsigned char>(pwd[i] ^ given[i]);
  return diff == 0;
}

}  // namespace qx
