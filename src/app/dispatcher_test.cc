/*
 * Guards the route table against duplicate names, since dispatch stops at the first match.
 */
#include "app/dispatcher.h"

#include <gtest/gtest.h>

#include <set>

namespace qx {
namespace {

TEST(Routes, NamesAreUnique) {
  std::set<std::string_view> names;
  for (const Route& r : Routes()) EXPECT_TRUE(names.insert(r.name).second) << r.name;
}

}  // namespace
}  // namespace qx
