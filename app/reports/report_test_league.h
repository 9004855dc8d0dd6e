// A small league for the report tests: the Hawks of the season "1997 Spring" with their stored
// season totals, their players and games, and the Owls beside them, written through the file
// manager into the scratch data folder of the frame's test fixture.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/dictionary/record_buffers.h"
#include "app/forms/form_test_support.h"
#include "platform/runtime/decimal.h"

namespace app::reports::testing {

inline constexpr int32_t kSeason = 1, kHawks = 10, kOwls = 20;

runtime::Decimal Dec(const char* text);

// Each adds one record of the shared buffer after clearing it and letting `fill` set it.
void AddTeam(int32_t team, int32_t season, const char* name,
             const std::function<void(TeamsRecord&)>& fill = {});
void AddPlayer(int32_t team, int32_t player, const char* first, const char* last,
               const std::function<void(RosterRecord&)>& fill = {});
void AddGame(int32_t team, int32_t game, int32_t day, const char* opponent, int runsFor,
             int runsAgainst, const char* type = "League");
// A team of `players` players, each with figures of their own, and its totals.
void AddBigTeam(int32_t team, const char* name, int players);

// The Hawks and the Owls of 1997 Spring; Glo:SeaSysid, Glo:SeaDesc and Glo:TeaSysid set.
void MakeLeague();

}  // namespace app::reports::testing
