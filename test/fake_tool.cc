// Stands in for every external program (mgrctl, qxctl, zbrctl, qxps,
// qx-stats) on a test host. Installed under each tool's name below
// $QX_ROOT, it appends its argument vector to $QX_ROOT/calls and answers
// by the first rule in $QX_ROOT/fake/<name>/ (files in name order) whose
// pattern begins its argument line.
//
// A call line is the tool's name and its arguments, each ended by a tab
// ("\\", tab and newline escaped as \\, \t and \n), then a newline.
// A rule file holds the pattern (an argument line without the name and
// without the newline), a newline, the exit status (a negative number
// kills the tool with that signal), a newline, then the output verbatim.
// In place of the status, "forever" prints the output again and again
// until the tool is stopped, and "linger" prints it and exits 0 leaving a
// child behind that holds stdout open for a minute.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out.push_back(c);
  }
  return out;
}

bool WriteAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* root = std::getenv("QX_ROOT");
  if (root == nullptr) return 127;
  std::string name = argv[0];
  name = name.substr(name.rfind('/') + 1);

  std::string line;
  for (int i = 1; i < argc; ++i) line += Escape(argv[i]) + "\t";
  const int calls = open((std::string(root) + "/calls").c_str(),
                         O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (calls >= 0) {
    WriteAll(calls, Escape(name) + "\t" + line + "\n");
    close(calls);
  }

  const std::string dir = std::string(root) + "/fake/" + name;
  std::vector<std::string> rules;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') rules.push_back(e->d_name);
    closedir(d);
  }
  std::sort(rules.begin(), rules.end());
  for (const std::string& rule : rules) {
    std::ifstream in(dir + "/" + rule, std::ios::binary);
    std::string pattern, status;
    std::getline(in, pattern);
    std::getline(in, status);
    if (line.compare(0, pattern.size(), pattern) != 0) continue;
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (status == "forever" && !output.empty()) {
      std::string block;
      while (block.size() < 65536) block += output;
      while (WriteAll(STDOUT_FILENO, block)) {
      }
      return 1;
    }
    if (status == "linger" && fork() == 0) {
      sleep(60);
      _exit(0);
    }
    WriteAll(STDOUT_FILENO, output);
    const int code = std::atoi(status.c_str());
    if (code < 0) {
      signal(-code, SIG_DFL);
      kill(getpid(), -code);
    }
    return code;
  }
  return 0;
}
