// The figures the program derives from others: the five averages of a player and of a team,
// a team's winning percentage, the two sums of a per-game line, and a player's display name.
// The totalling processes, the game form, the per-game form and the roster form store what these
// compute; lists and reports only show the stored results.
//
// Rounding: every quotient is formed in exact decimal arithmetic and rounded once, half away
// from zero, to the places of the field it is stored in (runtime::Decimal::divide): 3 hits in 7
// at bats give 0.4285... -> 0.429, 45 / 7 = 6.428... -> an ERA of 6.43, 15 / 16 = 0.9375 -> 0.938,
// 2 / 3 -> 0.667. No figure passes through floating point.
//
// A quotient whose divisor is 0 is stored as 0 (no at bats: batting average 0). A quotient too
// large for its field, such as an ERA of 1000 or more from many earned runs in a fraction of an
// inning, is stored as the largest value the field holds (999.99 for an ERA, 99.999 for an
// average), so that a totalling run goes on.
//
// Sums and products of counting fields are exact: they are formed in 64 bits, where no stored
// LONG can overflow them.
#pragma once

#include <string>
#include <string_view>

#include "app/dictionary/record_buffers.h"

namespace app {

// The averages step, in this order: batting average HITS / ATBATS; slugging average (SINGLES +
// 2 DOUBLES + 3 TRIPLES + 4 HOMERUNS) / ATBATS; on-base percentage (HITS + BBALLS + HITBP) /
// (ATBATS + BBALLS + HITBP + SACFLY), the batter's own bases on balls counted in both terms
// (WALKS, the walks a pitcher gave up, takes no part); fielding average
// (PUTOUTS + ASSISTS) / (PUTOUTS + ASSISTS + ERRORS); earned run average (EARNED x eraCalc) /
// INNINGSPITCHED. BATAVG, SLUGAVG, OBPCT and FIELDAVG get 3 places, ERA 2.
//
// A player's eraCalc is TEA:ERACALC of his team (the TEAMS record of ROS:TEASYSID); a team uses
// its own.
void computeAverages(RosterRecord& player, int16_t eraCalc);
void computeAverages(TeamsRecord& team);

// TEA:WINLOSSPCT = GAMESWON / (GAMESWON + GAMESLOST), 3 places. Ties and games played take no
// part in it.
void computeWinningPercentage(TeamsRecord& team);

// A per-game line as it is saved: STS:HITS = SINGLES + DOUBLES + TRIPLES + HOMERUNS and
// STS:SAC = SACFLY + SACBUNT (a sum beyond the LONG range is held at its limit). The line's
// five averages are left as they are.
void completeGameLine(StatsRecord& line);

// The player's name as lists and reports show it: the first name without trailing blanks, one
// blank, the last name without trailing blanks, cut to 30 characters. An empty first name leaves
// a leading blank. The middle initial is not part of it.
std::string playerFullName(std::string_view firstName, std::string_view lastName);
// ROS:FULLNAME from ROS:FIRSTNAME and ROS:LASTNAME, padded with blanks.
void setFullName(RosterRecord& player);

}  // namespace app
