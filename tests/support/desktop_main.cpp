// Every test of an executable built with this runs on a virtual desktop of its own.
#include "virtual_desktop.hpp"

namespace {

[[maybe_unused]] auto* const desktop =
    ::testing::AddGlobalTestEnvironment(new skydrift::testing::DesktopEnvironment);

}  // namespace
