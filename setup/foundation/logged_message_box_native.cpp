// The native build has no message boxes: a box that is not suppressed counts
// as one that could not be shown.
#include "setup/foundation/logged_message_box.h"

int PlatformShowMessageBox(const std::u16string&, const std::u16string&, uint32_t) { return 0; }
