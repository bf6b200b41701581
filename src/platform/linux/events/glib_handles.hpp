// Owning pointers for the GLib values the event providers hold, and the GError text.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

namespace skydrift::linux_events {

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct GVariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
struct GSourceDrop {
  // Detaches the source from its context, then lets it go.
  void operator()(GSource* source) const {
    g_source_destroy(source);
    g_source_unref(source);
  }
};
struct GFree {
  void operator()(void* memory) const { g_free(memory); }
};

using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using VariantPtr = std::unique_ptr<GVariant, GVariantUnref>;
using SourcePtr = std::unique_ptr<GSource, GSourceDrop>;
using CharPtr = std::unique_ptr<gchar, GFree>;
template <class T>
using ObjectPtr = std::unique_ptr<T, GObjectUnref>;

// The message of a GError without GDBus's "GDBus.Error:name: " prefix; "unknown error" for none.
inline std::string error_text(GError* error) {
  if (error == nullptr) return "unknown error";
  if (g_dbus_error_is_remote_error(error)) g_dbus_error_strip_remote_error(error);
  return error->message != nullptr ? error->message : "unknown error";
}

// GLib takes every source callback as GSourceFunc; the fd sources call it with their own
// signature. Going through void(*)() keeps the conversion explicit and warning-free.
template <class F>
GSourceFunc as_source_func(F* function) {
  return reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(function));
}

}  // namespace skydrift::linux_events
