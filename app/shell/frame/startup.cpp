#include "app/shell/frame/startup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include "app/shell/data_files.h"
#include "app/shell/frame/about.h"
#include "app/shell/frame/main_frame.h"
#include "app/shell/globals.h"
#include "platform/runtime/files/driver_services.h"
#include "platform/ui/help.h"
#include "platform/ui/import_ui.h"
#include "platform/ui/message_box.h"
#include "platform/ui/procedure.h"

namespace app {

std::string keepWaitingText(const std::string& file, uint32_t seconds) {
  return "Another station is holding the file " + file +
         ", and Plateboard has been waiting for "
         "it for " +
         std::to_string(seconds) +
         " seconds.\n\nRetry keeps waiting; Cancel gives up "
         "what was being done with the file.";
}

void installRuntimeServices() {
  runtime::setImportUi(&runtime::QtImportUi());
  runtime::setPump([] {
    runtime::NestedLoop other;  // other procedures run while the engine waits
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  });
  runtime::setFatalDisplay([](int /*code*/, const std::string& message) {
    runtime::Message(message, "Plateboard", runtime::IconHand, runtime::ButtonOk,
                     runtime::ButtonOk);
  });
  runtime::setKeepWaiting([](const std::string& file, uint32_t seconds) {
    return runtime::Message(keepWaitingText(file, seconds), "Plateboard", runtime::IconExclamation,
                            runtime::ButtonRetry | runtime::ButtonCancel,
                            runtime::ButtonRetry) == runtime::ButtonRetry;
  });
  if (runtime::registerDriver() != 0) {
    // Without its storage engine the program can open no file.
    runtime::EndApplication("The storage engine could not be registered.");
  }
}

void scheduleScreenshotIfAsked() {
  const char* file = std::getenv("PLATEBOX_SCREENSHOT");
  if (!file || !*file) return;
  std::string path(file);
  // PLATEBOX_SCREENSHOT_DELAY: seconds before the picture (3 when not given or not a number).
  int delay = 3;
  if (const char* d = std::getenv("PLATEBOX_SCREENSHOT_DELAY"); d && std::atoi(d) > 0)
    delay = std::min(std::atoi(d), 3600);
  QTimer::singleShot(delay * 1000, [path] {
    QScreen* screen = QGuiApplication::primaryScreen();
    QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
    bool ok = !shot.isNull() && shot.save(QString::fromStdString(path));
    std::fprintf(stderr, ok ? "platebox: wrote %s\n" : "platebox: could not write %s\n",
                 path.c_str());
  });
}

int runProgram(int argc, char** argv) {
  // 1. The runtime and the window system. The window system is given the program's name
  //    only: nothing on the command line is read, by the program or by the toolkit.
  static int qtArgc = 1;
  static char name[] = "platebox";
  static char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : name, nullptr};
  QApplication application(qtArgc, qtArgv);
  QApplication::setApplicationName(QStringLiteral("Plateboard"));
  // The program ends when Main and every window it started have returned, not when the last
  // widget happens to close.
  QApplication::setQuitOnLastWindowClosed(false);
  installRuntimeServices();
  // 2. The global state.
  initialiseGlobals();
  // 3. The help file the Help buttons and the help menu open; its viewer keeps its place in
  // the INI file, like every window.
  runtime::SetHelpFile("PLATEBOX.HLP");
  runtime::SetHelpWindowMemory("PLATEBOX.INI");
  // 4. The program's own icon.
  QApplication::setWindowIcon(ApplicationIcon());
  scheduleScreenshotIfAsked();
  // 5. The main frame, until it returns; then the runtime stops.
  return runtime::RunMain([] { return Main(); });
}

}  // namespace app
