// The snapshots read the system only through its own calls, the same ones a
// user's tools would show, so a difference is one a user could see too.
#include "tests/common/system_snapshot_win32.h"

#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <stdexcept>

#include "setup/foundation/md5.h"

namespace {

std::string Hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}

// Printable ASCII as it is, a backslash doubled, every other byte as \xHH,
// so that a terminating NUL or a byte order shows and no two contents read
// alike.
std::string Escaped(const void* data, size_t size) {
  std::string text = "\"";
  for (size_t i = 0; i < size; i++) {
    const unsigned char c = static_cast<const unsigned char*>(data)[i];
    // A quote takes the last branch and becomes \x22, so a bare quote appears only at the two
    // ends. The bytes "a", quote, NUL come out as "a\x22\x00".
    if (c == '\\') {
      text += "\\\\";
    } else if (c >= 0x20 && c < 0x7F && c != '"') {
      text += char(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      text += escape;
    }
  }
  return text + "\"";
}
std::string Escaped(const std::string& text) { return Escaped(text.data(), text.size()); }

// Size and MD5 of a file, read in pieces.
std::string ContentsOf(const std::string& file) {
  // Sharing read, write and delete lets a file be read while another program has it open for any
  // of these.
  HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return "unreadable (error " + std::to_string(GetLastError()) + ")";
  TMD5Context md5;
  uint64_t size = 0;
  char buffer[65536];
  DWORD got = 0;
  bool readAll = true;
  while (true) {
    if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
      readAll = false;
      break;
    }
    // A successful read of zero bytes is the end of the file; a failed read ends the loop above
    // and gives no size or digest.
    if (got == 0) break;
    md5.Update(buffer, got);
    size += got;
  }
  CloseHandle(handle);
  if (!readAll) return "unreadable (error " + std::to_string(GetLastError()) + ")";
  return std::to_string(size) + " bytes, md5 " + MD5DigestToString(md5.Final());
}

bool IsShortcutName(const std::string& name) {
  // The name must be longer than the extension, so a file called just ".lnk" is not treated as a
  // shortcut. The comparison ignores case.
  return name.size() > 4 && lstrcmpiA(name.c_str() + name.size() - 4, ".lnk") == 0;
}

// Walks two paths in step: dir is where the files are on disk, name is what they are called in the
// snapshot. A folder that cannot be listed adds nothing below its own entry.
void SnapshotFolder(const std::string& dir, const std::string& name, TSnapshot& into) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  // Subfolders are noted here and entered after FindClose, so only one search handle is open
  // however deep the tree is.
  std::vector<std::string> folders;
  do {
    const std::string entry = data.cFileName;
    if (entry == "." || entry == "..") continue;
    const std::string attributes = "attributes " + Hex32(data.dwFileAttributes);
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      into[name + "\\" + entry] = "folder, " + attributes;
      folders.push_back(entry);
      continue;
    }
    const std::string full = dir + "\\" + entry;
    std::string description = "file, " + attributes + ", " + ContentsOf(full);
    if (IsShortcutName(entry)) {
      // ReadShortcut throws for a .lnk file that is no shortcut. The message becomes part of the
      // description, and the rest of the tree is still listed.
      try {
        const TShortcut link = ReadShortcut(full);
        description += ", shortcut to " + Escaped(link.target) + " with " + Escaped(link.arguments) + " in " +
                       Escaped(link.workingFolder);
      } catch (const std::exception& e) {
        description += std::string(", ") + e.what();
      }
    }
    into[name + "\\" + entry] = description;
  } while (FindNextFileA(find, &data));
  FindClose(find);
  for (const std::string& folder : folders) SnapshotFolder(dir + "\\" + folder, name + "\\" + folder, into);
}

std::string ValueTypeName(DWORD type) {
  switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return "type " + std::to_string(type);
  }
}

