// Starting the program a mouse button is assigned to.
#pragma once

#include <string>

namespace qm27 {

// Starts the program or file at `path`, detached from this process: an
// executable file runs directly (no shell, the path is never split into
// arguments); any other file opens with the desktop's default handler
// (xdg-open). Only a regular file that opens for reading starts anything; a
// missing or unreadable file, a folder or an empty path does nothing. True
// when something was started; the started program's own outcome is not
// followed.
bool LaunchProgram(const std::string& path);

}  // namespace qm27
