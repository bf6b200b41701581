/*
 * Filters the snapshot by name first, then sweeps the remaining rows until a sweep adds nothing,
 * so the order of the rows does not decide who belongs to the set.
 */
#include "sys/process_set.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace skydrift {

bool is_webkit_process_name(std::string_view name) {
  static constexpr std::array<std::string_view, 3> kNames = {
      "WebKitWebProcess", "WebKitNetworkProcess", "WebKitGPUProcess"};
  return std::ranges::find(kNames, name) != kNames.end();
}

std::vector<std::uint32_t> process_set_closure(
    std::uint32_t self, std::span<const ProcessRow> rows,
    const std::function<bool(std::string_view name)>& kept) {
  // Points into `rows`, which must outlive the call.
  std::vector<const ProcessRow*> candidates;
  for (const auto& row : rows) {
    if (row.pid != self && kept(row.name)) candidates.push_back(&row);
  }
  std::vector<std::uint32_t> set{self};
  std::unordered_set<std::uint32_t> members{self};
  for (bool grew = true; grew;) {
    grew = false;
    for (const ProcessRow* row : candidates) {
      // With 30 (parent 20) listed before 20 (parent self), the first sweep adds 20 and the second
      // adds 30. Skipping members also ends parent cycles.
      if (members.contains(row->pid) || !members.contains(row->parent)) continue;
      members.insert(row->pid);
      set.push_back(row->pid);
      grew = true;
    }
  }
  return set;
}

}  // namespace skydrift
