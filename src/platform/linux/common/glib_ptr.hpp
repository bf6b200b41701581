// Owning pointers for GLib/GIO/GObject values, each with its own release, the text of a GError,
// and the plain-function forms of the GLib casts (G_CALLBACK, G_OBJECT... are C casts).
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

namespace skydrift::linux_common {

// Calls `Release` on a pointer the unique_ptr holds.
template <auto Release>
struct Releaser {
  template <typename T>
  void operator()(T* p) const noexcept {
    if (p) Release(p);
  }
};

// Detaches a source from its context, then lets it go.
struct SourceDrop {
  void operator()(GSource* source) const noexcept {
    g_source_destroy(source);
    g_source_unref(source);
  }
};

// Takes over one reference (g_object_ref_sink floating ones first).
template <typename T>
using GObjectPtr = std::unique_ptr<T, Releaser<g_object_unref>>;
using GErrorPtr = std::unique_ptr<GError, Releaser<g_error_free>>;
using GVariantPtr = std::unique_ptr<GVariant, Releaser<g_variant_unref>>;
using GKeyFilePtr = std::unique_ptr<GKeyFile, Releaser<g_key_file_unref>>;
// Memory of g_malloc: strings, and the arrays GLib hands out (the elements are not freed).
template <typename T = gchar>
using GMallocPtr = std::unique_ptr<T, Releaser<g_free>>;
using GCharPtr = GMallocPtr<gchar>;
// An attached source that is destroyed with its pointer.
using GSourcePtr = std::unique_ptr<GSource, SourceDrop>;

template <typename T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

template <typename T>
GObjectPtr<T> share(T* object) {
  if (object) g_object_ref(object);
  return GObjectPtr<T>(object);
}

// The message of an error, "unknown error" without one.
inline std::string error_text(const GError* error) {
  return error && error->message ? std::string(error->message) : std::string("unknown error");
}
inline std::string error_text(const GErrorPtr& error) {
  return error_text(error.get());
}

// The same without GDBus's "GDBus.Error:name: " prefix of a remote error.
inline std::string remote_error_text(GError* error) {
  if (error && g_dbus_error_is_remote_error(error)) g_dbus_error_strip_remote_error(error);
  return error_text(error);
}

// The GTK type cast macros are C casts; this is the checked-elsewhere plain form.
template <typename To, typename From>
To* gcast(From* object) {
  return reinterpret_cast<To*>(object);
}

// g_signal_connect with a plain function pointer of the signal's own signature.
template <typename Instance, typename Function>
gulong connect_signal(Instance* instance, const char* signal, Function* handler, void* data) {
  return g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(handler), data,
                               nullptr, GConnectFlags{});
}

// The same with a destroy notify for `data`, run when the handler is disconnected.
template <typename Instance, typename Function>
gulong connect_signal(Instance* instance, const char* signal, Function* handler, void* data,
                      GClosureNotify destroy) {
  return g_signal_connect_data(instance, signal, reinterpret_cast<GCallback>(handler), data,
                               destroy, GConnectFlags{});
}

// GLib takes every source callback as GSourceFunc; the fd sources call it with their own
// signature. Going through void(*)() keeps the conversion explicit and warning-free.
template <typename F>
GSourceFunc as_source_func(F* function) {
  return reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(function));
}

}  // namespace skydrift::linux_common
