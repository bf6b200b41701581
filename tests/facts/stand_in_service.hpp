// A stand-in D-Bus service for tests: one name on a bus, objects with methods and properties
// answered by plain functions, served by a thread with its own main context.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace skydrift::testing {

class StandInService {
 public:
  // Returns the reply tuple (or null for an error reply) for a method's parameters.
  using Method = std::function<GVariant*(GVariant* parameters)>;

  struct Object {
    std::string path;
    std::string introspection_xml;  // one <node> with the interface
    std::map<std::string, Method> methods;
    std::map<std::string, std::function<GVariant*()>> properties;
  };

  // Connects to the bus at `address` (G_BUS_TYPE_SESSION or _SYSTEM's address), serves the
  // objects and owns `name`. Check ok().
  StandInService(GBusType bus, std::string name, std::vector<Object> objects);
  ~StandInService();
  StandInService(const StandInService&) = delete;
  StandInService& operator=(const StandInService&) = delete;

  bool ok() const { return ok_; }

 private:
  struct Served;
  void run();

  std::string name_;
  std::vector<Object> objects_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  std::vector<std::unique_ptr<Served>> served_;
  std::vector<guint> registrations_;
  bool ok_ = false;
  std::thread thread_;
};

}  // namespace skydrift::testing
