/*
 * Keeps one shared connection per bus and makes it in the background. bus() looks at the bus's
 * Slot under its mutex, starts attempt() on a detached thread when a connection is due, and waits
 * on `settled` for a limited time; attempt() stores the outcome under the same mutex and wakes the
 * waiters. The remaining functions get their connection from bus() and pass the question on to
 * linux_common.
 */
#include "platform/linux/facts/dbus.hpp"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace skydrift::linux_facts {

using linux_common::GObjectPtr;
using linux_common::GVariantPtr;
using linux_common::share;

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kDeadline = std::chrono::milliseconds(1000);
constexpr auto kRetryAfter = std::chrono::seconds(10);

// One bus: its connection, or the last failure and when to try again. A change of the bus's
// address starts afresh.
struct Slot {
  std::mutex mutex;
  std::condition_variable settled;
  std::string address;
  GObjectPtr<GDBusConnection> connection;
  std::string error;
  bool connecting = false;
  Clock::time_point waited_until{};  // callers wait for the first attempt until then
  Clock::time_point retry_at{};
};

// Static storage keeps a slot valid for the detached thread after bus() has returned. Any type but
// the system bus gets the session slot.
Slot& slot_of(GBusType type) {
  static Slot system, session;
  return type == G_BUS_TYPE_SYSTEM ? system : session;
}

void attempt(Slot& slot, const std::string& address) {
  // Connects before taking the mutex, so callers can still read the slot meanwhile.
  auto made = linux_common::connect_bus(address, kDeadline);
  std::lock_guard lock(slot.mutex);
  slot.connecting = false;
  // Counted from the end of the attempt, and set on success too: one that ends at second 1 allows
  // the next from second 11, even if its connection closes earlier.
  slot.retry_at = Clock::now() + kRetryAfter;
  // The address may have changed during the attempt; a result for the old one is dropped.
  if (address == slot.address) {
    if (made) {
      slot.connection = std::move(*made);
    } else {
      slot.error = made.error();
    }
  }
  slot.settled.notify_all();
}

}  // namespace

std::expected<GObjectPtr<GDBusConnection>, std::string> bus(GBusType type) {
  auto address = linux_common::bus_address(type);
  if (!address) return std::unexpected(address.error());
  Slot& slot = slot_of(type);
  std::unique_lock lock(slot.mutex);
  if (slot.address != *address) {
    slot.address = *address;
    slot.connection.reset();
    slot.error.clear();
    slot.retry_at = {};
    // 1100 ms from now: the connect deadline plus a margin for storing the result. Only a new
    // address moves this limit, so later calls find it past and do not wait.
    slot.waited_until = Clock::now() + kDeadline + std::chrono::milliseconds(100);
  }
  if (slot.connection && g_dbus_connection_is_closed(slot.connection.get())) {
    slot.connection.reset();
    slot.error = "the bus connection closed";
  }
  if (!slot.connection && !slot.connecting && Clock::now() >= slot.retry_at) {
    // Set under the mutex before the thread starts, so a slot has one attempt at a time.
    slot.connecting = true;
    try {
      std::thread(attempt, std::ref(slot), *address).detach();
    } catch (const std::system_error& error) {
      // No thread will clear the flag in this case; left set, it would block every later attempt.
      slot.connecting = false;
      slot.error = error.code().message();
    }
  }
  slot.settled.wait_until(lock, slot.waited_until, [&] { return !slot.connecting; });
  if (slot.connection) return share(slot.connection.get());
  // No error stored means that the first attempt for this address is still running.
  if (slot.error.empty()) return std::unexpected("no answer from " + *address + " yet");
  return std::unexpected(slot.error);
}

std::expected<GVariantPtr, std::string> call(GBusType type, const DBusTarget& target,
                                             const char* method, GVariant* parameters,
                                             const char* reply_type) {
  // Takes ownership of floating parameters first, so they are freed even when there is no
  // connection.
  GVariantPtr owned(parameters != nullptr ? g_variant_ref_sink(parameters) : nullptr);
  auto connection = bus(type);
  if (!connection) return std::unexpected(connection.error());
  return linux_common::call(connection->get(), target, method, owned.get(), reply_type);
}

std::expected<GVariantPtr, std::string> get_property(GBusType type, const DBusTarget& target,
                                                     const char* property) {
  auto connection = bus(type);
  if (!connection) return std::unexpected(connection.error());
  return linux_common::get_property(connection->get(), target, property);
}

bool name_has_owner(GBusType type, const char* name) {
  auto connection = bus(type);
  return connection && linux_common::name_has_owner(connection->get(), name);
}

}  // namespace skydrift::linux_facts
