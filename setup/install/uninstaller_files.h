// The uninstaller's files in the uninstall folder: the program
// "unins###.exe", its log "unins###.dat" and, with "/DETACHEDMSG", its
// messages "unins###.msg". A number is either this application's earlier one
// or the lowest free one, whose ".dat" is created at once so that no other
// setup takes it.
#pragma once

#include <set>
#include <string>

#include "setup/data/setup_struct.h"

struct TInstallContext;
class SystemFiles;

// The numbers of the names "unins" + three digits + "." + anything in folder.
std::set<int> UsedUninstallerNumbers(SystemFiles& files, const std::string& folder);

// Creates the folder, chooses the number and fills context.uninstaller and
// the {uninstallexe} constant. All 1000 numbers taken raises
// ErrorTooManyFilesInDir; a ".dat" that cannot be created raises
// ErrorFunctionFailed with "CreateFile".
void ChooseUninstallerFiles(TInstallContext& context);

// The program left under a temporary name because the old one was in use
// takes its place in one replacing move, so that there is always a program
// to uninstall with. A failure asks Retry or Cancel; Cancel aborts.
void PutWaitingUninstallerInPlace(TInstallContext& context);

// The active language's messages and their options record, as the ".msg"
// file, written under a temporary name and put in place.
void WriteUninstallerMessagesFile(TInstallContext& context);

// The log into the ".dat": appended to this application's earlier log, or as
// a new one; one that replaces another is written beside it first.
void SaveUninstallLog(TInstallContext& context);

// A failed step: the program, ".dat" and ".msg" this run created, and a
// waiting program, are deleted. Failures are logged.
void DeleteCreatedUninstallerFiles(TInstallContext& context);
