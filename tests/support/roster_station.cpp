// A second station on a data folder, for the roster import's tests.
//
//   roster_station hold DIR MS      frames a transaction on ROSTER, writes "held", keeps it MS
//                                   milliseconds (or until killed), rolls it back
//   roster_station add DIR TEAM     adds the player "Other Station" to TEAM, numbered as the
//                                   player form numbers (last ROS:PLASYSID + 1), in a
//                                   transaction framed within 1 second; writes "added N", or
//                                   "busy" when the roster could not be framed (exit 3)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <QApplication>

#include "app/dictionary/dictionary.h"
#include "app/dictionary/record_buffers.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "platform/runtime/files/file_manager.h"

int main(int argc, char** argv) {
  if (argc < 4 || chdir(argv[2]) != 0) return 2;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  app::initialiseGlobals();
  const std::string mode = argv[1];
  app::FileUse use{app::FileId::Roster};
  runtime::DataFile& roster = app::dataFile(app::FileId::Roster);
  std::vector<runtime::DataFile*> files{&roster};
  if (runtime::beginTransaction(files, mode == "hold" ? 10 : 1) != 0) {
    std::printf("busy\n");
    return 3;
  }
  if (mode == "hold") {
    std::printf("held\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
    runtime::rollbackTransaction();
    return 0;
  }
  int32_t last = 0;
  if (roster.setKey(app::RosKey::PLASYSIDKEY) == 0 && roster.previous() == 0)
    last = app::ROS.PLASYSID;
  roster.clear();
  app::ROS.TEASYSID = std::atoi(argv[3]);
  app::ROS.PLASYSID = last + 1;
  app::ROS.FIRSTNAME = "Other";
  app::ROS.LASTNAME = "Station";
  app::ROS.FULLNAME = "Other Station";
  if (roster.add() != 0 || runtime::commitTransaction() != 0) {
    runtime::rollbackTransaction();
    return 4;
  }
  std::printf("added %d\n", last + 1);
  return 0;
}
