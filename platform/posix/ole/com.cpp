// COM initialisation counted per thread, the task allocator, and the interface identifiers of
// the subset.
#include "com_state.h"

#include "../include/qvwin/ole.h"

#include <cstdlib>

namespace {
thread_local unsigned initialisations = 0;
}

// The documented identifiers.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ISequentialStream = {0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IPicture = {0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

// Our streams and pictures work with or without initialisation; the count is kept so that
// callers see the documented results.
HRESULT WINAPI CoInitialize(LPVOID pvReserved) {
  if (pvReserved) return E_INVALIDARG;
  return initialisations++ == 0 ? S_OK : S_FALSE;
}

void WINAPI CoUninitialize(void) {
  if (initialisations > 0) --initialisations;
}

bool qvwin::ole::comInitialisedOnThisThread() { return initialisations > 0; }

LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }

void WINAPI CoTaskMemFree(LPVOID pv) { std::free(pv); }
