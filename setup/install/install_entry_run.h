// What every entry of the install step goes through once its conditions
// hold: a connected debugger hears of it by its stored index, and its
// BeforeInstall and AfterInstall calls run around its work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setup/install/install_context.h"

// The index the setup stored the entry at: the reader keeps the stored
// indices of a filtered list only when a debugger asks for them; without
// them every entry is at its own index.
inline int32_t StoredEntryIndex(const std::vector<uint32_t>& stored, size_t index) {
  return index < stored.size() ? static_cast<int32_t>(stored[index]) : static_cast<int32_t>(index);
}

template <class Entry, class Work>
void RunInstallEntry(TInstallContext& context, TInstallEntryKind kind, const std::vector<uint32_t>& stored,
                     size_t index, const Entry& entry, Work&& work) {
  context.services.DebugNotifyEntry(kind, StoredEntryIndex(stored, index));
  RunEntryInstallCall(entry.BeforeInstall, context.conditions);
  work();
  RunEntryInstallCall(entry.AfterInstall, context.conditions);
}
