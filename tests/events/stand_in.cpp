/*
 * Plays a D-Bus service for the tests: it takes a name on the bus at a given address and exports
 * every interface of an XML description at each given path. The constructor sets everything up
 * synchronously under a private main context, then hands that context to a thread which runs the
 * loop until destruction. Method calls are recorded and passed to the test's own function, and
 * property reads are answered from a map the test fills. Test threads and the loop thread share
 * the call list and the map, so both are used under mutex_ while the loop runs.
 */
#include "stand_in.hpp"

#include <stdexcept>

namespace skydrift::test {

namespace {

// The remaining members stay null; in particular there is no setter, so clients cannot write
// properties through this table.
GDBusInterfaceVTable stand_in_vtable() {
  GDBusInterfaceVTable table{};
  table.method_call = &StandIn::on_method;
  table.get_property = &StandIn::on_get;
  return table;
}

const GDBusInterfaceVTable kVTable = stand_in_vtable();

}  // namespace

StandIn::StandIn(const std::string& address, const std::string& name, const std::string& xml,
                 const std::vector<std::string>& paths, Method methods)
    : methods_(std::move(methods)) {
  GError* error = nullptr;
  node_ = g_dbus_node_info_new_for_xml(xml.c_str(), &error);
  if (node_ == nullptr) throw std::runtime_error(error->message);
  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  // GDBus delivers an object's callbacks to the context that is the thread's default at
  // registration, so this must come before the connection and the objects are made.
  g_main_context_push_thread_default(context_);
  bus_ = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (bus_ == nullptr) throw std::runtime_error(error->message);
  for (const auto& path : paths) {
    // The interface list ends with a null pointer. Two paths and three interfaces give six
    // registrations.
    for (GDBusInterfaceInfo** info = node_->interfaces; *info != nullptr; ++info) {
      registrations_.push_back(g_dbus_connection_register_object(bus_, path.c_str(), *info,
                                                                 &kVTable, this, nullptr, &error));
    }
  }
  // The name is requested after the objects are registered, so a client that sees it appear finds
  // them. Calls that arrive before the thread starts wait in context_.
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name.c_str(), 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (reply == nullptr) throw std::runtime_error(error->message);
  g_variant_unref(reply);
  // A thread default must be popped by the thread that pushed it, so the new thread pushes the
  // context again for itself.
  g_main_context_pop_thread_default(context_);
  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
}

StandIn::~StandIn() {
  g_main_context_invoke(
      context_,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      loop_);
  // The members released below are used by callbacks on this thread, so it has to end first.
  thread_.join();
  for (guint id : registrations_) g_dbus_connection_unregister_object(bus_, id);
  g_dbus_connection_close_sync(bus_, nullptr, nullptr);
  g_object_unref(bus_);
  // Runs, without blocking, whatever the unregistering and closing left queued, before the context
  // is released.
  while (g_main_context_iteration(context_, FALSE)) {
  }
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
  g_dbus_node_info_unref(node_);
  for (auto& [key, value] : properties_) g_variant_unref(value);
}

void StandIn::emit(const std::string& path, const std::string& interface, const std::string& signal,
                   GVariant* parameters) {
  g_dbus_connection_emit_signal(bus_, nullptr, path.c_str(), interface.c_str(), signal.c_str(),
                                parameters, nullptr);
  // Emitting only queues the signal; the flush sends it out before the test goes on.
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
}

void StandIn::set_property(const std::string& path, const std::string& interface,
                           const std::string& property, GVariant* value, bool announce,
                           bool invalidate) {
  // Takes over a floating value or adds a reference to an owned one, so the map holds one
  // reference that the replacement or the destructor drops.
  g_variant_ref_sink(value);
  {
    std::lock_guard lock(mutex_);
    auto& slot = properties_[{path, interface, property}];
    if (slot != nullptr) g_variant_unref(slot);
    slot = value;
  }
  // A silent change alters what a read returns without telling clients.
  if (!announce) return;
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
  GVariantBuilder invalidated;
  g_variant_builder_init(&invalidated, G_VARIANT_TYPE("as"));
  // An invalidated property is announced by name only, so a client has to read it again to learn
  // the value; otherwise the value travels in the signal.
  if (invalidate) {
    g_variant_builder_add(&invalidated, "s", property.c_str());
  } else {
    g_variant_builder_add(&changed, "{sv}", property.c_str(), value);
  }
  emit(path, "org.freedesktop.DBus.Properties", "PropertiesChanged",
       g_variant_new("(sa{sv}as)", interface.c_str(), &changed, &invalidated));
}

std::vector<std::string> StandIn::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void StandIn::on_method(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                        const gchar* method, GVariant* parameters, GDBusMethodInvocation* call,
                        gpointer self) {
  auto* stand_in = static_cast<StandIn*>(self);
  gchar* text = g_variant_print(parameters, FALSE);
  {
    std::lock_guard lock(stand_in->mutex_);
    // The printed parameters are a tuple with its brackets, so a call of Stop with the string "a"
    // is kept as Stop('a'). It is recorded before the reply, so a client that has its answer finds
    // the call in calls().
    stand_in->calls_.push_back(std::string(method) + text);
  }
  g_free(text);
  std::string error = "org.freedesktop.DBus.Error.UnknownMethod no such method";
  GUnixFDList* fds = nullptr;
  // The mutex is free again here, so the test's function may itself call set_property() or
  // calls(). A null result means an error, with the text above as the default.
  GVariant* reply =
      stand_in->methods_ ? stand_in->methods_(path, method, parameters, error, fds) : nullptr;
  if (reply != nullptr) {
    g_dbus_method_invocation_return_value_with_unix_fd_list(call, reply, fds);
    // The reply is consumed by the return call but the descriptor list is not, so its reference is
    // dropped here.
    if (fds != nullptr) g_object_unref(fds);
  } else {
    // The first space parts the error name from its message: the default gives the UnknownMethod
    // name and "no such method".
    const auto space = error.find(' ');
    g_dbus_method_invocation_return_dbus_error(call, error.substr(0, space).c_str(),
                                               error.substr(space + 1).c_str());
  }
}

GVariant* StandIn::on_get(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
                          const gchar* property, GError** error, gpointer self) {
  auto* stand_in = static_cast<StandIn*>(self);
  std::lock_guard lock(stand_in->mutex_);
  auto found = stand_in->properties_.find({path, interface, property});
  if (found == stand_in->properties_.end()) {
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
  }
  // GDBus releases the value it is given, so it gets a reference of its own and the map keeps its
  // one.
  return g_variant_ref(found->second);
}

}  // namespace skydrift::test
