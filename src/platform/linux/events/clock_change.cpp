// The clock set and the time zone changed. A timerfd on CLOCK_REALTIME armed far ahead with
// TFD_TIMER_CANCEL_ON_SET is cancelled by every discontinuous change of the clock, a wake from
// sleep included (told apart by the decoder, and not a clock change); the zone
// is a link in /etc replaced by rename, so its folder is watched for that name.
#include <fmt/format.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>

#include "platform/linux/events/clock_notices.hpp"
#include "platform/linux/events/providers.hpp"

namespace skydrift::linux_events {
namespace {

class ClockChange final : public EventProvider {
 public:
  std::vector<std::string_view> counted() const override { return {"clock changed"}; }
  ~ClockChange() override {
    timer_watch_.reset();
    zone_watch_.reset();
    if (timer_ >= 0) close(timer_);
    if (zone_ >= 0) close(zone_);
  }

  std::expected<void, std::string> start(EventContext& context) override {
    context_ = &context;
    std::string notes;
    timer_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timer_ < 0 || !arm()) {
      notes = fmt::format("clock notices: {}", std::strerror(errno));
    } else {
      timer_watch_.emplace(context.main_context(), timer_, G_IO_IN,
                           [this](GIOCondition) { on_timer(); });
    }
    zone_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const auto& folder = context.options().zone_folder;
    if (zone_ < 0 || inotify_add_watch(zone_, folder.c_str(),
                                       IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE |
                                           IN_ATTRIB | IN_DONT_FOLLOW | IN_ONLYDIR) < 0) {
      if (!notes.empty()) notes += "; ";
      notes += fmt::format("time-zone notices: {}: {}", folder, std::strerror(errno));
    } else {
      zone_watch_.emplace(context.main_context(), zone_, G_IO_IN,
                          [this](GIOCondition) { on_zone(); });
    }
    if (!notes.empty()) return std::unexpected(notes);
    return {};
  }

 private:
  bool arm() {
    itimerspec far{};
    far.it_value.tv_sec = std::numeric_limits<time_t>::max() / 2;  // never reached
    armed_offset_ = realtime_minus_boottime_ns();
    return timerfd_settime(timer_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr) == 0;
  }

  void on_timer() {
    std::uint64_t expirations = 0;
    const ssize_t got = read(timer_, &expirations, sizeof expirations);
    const int error = got < 0 ? errno : 0;
    switch (decode_timer_read(got, error, armed_offset_, realtime_minus_boottime_ns())) {
      case TimerRead::clock_set:
        arm();
        context_->emit(SystemEvent::clock_changed);
        break;
      case TimerRead::resumed:
      case TimerRead::expired:
        arm();
        break;
      case TimerRead::nothing:
        break;
      case TimerRead::broken:
        timer_watch_.reset();
        break;
    }
  }

  void on_zone() {
    alignas(inotify_event) std::array<std::byte, 4096> buffer;
    bool touched = false;
    for (;;) {
      const ssize_t got = read(zone_, buffer.data(), buffer.size());
      if (got <= 0) break;
      touched = zone_file_touched(buffer.data(), static_cast<std::size_t>(got),
                                  context_->options().zone_file) ||
                touched;
    }
    if (!touched) return;
    // The process's own idea of the zone is cached by the C library; read it again so local
    // times follow the new zone from here on.
    tzset();
    context_->emit(SystemEvent::clock_changed);
  }

  EventContext* context_ = nullptr;
  int timer_ = -1;
  int zone_ = -1;
  std::int64_t armed_offset_ = 0;  // realtime minus boottime when the timer was armed
  std::optional<FdWatch> timer_watch_;
  std::optional<FdWatch> zone_watch_;
};

}  // namespace

std::unique_ptr<EventProvider> make_clock_provider() {
  return std::make_unique<ClockChange>();
}

}  // namespace skydrift::linux_events
