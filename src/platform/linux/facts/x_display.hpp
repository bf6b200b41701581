// A private Xlib connection per operation (so any thread may ask) with X errors caught as
// values instead of ending the process, and the small property readers the window facts use.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.hpp"

namespace skydrift::linux_facts {

class XConnection {
 public:
  XConnection();  // opens $DISPLAY; check ok()
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  bool ok() const { return display_ != nullptr; }
  Display* get() const { return display_; }
  ::Window root() const;
  int screen() const;

  Atom atom(const char* name) const;
  // Waits for the server to process every request and answers whether any failed since the
  // last call; the failure found is kept as the last error.
  bool sync_failed();
  // The error code of the failure sync_failed last found (0 when it found none).
  int last_error() const { return last_error_.code; }
  // That failure as the X server's request name and its error text
  // ("X_QueryTree: BadWindow (invalid Window parameter)"); empty when there is none.
  std::string last_error_text() const;

  struct Failure {
    int code = 0;
    int request = 0;  // the major opcode of the request that failed
  };

 private:
  Display* display_ = nullptr;
  Failure last_error_;
};

// Properties of the usual 32-bit formats; none when absent or of another type.
std::optional<std::vector<unsigned long>> long_property(XConnection& x, ::Window window,
                                                        const char* name, Atom type);
std::vector<Atom> atom_list(XConnection& x, ::Window window, const char* name);
std::optional<::Window> window_property(XConnection& x, ::Window window, const char* name);

// The window's ancestor that is a child of the root (its frame when a window manager framed it;
// the window itself when it is a direct child of the root), or none for a window that is gone.
std::optional<::Window> top_level(XConnection& x, ::Window window);

// The window's rectangle in root coordinates, without its border.
std::optional<Rect> root_rect(XConnection& x, ::Window window);

// The root's children, bottom to top (the stacking order).
std::vector<::Window> stacking_order(XConnection& x);

}  // namespace skydrift::linux_facts
