// The SCORM manifest "imsmanifest.xml" of a SCORM package, filled from the
// template of the package's SCORM version, and the schema files copied
// beside it. Texts the movie hands in are escaped, so no title breaks the XML.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "host/core/host_files.h"
#include "host/core/movie.h"

// A new random UUID: 36 lower-case characters, 8-4-4-4-12, no braces.
std::string NewUuidString();
using UuidSource = std::function<std::string()>;

// Text for an XML attribute or element, also fit for an HTML page: markup
// characters become references, and so does "{", so a value can never turn
// into a placeholder that a later replacement would fill. Bytes that are not
// UTF-8 are taken as Windows-1252 and written as character references.
std::string XmlEscape(std::string_view text);

// A fragment of XML from the movie, kept as markup; only an "&" that starts
// no reference and a "<" that starts no markup are escaped, and bytes that
// are not UTF-8 become character references as in XmlEscape.
std::string RepairXmlFragment(std::string_view fragment);

// <file href="PATH" /> with PATH escaped and every "\" turned into "/".
std::string FileElement(std::string_view path);

// Every occurrence of placeholder in text, from left to right, without
// looking again at what was put in.
std::string ReplaceAll(std::string_view text, std::string_view placeholder, std::string_view value);

struct ManifestValues {
  std::string appName;       // as the movie has it; escaped here
  std::string lessonTitle;   // decoded; escaped here
  std::string organization;  // decoded XML fragment; repaired here
  std::string resourceList;  // file elements, already XML
  std::array<std::string, 4> uuids;  // manifest, organization, item, resource
};

// The template with its placeholders filled in their fixed order; a later
// placeholder inside the organization fragment is filled too.
std::string FillManifestTemplate(std::string_view manifestTemplate, const ManifestValues& values);

// Reads scormTitle, scormOrgData and scormVersion from the movie and writes
// packageFolder + "imsmanifest.xml" from the version's template. False when
// the template cannot be read or the manifest not written.
bool WriteScormManifest(Movie& movie, HostFiles& files, const std::string& programFolder,
                        const std::string& appName, const std::string& resourceList,
                        const std::string& packageFolder, const UuidSource& newUuid = NewUuidString);

// Copies every file (not folder) of sourceFolder matching pattern into
// targetFolder under its own name, replacing; both folders end in "\".
// Failures are ignored.
void CopyMatchingFiles(HostFiles& files, const std::string& pattern,
                       const std::string& sourceFolder, const std::string& targetFolder);
