// Every test of this executable runs on a virtual desktop of its own.
#include "../support/virtual_desktop.hpp"

namespace {

[[maybe_unused]] auto* const desktop =
    ::testing::AddGlobalTestEnvironment(new skydrift::testing::DesktopEnvironment);

}  // namespace
