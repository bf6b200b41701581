#include "platform/linux/facts/x_display.hpp"

#include <X11/Xatom.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace skydrift::linux_facts {

namespace {

// Errors of our own connections are recorded per display; those of any other connection go
// to the handler that was in place before (GDK's, for the app's display). GDK, when it starts
// later, installs its own handler, which ignores displays it did not open.
std::mutex errors_mutex;
std::map<Display*, XConnection::Failure>* errors = nullptr;
XErrorHandler previous_handler = nullptr;

int record_error(Display* display, XErrorEvent* event) {
  {
    std::lock_guard lock(errors_mutex);
    if (errors) {
      if (auto it = errors->find(display); it != errors->end()) {
        // The first failure since the last sync counts: later ones often follow from it.
        if (it->second.code == 0) {
          it->second = {event->error_code ? event->error_code : 1, event->request_code};
        }
        return 0;
      }
    }
  }
  return previous_handler ? previous_handler(display, event) : 0;
}

void install_handler() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::lock_guard lock(errors_mutex);
    errors = new std::map<Display*, XConnection::Failure>();
    previous_handler = XSetErrorHandler(record_error);
  });
}

}  // namespace

XConnection::XConnection() {
  install_handler();
  display_ = XOpenDisplay(nullptr);
  if (display_) {
    std::lock_guard lock(errors_mutex);
    errors->insert_or_assign(display_, Failure{});
  }
}

XConnection::~XConnection() {
  if (!display_) return;
  XSync(display_, False);
  {
    std::lock_guard lock(errors_mutex);
    errors->erase(display_);
  }
  XCloseDisplay(display_);
}

::Window XConnection::root() const {
  return DefaultRootWindow(display_);
}

int XConnection::screen() const {
  return DefaultScreen(display_);
}

Atom XConnection::atom(const char* name) const {
  return XInternAtom(display_, name, False);
}

bool XConnection::sync_failed() {
  XSync(display_, False);
  std::lock_guard lock(errors_mutex);
  Failure& caught = (*errors)[display_];
  last_error_ = caught;
  caught = {};
  return last_error_.code != 0;
}

std::string XConnection::last_error_text() const {
  if (last_error_.code == 0) return {};
  char text[256] = {};
  XGetErrorText(display_, last_error_.code, text, sizeof text);
  const std::string number = std::to_string(last_error_.request);
  char request[128] = {};
  XGetErrorDatabaseText(display_, "XRequest", number.c_str(), ("request " + number).c_str(),
                        request, sizeof request);
  return std::string(request) + ": " +
         (text[0] ? std::string(text) : "X error " + std::to_string(last_error_.code));
}

std::optional<std::vector<unsigned long>> long_property(XConnection& x, ::Window window,
                                                        const char* name, Atom type) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(x.get(), window, x.atom(name), 0, 4096, False, type,
                                        &actual_type, &format, &count, &after, &data);
  const bool failed = x.sync_failed();
  std::optional<std::vector<unsigned long>> values;
  if (status == Success && !failed && data && actual_type == type && format == 32) {
    // Format 32 comes back as an array of long, whatever the size of long.
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    values.emplace(longs, longs + count);
  }
  if (data) XFree(data);
  return values;
}

std::vector<Atom> atom_list(XConnection& x, ::Window window, const char* name) {
  auto values = long_property(x, window, name, XA_ATOM);
  if (!values) return {};
  return {values->begin(), values->end()};
}

std::optional<::Window> window_property(XConnection& x, ::Window window, const char* name) {
  auto values = long_property(x, window, name, XA_WINDOW);
  if (!values || values->empty() || values->front() == None) return std::nullopt;
  return values->front();
}

std::optional<::Window> top_level(XConnection& x, ::Window window) {
  const ::Window root = x.root();
  if (window == None) return std::nullopt;
  if (window == root) return std::nullopt;
  for (int depth = 0; depth < 64; ++depth) {
    ::Window root_return = None, parent = None;
    ::Window* children = nullptr;
    unsigned int count = 0;
    const Status status = XQueryTree(x.get(), window, &root_return, &parent, &children, &count);
    if (children) XFree(children);
    // Synced either way: a failed request's error belongs to it, not to the next one.
    const bool failed = x.sync_failed();
    if (!status || failed) return std::nullopt;
    if (parent == root) return window;
    if (parent == None) return std::nullopt;
    window = parent;
  }
  return std::nullopt;
}

std::optional<Rect> root_rect(XConnection& x, ::Window window) {
  XWindowAttributes attributes{};
  const Status status = XGetWindowAttributes(x.get(), window, &attributes);
  if (const bool failed = x.sync_failed(); !status || failed) return std::nullopt;
  int root_x = 0, root_y = 0;
  ::Window child = None;
  if (!XTranslateCoordinates(x.get(), window, x.root(), 0, 0, &root_x, &root_y, &child) ||
      x.sync_failed()) {
    return std::nullopt;
  }
  return Rect{root_x, root_y, static_cast<std::uint32_t>(std::max(attributes.width, 0)),
              static_cast<std::uint32_t>(std::max(attributes.height, 0))};
}

std::vector<::Window> stacking_order(XConnection& x) {
  ::Window root_return = None, parent = None;
  ::Window* children = nullptr;
  unsigned int count = 0;
  std::vector<::Window> order;
  if (XQueryTree(x.get(), x.root(), &root_return, &parent, &children, &count) && children) {
    order.assign(children, children + count);
  }
  if (children) XFree(children);
  x.sync_failed();
  return order;
}

}  // namespace skydrift::linux_facts
