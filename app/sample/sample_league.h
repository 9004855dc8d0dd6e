// A sample league: seasons, teams, players, games and every player's figures in every game,
// written into the six data files of an empty folder through the program's own dictionary and
// file manager, so that a person (or a benchmark) has a plausible season to look at.
//
// The figures add up as real ones do: hits never exceed at bats, singles + doubles + triples +
// home runs are the hits, batting averages gather around .250, a game's runs are the runs its
// batters scored, every run a pitcher allowed is charged to the pitchers of the other side, and
// each decided game has exactly one winning and one losing pitcher. The teams' won/lost records
// follow their games, as the game form keeps them. The season totals of players and teams are
// left at zero: the statistics window counts them from the game lines when it opens.
//
// The same size and seed always give the same league.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace app {

struct LeagueSize {
  int seasons = 2;
  int teams = 6;     // per season
  int players = 14;  // per team
  int games = 20;    // per team and season
  uint32_t seed = 1;
};

struct LeagueCounts {
  int32_t seasons = 0, teams = 0, players = 0, games = 0, lines = 0;
};

// What a size may be; `error` says what is wrong in the program's words.
bool checkLeagueSize(const LeagueSize& size, std::string* error);

// Writes the league into `folder` (created when missing). Refuses, and writes nothing, when the
// folder already holds one of the six data files. On failure the data files it created are
// removed again and `error` names the file and the engine's message. The current directory is
// the same afterwards.
bool makeSampleLeague(const std::filesystem::path& folder, const LeagueSize& size,
                      LeagueCounts* counts, std::string* error);

}  // namespace app
