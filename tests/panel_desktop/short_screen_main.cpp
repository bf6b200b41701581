// Every test of an executable built with this runs on a virtual desktop of its own, 800 x 480:
// with the dock, shorter than the panel.
#include "support/virtual_desktop.hpp"

namespace {

[[maybe_unused]] auto* const desktop = ::testing::AddGlobalTestEnvironment(
    new skydrift::testing::DesktopEnvironment("--size 800x480"));

}  // namespace
