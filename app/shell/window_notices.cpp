/*
 * Carries out the two window notifications, telling the caller by the result whether the event was
 * handled, and sounds the rejection beep.
 */
#include "app/shell/window_notices.h"

#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace app {

bool HandleComeToFrontOrMinimize(runtime::Window& w, const runtime::Event& e) {
  switch (e.code()) {
    case runtime::EventCode::ComeToFront:
      if (w.isMinimized()) w.restore();
      w.activate();
      // Posted last, so the window is already restored and activated when it receives this.
      w.post(runtime::EventCode::FrontSettled);
      return true;
    case runtime::EventCode::Minimize: w.minimize(); return true;
    default: return false;
  }
}

void BeepRejectedField() {
  constexpr int kFrequency = 150, kDuration = 16;
  runtime::Beep(kFrequency, kDuration);
}

}  // namespace app
