// The sanitizer build stops at any allocation of more than 2 GB: a hostile size in a file must
// be refused before memory is asked for it, never by the allocation failing.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=2048"; }
#endif
