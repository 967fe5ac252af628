// What a setup carries when its description does not say otherwise: the
// English messages built into the tools, the English language entry, the
// wizard's two gradient pictures and the Windows every current system passes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setup/data/setup_struct.h"

// The 207 texts of the engine's own English messages source.
std::vector<std::string> BuiltInEnglishMessages();

// "english" with the built-in messages, its language id and its fonts.
TSetupLanguageEntry EnglishLanguageEntry();

// A 24-bit Windows bitmap file image: a vertical gradient, so that a wrong row
// order or stride shows.
std::string GradientBitmapImage(int32_t width, int32_t height);
// The wizard's pictures at their standard sizes.
inline std::string DefaultWizardImage() { return GradientBitmapImage(164, 314); }
inline std::string DefaultWizardSmallImage() { return GradientBitmapImage(55, 58); }

// Windows 7 or later in the NT family, no Windows 95 family: passes on every
// current Windows, and Wine's.
TSetupVersionData DefaultMinVersion();
