// The platform-free part of the restart: which failure shows the warning.
#include "setup/foundation/system_services.h"

#include "setup/foundation/messages.h"

void RestartComputerWith(SystemProcesses& processes, const TRestartWarning& warn) {
  if (processes.EnableShutdownPrivilege() && processes.RequestRestart()) return;
  const Messages& messages = ActiveMessages();
  warn(messages.Text(Msg::ErrorRestartingComputer), messages.Text(Msg::ErrorTitle));
}
