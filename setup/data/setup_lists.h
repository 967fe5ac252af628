// The entry lists of block 1 in their stored order, with the header count
// that sizes each and, for a kind with a version range, where its stored
// indices go. The reader, the writer and the tests all walk this one table,
// so the order cannot differ between them.
#pragma once

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <vector>

#include "setup/data/setup_data.h"
#include "setup/data/setup_records.h"
#include "setup/data/setup_version.h"

// Filtered: a kind with a version range, whose stored indices go to
// storedIndices; the others are always read whole.
template <class Entry, bool Filtered>
struct TSetupList {
  using Type = Entry;
  static constexpr bool kFiltered = Filtered;
  uint32_t TSetupHeader::*count;
  std::vector<Entry> TSetupData::*list;
  std::vector<uint32_t> TStoredEntryIndices::*storedIndices;
};

template <class Entry>
constexpr TSetupList<Entry, false> SetupList(uint32_t TSetupHeader::*count, std::vector<Entry> TSetupData::*list) {
  return {count, list, nullptr};
}

template <class Entry>
constexpr TSetupList<Entry, true> SetupList(uint32_t TSetupHeader::*count, std::vector<Entry> TSetupData::*list,
                                            std::vector<uint32_t> TStoredEntryIndices::*storedIndices) {
  return {count, list, storedIndices};
}

inline constexpr auto kSetupLists = std::make_tuple(
    SetupList(&TSetupHeader::LanguageEntryCount, &TSetupData::Languages),
    SetupList(&TSetupHeader::CustomMessageEntryCount, &TSetupData::CustomMessages),
    SetupList(&TSetupHeader::PermissionEntryCount, &TSetupData::Permissions),
    SetupList(&TSetupHeader::TypeEntryCount, &TSetupData::Types, &TStoredEntryIndices::Types),
    SetupList(&TSetupHeader::ComponentEntryCount, &TSetupData::Components, &TStoredEntryIndices::Components),
    SetupList(&TSetupHeader::TaskEntryCount, &TSetupData::Tasks, &TStoredEntryIndices::Tasks),
    SetupList(&TSetupHeader::DirEntryCount, &TSetupData::Dirs, &TStoredEntryIndices::Dirs),
    SetupList(&TSetupHeader::FileEntryCount, &TSetupData::Files, &TStoredEntryIndices::Files),
    SetupList(&TSetupHeader::ShortcutEntryCount, &TSetupData::Shortcuts, &TStoredEntryIndices::Shortcuts),
    SetupList(&TSetupHeader::IniEntryCount, &TSetupData::IniEntries, &TStoredEntryIndices::IniEntries),
    SetupList(&TSetupHeader::RegistryEntryCount, &TSetupData::RegistryEntries, &TStoredEntryIndices::RegistryEntries),
    SetupList(&TSetupHeader::InstallDeleteEntryCount, &TSetupData::InstallDeleteEntries,
              &TStoredEntryIndices::InstallDeleteEntries),
    SetupList(&TSetupHeader::UninstallDeleteEntryCount, &TSetupData::UninstallDeleteEntries,
              &TStoredEntryIndices::UninstallDeleteEntries),
    SetupList(&TSetupHeader::RunEntryCount, &TSetupData::RunEntries, &TStoredEntryIndices::RunEntries),
    SetupList(&TSetupHeader::UninstallRunEntryCount, &TSetupData::UninstallRunEntries,
              &TStoredEntryIndices::UninstallRunEntries));

template <class Visitor>
constexpr void ForEachSetupList(Visitor&& visit) {
  std::apply([&](const auto&... list) { (visit(list), ...); }, kSetupLists);
}

// Reads one list as data.Header counts it. Unless running is nullptr, a kind
// with a version range keeps only what admits running, with the stored
// indices when storedIndices is given.
template <class List>
void ReadSetupList(TByteSource& source, const List& list, const TWindowsVersion* running, TSetupData& data,
                   TStoredEntryIndices* storedIndices = nullptr) {
  const uint32_t count = data.Header.*list.count;
  if constexpr (List::kFiltered) {
    if (running) {
      ReadFilteredEntryList(source, count, *running, data.*list.list,
                            storedIndices ? &(storedIndices->*list.storedIndices) : nullptr);
      return;
    }
  }
  ReadEntryList(source, count, data.*list.list);
}
