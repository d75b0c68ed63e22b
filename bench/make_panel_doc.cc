// Writes a panel-like document for whole-process timing of the
// re-encoder, e.g. against xmllint --format:
//
//   c++ -std=c++20 -O2 -Isrc bench/make_panel_doc.cc -o /tmp/make_panel_doc
//   /tmp/make_panel_doc 20 /tmp/panel20.xml
//   hyperfine -N --warmup 2 \
//     'sh -c "qx-isp-plugin-sandbox < /tmp/panel20.xml > /dev/null"' \
//     'sh -c "xmllint --format /tmp/panel20.xml > /dev/null"'
//   /usr/bin/time -f %M xmllint --format /tmp/panel20.xml > /dev/null
//
// (the sandbox run needs the request environment of the default path, see
// the end-to-end tests). In-process figures: cmake -DQX_BENCH=ON, then
// perftests --benchmark_filter=Reencode.

#include <cstdio>
#include <cstdlib>

#include "xmlpipe/panel_doc.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MEGABYTES FILE\n", argv[0]);
    return 2;
  }
  const std::string doc = qx::PanelDocument(std::strtoul(argv[1], nullptr, 10) << 20);
  FILE* f = std::fopen(argv[2], "wb");
  if (f == nullptr || std::fwrite(doc.data(), 1, doc.size(), f) != doc.size() ||
      std::fclose(f) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
