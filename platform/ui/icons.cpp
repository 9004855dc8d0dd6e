/*
 * Turns an icon name into a QIcon, first through a fixed table of the widget style's standard
 * pixmaps, then as the path of an image file.
 */
#include "platform/ui/icons.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>

#include "platform/ui/qt_text.h"

namespace runtime {

QIcon RuntimeIcon(std::string_view name) {
  if (name.empty()) return {};
  struct Named {
    std::string_view name;
    QStyle::StandardPixmap pixmap;
  };
  static constexpr Named kIcons[] = {
      {"Insert", QStyle::SP_FileDialogNewFolder},
      {"Change", QStyle::SP_FileDialogDetailedView},
      {"Delete", QStyle::SP_TrashIcon},
      {"Print", QStyle::SP_DriveFDIcon},
      {"Help", QStyle::SP_DialogHelpButton},
      {"Exit", QStyle::SP_DialogCloseButton},
      {"Cancel", QStyle::SP_DialogCancelButton},
      {"OK", QStyle::SP_DialogOkButton},
      {"Save", QStyle::SP_DialogSaveButton},
      {"Season", QStyle::SP_FileDialogListView},
      {"Teams", QStyle::SP_DirHomeIcon},
      {"Roster", QStyle::SP_FileDialogContentsView},
      {"Games", QStyle::SP_MediaPlay},
      {"Stats", QStyle::SP_FileDialogInfoView},
      {"Information", QStyle::SP_MessageBoxInformation},
      {"Exclamation", QStyle::SP_MessageBoxWarning},
      {"Application", QStyle::SP_ComputerIcon},
  };
  // The match is exact and case-sensitive: "Print" gives the style's pixmap, "print" falls through
  // to the file lookup. A table name wins over a file of the same name.
  for (const Named& n : kIcons)
    if (n.name == name) return QApplication::style()->standardIcon(n.pixmap);
  QString file = toQ(name);
  // A relative path is resolved against the current directory; a name that matches nothing yields
  // a null icon.
  if (QFileInfo::exists(file)) return QIcon(file);
  return {};
}

}  // namespace runtime
