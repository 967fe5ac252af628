// Whether stderr is a console: a pipe or file gets no progress line.
#include <io.h>

#include <cstdio>

#include "tools/setuptool/setuptool_commands.h"

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
