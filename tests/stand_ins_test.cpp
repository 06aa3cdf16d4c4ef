// The list of stand-ins: the README and the architecture notes show it as it is, it
// names every stand-in there is, and the stand-in files hold nothing but no-ops.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/StandIns.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = MIRELO_SOURCE_DIR;

// The list as the docs show it: "- `folder/file`: what is missing".
std::vector<std::string> ListInCode() {
  std::vector<std::string> out;
  for (const StandIn& s : kStandIns)
    out.push_back("- `" + std::string(s.folder) + "/" + std::string(s.file) +
                  "`: " + std::string(s.missing));
  return out;
}

// The first Markdown list in a document's section (from `heading` to the next "## ")
// after the line that names src/app/StandIns.h; each item's wrapped lines are joined
// by one blank.
std::vector<std::string> ListInDoc(const fs::path& doc, const std::string& heading) {
  std::ifstream in(doc);
  std::string line;
  while (std::getline(in, line) && line != heading) {
  }
  while (std::getline(in, line) && line.find("`src/app/StandIns.h`") == std::string::npos) {
    if (line.rfind("## ", 0) == 0) return {};
  }
  std::vector<std::string> items;
  while (std::getline(in, line)) {
    if (line.rfind("- ", 0) == 0) {
      items.push_back(line);
    } else if (!items.empty() && line.rfind("  ", 0) == 0) {
      items.back() += " " + line.substr(line.find_first_not_of(' '));
    } else if (!items.empty() || line.rfind("## ", 0) == 0) {
      break;
    }
  }
  return items;
}

}  // namespace

TEST(StandIns, TheReadmeAndTheArchitectureNotesShowTheList) {
  const auto list = ListInCode();
  EXPECT_EQ(ListInDoc(kRoot / "README.md", "## Status"), list);
  EXPECT_EQ(ListInDoc(kRoot / "docs/architecture.md", "## The program"), list);
}

TEST(StandIns, TheListNamesEveryStandInThereIs) {
  std::set<fs::path> listed;
  for (const StandIn& s : kStandIns) {
    const fs::path file = kRoot / s.folder / s.file;
    EXPECT_TRUE(fs::is_regular_file(file)) << file << " is listed but not there";
    listed.insert(file);
  }
  for (const auto& entry : fs::recursive_directory_iterator(kRoot / "src")) {
    if (entry.path().filename() == "Pending.cpp") {
      EXPECT_TRUE(listed.count(entry.path())) << entry.path() << " is not in the list";
    }
  }
}

// Behaviour that is built lives in its subsystem's own files: a Pending.cpp defines
// functions whose bodies are empty or answer false, zero or nothing.
TEST(StandIns, PendingFilesHoldOnlyNoOps) {
  const std::regex noOp(R"(\s*(return\s+(false|0|nullptr|std::nullopt|\{\})\s*;)?\s*)");
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kRoot / "src")) {
    if (entry.path().filename() != "Pending.cpp") continue;
    ++files;
    const std::string text = testing_support::ReadText(entry.path());
    int depth = 0;
    std::size_t open = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '{' && depth++ == 0) open = i;
      if (text[i] == '}' && --depth == 0) {
        const std::string body = text.substr(open + 1, i - open - 1);
        EXPECT_TRUE(std::regex_match(body, noOp))
            << entry.path() << " does more than nothing: {" << body << "}";
      }
    }
  }
  EXPECT_EQ(files, std::count_if(kStandIns.begin(), kStandIns.end(),
                                 [](const StandIn& s) { return s.file == "Pending.cpp"; }));
}
