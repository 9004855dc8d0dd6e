#include "app/browse/view_seasons.h"

#include "app/dictionary/dictionary.h"
#include "app/records/season_forms.h"
#include "app/shell/procedures.h"

namespace app {

using runtime::ControlDesc;
using runtime::ControlType;

namespace {

ControlDesc Button(int number, const char* text, runtime::Rect at, const char* tip,
                   const char* icon) {
  ControlDesc c;
  c.number = number;
  c.type = ControlType::Button;
  c.text = text;
  c.at = at;
  c.tip = tip;
  c.icon = icon;
  return c;
}

runtime::WindowDesc SeasonsWindow() {
  using namespace SeasonsList;
  runtime::WindowDesc d;
  d.kind = runtime::WindowKind::MdiChild;
  d.title = "Season Information";
  d.at = {0, 0, 206, 124};
  ControlDesc list;
  list.number = List;
  list.type = ControlType::List;
  list.format = "120L(2)@s30@";
  list.at = {4, 4, 140, 116};
  list.tip = "Viewing seasons";
  list.hint = "Viewing seasons";
  d.controls.push_back(list);
  // A column of buttons beside the list: Add, Change, Delete, then Help above Close.
  d.controls.push_back(Button(Add, "&Add", {150, 4, 52, 15}, "Add New Season", "Insert"));
  d.controls.push_back(
      Button(Change, "&Change", {150, 23, 52, 15}, "Change Highlighted Season", "Change"));
  d.controls.push_back(
      Button(Delete, "&Delete", {150, 42, 52, 15}, "Delete Highlighted Season", "Delete"));
  ControlDesc close = Button(Close, "Close", {150, 105, 52, 15}, "Close Season File", "Exit");
  close.cancelButton = true;
  d.controls.push_back(close);
  d.controls.push_back(Button(Help, "Help", {150, 86, 52, 15}, "Open the Help File", "Help"));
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
  l.updateForm = [] { return UpdateSeasons(); };
  l.list = List, l.add = Add, l.change = Change, l.remove = Delete;
  l.fileName = "Season";
  b.lists = {l};
  return b;
}

runtime::Procedure ViewSeasons() { co_await browse::RunBrowse(SeasonsBrowse()); }

void registerSeasonWindows() {
  registerProcedure("ViewSeasons", [] { return ViewSeasons(); });
  registerProcedure("ActiveSeason", [] { return ActiveSeason(); });
}

}  // namespace app
