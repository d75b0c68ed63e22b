#include "relay/password.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace qx {

bool generatePassword(size_t n, std::string* out, std::string* err) {
  std::string bytes(n, '\0');
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::getrandom(bytes.data() + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      *err = std::string("ошибка генерации пароля: ") + std::strerror(errno);
      return false;
    }
    got += static_cast<size_t>(r);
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
