// qx-isp-plugin on the real host: fixed paths as they are; nothing is read
// from the environment to change that.
#include <unistd.h>

#include "app/entry.h"

int main(int argc, char** argv) {
  // _exit: a reader task abandoned at a time-out must not see the process
  // being torn down around it.
  _exit(qx::Main(qx::Host{}, argc, argv));
}
