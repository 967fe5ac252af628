// Window placement as the movie keeps it: five decimal texts, and the default
// size that an unset right or bottom edge stands for.
#pragma once

#include <string_view>

#include "host/bridge/host_window.h"

// Leading white space and a sign allowed, reading stops at the first other
// character, no digits give 0; values beyond the int range saturate.
int ReadSignedDecimal(std::string_view text);

struct StoredPlacement {
  int state = 0, top = 0, left = 0, right = 0, bottom = 0;
};

// A right or bottom of 0 means the 800 x 580 movie area plus the frame; a
// show state that would hide the window, or is none, becomes normal.
WindowPlacement RestoredPlacement(const StoredPlacement& stored, int sizingFrameWidth,
                                  int captionHeight);
