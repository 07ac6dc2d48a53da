// The sanitizer build's leak check at the program's exit. fontconfig, under cairo and GTK, keeps
// its parsed configuration and the font patterns it resolved for the life of the process, on
// purpose; LeakSanitizer counts them as leaks. Only that library is named, so a leak of ours,
// even of memory that GLib allocated for us, is still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
