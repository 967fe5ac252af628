// The platform services of the media, clipboard and help commands, beyond
// the facets of HostSystem. Each module declares its own interface
// in its own header; the Win32 window hands in real ones, tests hand in fakes.
// A command whose service is missing answers as it does on failure.
#pragma once

class ConversionServices;  // converter runs and picture loading (host/media)
class ClipboardServices;   // the system clipboard (host/media)
class ShellServices;       // help viewer, folder dialog, launching

struct HostServices {
  ConversionServices* conversion = nullptr;
  ClipboardServices* clipboard = nullptr;
  ShellServices* shell = nullptr;
};
