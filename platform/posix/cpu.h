// Processor features that the pixel loops choose at run time (the GDI blits, the Direct3D
// rasteriser): the builds target the x86-64 baseline, so anything newer is asked for here.
#pragma once

namespace qvwin {

#if defined(__x86_64__)
inline bool hasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();  // may run before the library's own initialisation has
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#endif

}  // namespace qvwin
