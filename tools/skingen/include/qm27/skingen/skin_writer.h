// Writes the default skin: Setup.ini and every picture it names.
#pragma once

#include <filesystem>
#include <string>

namespace qm27::skingen {

// The text of Setup.ini for the default skin.
std::string SetupIniText();

// Writes Setup.ini and all pictures into folder (created when missing).
// Returns false with a message when a file cannot be written.
bool WriteSkin(const std::filesystem::path& folder, std::string& error);

// Files written besides those Setup.ini names: the menu pictures the key
// define page loads by fixed name, and the tray icons.
inline constexpr const char* kMenuFolder = "Defualt";

}  // namespace qm27::skingen
