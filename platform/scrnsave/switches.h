// The Linux program's switches beside the documented letters, as one table: the parser reads
// it, --help prints it, and XScreenSaver's description of the hack is generated from it
// (xss_description.cpp). A switch that combines with every mode is one row with a flag.
#pragma once

#ifndef _WIN32

#include "library.h"

#include <cstddef>

namespace qvscrnsave {

enum class SwitchAction {
  letter,    // a documented letter; only listed here, parsed by its own rule
  flag,      // turns on `flag` of the command line, in any position and with any mode
  root,      // XScreenSaver's -root: its window, or the desktop
  windowId,  // XScreenSaver's -window-id ID
  help,
  version,
};

// How XScreenSaver's settings program shows a switch.
enum class SettingsRole {
  none,
  command,   // the switch XScreenSaver always gives the hack
  checkBox,  // a check box that adds the switch
};

struct Switch {
  const char* names[2];  // the forms that are accepted; the second may be null
  const char* argument;  // the argument's name in the usage, or null
  SwitchAction action;
  bool CommandLine::*flag;  // SwitchAction::flag only
  const char* help;         // one line of the usage
  SettingsRole role;
  const char* settingsId;     // SettingsRole::checkBox: XScreenSaver's id of the option...
  const char* settingsLabel;  // ...and its label
};

extern const Switch kSwitches[];
extern const std::size_t kSwitchCount;

// The usage that --help prints, one line per switch; program is the name to show.
std::string usageText(const char* program);

}  // namespace qvscrnsave

#endif
