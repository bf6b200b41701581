// The strict settings reader on any bytes: a document it takes is one object the JSON
// library also reads, nested no deeper than the limit, and the record survives a render and a
// second read unchanged.
#include <nlohmann/json.hpp>

#include "fuzz_input.hpp"
#include "main/json_depth.hpp"
#include "main/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto parsed = skydrift::parse_settings(bytes);
  if (!parsed) {
    FUZZ_CHECK(!parsed.error().empty());
    return 0;
  }
  // The reader is stricter than the library, never looser.
  const auto document = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  FUZZ_CHECK(document.is_object());
  FUZZ_CHECK(skydrift::fuzz::json_text_depth(bytes) <= skydrift::kJsonDepthLimit);

  skydrift::Settings settings = *parsed;
  skydrift::normalize(settings);
  skydrift::Settings again = settings;
  skydrift::normalize(again);
  FUZZ_CHECK(again == settings);

  const std::string rendered = skydrift::render_settings(settings);
  auto reread = skydrift::parse_settings(rendered);
  FUZZ_CHECK(reread.has_value());
  FUZZ_CHECK(*reread == settings);
  FUZZ_CHECK(skydrift::render_settings(*reread) == rendered);
  return 0;
}
