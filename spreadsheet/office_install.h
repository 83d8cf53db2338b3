// What can be known about the office without starting it: where it is
// installed, whether it can show a spreadsheet on this desktop, and the pipe
// on which this user's office is reached.
#pragma once

#include <string>

namespace torvane::spreadsheet {

// The office's program folder: $UNO_PATH, the office's own way of naming it
// to the programs that drive it, or else the folder this build was made for.
std::string officeProgramDir(const std::string& builtFor);

// Why no spreadsheet can be shown here (no office, an office that cannot show
// windows, no display), in words for the user; empty when nothing is missing.
std::string missingForSpreadsheets(const std::string& programDir, const char* display);

// The office's profile folder for the current environment, as the office
// itself chooses it: $XDG_CONFIG_HOME/libreoffice/4, else ~/.config/...
std::string officeProfileDir();

// The pipe name for an office on this profile. It depends on the profile so
// that an office on another profile (another XDG_CONFIG_HOME) is a different
// office; the office keeps pipes apart per user.
std::string pipeNameFor(const std::string& profileDir);

// True when an office accepts connections on the pipe now. The pipe's file
// outlives its office, so only a connection tells.
bool pipeListening(const std::string& pipeName);

}  // namespace torvane::spreadsheet
