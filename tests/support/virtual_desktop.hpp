// Private virtual desktops (scripts/desktop) for desktop tests. VirtualDesktop is one, started
// when made and stopped when it goes; DesktopEnvironment starts one for the whole test executable
// and exports its variables before any test runs, so GTK, X and the buses the tests open use it.
// The test target defines SKYDRIFT_SOURCE_DIR (the repository root).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "plain_desktop.hpp"

namespace skydrift::testing {

class VirtualDesktop : public PlainDesktop {
 public:
  // `options` go to `scripts/desktop start` as they are, e.g. "--no-tray --size 1024x768".
  // ok() tells whether it came up, error() why not.
  explicit VirtualDesktop(const std::string& options = {}) {
    if (auto started = start(options); !started) error_ = started.error();
  }
  ~VirtualDesktop() { stop(); }
  VirtualDesktop(const VirtualDesktop&) = delete;
  VirtualDesktop& operator=(const VirtualDesktop&) = delete;

  const std::string& error() const { return error_; }

  // Stops it; a desktop that does not stop cleanly fails the running test. It hides the plain
  // stop on purpose: a test never stops its desktop without that check.
  void stop() {  // NOLINT(bugprone-derived-method-shadowing-base-method)
    if (!ok()) return;
    const std::string dir = get("SKYDRIFT_DESKTOP_DIR");
    EXPECT_TRUE(PlainDesktop::stop()) << "scripts/desktop stop " << dir;
  }

 private:
  std::string error_;
};

// One desktop for the test executable. A desktop that does not start ends the executable with
// a failure: after a failed environment GoogleTest would only skip the tests.
class DesktopEnvironment : public ::testing::Environment {
 public:
  explicit DesktopEnvironment(std::string options = {}) : options_(std::move(options)) {}

  void SetUp() override {
    desktop_ = std::make_unique<VirtualDesktop>(options_);
    if (!desktop_->ok()) {
      std::fprintf(stderr, "desktop environment: %s\n", desktop_->error().c_str());
      std::exit(1);
    }
    desktop_->export_variables();
  }
  void TearDown() override { desktop_.reset(); }

 private:
  std::string options_;
  std::unique_ptr<VirtualDesktop> desktop_;
};

}  // namespace skydrift::testing