// The names of a key's values and subkeys are read with buffers the size
// the key reports, so no long name or large value ends the listing early.
void SnapshotOpenKey(HKEY key, const std::string& name, HKEY root, const std::string& path, REGSAM view,
                     TSnapshot& into) {
  // Entered first so that a key without values or subkeys still shows; replaced below if the key
  // cannot be queried.
  into[name] = "key";
  DWORD subkeyCount = 0, longestSubkey = 0, valueCount = 0, longestValueName = 0, largestValue = 0;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeyCount, &longestSubkey, nullptr, &valueCount,
                       &longestValueName, &largestValue, nullptr, nullptr) != ERROR_SUCCESS) {
    into[name] = "key, unreadable";
    return;
  }
  // The reported name lengths leave out the terminating NUL, which the enumeration calls need room
  // for: a longest name of 5 characters takes a buffer of 6. The extra data byte keeps that buffer
  // from being empty when no value has data.
  std::vector<char> valueName(longestValueName + 1);
  std::vector<BYTE> data(largestValue + 1);
  for (DWORD i = 0; i < valueCount; i++) {
    // Both sizes go in as capacity and come back as length, so they are set again for each value;
    // otherwise a short name would leave too little room for the next.
    DWORD nameLength = DWORD(valueName.size());
    DWORD dataSize = DWORD(data.size());
    DWORD type = 0;
    const LONG status = RegEnumValueA(key, i, valueName.data(), &nameLength, nullptr, &type, data.data(), &dataSize);
    if (status != ERROR_SUCCESS) {
      // The name is not known here, so the index stands in for it, as in "=#2", and the listing
      // goes on.
      into[name + "=#" + std::to_string(i)] = "value, unreadable (error " + std::to_string(status) + ")";
      continue;
    }
    // The key's default value has an empty name and so appears as the key's name followed by a
    // bare "=".
    into[name + "=" + std::string(valueName.data(), nameLength)] =
        "value " + ValueTypeName(type) + " " + Escaped(data.data(), dataSize);
  }
  std::vector<std::string> subkeys;
  std::vector<char> subkey(longestSubkey + 1);
  for (DWORD i = 0; i < subkeyCount; i++) {
    DWORD length = DWORD(subkey.size());
    if (RegEnumKeyExA(key, i, subkey.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subkeys.emplace_back(subkey.data(), length);
  }
  for (const std::string& sub : subkeys) {
    const std::string subPath = path.empty() ? sub : path + "\\" + sub;
    HKEY opened;
    // Each subkey is opened from the root by its full path with the view flag repeated, so the
    // whole walk stays in the view the caller asked for.
    if (RegOpenKeyExA(root, subPath.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) {
      into[name + "\\" + sub] = "key, unreadable";
      continue;
    }
    SnapshotOpenKey(opened, name + "\\" + sub, root, subPath, view, into);
    RegCloseKey(opened);
  }
}

// A profile call's list of NUL-terminated strings, grown until it fits: the
// calls say a buffer was too small only by filling it to its size minus two.
template <class Read>
std::vector<std::string> ProfileList(Read read) {
  // A return of 4094 or more from the first 4096 bytes counts as cut off, and the call is repeated
  // with 8192, then 16384, and so on.
  std::vector<char> buffer(4096);
  DWORD length = 0;
  while ((length = read(buffer.data(), DWORD(buffer.size()))) >= buffer.size() - 2) buffer.resize(buffer.size() * 2);
  std::vector<std::string> items;
  std::string current;
  for (DWORD i = 0; i < length; i++) {
    if (buffer[i] == '\0') {
      // Empty pieces are dropped, so a doubled NUL adds no item.
      if (!current.empty()) items.push_back(current);
      current.clear();
    } else {
      current.push_back(buffer[i]);
    }
  }
  return items;
}

// Undoes CoInitializeEx only where this call made the apartment.
class TComApartment {
 public:
  TComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~TComApartment() {
    // S_FALSE, for a thread already in such an apartment, is a success too and must be balanced. A
    // thread initialised in the other mode gets an error, and nothing is undone.
    if (SUCCEEDED(result_)) CoUninitialize();
  }

 private:
  HRESULT result_;
};

}  // namespace

void SnapshotTree(const std::string& label, const std::string& dir, TSnapshot& into) {
  SnapshotFolder(dir, label, into);
}

void SnapshotKey(const std::string& label, HKEY root, const std::string& path, REGSAM view, TSnapshot& into) {
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return;
  // An empty path stands for the root itself, which then goes by the label alone, without a
  // trailing backslash.
  SnapshotOpenKey(key, path.empty() ? label : label + "\\" + path, root, path, view, into);
  RegCloseKey(key);
}

void SnapshotIni(const std::string& label, const std::string& file, TSnapshot& into) {
  // Flushes the profile cache, so the file is read as it is on disk.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());
  const auto sections = ProfileList(
      [&](char* buffer, DWORD size) { return GetPrivateProfileSectionNamesA(buffer, size, file.c_str()); });
  for (const std::string& section : sections) {
    const std::string name = label + "[" + section + "]";
    into[name] = "section";
    const auto entries = ProfileList([&](char* buffer, DWORD size) {
      return GetPrivateProfileSectionA(section.c_str(), buffer, size, file.c_str());
    });
    for (const std::string& entry : entries) {
      // Split at the first equals sign, so "a=b=c" is the key "a" with the value "b=c".
      const size_t equals = entry.find('=');
      if (equals == std::string::npos) {
        into[name + entry] = "line";
      } else {
        into[name + entry.substr(0, equals)] = "entry " + Escaped(entry.substr(equals + 1));
      }
    }
  }
}

TShortcut ReadShortcut(const std::string& file) {
  // Declared first so that it is destroyed last, after the interfaces below have been released.
  TComApartment apartment;
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link)))) {
    throw std::runtime_error("no shell link object");
  }
  IPersistFile* persist = nullptr;
  // The shell link holds the fields, but loading goes through its IPersistFile side. A failure is
  // kept in result and thrown only at the end, once both interfaces are released.
  HRESULT result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
  if (SUCCEEDED(result)) {
    wchar_t wide[MAX_PATH];
    // Load takes a wide path. The conversion gives 0 when it fails, for instance on a path that
    // does not fit MAX_PATH, and that is reported as a bad argument.
    result = MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH) ? persist->Load(wide, STGM_READ)
                                                                              : E_INVALIDARG;
    persist->Release();
  }
  TShortcut shortcut;
  if (SUCCEEDED(result)) {
    char text[INFOTIPSIZE + 1] = {};
    // The path as stored, without looking for a target that moved.
    if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) shortcut.target = text;
    // Cleared before each call, so that one which succeeds without writing cannot pass on the
    // previous field's text.
    text[0] = '\0';
    if (SUCCEEDED(link->GetArguments(text, INFOTIPSIZE))) shortcut.arguments = text;
    text[0] = '\0';
    if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH))) shortcut.workingFolder = text;
  }
  link->Release();
  if (FAILED(result)) throw std::runtime_error("not a shortcut: " + file);
  return shortcut;
}

std::vector<std::string> Differences(const TSnapshot& before, const TSnapshot& after) {
  std::vector<std::string> diff;
  // This pass finds what was lost or changed, mixed in name order; the second finds only new
  // names, so "left" entries come last.
  for (const auto& [name, what] : before) {
    const auto it = after.find(name);
    if (it == after.end()) {
      diff.push_back("lost " + name);
    } else if (it->second != what) {
      diff.push_back("changed " + name + ": " + what + " -> " + it->second);
    }
  }
  for (const auto& [name, what] : after) {
    if (before.count(name) == 0) diff.push_back("left " + name);
  }
  return diff;
}
