// The app scheme's name rules and Range header on any text: a name that comes out of a URL
// is one the rules take, and a range lies inside the body.
#include "fuzz_input.hpp"
#include "platform/linux/shell/asset_names.hpp"
#include "platform/web_assets/byte_range.hpp"

namespace shell = skydrift::linux_shell;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  skydrift::fuzz::Input input(data, size);
  const std::uint8_t which = input.byte();
  std::uint64_t body_size = 0;
  for (int i = 0; i < 8; ++i) body_size = (body_size << 8) | input.byte();
  if (which & 1) body_size %= 100000;  // small bodies half the time, where ranges bite
  const std::string text(input.rest());

  if (shell::is_asset_name(text)) {
    FUZZ_CHECK(!text.empty() && text.front() != '/' && text.back() != '/');
    auto url = shell::app_url_of(text);
    FUZZ_CHECK(url.has_value());
    auto name = shell::asset_name_of_url(*url);
    FUZZ_CHECK(name.has_value() && *name == text);
  }
  if (auto name = shell::asset_name_of_url(text)) {
    FUZZ_CHECK(shell::is_asset_name(*name));
    FUZZ_CHECK(!shell::content_type_of(*name).empty());
  }
  if (auto url = shell::app_url_of(text)) {
    FUZZ_CHECK(url->starts_with(shell::kAppUrl));
    FUZZ_CHECK(shell::asset_name_of_url(*url).has_value());
  }

  auto range = skydrift::web_assets::byte_range_of(text, body_size);
  if (range && *range) {
    const skydrift::web_assets::ByteRange r = **range;
    FUZZ_CHECK(r.first <= r.last);
    FUZZ_CHECK(r.last < body_size);
  }
  return 0;
}
