// Owning pointers for the GLib/GIO objects the facts providers use, each with its own unref.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

namespace skydrift::linux_facts {

template <auto Release>
struct Releaser {
  template <typename T>
  void operator()(T* p) const noexcept {
    if (p) Release(p);
  }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, Releaser<g_object_unref>>;
using GErrorPtr = std::unique_ptr<GError, Releaser<g_error_free>>;
using GVariantPtr = std::unique_ptr<GVariant, Releaser<g_variant_unref>>;
using GCharPtr = std::unique_ptr<gchar, Releaser<g_free>>;
using GKeyFilePtr = std::unique_ptr<GKeyFile, Releaser<g_key_file_unref>>;

// The message of an error, "unknown error" without one.
inline std::string error_text(const GErrorPtr& error) {
  return error && error->message ? std::string(error->message) : std::string("unknown error");
}

}  // namespace skydrift::linux_facts
