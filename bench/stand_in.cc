// The host's tools for the scale benchmark: one program installed under
// every tool's name (mgrctl, qxctl, zbrctl, qxps, qx-stats), acting by the
// name it was started under and its arguments:
//   mgrctl -m ispmgr user             BENCH_USERS users user00001..., the
//                                     odd ones on preset "basic", the even
//                                     ones on "pro";
//   mgrctl -m ispmgr user.edit elid=U U's form, answered after
//                                     BENCH_QUERY_MS milliseconds;
//   qxctl list-user --json --raw      the bytes of the file BENCH_LISTING;
//   any other call                    nothing, exit 0.
// When BENCH_CALLS names a file, every call is appended to it as a line of
// the name and the arguments, separated by tabs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

/// Writes all of `data` to stdout; false on a write error.
bool WriteAll(std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(STDOUT_FILENO, data.data(), data.size());
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

/// The number in an environment variable, 0 when it is unset.
long EnvNumber(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::atol(value) : 0;
}

/// The preset of user number `i`.
const char* PresetOf(long i) { return i % 2 ? "basic" : "pro"; }

/// Appends the call to the file BENCH_CALLS names, in one write so that
/// calls made at the same time do not mix.
void RecordCall(std::string_view name, const std::vector<std::string_view>& args) {
  const char* path = std::getenv("BENCH_CALLS");
  if (!path) return;
  std::string line(name);
  for (std::string_view arg : args) line.append("\t").append(arg);
  line += '\n';
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    std::perror(path);
    std::exit(1);
  }
  close(fd);
}

int Mgrctl(const std::vector<std::string_view>& args) {
  if (args.size() < 3 || args[0] != "-m" || args[1] != "ispmgr") return 0;
  if (args.size() == 3 && args[2] == "user") {
    std::string out;
    char line[96];
    for (long i = 1, n = EnvNumber("BENCH_USERS"); i <= n; ++i) {
      std::snprintf(line, sizeof line, "name=user%05ld fullname=User%05ld preset=%s active=on\n", i,
                    i, PresetOf(i));
      out += line;
    }
    return WriteAll(out) ? 0 : 1;
  }
  if (args.size() == 4 && args[2] == "user.edit" && args[3].starts_with("elid=user")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(EnvNumber("BENCH_QUERY_MS")));
    const std::string_view user = args[3].substr(5);
    const long i = std::atol(std::string(user.substr(4)).c_str());
    return WriteAll("name=" + std::string(user) + "\nfullname=User\npreset=" + PresetOf(i) +
                    "\nactive=on\n")
               ? 0
               : 1;
  }
  return 0;
}

int QxctlListUser() {
  const char* path = std::getenv("BENCH_LISTING");
  const int fd = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    std::fprintf(stderr, "qxctl: no listing in BENCH_LISTING\n");
    return 1;
  }
  std::string data(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < data.size()) {
    const ssize_t n = read(fd, data.data() + got, data.size() - got);
    if (n <= 0) return 1;
    got += static_cast<size_t>(n);
  }
  close(fd);
  return WriteAll(data) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view name = argv[0];
  name.remove_prefix(name.rfind('/') + 1);  // npos + 1 == 0: a bare name stays whole
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  RecordCall(name, args);
  if (name == "mgrctl") return Mgrctl(args);
  if (name == "qxctl" && args.size() == 3 && args[0] == "list-user" && args[1] == "--json" &&
      args[2] == "--raw") {
    return QxctlListUser();
  }
  if (name == "qxctl" || name == "zbrctl" || name == "qxps" || name == "qx-stats") return 0;
  std::fprintf(stderr, "stand_in: not a tool name: %s\n", argv[0]);
  return 2;
}
