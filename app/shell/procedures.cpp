/*
 * Keeps one process-wide map from procedure name to function, with a single callback told of
 * changes, and opens procedure windows. Registering and unregistering alter the map first and then
 * run the callback, so it sees the new state. OpenProcedureWindow doesn't consult the map: it
 * starts the function it is given, using the name only to search the window list.
 */
#include "app/shell/procedures.h"

#include <map>
#include <string>
#include <utility>

#include "platform/ui/event.h"
#include "platform/windowlist/window_list.h"

namespace app {

namespace {

// The stack of a window procedure's thread.
constexpr int32_t kThreadStack = 30000;

struct Registry {
  // The transparent comparator lets a string_view be looked up without building a string.
  std::map<std::string, runtime::ProcedureFunction, std::less<>> procedures;
  std::function<void()> changed;

  void tell() const {
    if (changed) changed();
  }
};

Registry& registry() {
  // Built on first use, so a registration made during static initialisation finds it ready.
  static Registry r;
  return r;
}

}  // namespace

void registerProcedure(std::string_view procedureName, runtime::ProcedureFunction procedure) {
  registry().procedures.insert_or_assign(std::string(procedureName), std::move(procedure));
  registry().tell();
}

void unregisterProcedure(std::string_view procedureName) {
  auto& procedures = registry().procedures;
  if (auto it = procedures.find(procedureName); it != procedures.end()) procedures.erase(it);
  // Runs even when the name was not registered.
  registry().tell();
}

bool isRegistered(std::string_view procedureName) {
  return registry().procedures.contains(procedureName);
}

runtime::ProcedureFunction registeredProcedure(std::string_view procedureName) {
  const auto& procedures = registry().procedures;
  auto it = procedures.find(procedureName);
  // Returns a copy, which stays callable after the name is unregistered.
  return it == procedures.end() ? runtime::ProcedureFunction() : it->second;
}

void watchRegisteredProcedures(std::function<void()> changed) {
  // There is one slot, so a second watcher replaces the first; setting it makes no call.
  registry().changed = std::move(changed);
}

void OpenProcedureWindow(std::string_view procedureName, runtime::ProcedureFunction procedure) {
  // The frame's window-list query buffer.
  static runtime::WindowListQueue queue;
  // The queue outlives each call, so entries of the previous search are dropped before front() is
  // read.
  queue.clear();
  int32_t n = runtime::FindProcedureWindows(queue, {}, {}, procedureName);
  if (n < 1) {
    runtime::Start(std::move(procedure), kThreadStack);
    return;
  }
  // A window that no longer answers loses the notification; nothing opens then.
  runtime::PostToThread(queue.front().thread, runtime::EventCode::ComeToFront);
}

}  // namespace app
