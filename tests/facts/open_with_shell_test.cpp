// Opening URLs and documents goes to the desktop's default handler, with the text passed as
// one argument and no shell in between.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/linux/facts/linux_system_facts.hpp"
#include "test_windows.hpp"

namespace skydrift {
namespace {

namespace fs = std::filesystem;

// Reads the file afresh on each call. A file that does not exist yet gives an empty string, so a
// test can poll before the handler has written anything.
std::string read(const fs::path& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(OpenWithShell, TheDefaultHandlerGetsTheUrlOrTheDocument) {
  const fs::path data = std::getenv("XDG_DATA_HOME");
  const fs::path config = std::getenv("XDG_CONFIG_HOME");
  const fs::path work = data / "open-test";
  fs::create_directories(work);
  fs::create_directories(data / "applications");
  const fs::path record = work / "opened.txt";
  const fs::path marker = work / "shell-ran";
  const fs::path handler = work / "handler";
  // Records only its first argument, one per line, and appends. A URL split at its space would
  // leave just the first piece here and fail the comparison.
  std::ofstream(handler) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" << record.string() << "'\n";
  fs::permissions(handler, fs::perms::owner_all);
  std::ofstream(data / "applications" / "skydrift-test-handler.desktop")
      << "[Desktop Entry]\nType=Application\nName=Test handler\nExec=" << handler.string()
      << " %u\nMimeType=x-scheme-handler/skydrift-test;text/plain;\n";
  std::ofstream(config / "mimeapps.list")
      << "[Default Applications]\nx-scheme-handler/skydrift-test=skydrift-test-handler.desktop\n"
         "text/plain=skydrift-test-handler.desktop\n";
  // The space in the name shows whether the path stays one argument.
  const fs::path report = work / "Skydrift report.txt";
  std::ofstream(report) << "report\n";

  auto facts = make_linux_system_facts();
  // A shell would act on the semicolon, the quotes, the ampersand and $(id), and touch would
  // create the marker file. Passed as plain text, the URL arrives unchanged.
  const std::string url = "skydrift-test://about?x=1;touch '" + marker.string() + "'&y=$(id)";
  ASSERT_TRUE(facts->open_with_shell(url));
  // The handler runs on its own time; its newline comes last, so seeing it means the whole line is
  // there.
  ASSERT_TRUE(testing::eventually([&] { return read(record).find('\n') != std::string::npos; }));
  EXPECT_EQ(read(record), url + "\n");
  EXPECT_FALSE(fs::exists(marker)) << "the URL went through a shell";

  ASSERT_TRUE(facts->open_with_shell(report.string()));
  ASSERT_TRUE(testing::eventually([&] { return read(record).size() > url.size() + 1; }));
  // Skips the first record, which is the URL and its newline. The rest may be a plain path or a
  // file URI with the space as %20.
  const std::string second = read(record).substr(url.size() + 1);
  EXPECT_TRUE(second.starts_with("file://") || second.starts_with("/")) << second;
  EXPECT_TRUE(
      second == report.string() + "\n" ||
      second == "file://" +
                    fs::path(report).string().replace(report.string().rfind(' '), 1, "%20") + "\n")
      << second;

  // A scheme without a handler must come back as an error with a text, not as a silent success.
  const auto unknown = facts->open_with_shell("skydrift-nobody-handles-this://x");
  ASSERT_FALSE(unknown);
  EXPECT_FALSE(unknown.error().empty());
  EXPECT_FALSE(facts->open_with_shell(""));
}

}  // namespace
}  // namespace skydrift
