// Filling the manifest template. The movie's texts are 8-bit and may be
// UTF-8 (escaped texts) or the Western code page (plain variables); the
// manifest is UTF-8, so anything that is not UTF-8 goes in as references.
#include "host/lecture/scorm_manifest.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <random>

#include "host/core/program_folders.h"
#include "host/core/replacing_writer.h"
#include "host/core/shared_file_operations.h"
#include "host/lecture/percent_decode.h"

namespace {

// Windows-1252 0x80-0x9F; the five unassigned bytes keep their own value.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
size_t Utf8SequenceAt(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  size_t length;
  uint32_t code;
  if (lead < 0x80) return 1;
  // C0 and C1 are left out as leads because they could only begin overlong two-byte forms, which
  // is why the overlong test below looks at lengths 3 and 4 alone.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
  else return 0;
  // Checked before the loop, so that a sequence cut off by the end of the text is refused without
  // reading past it.
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // The lead byte alone doesn't rule these out: E0 80 AF has the right shape but gives 0x2F, and
  // ED A0 80 gives the surrogate 0xD800.
  bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  bool outside = (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF || code == 0xFFFE ||
                 code == 0xFFFF;
  return overlong || outside ? 0 : length;
}

// Appends the character(s) at text[i] as XML allows them; returns how many
// bytes were used. Control characters XML cannot carry are left out.
size_t AppendCharacter(std::string& out, std::string_view text, size_t i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x20) {
    if (c == '\t' || c == '\n' || c == '\r') out.push_back(static_cast<char>(c));
    return 1;
  }
  size_t length = Utf8SequenceAt(text, i);
  if (length > 0) {
    out.append(text.substr(i, length));
    return length;
  }
  // Only bytes from 0x80 up get here, since ASCII counts as a sequence of length 1, so the table
  // index stays within 0 to 31. Byte 0x93 takes entry 19, 0x201C, and is written as "&#8220;";
  // from 0xA0 on the byte value is already the code point.
  unsigned code = c < 0xA0 ? kWindows1252High[c - 0x80] : c;
  out += "&#" + std::to_string(code) + ";";
  // Just one byte is used up, so the bytes after a broken lead are judged afresh.
  return 1;
}

// Bytes from 0x80 up pass undecoded, so a tag name with non-ASCII letters is recognised in either
// encoding.
bool IsNameByte(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
         u == '-' || u == '.' || u == ':' || u >= 0x80;
}

// A reference the manifest can resolve without a DTD: the five predefined
// entities and numeric references. Its length, 0 when there is none.
size_t ReferenceAt(std::string_view text, size_t i) {
  // Expects text[i] to be the ampersand. The distance limit keeps a stray "&" from pairing with a
  // semicolon much further on.
  size_t semicolon = text.find(';', i);
  if (semicolon == std::string_view::npos || semicolon - i > 12) return 0;
  std::string_view body = text.substr(i + 1, semicolon - i - 1);
  for (std::string_view name : {"amp", "lt", "gt", "quot", "apos"})
    if (body == name) return body.size() + 2;
  if (body.size() < 2 || body[0] != '#') return 0;
  // Only a lowercase x marks hexadecimal, as in XML; "&#X41;" fails the digit test and gets its
  // ampersand escaped.
  bool hex = body[1] == 'x';
  std::string_view digits = body.substr(hex ? 2 : 1);
  if (digits.empty()) return 0;
  for (char d : digits) {
    bool ok = hex ? std::isxdigit(static_cast<unsigned char>(d)) != 0
                  : (d >= '0' && d <= '9');
    if (!ok) return 0;
  }
  return body.size() + 2;
}

// Decides from the single byte after "<" whether it can open a tag, an end tag, a comment or a
// processing instruction. "a < b", "<3" and a "<" at the very end are therefore text, while "<b"
// counts as markup even if it is never closed.
bool StartsMarkup(std::string_view text, size_t i) {
  if (i + 1 >= text.size()) return false;
  char next = text[i + 1];
  return next == '/' || next == '!' || next == '?' ||
         (IsNameByte(next) && next != '-' && next != '.' && !(next >= '0' && next <= '9'));
}

}  // namespace

std::string NewUuidString() {
  // The system's generator; never a seeded engine, whose UUIDs could repeat.
  static std::random_device device;
  unsigned char bytes[16];
  // Four 32-bit words fill the 16 bytes, lowest byte first.
  for (size_t k = 0; k < sizeof bytes; k += 4) {
    uint32_t word = device();
    for (size_t b = 0; b < 4; ++b) bytes[k + b] = static_cast<unsigned char>(word >> (8 * b));
  }
  // Version 4 (random), variant 10xx as RFC 4122 has it.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (size_t k = 0; k < 16; ++k) {
    // The hyphens give the usual 8-4-4-4-12 grouping, 36 characters in all.
    if (k == 4 || k == 6 || k == 8 || k == 10) text.push_back('-');
    text.push_back(kHex[bytes[k] >> 4]);
    text.push_back(kHex[bytes[k] & 0x0F]);
  }
  return text;
}

