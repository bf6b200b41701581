// Owning pointers for the GLib and WebKit objects of the window shell, and typed signal
// connection without the C casts of G_CALLBACK.
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace skydrift::linux_shell {

struct GObjectUnref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};

// Takes over one reference (use g_object_ref_sink for floating ones first).
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

template <typename T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

template <typename T>
GObjectPtr<T> share(T* object) {
  if (object) g_object_ref(object);
  return GObjectPtr<T>(object);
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

}  // namespace skydrift::linux_shell
