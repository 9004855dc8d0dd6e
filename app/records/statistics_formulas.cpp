/*
 * Derives the stored averages, winning percentage, game-line sums and display name from the fields
 * already in a record. The averaging functions widen the counts to 64 bits and pass each quotient
 * through storeQuotient, so rounding, zero divisors and overflow are settled in one place. Nothing
 * is kept between calls and the inputs are not changed, so the counts must be final before the
 * averages are computed.
 */
#include "app/records/statistics_formulas.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/runtime/fixed_string.h"

namespace app {
namespace {

using runtime::Decimal;
using runtime::PackedDecimal;

// numerator / denominator into `field`: 0 for a zero divisor, the field's limit of the right sign
// for a value it cannot hold.
template <int Bytes, int Places>
void storeQuotient(PackedDecimal<Bytes, Places>& field, const Decimal& numerator,
                   const Decimal& denominator) {
  Decimal value =
      Decimal::divide(numerator, denominator, Places).value_or(Decimal::fromUnits(0, Places));
  if (field.set(value)) return;
  Decimal limit = Decimal::largest(Bytes, Places);
  field.set(value.isNegative() ? -limit : limit);
}

// The players' and the teams' records name their figures alike.
template <class Record>
void averagesStep(Record& r, int64_t eraCalc) {
  const int64_t hits = r.HITS, atBats = r.ATBATS;
  // Each cast comes before its multiplication, so 4 * HOMERUNS is formed in 64 bits and cannot
  // wrap at the 32-bit limit.
  const int64_t totalBases = int64_t(r.SINGLES) + 2 * int64_t(r.DOUBLES) + 3 * int64_t(r.TRIPLES) +
                             4 * int64_t(r.HOMERUNS);
  const int64_t chances = int64_t(r.PUTOUTS) + r.ASSISTS;

  storeQuotient(r.BATAVG, hits, atBats);
  storeQuotient(r.SLUGAVG, totalBases, atBats);
  storeQuotient(r.OBPCT, hits + r.BBALLS + r.HITBP, atBats + r.BBALLS + r.HITBP + r.SACFLY);
  storeQuotient(r.FIELDAVG, chances, chances + r.ERRORS);
  // Innings enter as a plain decimal: 3 earned runs with a multiplier of 9 over 6.20 innings give
  // 27 / 6.2 = 4.35.
  storeQuotient(r.ERA, int64_t(r.EARNED) * eraCalc, r.INNINGSPITCHED.value());
}

int32_t heldToLong(int64_t sum) {
  return int32_t(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()));
}

}  // namespace

void computeAverages(RosterRecord& player, int16_t eraCalc) { averagesStep(player, eraCalc); }

void computeAverages(TeamsRecord& team) { averagesStep(team, team.ERACALC); }

void computeWinningPercentage(TeamsRecord& team) {
  const int64_t won = team.GAMESWON;
  storeQuotient(team.WINLOSSPCT, won, won + team.GAMESLOST);
}

void completeGameLine(StatsRecord& line) {
  // Widening the first term widens the whole sum, so INT_MAX singles plus 1 double reaches
  // heldToLong intact and is stored as INT_MAX.
  line.HITS = heldToLong(int64_t(line.SINGLES) + line.DOUBLES + line.TRIPLES + line.HOMERUNS);
  line.SAC = heldToLong(int64_t(line.SACFLY) + line.SACBUNT);
}

std::string playerFullName(std::string_view firstName, std::string_view lastName) {
  std::string name = runtime::clip(firstName) + " " + runtime::clip(lastName);
  if (name.size() > decltype(RosterRecord::FULLNAME)::size())
    name.resize(decltype(RosterRecord::FULLNAME)::size());
  return name;
}

void setFullName(RosterRecord& player) {
  player.FULLNAME = playerFullName(player.FIRSTNAME.text(), player.LASTNAME.text());
}

}  // namespace app
