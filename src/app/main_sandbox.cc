// qx-isp-plugin-sandbox: the same program with every fixed path re-rooted
// under $QX_ROOT, users read from $QX_ROOT/etc/passwd, the installed files
// owned by the user who runs it, and the debug port taken from
// $QX_DEBUG_PORT when set.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/entry.h"

int main(int argc, char** argv) {
  const char* root = std::getenv("QX_ROOT");
  if (root == nullptr || *root == '\0') {
    std::fputs("qx-isp-plugin-sandbox: QX_ROOT is not set\n", stderr);
    return 1;
  }
  qx::Host host;
  host.root = root;
  host.owner = ::geteuid();
  if (const char* port = std::getenv("QX_DEBUG_PORT"); port != nullptr && *port != '\0') {
    const std::string_view text = port;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value <= 0 || value > 65535) {
      std::fputs("qx-isp-plugin-sandbox: QX_DEBUG_PORT is not a port number\n", stderr);
      return 1;
    }
    host.debug_port = value;
  }
  _exit(qx::Main(host, argc, argv));
}
