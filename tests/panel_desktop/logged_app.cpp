// The app as its executable runs it, with every line of its log also written to standard
// output as it is stored, so that a desktop test can wait for a line of the running app.
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "linux_app.hpp"
#include "modes/app_log.hpp"

namespace {

// One write per line, so that lines from several threads never interleave.
void write_line(std::string_view line) {
  std::string out(line);
  out += '\n';
  for (std::size_t done = 0; done < out.size();) {
    const ssize_t n = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  skydrift::app_log().set_tap(write_line);
  skydrift::run_linux_app(std::vector<std::string>(argv, argv + argc));
}
