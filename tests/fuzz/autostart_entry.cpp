// The autostart entry reader on any text, and the writer on any program and arguments: an
// entry it writes reads back as enabled, with the same program and arguments in its Exec.
#include "main/autostart_entry.hpp"

#include "fuzz_input.hpp"
#include "main/utf8.hpp"

namespace {

// Texts a desktop entry can carry: UTF-8 without a zero byte.
bool storable(std::string_view text) {
  return skydrift::is_utf8(text) && text.find('\0') == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto entry = skydrift::parse_desktop_entry(bytes)) {
    FUZZ_CHECK(storable(bytes) && bytes.size() <= skydrift::kMaxEntryBytes);
    for (const auto& [key, value] : *entry) FUZZ_CHECK(!key.empty());
  }
  const auto state = skydrift::entry_state(std::string(bytes));
  FUZZ_CHECK(state != skydrift::EntryState::absent);
  // The user's entry (this one) hides the system's, whatever that is.
  FUZZ_CHECK(skydrift::login_item_enabled(state, skydrift::EntryState::broken) ==
             (state == skydrift::EntryState::enabled));

  skydrift::fuzz::Input input(data, size);
  const std::string program = input.piece();
  std::vector<std::string> args;
  while (!input.empty()) args.push_back(input.piece());
  if (program.empty() || !storable(program)) return 0;
  for (const auto& arg : args) {
    if (!storable(arg)) return 0;
  }
  const std::string text = skydrift::render_autostart_entry(program, args);
  auto entry = skydrift::parse_desktop_entry(text);
  FUZZ_CHECK(entry.has_value());
  FUZZ_CHECK(skydrift::entry_state(text) == skydrift::EntryState::enabled);
  const auto exec = entry->find("Exec");
  FUZZ_CHECK(exec != entry->end());
  auto split = skydrift::split_exec(exec->second);
  FUZZ_CHECK(split.has_value());
  std::vector<std::string> expected{program};
  expected.insert(expected.end(), args.begin(), args.end());
  FUZZ_CHECK(*split == expected);
  return 0;
}
