// The simulated host of the demo (demo/host, demo/requests) and the
// expectations of the packages' life cycle check (test/package_lifecycle_test.py) are
// written out limit by limit: each must carry every limit of the table.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "limits/limit_table.h"
#include "test_host.h"

namespace qx::testing {
namespace {

std::string Source(const std::string& path) {
  std::ifstream in(std::string(QX_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SimulatedHost, EveryRecordAndFormCarriesEveryLimit) {
  const std::string listing = Source("demo/host/fake/qxctl/0000");
  const std::string preset = Source("demo/host/fake/mgrctl/0003");
  ASSERT_NE(listing.find("\"Uname\":\"default\""), std::string::npos);
  ASSERT_NE(preset.find("name=basic"), std::string::npos);
  const int rows = Count(listing, "\"Uname\":");
  for (const Limit& limit : kLimits) {
    const std::string name(limit.name);
    SCOPED_TRACE(name);
    // Every row of the listing gives the limit.
    EXPECT_EQ(Count(listing, "\"" + std::string(limit.listing_key) + "\":"), rows);
    // The preset basic holds its value and type, or picking it in the
    // user form fails.
    EXPECT_NE(preset.find("\n" + name + "="), std::string::npos);
    EXPECT_NE(preset.find("\n" + name + "type="), std::string::npos);
    for (const std::string request : {"user-edit-save", "preset-edit"}) {
      const std::string env = Source("demo/requests/" + request + ".env");
      EXPECT_NE(env.find("\nPARAM_" + name + "="), std::string::npos) << request;
      EXPECT_NE(env.find("\nPARAM_" + name + "type="), std::string::npos) << request;
    }
  }
}

TEST(SimulatedHost, TheLifeCycleCheckExpectsEveryLimit) {
  const std::string script = Source("test/package_lifecycle_test.py");
  for (const Limit& limit : kLimits) {
    const std::string name(limit.name);
    for (const std::string element : {name + "type", name + "_unlimited", name + "_default", name})
      EXPECT_NE(script.find("<" + element + " tervalion="), std::string::npos) << element;
  }
}

}  // namespace
}  // namespace qx::testing
