// Entry point of the Setup program.
#include <windows.h>

#include "setup/foundation/startup.h"
#include "setup/program/personalities.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return RunSetup(ProgramPersonalities()); }
