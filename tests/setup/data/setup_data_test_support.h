// Shared pieces of the record tests: records whose every field holds a value
// of its own, a small setup data set with every kind, and Windows versions.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "setup/data/setup_data.h"
#include "setup/data/setup_struct.h"

namespace setup_data_test {

// Every field gets a value that differs from its default, from every other
// field of the record, and between seeds; multi-byte fields get bytes that
// differ from each other, so a wrong width or byte order shows.
template <class R>
R FilledRecord(uint32_t seed) {
  R record{};
  uint32_t index = 0;
  ForEachField(TRecordLayout<R>::kFields, [&](const auto& field) {
    using T = typename std::remove_cvref_t<decltype(field)>::Type;
    auto& value = record.*(field.member);
    const uint64_t base = uint64_t(seed) * 0x0101010101010101ull + uint64_t(index + 1) * 0x1020304050607081ull;
    if constexpr (std::is_same_v<T, std::string>) {
      value = std::string(field.name) + "#" + std::to_string(seed);
      value += char(0xE4);  // an 8-bit byte survives as it is
    } else if constexpr (std::is_same_v<T, std::u16string>) {
      value = u"Fran\u00E7ais \u65E5\u672C #";
      value += char16_t(u'0' + seed % 10);
    } else if constexpr (std::is_same_v<T, TSetupVersionData>) {
      value = {uint32_t(base), uint32_t(base >> 32) | 1, uint16_t((base >> 16) | 1)};
    } else if constexpr (IsSetFlags<T>::value) {
      value.SetBits(base | 1);
    } else if constexpr (IsByteArray<T>::value) {
      for (size_t i = 0; i < value.size(); i++) value[i] = uint8_t(base + i * 37 + 1);
    } else if constexpr (std::is_enum_v<T>) {
      value = T(std::underlying_type_t<T>(base | 1));
    } else {
      value = T(base | 1);
    }
    index++;
  });
  return record;
}

inline TSetupVersionData AnyWindows() {
  return {0x04000000, 0x04000000, 0};  // 4.0 in both families, no upper bound
}

// A small set with two records of every kind (one of the filtered kinds has a
// record for 95-family Windows only) and the header's counts set.
inline TSetupData SmallSetupData() {
  TSetupData data;
  data.Header = FilledRecord<TSetupHeader>(1);
  data.Header.CompressMethod = 3;
  data.Header.Options = {TSetupHeaderOption::Uninstallable, TSetupHeaderOption::CreateAppFolder};
  auto two = [](auto& list, uint32_t seed) {
    using R = typename std::remove_reference_t<decltype(list)>::value_type;
    list = {FilledRecord<R>(seed), FilledRecord<R>(seed + 1)};
    if constexpr (kIsVersionedRecord<R>) {
      for (auto& r : list) {
        r.MinVersion = AnyWindows();
        r.OnlyBelowVersion = {};
      }
    }
  };
  two(data.Languages, 10);
  two(data.CustomMessages, 20);
  two(data.Permissions, 30);
  two(data.Types, 40);
  two(data.Components, 50);
  two(data.Tasks, 60);
  two(data.Dirs, 70);
  two(data.Files, 80);
  two(data.Shortcuts, 90);
  two(data.IniEntries, 100);
  two(data.RegistryEntries, 110);
  two(data.InstallDeleteEntries, 120);
  two(data.UninstallDeleteEntries, 130);
  two(data.RunEntries, 140);
  two(data.UninstallRunEntries, 150);
  two(data.FileLocations, 160);
  data.Files[1].MinVersion = {0x04000000, 0, 0};  // not for NT
  // References into other lists stay inside them.
  data.Header.SlicesPerDisk = 2;
  data.CustomMessages[0].LanguageIndex = -1;
  data.CustomMessages[1].LanguageIndex = 1;
  data.Dirs[0].PermissionsEntry = -1;
  data.Dirs[1].PermissionsEntry = 1;
  data.Files[0].LocationEntry = 1;
  data.Files[1].LocationEntry = -1;
  data.Files[0].PermissionsEntry = 0;
  data.Files[1].PermissionsEntry = -1;
  data.RegistryEntries[0].PermissionsEntry = 1;
  data.RegistryEntries[1].PermissionsEntry = -1;
  data.WizardImage = std::string("BM") + std::string(9000, 'w');  // more than one 8192-byte piece
  data.WizardSmallImage = "BMsmall";
  return data;
}

inline const TWindowsVersion kWindowsXPSP2{0x05010A28, 0x0200, true};  // 5.1.2600 SP2
inline const TWindowsVersion kWindows98{0x040A07CE, 0, false};        // 4.10.1998

}  // namespace setup_data_test
