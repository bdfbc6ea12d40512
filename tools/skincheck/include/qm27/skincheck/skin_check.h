// Checks a skin folder for skin authors: every section and key the program
// reads is present, every picture decodes and has the size its window
// needs, every control lies inside its window and no two controls of one
// window overlap. Uses QImage to decode; needs no display.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qm27::skincheck {

struct Problem {
  std::string section;  // "" for the folder itself
  std::string key;      // "" for the whole section
  std::string message;

  // "Section: Key: message", the form the command prints.
  std::string Line() const;
};

struct Report {
  std::vector<Problem> problems;
  int sectionsChecked = 0;
  int picturesChecked = 0;
  bool Clean() const { return problems.empty(); }
};

// Checks the skin whose "Setup.ini" lies in folder.
Report CheckSkin(const std::filesystem::path& folder);

}  // namespace qm27::skincheck
