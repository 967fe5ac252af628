// Whether stderr is a terminal, natively.
#include <unistd.h>

#include "tools/setuptool/build_progress.h"

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }
