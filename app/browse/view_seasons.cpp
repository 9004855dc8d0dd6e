#include "app/browse/view_seasons.h"

#include "app/dictionary/dictionary.h"
#include "app/records/season_forms.h"
#include "app/shell/globals.h"
#include "app/shell/procedures.h"

namespace app {

namespace {

runtime::WindowDesc SeasonsWindow() {
  using namespace SeasonsList;
  runtime::WindowDesc d = browse::ListWindowDesc("Season Information", {0, 0, 206, 124});
  d.controls.push_back(
      browse::ListControl(List, {4, 4, 140, 116}, "120L(2)@s30@", "Viewing seasons"));
  browse::AddButtonColumn(d,
                          {Add, Change, Delete, "Add New Season", "Change Highlighted Season",
                           "Delete Highlighted Season"},
                          150, 4, Help, Close, 105, "Close Season File");
  return d;
}

}  // namespace

browse::BrowseDefinition SeasonsBrowse() {
  using namespace SeasonsList;
  browse::BrowseDefinition b;
  b.procedure = "ViewSeasons";
  b.caption = "View season file";
  b.helpTopic = "~Season_Information";
  b.layoutStamp = "712803305614";
  b.layoutControls = 6;
  b.closeButton = Close;
  b.helpButton = Help;
  b.files = {FileId::Config, FileId::Season};
  b.window = SeasonsWindow();
  browse::ListDefinition l;
  l.file = FileId::Season;
  l.key = SeaKey::DESCKEY;
  l.stopOptions = browse::StopOptions::Letters;
  l.shown = {"SEA:FULLDESC"};
  l.carried = {"SEA:SEASYSID", "SEA:YEAR", "SEA:DESCRIPTION"};
  // The list asks for an active season itself, once per opening (SeasonsListWindow).
  l.updateForm = [] { return UpdateSeasons(false); };
  l.mark = browse::ListDefinition::Mark{"SEA:SEASYSID", browse::GlobalVariable(Glo.SeaSysid),
                                        " (active)", 30};
  l.list = List, l.add = Add, l.change = Change, l.remove = Delete;
  l.fileName = "Season";
  b.lists = {l};
  return b;
}

namespace {

// The seasons list: after the first Add, Change or Delete of an opening that leaves no season
// active, it asks once whether to set the active season now; its mark follows the answer.
class SeasonsListWindow : public browse::ListWindow {
 public:
  SeasonsListWindow() : ListWindow(SeasonsBrowse()) {}

 protected:
  runtime::Procedure afterButton(browse::BrowseList&, int) override {
    if (offered_ || Glo.SeaSysid > 0) co_return;
    offered_ = true;
    co_await OfferActiveSeason();
    if (Glo.SeaSysid > 0) {
      state().forceRefresh = true;
      refresh();
    }
  }

 private:
  bool offered_ = false;  // the question was asked in this opening
};

}  // namespace

runtime::Procedure ViewSeasons() {
  SeasonsListWindow window;
  co_await window.run();
}

void registerSeasonWindows() {
  registerProcedure("ViewSeasons", [] { return ViewSeasons(); });
  registerProcedure("ActiveSeason", [] { return ActiveSeason(); });
}

}  // namespace app
