// The 800:580 layout and its free bands. All divisions truncate.
#include "host/bridge/layout.h"

// Works out in client pixels where the movie goes and which two bands stay free, by comparing the
// client's shape with 800:580: a narrower client gets bands above and below, others left and
// right.
Box FullClientBox(ClientSize client) { return {0, 0, client.width, client.height}; }

Box LetterboxedMovieBox(ClientSize client) {
  const long long w = client.width, h = client.height;
  const long long e = h * 800 / 580;
  if (w < e) {
    const long long movieHeight = w * 580 / 800;
    return {0, static_cast<int>((h - movieHeight) / 2), static_cast<int>(w),
            static_cast<int>(movieHeight)};
  }
  return {static_cast<int>((w - e) / 2), 0, static_cast<int>(e), static_cast<int>(h)};
}

std::vector<Box> FreeBands(ClientSize client) {
  const long long w = client.width, h = client.height;
  if (w * 580 < h * 800) {
    const int f = static_cast<int>((h - w * 580 / 800) / 2);
    return {{0, 0, client.width, f}, {0, client.height - f - 1, client.width, f + 1}};
  }
  // A 1000 x 580 client gives f = 100: bands at x 0, 100 wide, and x 899, 101 wide.
  const int f = static_cast<int>((w - h * 800 / 580) / 2);
  return {{0, 0, f, client.height}, {client.width - f - 1, 0, f + 1, client.height}};
}
