// Native programs run from a Windows test under Wine (7z, ffprobe, djpeg, the
// schema validator): the Unix path of a Windows one, and a shell script run
// beside Wine with its exit status and output.
#pragma once

#include <string>

// The Unix path Wine keeps a Windows path at; empty when there is none.
std::string UnixPath(const std::string& windowsPath);

// unixPath in single quotes for the shell.
std::string ShellQuoted(const std::string& unixPath);

struct NativeRun {
  int status = -1;  // -1: it did not finish in time
  std::string output;  // standard output and error together
};

// Runs script with /bin/sh; the script and its output lie in a folder of
// their own. Wine starts Unix programs but cannot wait for them, so the
// script leaves its exit status in a file that is polled for, up to two
// minutes.
NativeRun RunNative(const std::string& script);
