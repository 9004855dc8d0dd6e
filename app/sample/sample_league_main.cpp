// sample-league DIR [--seasons N] [--teams N] [--players N] [--games N] [--seed S]
//
// Makes a sample league in DIR, a folder without data files, and says what it wrote.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/sample/sample_league.h"
#include "platform/runtime/files/driver_services.h"

namespace {

// Options are parsed into a LeagueSize and checked; only then is the storage driver registered and
// the league written, and each stage returns at once when it fails. Status 2 means the command
// line or a size was refused, before the driver is touched; 1 means the driver or the writing
// failed; 0 is success or requested help. Refusals go to standard error, so standard output
// carries just the summary or the help.
constexpr const char* kUsage =
    "usage: sample-league DIR [--seasons N] [--teams N] [--players N] [--games N] [--seed S]\n"
    "Writes a sample league into DIR, a folder without data files: N seasons (2) of N teams (6)\n"
    "with N players each (14), every team playing N games (20) a season, with every player's\n"
    "figures in every game. The same options and seed S (1) give the same league. The season\n"
    "totals are counted by the program's statistics window.\n";

// Digits alone are accepted, so a sign, a space or empty text is refused and `out` stays as it
// was. Ten digits at most keep v below 10,000,000,000, which a long long holds without overflow.
bool wholeNumber(std::string_view text, long long* out) {
  if (text.empty() || text.size() > 10) return false;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  app::LeagueSize size;
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    long long value = 0;
    int* fields[] = {&size.seasons, &size.teams, &size.players, &size.games};
    // The first four names match `fields` by position and must stay in step with it. --seed comes
    // last without an entry there because it is unsigned: index 4 is past the end of `fields` and
    // takes the other branch.
    const std::string_view names[] = {"--seasons", "--teams", "--players", "--games", "--seed"};
    size_t which = std::size(names);
    for (size_t k = 0; k < std::size(names); ++k)
      if (arg == names[k]) which = k;
    if (which < std::size(names)) {
      // The upper limit is the largest uint32_t, so a seed is stored without loss.
      if (i + 1 >= argc || !wholeNumber(argv[i + 1], &value) || value > 4294967295LL) {
        std::fprintf(stderr, "sample-league: %s needs a whole number.\n", argv[i]);
        return 2;
      }
      ++i;
      // A count such as 4294967295 would not fit an int. Capped at 1000000 it stays positive and
      // large for checkLeagueSize to judge.
      if (which < std::size(fields)) {
        *fields[which] = value > 1000000 ? 1000000 : int(value);
      } else {
        size.seed = uint32_t(value);
      }
    } else if (arg.starts_with("-") || !folder.empty()) {
      std::fprintf(stderr, "sample-league: %s is not understood.\n%s", argv[i], kUsage);
      return 2;
    } else {
      folder = std::string(arg);
    }
  }
  if (folder.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string error;
  if (!app::checkLeagueSize(size, &error)) {
    std::fprintf(stderr, "sample-league: %s\n", error.c_str());
    return 2;
  }
  if (runtime::registerDriver() != 0) {
    std::fputs("sample-league: the storage engine could not be registered.\n", stderr);
    return 1;
  }
  app::LeagueCounts counts;
  if (!app::makeSampleLeague(folder, size, &counts, &error)) {
    std::fprintf(stderr, "sample-league: %s\n", error.c_str());
    return 1;
  }
  std::printf(
      "sample-league: %s holds %d seasons, %d teams, %d players, %d games and %d game lines.\n",
      folder.c_str(), counts.seasons, counts.teams, counts.players, counts.games, counts.lines);
  return 0;
}
