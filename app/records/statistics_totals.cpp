#include "app/records/statistics_totals.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <map>
#include <string_view>

#include "app/dictionary/dictionary.h"
#include "app/forms/batch_process.h"
#include "app/records/statistics_formulas.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "platform/runtime/files/file_manager.h"
#include "platform/runtime/files/parent_child_view.h"
#include "platform/runtime/files/view.h"

namespace app {

namespace {

using runtime::DataFile;

// The locks of another station's recount are awaited this long before the write gives up.
constexpr int kLockWaitSeconds = 2;

// The figures of a record run from its first counting field to its end.
template <class Record>
constexpr size_t kFiguresAt = 0;
template <>
constexpr size_t kFiguresAt<RosterRecord> = offsetof(RosterRecord, HITS);
template <>
constexpr size_t kFiguresAt<TeamsRecord> = offsetof(TeamsRecord, HITS);
static_assert(offsetof(RosterRecord, NODECISION) + sizeof(int32_t) == sizeof(RosterRecord));
static_assert(offsetof(TeamsRecord, WALKS) + sizeof(int32_t) == sizeof(TeamsRecord));

int32_t held(int64_t sum) {
  return int32_t(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()));
}

template <int Bytes, int Places>
void addDecimal(runtime::PackedDecimal<Bytes, Places>& to, const runtime::Decimal& v) {
  runtime::Decimal sum = to.value() + v;
  if (to.set(sum)) return;
  runtime::Decimal limit = runtime::Decimal::largest(Bytes, Places);
  to.set(sum.isNegative() ? -limit : limit);
}

// The figures a game line adds into its player and a player into his team, alike by name.
#define ADD(field) to.field = held(int64_t(to.field) + from.field)
template <class To, class From>
void addFigures(To& to, const From& from) {
  ADD(HITS), ADD(ATBATS), ADD(SINGLES), ADD(DOUBLES), ADD(TRIPLES), ADD(HOMERUNS), ADD(BBALLS);
  ADD(HITBP), ADD(FIELDCHOICE), ADD(ROE), ADD(STRIKEOUTS), ADD(SACFLY), ADD(SACBUNT), ADD(SAC);
  ADD(RBI);
  addDecimal(to.INNINGSPITCHED, from.INNINGSPITCHED.value());
  ADD(UNEARNED), ADD(EARNED), ADD(HITSALLOWED), ADD(HRUNS), ADD(SO), ADD(WALKS), ADD(INTWALKS);
  // HITBATSMAN / HITBATSMEN: by the caller.
  ADD(WILDPITCH), ADD(BALKS);
  ADD(STOLENBASES), ADD(CSTEALING), ADD(RUNS), ADD(PICKEDOFF), ADD(PUTOUTS), ADD(ASSISTS);
  ADD(ERRORS), ADD(DOUBLEPLAYS), ADD(TRIPLEPLAYS);
}
#undef ADD

bool isDecision(const runtime::FixedString<11>& decision, std::string_view text) {
  return decision.clipped() == text;
}

int32_t idOf(const RosterRecord& r) { return r.PLASYSID; }
int32_t idOf(const TeamsRecord& r) { return r.TEASYSID; }
void setId(RosterRecord& r, int32_t id) { r.PLASYSID = id; }
void setId(TeamsRecord& r, int32_t id) { r.TEASYSID = id; }

// A data file of the run's own: the file's declaration over a record buffer of its own, so
// that the windows' record buffers and current records stay as they are.
runtime::FileDeclaration withRecord(FileId id, void* record) {
  runtime::FileDeclaration d = declaration(id);
  d.record = static_cast<uint8_t*>(record);
  return d;
}

template <class Record>
struct OwnFile {
  explicit OwnFile(FileId id) : file(withRecord(id, &record)) {}
  Record record{};
  DataFile file;
};

// One file's recount: each record's figures, staged by the clearing and the totalling.
template <class Record>
struct Recount {
  std::map<int32_t, Record> staged;
  bool cleared = false;  // the clearing reached the end of its rows

