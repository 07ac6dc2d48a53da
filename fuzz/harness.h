// What the loader harnesses share: the libFuzzer entry point and a scratch file that holds the
// current input for the loaders that read files.
#pragma once

#include "winapi.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace qvfuzz {

// Writes the input to this process's scratch file and returns its path in Win32 form. The file
// lives in a private temporary folder removed at exit.
std::u16string writeInput(const std::uint8_t* data, std::size_t size, const char* extension);

// A memory DC holding a 64 x 48 32-bit bitmap, for the loaders that draw; made once.
HDC drawingDC();

// Stops the process when a property of the loader does not hold: libFuzzer reports it as a
// crash with the input that broke it.
[[noreturn]] void fail(const char* what);

}  // namespace qvfuzz
