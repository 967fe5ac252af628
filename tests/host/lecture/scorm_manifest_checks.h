// Checks of a SCORM manifest that the schemas cannot make: every identifierref
// names a resource, schemaversion matches the version, every href is relative
// and names a file of the package. Plus the build's offline schema validator.
#pragma once

#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/common/test_paths.h"

namespace scorm_checks {

// The build's SCORM schema validator (set up by tests/CMakeLists.txt), or
// nothing outside a test run.
inline std::string ValidatorPath() {
  const char* build = std::getenv("ZELK_BUILD_DIR");
  return build ? std::string(build) + "/scorm-validator/validate" : std::string();
}

// The validator's exit status for the manifest at path against the schemas
// of version ("12" or "2004_3"); what it printed goes to outputPath.
inline int ValidateManifest(const std::string& version, const std::string& path, const std::string& outputPath) {
  return std::system(
      ("'" + ValidatorPath() + "' " + version + " '" + path + "' >'" + outputPath + "' 2>&1").c_str());
}

inline std::string Unescape(std::string text) {
  const std::pair<const char*, const char*> kReferences[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&#123;", "{"}, {"&amp;", "&"}};
  for (const auto& [reference, character] : kReferences) {
    for (size_t at; (at = text.find(reference)) != std::string::npos;)
      text.replace(at, std::string(reference).size(), character);
  }
  return text;
}

inline std::vector<std::string> AttributeValues(const std::string& xml, const std::string& element,
                                                const std::string& attribute) {
  std::vector<std::string> values;
  std::regex tag("<" + element + "\\b[^>]*>");
  std::regex value("\\s" + attribute + "=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tag); it != std::sregex_iterator(); ++it) {
    std::string text = it->str();
    std::smatch found;
    if (std::regex_search(text, found, value)) values.push_back(Unescape(found[1].str()));
  }
  return values;
}

// version: "12" or "2004". inPackage answers for a relative path with "/".
inline std::vector<std::string> ManifestProblems(const std::string& xml, const std::string& version,
                                                 const std::function<bool(const std::string&)>& inPackage) {
  std::vector<std::string> problems;
  std::string expected = version == "12" ? "1.2" : "2004 3rd Edition";
  std::smatch found;
  if (!std::regex_search(xml, found, std::regex("<schemaversion>([^<]*)</schemaversion>")) ||
      found[1].str() != expected)
    problems.push_back("schemaversion is not " + expected);
  std::vector<std::string> resources = AttributeValues(xml, "resource", "identifier");
  for (const std::string& ref : AttributeValues(xml, "item", "identifierref")) {
    bool named = false;
    for (const std::string& id : resources) named = named || id == ref;
    if (!named) problems.push_back("identifierref " + ref + " names no resource");
  }
  std::vector<std::string> hrefs = AttributeValues(xml, "resource", "href");
  for (const std::string& href : AttributeValues(xml, "file", "href")) hrefs.push_back(href);
  if (hrefs.empty()) problems.push_back("no href at all");
  for (const std::string& href : hrefs) {
    bool relative = !href.empty() && href[0] != '/' && href[0] != '\\' &&
                    href.find(':') == std::string::npos && href.find("..") == std::string::npos &&
                    href.find('\\') == std::string::npos;
    if (!relative) problems.push_back("href " + href + " is not relative");
    else if (!inPackage(href)) problems.push_back("href " + href + " is not in the package");
  }
  return problems;
}

}  // namespace scorm_checks