  // The staged record of the record just read, cleared when it has none yet (a record added
  // since the clearing passed).
  Record& of(const Record& read) {
    if (last_ && idOf(*last_) == idOf(read)) return *last_;  // the rows of one record run together
    auto [it, added] = staged.try_emplace(idOf(read), read);
    if (added) ClearFigures(it->second);
    return *(last_ = &it->second);
  }
  Record* last_ = nullptr;

  // Every staged record's figures into the stored record, in one transaction, each record once
  // and only where they changed; a record deleted meanwhile is passed by. False, with every
  // record as it was and the error that stopped it as the last error, when it cannot be done.
  bool write(OwnFile<Record>& f, int idKey) const {
    if (staged.empty()) return true;
    if (runtime::beginTransaction({&f.file}, kLockWaitSeconds)) return false;
    auto* image = reinterpret_cast<uint8_t*>(&f.record) + kFiguresAt<Record>;
    constexpr size_t size = sizeof(Record) - kFiguresAt<Record>;
    for (const auto& [id, figures] : staged) {
      f.file.clear();
      setId(f.record, id);
      int rc = f.file.fetch(idKey);
      if (rc == runtime::ErrorCode::RecordNotFound) continue;
      if (rc == 0) {
        const auto* from = reinterpret_cast<const uint8_t*>(&figures) + kFiguresAt<Record>;
        if (std::memcmp(image, from, size) == 0) continue;
        std::memcpy(image, from, size);
        rc = f.file.rewrite();
      }
      if (rc) {
        const runtime::ErrorInfo why = f.file.lastError();
        runtime::rollbackTransaction();
        runtime::setLastFileError(why);
        return false;
      }
    }
    return runtime::commitTransaction() == 0;
  }
};

struct Side {
  FileId file;
  int idKey;
  const char* clearingTitle;
};
constexpr Side kPlayers{FileId::Roster, RosKey::PLASYSIDKEY, "Clearing Player Stats"};
constexpr Side kTeams{FileId::Teams, TeaKey::TEASYSIDKEY, "Clearing Team Stats"};

// The clearing run of a recount: every record of the file in its identifier's order, its
// figures staged as 0. Alone (`writes`), it writes them at its end.
template <class Record>
runtime::Procedure Clearing(Recount<Record>& recount, Side side, bool writes) {
  OwnFile<Record> own(side.file);
  runtime::View rows(own.file, side.idKey);
  rows.skipPositions();
  forms::BatchDefinition d;
  d.title = side.clearingTitle;
  d.files = {side.file};
  d.fileName = displayName(side.file);
  d.send = [&](std::string_view text) { own.file.send(text); };
  d.start = [&] {
    own.file.open();
    return own.file.records();
  };
  d.open = [&] { return rows.open(); };
  d.next = [&] { return rows.next(); };
  d.step = [&] {
    Record& staged = recount.staged[idOf(own.record)] = own.record;
    ClearFigures(staged);
    return true;
  };
  d.rowsEnded = [&] {
    recount.cleared = true;
    return !writes || recount.write(own, side.idKey);
  };
  co_await forms::RunBatch(std::move(d));
}

}  // namespace

void ClearFigures(RosterRecord& player) {
  std::memset(reinterpret_cast<uint8_t*>(&player) + kFiguresAt<RosterRecord>, 0,
              sizeof player - kFiguresAt<RosterRecord>);
}

void ClearFigures(TeamsRecord& team) {
  std::memset(reinterpret_cast<uint8_t*>(&team) + kFiguresAt<TeamsRecord>, 0,
              sizeof team - kFiguresAt<TeamsRecord>);
}

void AddGameLine(RosterRecord& player, const StatsRecord& line, int16_t eraCalc) {
  addFigures(player, line);
  player.HITBATSMAN = held(int64_t(player.HITBATSMAN) + line.HITBATSMAN);
  if (isDecision(line.DECISION, "Win"))
    player.WINS = held(int64_t(player.WINS) + 1);
  else if (isDecision(line.DECISION, "Loss"))
    player.LOSSES = held(int64_t(player.LOSSES) + 1);
  else if (isDecision(line.DECISION, "Save"))
    player.SAVES = held(int64_t(player.SAVES) + 1);
  else if (isDecision(line.DECISION, "No Decision"))
    player.NODECISION = held(int64_t(player.NODECISION) + 1);
  computeAverages(player, eraCalc);
}

