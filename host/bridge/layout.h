// Where the movie control sits in the client area and which bands around it
// the window paints itself: the largest 800:580 box, centred, unless the view
// mode is "full size".
#pragma once

#include <vector>

#include "host/bridge/host_window.h"

Box FullClientBox(ClientSize client);
// The 800:580 box, integer arithmetic as the window has always done it.
Box LetterboxedMovieBox(ClientSize client);
// The two bands left free by the 800:580 box; each overlaps the movie by one
// pixel on its far side, as the window has always painted them.
std::vector<Box> FreeBands(ClientSize client);
