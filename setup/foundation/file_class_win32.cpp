// Windows builds carry no file fault hook.
#include "setup/foundation/file_fault_point.h"

void FileFaultPoint() {}
