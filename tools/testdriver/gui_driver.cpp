#include "tools/testdriver/gui_driver.h"
