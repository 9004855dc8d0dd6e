/*
 * Collects a season's teams, games and players from the data files and turns them into standings
 * and category leaders. The teams are read first by season, and their numbers then select the
 * games or players, team by team. Each read opens its own handle with its own record, so the
 * shared buffers and file positions of open windows are left alone. A file that cannot be opened
 * yields an empty list, not an error.
 */
#include "app/records/league_records.h"

#include "app/dictionary/dictionary.h"
#include "platform/runtime/files/file_manager.h"

namespace app {

namespace {

// A handle of its own on `file`, reading into `record`.
template <class Record>
struct OwnHandle {
  // Must stay declared before `declaration` and `file`: members are built in this order, and the
  // handle is given this record's address.
  Record record{};
  runtime::FileDeclaration declaration;
  runtime::DataFile file;
  explicit OwnHandle(FileId f) : declaration(Own(f, &record)), file(declaration) { file.open(); }
  static runtime::FileDeclaration Own(FileId f, Record* r) {
    runtime::FileDeclaration d = app::declaration(f);
    d.record = reinterpret_cast<uint8_t*>(r);
    return d;
  }
};

// Every record of `file` whose key `key` begins with `first` (set in the buffer by `hold`),
// in the key's order.
template <class Record, class Hold, class Belongs>
void ReadRun(OwnHandle<Record>& h, int key, Hold hold, Belongs belongs, std::vector<Record>* out) {
  if (!h.file.isOpen()) return;
  // Clearing first leaves the rest of the key empty, so the position falls before the first record
  // of the run.
  h.file.clear();
  hold(h.record);
  if (h.file.setKeyFromValues(key) != 0) return;
  while (h.file.next() == 0 && belongs(h.record)) out->push_back(h.record);
}

}  // namespace

std::vector<TeamsRecord> readSeasonTeams(int32_t season) {
  OwnHandle<TeamsRecord> teams(FileId::Teams);
  std::vector<TeamsRecord> out;
  ReadRun(
      teams, TeaKey::SEANAMEKEY, [&](TeamsRecord& t) { t.SEASYSID = season; },
      [&](const TeamsRecord& t) { return t.SEASYSID == season; }, &out);
  return out;
}

// One handle serves all teams; the result is grouped in the order of `teams`.
std::vector<GamesRecord> readGamesOf(const std::vector<TeamsRecord>& teams) {
  OwnHandle<GamesRecord> games(FileId::Games);
  std::vector<GamesRecord> out;
  for (const TeamsRecord& t : teams)
    ReadRun(
        games, GamKey::TEASYSIDKEY, [&](GamesRecord& g) { g.TEASYSID = t.TEASYSID; },
        [&](const GamesRecord& g) { return g.TEASYSID == t.TEASYSID; }, &out);
  return out;
}

std::vector<RosterRecord> readPlayersOf(const std::vector<TeamsRecord>& teams) {
  OwnHandle<RosterRecord> roster(FileId::Roster);
  std::vector<RosterRecord> out;
  for (const TeamsRecord& t : teams)
    ReadRun(
        roster, RosKey::TEAPLAYERKEY, [&](RosterRecord& p) { p.TEASYSID = t.TEASYSID; },
        [&](const RosterRecord& p) { return p.TEASYSID == t.TEASYSID; }, &out);
  return out;
}

std::vector<StandingsRow> seasonStandings(int32_t season) {
  const std::vector<TeamsRecord> teams = readSeasonTeams(season);
  return standings(teams, readGamesOf(teams));
}

std::vector<CategoryLeaders> seasonLeaders(int32_t season, const LeaderRules& rules) {
  const std::vector<TeamsRecord> teams = readSeasonTeams(season);
  const std::vector<RosterRecord> players = readPlayersOf(teams);
  std::vector<CategoryLeaders> out;
  // Every category gets an entry, even in a season without teams.
  for (LeaderCategory c : kLeaderCategories) out.push_back({c, leaders(c, players, teams, rules)});
  return out;
}

}  // namespace app
