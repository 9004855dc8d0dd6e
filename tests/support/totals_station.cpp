// A station for the recount tests: in the data folder it is given, at the moment it is given
// (milliseconds since the epoch, so that several stations start together), it runs
// TotalPlyrStats and then TotlTeamStats through their progress windows, offscreen, and ends.
// Every message box it would show is answered with its default button and written to standard
// output as "message: caption: text"; the last line is "done".
//
//   totals_station DIR START_MS
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <QApplication>
#include <QEventLoop>

#include "app/records/statistics_totals.h"
#include "app/shell/data_files.h"
#include "platform/runtime/files/driver_services.h"
#include "platform/ui/message_box.h"
#include "platform/ui/procedure.h"

namespace {

runtime::Procedure Recount() {
  co_await app::TotalPlyrStats();
  co_await app::TotlTeamStats();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || chdir(argv[1]) != 0) return 2;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  runtime::setPump([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); });
  runtime::Responder responder;
  responder.answerMessage = [](const runtime::MessageShown& m) -> int32_t {
    std::printf("message: %s: %s\n", m.caption.c_str(), m.text.c_str());
    return m.defaultButton ? m.defaultButton : runtime::ButtonOk;
  };
  runtime::SetResponder(&responder);
  app::initialiseGlobals();
  const auto start =
      std::chrono::system_clock::time_point(std::chrono::milliseconds(std::atoll(argv[2])));
  std::this_thread::sleep_until(start);
  const int rc = runtime::RunMain([] { return Recount(); });
  std::printf("done\n");
  std::fflush(stdout);
  return rc;
}
