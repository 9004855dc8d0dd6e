// The selected team: the team the roster, games and report windows follow. It lives in
// Glo:TeaSysid while the program runs and in CFG:TEASYSID of the one CONFIG record, from which
// the next start reads it.
#pragma once

#include <cstdint>

namespace app {

// Makes `team` the selected team: Glo:TeaSysid, then CFG:TEASYSID of the first CONFIG record,
// rewritten. A CONFIG record that cannot be read or rewritten (none yet: no season was ever
// made active) is not reported; the choice then lasts until the program ends. The CONFIG
// buffer keeps what another window may be editing in it, with the new team.
void StoreSelectedTeam(int32_t team);

// Whether TEAMS holds a team with that identifier. The TEAMS record buffer is left as it was.
bool TeamExists(int32_t team);

}  // namespace app
