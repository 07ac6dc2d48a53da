// The table of switches of the Linux program, and the usage printed from it.
#include "switches.h"

#ifndef _WIN32

namespace qvscrnsave {

// To add a switch that combines with every mode: a bool in CommandLine and one row here.
const Switch kSwitches[] = {
    {{"/s", nullptr}, nullptr, SwitchAction::letter, nullptr,
     "run full screen; a key, a click or a mouse move ends it", SettingsRole::none, nullptr, nullptr},
    {{"/p", "/l"}, "WINDOW", SwitchAction::letter, nullptr,
     "run as a preview inside that X window", SettingsRole::none, nullptr, nullptr},
    {{"/c", nullptr}, "[:WINDOW]", SwitchAction::letter, nullptr,
     "open the settings dialog (also what no switch does)", SettingsRole::none, nullptr, nullptr},
    {{"/a", nullptr}, nullptr, SwitchAction::letter, nullptr,
     "change the password: Linux keeps none, so nothing happens", SettingsRole::none, nullptr,
     nullptr},
    {{"-root", "--root"}, nullptr, SwitchAction::root, nullptr,
     "draw on $XSCREENSAVER_WINDOW, else on the root window", SettingsRole::command, nullptr,
     nullptr},
    {{"-window-id", "--window-id"}, "WINDOW", SwitchAction::windowId, nullptr,
     "draw inside that X window", SettingsRole::none, nullptr, nullptr},
    {{"-fps", "--fps"}, nullptr, SwitchAction::flag, &CommandLine::showFrameRate,
     "show the frame rate over the frames (with any of the above)", SettingsRole::checkBox,
     "showfps", "Show frame rate"},
    // No option of XScreenSaver's settings: it is for someone at a terminal.
    {{"-v", "--verbose"}, nullptr, SwitchAction::flag, &CommandLine::verbose,
     "tell on stderr the back-end, each fallback and why", SettingsRole::none, nullptr, nullptr},
    {{"-h", "--help"}, nullptr, SwitchAction::help, nullptr, "print this help and exit",
     SettingsRole::none, nullptr, nullptr},
    {{"--version", nullptr}, nullptr, SwitchAction::version, nullptr,
     "print the version and exit", SettingsRole::none, nullptr, nullptr},
};
// The count is taken here because only this file sees the array's bounds; the header declares
// kSwitches without a size. As a constant expression it can also size the array in usageText.
const std::size_t kSwitchCount = sizeof kSwitches / sizeof kSwitches[0];

// Works in two passes over the table: the first builds each row's switch column and finds the
// widest, the second pads and appends the help. program must not be null, since it is joined into
// a std::string.
std::string usageText(const char* program) {
  std::string out = std::string("Usage: ") + program + " [SWITCH]\n";
  out += "A screen saver that animates your own images; the letters may follow a slash or a\n"
         "hyphen, in either case.\n\n";
  // The switch column is as wide as its widest entry.
  std::size_t width = 0;
  std::string columns[kSwitchCount];
  for (std::size_t i = 0; i < kSwitchCount; ++i) {
    const Switch& s = kSwitches[i];
    std::string& c = columns[i];
    c = s.names[0];
    if (s.names[1]) c += std::string(", ") + s.names[1];
    // A bracketed argument is attached directly, any other follows a space: the rows give
    // "/c[:WINDOW]" but "/p, /l WINDOW".
    if (s.argument) c += std::string(s.argument[0] == '[' ? "" : " ") + s.argument;
    if (c.size() > width) width = c.size();
  }
  // width is the maximum of all the sizes, so the unsigned subtraction cannot wrap and the widest
  // entry still gets two spaces. "-window-id, --window-id WINDOW" makes width 30, so "/s" is
  // followed by 30 spaces and each help text starts after 34 characters.
  for (std::size_t i = 0; i < kSwitchCount; ++i)
    out += "  " + columns[i] + std::string(width - columns[i].size() + 2, ' ') + kSwitches[i].help + "\n";
  return out;
}

}  // namespace qvscrnsave

#endif
