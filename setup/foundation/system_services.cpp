// The platform-free part of the restart: which failure shows the warning.
#include "setup/foundation/system_services.h"

#include "setup/foundation/messages.h"

void RestartComputerWith(const TRestartSteps& steps) {
  if (steps.enableShutdownPrivilege() && steps.requestReboot()) return;
  const Messages& messages = ActiveMessages();
  steps.warn(messages.Text(Msg::ErrorRestartingComputer), messages.Text(Msg::ErrorTitle));
}