void AddPlayerTotals(TeamsRecord& team, const RosterRecord& player) {
  addFigures(team, player);
  team.HITBATSMEN = held(int64_t(team.HITBATSMEN) + player.HITBATSMAN);
  computeAverages(team);
}

runtime::Procedure ClearPlyrStats() {
  Recount<RosterRecord> players;
  co_await Clearing(players, kPlayers, true);
}

runtime::Procedure ClrTeamStats() {
  Recount<TeamsRecord> teams;
  co_await Clearing(teams, kTeams, true);
}

runtime::Procedure TotalPlyrStats() {
  // The files stay in use from the clearing to the write, so their pages are read once.
  FileUse files{FileId::Roster, FileId::Stats, FileId::Teams};
  Recount<RosterRecord> players;
  co_await Clearing(players, kPlayers, false);
  if (!players.cleared) {
    // The recount was given up: nothing of it is written.
    Glo.Response = Resp::Cancelled;
    co_return;
  }
  // Every player in identifier order with each of his per-game lines, and his team.
  OwnFile<RosterRecord> roster(FileId::Roster);
  OwnFile<StatsRecord> stats(FileId::Stats);
  OwnFile<TeamsRecord> teams(FileId::Teams);
  runtime::ParentChildView rows(roster.file, RosKey::PLASYSIDKEY, "ROS:PLASYSID", stats.file,
                                StsKey::PLASYSIDKEY);
  rows.lookup(teams.file, "ROS:TEASYSID", TeaKey::TEASYSIDKEY);
  forms::BatchDefinition d;
  d.title = "Updating Player Stats";
  d.files = {FileId::Roster, FileId::Stats, FileId::Teams};
  d.fileName = displayName(FileId::Roster);
  d.send = [&](std::string_view text) {
    roster.file.send(text);
    teams.file.send(text);
  };
  // The rows are the per-game lines: progress goes by them.
  d.start = [&] {
    roster.file.open();
    stats.file.open();
    teams.file.open();
    return stats.file.records();
  };
  d.open = [&] { return rows.open(); };
  d.next = [&] { return rows.next(); };
  d.step = [&] {
    AddGameLine(players.of(roster.record), stats.record, teams.record.ERACALC);
    return true;
  };
  d.rowsEnded = [&] { return players.write(roster, RosKey::PLASYSIDKEY); };
  co_await forms::RunBatch(std::move(d));
}

runtime::Procedure TotlTeamStats() {
  FileUse files{FileId::Roster, FileId::Teams};
  Recount<TeamsRecord> teamTotals;
  co_await Clearing(teamTotals, kTeams, false);
  if (!teamTotals.cleared) {
    Glo.Response = Resp::Cancelled;
    co_return;
  }
  // Every team in identifier order with each of its players, by last and first name.
  OwnFile<TeamsRecord> teams(FileId::Teams);
  OwnFile<RosterRecord> roster(FileId::Roster);
  runtime::ParentChildView rows(teams.file, TeaKey::TEASYSIDKEY, "TEA:TEASYSID", roster.file,
                                RosKey::TEAPLAYERKEY);
  forms::BatchDefinition d;
  d.title = "Updating Team Stats";
  d.files = {FileId::Roster, FileId::Teams};
  d.fileName = displayName(FileId::Teams);
  d.send = [&](std::string_view text) { teams.file.send(text); };
  // The rows are the players: progress goes by them.
  d.start = [&] {
    teams.file.open();
    roster.file.open();
    return roster.file.records();
  };
  d.open = [&] { return rows.open(); };
  d.next = [&] { return rows.next(); };
  d.step = [&] {
    AddPlayerTotals(teamTotals.of(teams.record), roster.record);
    return true;
  };
  d.rowsEnded = [&] { return teamTotals.write(teams, TeaKey::TEASYSIDKEY); };
  co_await forms::RunBatch(std::move(d));
}

}  // namespace app
