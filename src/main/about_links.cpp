/*
 * Reads the hrefs out of the compiled-in JSON on the first call and returns that same list from
 * then on; text that does not parse gives an empty list.
 */
#include "main/about_links.hpp"

#include <nlohmann/json.hpp>

#include "skydrift/about_links.hpp"

namespace skydrift {

const std::vector<std::string>& about_links() {
  static const std::vector<std::string> links = [] {
    std::vector<std::string> hrefs;
    const auto doc = nlohmann::json::parse(kAboutLinksJson, nullptr, false);
    // On a const value operator[] needs the key to exist, so contains has to be asked first.
    if (!doc.is_object() || !doc.contains("about") || !doc["about"].is_array()) return hrefs;
    for (const auto& link : doc["about"]) {
      if (link.is_object() && link.contains("href") && link["href"].is_string())
        hrefs.push_back(link["href"].get<std::string>());
    }
    return hrefs;
  }();
  return links;
}

}  // namespace skydrift