std::string XmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    switch (text[i]) {
      case '&': out += "&amp;"; ++i; break;
      case '<': out += "&lt;"; ++i; break;
      case '>': out += "&gt;"; ++i; break;
      case '"': out += "&quot;"; ++i; break;
      case '\'': out += "&#39;"; ++i; break;
      // Values are put in by successive replacement passes, so an unescaped "{Lesson Title}"
      // inside an application name would be filled by the next pass. As a reference it no longer
      // matches a placeholder, and an XML parser still reads it as a brace.
      case '{': out += "&#123;"; ++i; break;
      default: i += AppendCharacter(out, text, i); break;
    }
  }
  return out;
}

// For text that is meant to be markup: tags and resolvable references pass through, and only a
// stray "&" or "<" is escaped. "<title>A & B</title>" becomes "<title>A &amp; B</title>", while an
// existing "&amp;" isn't escaped twice. Braces stay as they are, unlike in XmlEscape.
std::string RepairXmlFragment(std::string_view fragment) {
  std::string out;
  out.reserve(fragment.size());
  for (size_t i = 0; i < fragment.size();) {
    char c = fragment[i];
    if (c == '&') {
      size_t reference = ReferenceAt(fragment, i);
      if (reference > 0) {
        out.append(fragment.substr(i, reference));
        i += reference;
      } else {
        out += "&amp;";
        ++i;
      }
    } else if (c == '<' && !StartsMarkup(fragment, i)) {
      out += "&lt;";
      ++i;
    } else {
      i += AppendCharacter(out, fragment, i);
    }
  }
  return out;
}

// An href is a URI reference, so folder separators become slashes: "Data\a&b.png" gives
// href="Data/a&amp;b.png".
std::string FileElement(std::string_view path) {
  std::string slashed(path);
  for (char& c : slashed)
    if (c == '\\') c = '/';
  return "<file href=\"" + XmlEscape(slashed) + "\" />";
}

std::string ReplaceAll(std::string_view text, std::string_view placeholder, std::string_view value) {
  // An empty placeholder would be found at the same position forever, as from would never advance.
  if (placeholder.empty()) return std::string(text);
  std::string out;
  size_t from = 0;
  // The search runs over the original text only, so a value that contains its own placeholder
  // isn't expanded again.
  for (size_t at; (at = text.find(placeholder, from)) != std::string_view::npos;
       from = at + placeholder.size()) {
    out.append(text.substr(from, at - from));
    out.append(value);
  }
  out.append(text.substr(from));
  return out;
}

// The order of the passes matters, because each one also searches what earlier ones inserted.
// Titles are protected by their escaped braces; the organization fragment is not, so an "{ITEM
// UUID}" within it is filled by the later pass. The resource list goes in unescaped and must
// already be finished markup, as FileElement makes it.
std::string FillManifestTemplate(std::string_view manifestTemplate, const ManifestValues& values) {
  std::string text = ReplaceAll(manifestTemplate, "{Application Title}", XmlEscape(values.appName));
  text = ReplaceAll(text, "{Lesson Title}", XmlEscape(values.lessonTitle));
  text = ReplaceAll(text, "{Lesson Organization}", RepairXmlFragment(values.organization));
  text = ReplaceAll(text, "{Resources List}", values.resourceList);
  text = ReplaceAll(text, "{MANIFEST UUID}", values.uuids[0]);
  text = ReplaceAll(text, "{ORGANIZATION UUID}", values.uuids[1]);
  text = ReplaceAll(text, "{ITEM UUID}", values.uuids[2]);
  text = ReplaceAll(text, "{RESOURCE UUID}", values.uuids[3]);
  return text;
}

// The title and organization arrive percent-encoded and are decoded here, whereas appName is used
// as given. Returns false when the template can't be read, before any output is opened, or when
// writing fails; ZipWorkFolder then makes no archive.
bool WriteScormManifest(Movie& movie, HostFiles& files, const std::string& programFolder,
                        const std::string& appName, const std::string& resourceList,
                        const std::string& packageFolder, const UuidSource& newUuid) {
  ManifestValues values;
  values.appName = appName;
  values.lessonTitle = PercentDecode(movie.GetVariable("scormTitle"));
  values.organization = PercentDecode(movie.GetVariable("scormOrgData"));
  values.resourceList = resourceList;
  // One UUID for each slot, in the order manifest, organization, item, resource that
  // FillManifestTemplate reads them.
  for (std::string& uuid : values.uuids) uuid = newUuid();
  std::string version = movie.GetVariable("scormVersion");
  std::optional<std::string> manifestTemplate =
      ReadTextFile(files, ScormTemplateFolder(programFolder, version) + "\\imsmanifest.xml");
  if (!manifestTemplate) return false;
  ReplacingWriter writer(files, packageFolder + "imsmanifest.xml");
  return writer.Open() && writer.Write(FillManifestTemplate(*manifestTemplate, values)) &&
         writer.Commit();
}

// Both folders must end in a separator, since the pattern and the found names are appended
// directly. Subfolders that match are skipped, and a pattern without matches copies nothing.
void CopyMatchingFiles(HostFiles& files, const std::string& pattern,
                       const std::string& sourceFolder, const std::string& targetFolder) {
  for (const FoundFile& found : files.FindFiles(sourceFolder + pattern))
    if (!found.folder)
      files.CopyFileReplacing(sourceFolder + found.name, targetFolder + found.name);
}
