// The guide to setup descriptions names every key and option word the
// builder knows, section by section, and nothing it does not: its tables
// are read and compared with the builder's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/test_paths.h"
#include "tools/setupbuild/description_keys.h"

namespace {

struct GuideSection {
  std::vector<std::string> keys, options;
};

// "## [Name]" starts a section; in it, the first cell of each row of a
// table headed "| Key |" or "| Option |" names keys or options in backticks.
std::map<std::string, GuideSection> readGuide() {
  std::istringstream guide(ReadWholeFile(SourceFile("docs/setup-description.md")));
  std::map<std::string, GuideSection> sections;
  std::string line, section;
  std::vector<std::string>* table = nullptr;
  while (std::getline(guide, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("## [", 0) == 0) {
      section = line.substr(4, line.find(']') - 4);
      sections[section];
      table = nullptr;
      continue;
    }
    if (section.empty()) continue;
    if (line.rfind("| Key |", 0) == 0) {
      table = &sections[section].keys;
    } else if (line.rfind("| Option |", 0) == 0) {
      table = &sections[section].options;
    } else if (line.rfind("|---", 0) == 0) {
    } else if (line.rfind("| ", 0) == 0 && table) {
      const std::string cell = line.substr(2, line.find(" |", 1) - 2);
      for (size_t at = cell.find('`'); at != std::string::npos; at = cell.find('`', at + 1)) {
        const size_t end = cell.find('`', at + 1);
        table->push_back(cell.substr(at + 1, end - at - 1));
        at = end;
      }
    } else {
      table = nullptr;
    }
  }
  return sections;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(BuildGuide, EverySectionsKeysAndOptionsAreTheBuildersOwn) {
  const std::map<std::string, GuideSection> guide = readGuide();
  for (size_t k = 0; k <= size_t(TSectionKind::Code); k++) {
    const TSectionKind kind = TSectionKind(k);
    SCOPED_TRACE(SectionName(kind));
    const auto found = guide.find(SectionName(kind));
    ASSERT_NE(found, guide.end()) << "the guide has no section [" << SectionName(kind) << "]";
    if (kind == TSectionKind::Code) {
      EXPECT_TRUE(found->second.keys.empty());
      continue;
    }
    EXPECT_EQ(sorted(found->second.keys), sorted(SectionKeys(kind)));
    EXPECT_EQ(sorted(found->second.options), sorted(SectionOptionWords(kind)));
  }
  EXPECT_EQ(guide.size(), SectionNames().size());
}

}  // namespace
