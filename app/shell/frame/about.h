// The About window and the program's own picture: a home plate under a ball, drawn here, which
// is the About window's logo and the application's icon.
#pragma once

#include <QIcon>
#include <QPixmap>

#include "platform/ui/procedure.h"

namespace app {

// AboutWindow: one copy at most; it enters the window list while it is open.
runtime::Procedure AboutWindow();

// The logo, `size` pixels square.
QPixmap PlateboardLogo(int size);
// The application icon: the logo in the usual icon sizes.
QIcon ApplicationIcon();

}  // namespace app
