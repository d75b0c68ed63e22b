// Fuzzes the limits listing reader and the row walk behind it. Read where
// it lies (followed by padding that is not zero) and from a copy, a reply
// must be refused alike or give the same rows; one that is accepted is
// walked for the name of its last row, which the walk must then find.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "limits/listing.h"
#include "limits/user_limits.h"

namespace {

/// Keeps the rows that count, as the walk sees them.
class Collect final : public qx::ListingSink {
 public:
  void Restart() override { rows.clear(); }
  void Row(const qx::ListingRow& r) override {
    rows.emplace_back(r.id, r.limits, r.uname);
  }
  std::vector<std::tuple<int64_t, qx::LimitValues, std::string>> rows;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view json(reinterpret_cast<const char*>(data), size);
  Collect copied, in_place;
  const bool from_copy = qx::DecodeListing(json, json.size(), &copied);
  const std::string padded = std::string(json) + std::string(qx::kListingPadding, '7');
  const bool where_it_lies =
      qx::DecodeListing(std::string_view(padded).substr(0, size), padded.size(), &in_place);
  if (from_copy != where_it_lies) std::abort();
  if (!from_copy) return 0;
  if (copied.rows != in_place.rows) std::abort();
  qx::UserLimits info;
  info.user_name = copied.rows.empty() ? "" : std::get<2>(copied.rows.back());
  if (!qx::ReadListing(json, json.size(), &info)) std::abort();
  if (!info.user_found && info.own != qx::LimitValues{}) std::abort();
  if (!copied.rows.empty() && info.user_name != "default" && !info.user_found) std::abort();
  return 0;
}
