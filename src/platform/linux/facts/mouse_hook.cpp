#include "platform/linux/facts/mouse_hook.hpp"

#include <X11/extensions/XInput2.h>
#include <glib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <thread>

#include "platform/linux/facts/x_display.hpp"

namespace skydrift::linux_facts {

namespace {

// One running hook: its thread, its connection, the descriptor that tells it to stop, and
// the main context of the thread that installed it, where the presses are delivered.
struct Hook {
  std::unique_ptr<XConnection> x;
  int stop_fd = -1;
  std::thread thread;
  GMainContext* context = nullptr;  // one reference held

  ~Hook() {
    if (thread.joinable()) thread.detach();
    if (stop_fd >= 0) close(stop_fd);
    if (context) g_main_context_unref(context);
  }
};

std::once_flag callback_once;
// Written once, before the first hook thread starts. Both live to the very end of the process
// (never destroyed), so a hook still installed at exit neither races nor terminates.
std::function<void(Point)>& callback = *new std::function<void(Point)>();
// The running hook; the thread keeps its own reference, so a hook removed from inside the
// callback lives until its thread has returned.
std::shared_ptr<Hook>& slot = *new std::shared_ptr<Hook>();
std::mutex slot_mutex;

struct Press {
  std::weak_ptr<Hook> hook;
  Point at;
};

// On the installer's thread: a hook removed meanwhile delivers nothing more.
gboolean deliver(gpointer data) {
  const auto* press = static_cast<const Press*>(data);
  const auto hook = press->hook.lock();
  bool installed = false;
  {
    std::lock_guard lock(slot_mutex);
    installed = hook && slot == hook;
  }
  if (installed && callback) callback(press->at);
  return G_SOURCE_REMOVE;
}

// Always through a source: g_main_context_invoke would run the call right here whenever it
// could take the default context, which is also this thread's default one.
void post_press(const std::shared_ptr<Hook>& hook, Point at) {
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, &deliver, new Press{hook, at},
                        [](gpointer data) { delete static_cast<Press*>(data); });
  g_source_attach(source, hook->context);
  g_source_unref(source);
}

void deliver_presses(const std::shared_ptr<Hook>& hook) {
  XConnection& x = *hook->x;
  while (XPending(x.get()) > 0) {
    XEvent event{};
    XNextEvent(x.get(), &event);
    XGenericEventCookie* cookie = &event.xcookie;
    if (cookie->type != GenericEvent || !XGetEventData(x.get(), cookie)) continue;
    if (cookie->evtype == XI_RawButtonPress) {
      const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
      if (raw->detail >= 1 && raw->detail <= 3) {
        ::Window root = None, child = None;
        int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
        unsigned int mask = 0;
        if (XQueryPointer(x.get(), x.root(), &root, &child, &root_x, &root_y, &win_x, &win_y,
                          &mask)) {
          post_press(hook, Point{root_x, root_y});
        }
      }
    }
    XFreeEventData(x.get(), cookie);
  }
}

void run(const std::shared_ptr<Hook>& hook) {
  XConnection& x = *hook->x;
  pollfd fds[2] = {{ConnectionNumber(x.get()), POLLIN, 0}, {hook->stop_fd, POLLIN, 0}};
  while (true) {
    deliver_presses(hook);
    fds[0].revents = fds[1].revents = 0;
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) break;
    if (fds[0].revents & (POLLERR | POLLHUP)) break;
  }
}

}  // namespace

void install_mouse_hook(std::function<void(Point)> new_callback) {
  std::call_once(callback_once, [&] { callback = std::move(new_callback); });
  std::lock_guard lock(slot_mutex);
  if (slot) return;
  auto hook = std::make_shared<Hook>();
  hook->context = g_main_context_ref_thread_default();
  hook->x = std::make_unique<XConnection>();
  if (!hook->x->ok()) return;
  int opcode = 0, event = 0, error = 0;
  int major = 2, minor = 2;  // from 2.1 on, raw events come during grabs too (menus)
  if (!XQueryExtension(hook->x->get(), "XInputExtension", &opcode, &event, &error) ||
      XIQueryVersion(hook->x->get(), &major, &minor) != Success) {
    return;
  }
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawButtonPress);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(hook->x->get(), hook->x->root(), &mask, 1);
  if (hook->x->sync_failed()) return;
  hook->stop_fd = eventfd(0, EFD_CLOEXEC);
  if (hook->stop_fd < 0) return;
  try {
    hook->thread = std::thread([hook] { run(hook); });
  } catch (...) {
    return;
  }
  slot = std::move(hook);
}

void remove_mouse_hook() {
  std::shared_ptr<Hook> hook;
  {
    std::lock_guard lock(slot_mutex);
    hook.swap(slot);
  }
  if (!hook) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = write(hook->stop_fd, &one, sizeof one);
  hook->thread.join();
}

}  // namespace skydrift::linux_facts
