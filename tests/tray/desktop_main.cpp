// Every test of this executable runs on a virtual desktop of its own.
#include "desktop_support.hpp"

namespace {

[[maybe_unused]] auto* const desktop =
    ::testing::AddGlobalTestEnvironment(new skydrift::testing::TrayDesktop);

}  // namespace
