// The program's window procedures by name, and opening one of them.
//
// Each listed window registers its procedure here under its procedure name (ViewSeasons,
// ViewTeams, ...); the frame's menu items and tool bar buttons open what is registered and stay
// disabled for what is not. The frame reads this registry; no window needs the frame for it.
//
// A window opened through OpenProcedureWindow runs on a thread of its own. A window that enters
// itself in the window list is kept to one copy: asking for it while it is open brings the open
// one to the front. A window that does not enter the list (the active-season window) opens again
// beside the first.
#pragma once

#include <functional>
#include <string_view>

#include "platform/ui/procedure.h"

namespace app {

// Registering a name again replaces its procedure.
void registerProcedure(std::string_view procedureName, runtime::ProcedureFunction procedure);
// Takes a procedure back (a window already open stays open).
void unregisterProcedure(std::string_view procedureName);
bool isRegistered(std::string_view procedureName);
// The procedure registered under the name, or an empty function.
runtime::ProcedureFunction registeredProcedure(std::string_view procedureName);

// Called after every change of the registry while set (the frame enables its items by it); an
// empty function stops the calls.
void watchRegisteredProcedures(std::function<void()> changed);

// Starts `procedure` on a new thread unless a window of that name is in the window list, which
// then comes to the front.
void OpenProcedureWindow(std::string_view procedureName, runtime::ProcedureFunction procedure);

}  // namespace app
