/*
 * Serves made-up D-Bus objects from a thread inside the test process, so that the tested code
 * makes real bus calls. The constructor connects, registers the objects and takes the name on the
 * caller's thread, then starts a thread that runs the main loop. Incoming calls and property reads
 * are dispatched there and looked up by name in the object's handlers. Handlers thus run beside
 * the test, and state they share with it needs synchronising.
 */
#include "stand_in_service.hpp"

#include <cstdlib>

namespace skydrift::testing {

// GDBus keeps a raw pointer to the object in here, so each one is held by unique_ptr and stays put
// when the vector grows. It must outlive its registration.
struct StandInService::Served {
  Object object;
  GDBusNodeInfo* node = nullptr;
  ~Served() {
    if (node) g_dbus_node_info_unref(node);
  }
};

namespace {

// A missing handler and a handler that returns null both end as the same D-Bus error. Each
// invocation is answered exactly once, hence the early return.
void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto& object = *static_cast<StandInService::Object*>(data);
  const auto it = object.methods.find(method);
  GVariant* reply = it == object.methods.end() ? nullptr : it->second(parameters);
  if (!reply) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                               "refused by the stand-in");
    return;
  }
  g_dbus_method_invocation_return_value(invocation, reply);
}

// GDBus expects the error to be set whenever null is returned, so both failing paths set it.
GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                          const gchar* property, GError** error, gpointer data) {
  auto& object = *static_cast<StandInService::Object*>(data);
  const auto it = object.properties.find(property);
  if (it == object.properties.end()) {
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no property %s", property);
    return nullptr;
  }
  GVariant* value = it->second();
  if (!value)
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no value of %s", property);
  return value;
}

// The null entry is the property setter: properties can only be read.
const GDBusInterfaceVTable kVTable = {on_method, on_get_property, nullptr, {}};

}  // namespace

StandInService::StandInService(GBusType bus, std::string name, std::vector<Object> objects)
    : name_(std::move(name)), objects_(std::move(objects)) {
  GError* error = nullptr;
  // Without a bus address the constructor leaves before there is a loop or a thread, which is why
  // the destructor tests each handle.
  gchar* address = g_dbus_address_get_for_bus_sync(bus, nullptr, &error);
  if (!address) {
    g_clear_error(&error);
    return;
  }
  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  // GDBus delivers calls to the context that is the thread's default at registration. Without this
  // push they would go to the test's own context, which does not run while the test blocks in a
  // call.
  g_main_context_push_thread_default(context_);
  // A connection of its own, not the process's shared one, so the destructor can close it and drop
  // the name.
  connection_ = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  if (connection_) {
    ok_ = true;
    for (auto& object : objects_) {
      auto served = std::make_unique<Served>();
      served->object = object;
      served->node = g_dbus_node_info_new_for_xml(object.introspection_xml.c_str(), &error);
      if (!served->node || !served->node->interfaces || !served->node->interfaces[0]) {
        ok_ = false;
        g_clear_error(&error);
        break;
      }
      const guint id = g_dbus_connection_register_object(connection_, object.path.c_str(),
                                                         served->node->interfaces[0], &kVTable,
                                                         &served->object, nullptr, &error);
      if (!id) {
        ok_ = false;
        g_clear_error(&error);
        break;
      }
      registrations_.push_back(id);
      served_.push_back(std::move(served));
    }
    if (ok_) {
      // The name is requested after the objects are registered, so a client that finds the name
      // finds them too.
      GVariant* reply = g_dbus_connection_call_sync(
          connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", name_.c_str(), 4u /* do not queue */),
          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
      // Stays 0 when the call fails, so that counts as not owning the name.
      guint32 answer = 0;
      if (reply) {
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
      }
      ok_ = answer == 1;  // primary owner
      g_clear_error(&error);
    }
  } else {
    g_clear_error(&error);
  }
  g_main_context_pop_thread_default(context_);
  thread_ = std::thread([this] { run(); });
}

void StandInService::run() {
  g_main_context_push_thread_default(context_);
  g_main_loop_run(loop_);
  g_main_context_pop_thread_default(context_);
}

// Order matters: stop the loop, join the thread so that no handler is running, then unregister and
// close, and release the loop and context last.
StandInService::~StandInService() {
  if (loop_) {
    // An idle source quits the loop even when the thread has not entered it yet.
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit,
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_, nullptr);
    // The context holds its own reference from here, so the local one can be dropped at once.
    g_source_attach(quit, context_);
    g_source_unref(quit);
  }
  if (thread_.joinable()) thread_.join();
  if (connection_) {
    for (auto id : registrations_) g_dbus_connection_unregister_object(connection_, id);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  if (loop_) g_main_loop_unref(loop_);
  if (context_) g_main_context_unref(context_);
}

}  // namespace skydrift::testing
