// Entry point of every test program.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// CTest runs the cases of one program as parallel processes; each gets a settings folder of
// its own so that no two of them share a registry file. (Under Wine the prefix is private.)
class PrivateConfigFolder {
 public:
  PrivateConfigFolder() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / "qvtest-config-XXXXXX").string();
    if (mkdtemp(pattern.data())) {
      folder_ = pattern;
      setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    }
  }
  ~PrivateConfigFolder() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::string folder_;
};

}  // namespace

// The sanitizer build's leak check: fontconfig keeps its parsed configuration and the patterns
// that cairo's fonts resolve for the life of the process, which LeakSanitizer reports. Every
// program that draws text or opens a GTK dialog meets it. Weak, so that a program that states
// its own suppressions keeps them.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

int main(int argc, char** argv) {
#ifndef _WIN32
  PrivateConfigFolder configFolder;
#endif
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
