// Whether stderr is a terminal, natively.
#include <unistd.h>

#include "tools/setuptool/setuptool_commands.h"

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }
