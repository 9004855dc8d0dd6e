/*
 * Builds a tabbed window of ranked lists and fills it from computed season leaders.
 * LeadersWindowDesc lays out the controls, LeadersBrowse wraps them in a definition, and
 * LeadersListWindow runs that definition, refilling every list on opening and on each gain of
 * focus. Tabs, lists and results are tied together only by position: index c picks the label in
 * kTabs, the title in kLeaderCategories, the control numbers and the entry of seasonLeaders.
 */
#include "app/browse/view_leaders.h"

#include "app/forms/form_controls.h"
#include "app/records/league_records.h"
#include "app/shell/globals.h"
#include "app/shell/procedures.h"
#include "platform/ui/window.h"

namespace app {

using runtime::ControlDesc;
using runtime::ControlType;
using runtime::Value;
using namespace LeadersWindow;

namespace {

// Each tab's label and its figure's column heading. The mnemonics keep clear of the frame's
// menus (File, Edit, Window, Reports, Help), which an MDI window shares.
struct CategoryTab {
  const char* label;
  const char* figure;
};
constexpr CategoryTab kTabs[] = {{"&Batting Average", "AVG"},
                                 {"Home R&uns", "HR"},
                                 {"RB&I", "RBI"},
                                 {"ER&A", "ERA"},
                                 {"&Strikeouts", "SO"}};
// Checks the count only; a reordering of one array must be made in the other by hand, or labels
// and titles part.
static_assert(std::size(kTabs) == std::size(kLeaderCategories));

// The rows stack from these: the sheet ends at 4 + 158 = 162, the rule text runs from 166 to 176,
// and the buttons start at 182.
constexpr int kWidth = 292, kSheetHeight = 158, kButtonTop = 182;

runtime::WindowDesc LeadersWindowDesc() {
  runtime::WindowDesc d = browse::ListWindowDesc("League Leaders", {0, 0, kWidth, kButtonTop + 20});
  d.controls.push_back(
      forms::Control(Sheet, ControlType::Sheet, "", {4, 4, kWidth - 8, kSheetHeight}));
  for (int c = 0; c < int(std::size(kTabs)); ++c) {
    d.controls.push_back(forms::Control(TabOf(c), ControlType::Tab, kTabs[c].label, {}, {}, Sheet));
    const std::string title = leaderCategoryTitle(kLeaderCategories[c]);
    // The format's four columns must keep the order of the four values fill() puts in each row.
    d.controls.push_back(browse::ListControl(
        ListOf(c), {10, 24, kWidth - 20, kSheetHeight - 26},
        std::string("26R(4)|~Rank~C(0)@s4@104L(2)|~Player~C(0)@s30@84L(2)|~Team~C(0)@s25@"
                    "36R(4)~") +
            kTabs[c].figure + "~C(0)@s6@",
        title + " leaders", TabOf(c)));
  }
  d.controls.push_back(
      forms::Control(Rule, ControlType::Prompt, "", {6, kSheetHeight + 8, kWidth - 12, 10}));
  ControlDesc print = browse::ListButton(Print, "&Print", {kWidth - 172, kButtonTop, 52, 15},
                                         "Print the League Leaders", "Print");
  // Decided as the description is built, once per window object, so a report registered later
  // enables the button only at the next opening.
  print.disabled = !isRegistered("LeagueLeadersRpt");
  d.controls.push_back(print);
  browse::AddHelpAndClose(d, Help, {kWidth - 116, kButtonTop, 52, 15}, Close,
                          {kWidth - 60, kButtonTop, 52, 15}, "Close this Window");
  return d;
}

constexpr const char* kIniFile = "PLATEBOX.INI";

// "To qualify: 2 at bats and 1 inning pitched a team game".
std::string RuleText(const LeaderRules& rules) {
  const std::string atBats = rules.atBatsPerGame.toString();
  const std::string innings = rules.inningsPerGame.toString();
  // The singular depends on the exact text "1"; 1.5 gives "1.5 at bats".
  return "To qualify: " + atBats + (atBats == "1" ? " at bat" : " at bats") + " and " + innings +
         (innings == "1" ? " inning" : " innings") + " pitched a team game";
}

class LeadersListWindow : public browse::ListWindow {
 public:
  LeadersListWindow() : ListWindow(LeadersBrowse()) {}

 protected:
  void opened() override { fill(); }
  void gainedFocus() override { fill(); }
  QCoro::Task<bool> handle(const runtime::Event& e) override {
    if (!e.accepted(Print)) co_return false;
    startReport("LeagueLeadersRpt");
    co_return true;
  }

 private:
  // Every tab's lines afresh from the stored season totals.
  void fill() {
    // Read anew on each fill, and used for both the text and the ranking, so the two agree.
    const LeaderRules rules = leaderRulesFrom(kIniFile);
    window().setText(Rule, RuleText(rules));
    const std::vector<CategoryLeaders> all = seasonLeaders(Glo.SeaSysid, rules);
    for (size_t c = 0; c < all.size(); ++c) {
      std::vector<std::vector<Value>> rows;
      for (const LeaderRow& r : all[c].rows)
        rows.push_back(
            {Value(std::to_string(r.rank)), Value(r.player), Value(r.team), Value(r.figure)});
      // An empty category still gets one line, its message in the player column, the widest.
      if (rows.empty())
        rows.push_back({Value(std::string()), Value(std::string("No player qualifies.")),
                        Value(std::string()), Value(std::string())});
      window().setRows(ListOf(int(c)), std::move(rows));
    }
  }
};

}  // namespace

browse::BrowseDefinition LeadersBrowse() {
  browse::BrowseDefinition b;
  b.procedure = "ViewLeaders";
  b.caption = "View league leaders";
  b.helpTopic = "~League_Leaders";
  b.layoutStamp = "712720103001";
  // Close has the highest control number, 15, so it doubles as the count; a control numbered after
  // it would need this changed.
  b.layoutControls = Close;
  b.closeButton = Close;
  b.helpButton = Help;
  b.files = {FileId::Teams, FileId::Roster};
  b.window = LeadersWindowDesc();
  b.focusOnOpen = ListOf(0);
  return b;
}

// The temporary window object lives until the awaited run() finishes.
runtime::Procedure ViewLeaders() { co_await LeadersListWindow().run(); }

void registerLeadersWindow() {
  registerProcedure("ViewLeaders", [] { return ViewLeaders(); });
}

}  // namespace app
