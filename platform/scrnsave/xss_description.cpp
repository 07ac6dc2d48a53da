// Build tool: XScreenSaver's description of the hack, from a template whose @QV_SWITCHES@ line
// becomes the options of the switch table, so the settings program offers exactly what the
// command line takes.
// Usage: qv_xss_description TEMPLATE OUTPUT
#include "switches.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// XScreenSaver writes the long form.
const char* longName(const qvscrnsave::Switch& s) { return s.names[1] ? s.names[1] : s.names[0]; }

std::string switchesXml() {
  std::string out;
  for (std::size_t i = 0; i < qvscrnsave::kSwitchCount; ++i) {
    const qvscrnsave::Switch& s = qvscrnsave::kSwitches[i];
    switch (s.role) {
      case qvscrnsave::SettingsRole::command:
        out += std::string("  <command arg=\"") + longName(s) + "\"/>\n\n";
        break;
      case qvscrnsave::SettingsRole::checkBox:
        out += std::string("  <boolean id=\"") + s.settingsId + "\" _label=\"" + s.settingsLabel +
               "\" arg-set=\"" + longName(s) + "\"/>\n\n";
        break;
      case qvscrnsave::SettingsRole::none:
        break;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qv_xss_description TEMPLATE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    std::cerr << "qv_xss_description: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::string xml = text.str();
  const std::string marker = "@QV_SWITCHES@\n";
  std::size_t at = xml.find(marker);
  if (at == std::string::npos) {
    std::cerr << "qv_xss_description: no " << marker << " line in " << argv[1] << "\n";
    return 1;
  }
  xml.replace(at, marker.size(), switchesXml());
  std::ofstream out(argv[2], std::ios::binary);
  out << xml;
  out.close();
  if (!out) {
    std::cerr << "qv_xss_description: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
