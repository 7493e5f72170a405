#include "Source/Components/GuardedCall_Prj.h"

#include "Library/quenbyExceptions.h"
#include "Library/quenbyJobProgress.h"
#include "Library/quenbyScriptedDialogs.h"
#include "Source/System/ExtraObjects/MsgDlg_Prj.h"

bool RunGuarded(const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (const EAbort&) {
    // The work has spoken already.
  } catch (const EqbJobStopped&) {
    // Cancelled by the user: the work undid itself.
  } catch (const EUnexpectedDialog&) {
    // A scripted dialog seam met a dialog it had no answer for: it keeps the failure itself.
  } catch (const std::exception& e) {
    try {
      TPrjMsgViewer::Instance().ShowException(e);
    } catch (const EUnexpectedDialog&) {
      // As above.
    }
  }
  return false;
}
