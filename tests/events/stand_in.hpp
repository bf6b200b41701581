// A stand-in D-Bus service for the watcher's tests: owns a name on a bus, serves the objects
// of its introspection XML with properties and methods the test sets, and emits signals. Its
// replies come from a thread of its own.
#pragma once

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace skydrift::test {

class StandIn {
 public:
  // A method's reply, or nullptr with a D-Bus error name and message in `error`; a reply
  // that passes file descriptors puts them in `fds`.
  using Method =
      std::function<GVariant*(const std::string& path, const std::string& method,
                              GVariant* parameters, std::string& error, GUnixFDList*& fds)>;

  // Serves every interface of `xml` at each of `paths`, then owns `name`.
  StandIn(const std::string& address, const std::string& name, const std::string& xml,
          const std::vector<std::string>& paths, Method methods = {});
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  // Emits a signal (parameters: a floating tuple, or nullptr).
  void emit(const std::string& path, const std::string& interface, const std::string& signal,
            GVariant* parameters = nullptr);
  // Sets a property; `announce` sends PropertiesChanged with the value, `invalidate` with
  // the name in the invalidated list instead.
  void set_property(const std::string& path, const std::string& interface,
                    const std::string& property, GVariant* value, bool announce = true,
                    bool invalidate = false);
  // The methods called so far, as "Method(parameters as text)".
  std::vector<std::string> calls() const;

  // The object vtable's entries.
  static void on_method(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
                        const gchar* method, GVariant* parameters, GDBusMethodInvocation* call,
                        gpointer self);
  static GVariant* on_get(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
                          const gchar* property, GError** error, gpointer self);

 private:
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  std::vector<guint> registrations_;
  Method methods_;
  mutable std::mutex mutex_;
  std::map<std::tuple<std::string, std::string, std::string>, GVariant*> properties_;
  std::vector<std::string> calls_;
  std::thread thread_;
};

}  // namespace skydrift::test
