#include "limits/apply.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace qx {
namespace {

TEST(LimitRunsFor, ResetAndWriteOfTheSubmittedTypes) {
  struct Case {
    const char* what;
    std::string elid;
    std::array<const char*, 4> types;  // cpu, mem, swap, proc
    bool reset;
    std::array<std::string, 7> write;
  } cases[] = {
      {"all set", "web1", {"Custom", "Custom", "Off", "Custom"}, false,
       {"set-user", "--username=web1", "--cpu=50%", "--pmem=512M", "--smem=1", "--nproc=100",
        "--force-save"}},
      {"a default among them", "web1", {"Unlimited", "Default", "Custom", "Unlimited"}, true,
       {"set-user", "--username=web1", "--cpu=unlimited", "", "--smem=256M", "--nproc=unlimited",
        ""}},
      {"all default", "web1", {"Default", "Default", "Default", "Default"}, true,
       {"delete-user", "--username=web1", "", "", "", "", ""}},
      {"the defaults are never reset", "default", {"Default", "Unlimited", "Off", "Custom"},
       false, {"set", "--qxid=0", "", "--pmem=unlimited", "--smem=1", "--nproc=100", ""}},
      {"all unlimited", "default", {"Unlimited", "Unlimited", "Unlimited", "Unlimited"}, false,
       {"set", "--qxid=0", "", "", "", "", "--unlimited"}},
  };
  const char* type_params[] = {"PARAM_qxcputype", "PARAM_qxmemtype", "PARAM_qxswaptype",
                               "PARAM_qxproctype"};
  for (const Case& c : cases) {
    EnvMap env;
    env.Set("PARAM_elid", c.elid);
    env.Set("PARAM_qxcpu", "50");
    env.Set("PARAM_qxmem", "512");
    env.Set("PARAM_qxswap", "256");
    env.Set("PARAM_qxproc", "100");
    for (size_t i = 0; i < 4; ++i) env.Set(type_params[i], c.types[i]);
    const LimitRuns runs = LimitRunsFor(env);
    EXPECT_EQ(runs.reset, c.reset) << c.what;
    EXPECT_EQ(runs.write, c.write) << c.what;
  }
}

}  // namespace
}  // namespace qx
