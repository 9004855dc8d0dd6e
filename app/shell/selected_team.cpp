/*
 * Both functions borrow a file's shared record buffer for one read, then put back what it held.
 */
#include "app/shell/selected_team.h"

#include "app/dictionary/record_buffers.h"
#include "app/shell/data_files.h"
#include "app/shell/globals.h"
#include "platform/runtime/files/file_manager.h"

namespace app {

void StoreSelectedTeam(int32_t team) {
  Glo.TeaSysid = team;
  OpenDataFile(FileId::Config);
  runtime::DataFile& config = dataFile(FileId::Config);
  const ConfigRecord editing = CFG;
  config.clear();
  if (config.setPhysical() == 0 && config.next() == 0) {
    CFG.TEASYSID = team;
    config.rewrite();  // a failure is not reported: the choice is not remembered
  }
  // The copy still carries the old team, so the new one must be set after it, not before.
  CFG = editing;
  CFG.TEASYSID = team;
}

bool TeamExists(int32_t team) {
  if (team <= 0) return false;
  FileUse use{FileId::Teams};
  runtime::DataFile& teams = dataFile(FileId::Teams);
  const TeamsRecord kept = TEA;
  teams.clear();
  TEA.TEASYSID = team;
  const bool found = teams.fetch(TeaKey::TEASYSIDKEY) == 0;
  // Needed even when nothing was found: clear() and the key value have already changed the buffer.
  TEA = kept;
  return found;
}

}  // namespace app
