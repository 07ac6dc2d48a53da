// The sanitizer build's leak check: fontconfig keeps its parsed configuration and the patterns
// that cairo's toy fonts resolve for the life of the process, which LeakSanitizer reports.
#ifndef _WIN32
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
