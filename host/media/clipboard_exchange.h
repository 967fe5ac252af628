// "Get Clipboard" and "Set Clipboard": the clipboard's text and picture
// handed to the movie, the picture stored as a new JPEG file, and a text put
// on the clipboard. The replies and their order are the movie's protocol.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/core/host_files.h"
#include "host/core/movie.h"
#include "host/media/clipboard_services.h"
#include "host/media/device_independent_bitmap.h"

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

// A metafile picture's extent (0.01 mm) at the screen's pixels per inch,
// rounded; 400 x 400 when either side comes out as no size.
PixelSize MetafilePixelSize(long widthHimetric, long heightHimetric, int dpiX, int dpiY);

// Rows for the whole size the picture claims, and sides a JPEG frame can
// hold (1..65535).
bool IsEncodableClipboardPicture(const Bitmap24& bitmap);

// Text first ("Get Text", clipboardData), then the picture ("Get Image",
// externalFile) once its JPEG file (quality 90) is written whole, else
// "Get Error"; an empty clipboard, or one that cannot be opened, gives
// "Get Error" alone. makeTarget names the new media file and is asked only
// for a picture that can be encoded.
void GetClipboardToMovie(Movie& movie, HostFiles& files, ClipboardServices* clipboard,
                         const std::function<std::string()>& makeTarget);

// "Set OK" once the text is on the clipboard, otherwise "Set Error".
void SetClipboardFromMovie(Movie& movie, ClipboardServices* clipboard, const std::string& text);
