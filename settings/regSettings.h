// The saver's settings: five values of one key under HKEY_CURRENT_USER, read and written one
// call at a time, and the two that the animation consults, cached for the process.
#pragma once

#include "winapi.h"

#include <cstdint>

// "Software\Zelkor_Programs\qvScreenSaver", relative to HKEY_CURRENT_USER.
extern const WCHAR settingsKeyPath[];

// Stores text as a REG_SZ value (terminator included). Failures are dropped.
void writeRegKeyStr(LPCWSTR name, LPCWSTR text);

// buffer: MAX_PATH characters holding the default. Found: the stored string, cut to
// MAX_PATH - 1 characters and terminated (at its first null when it has one). Missing, not a
// REG_SZ, or unreadable: with writeDefault and a non-empty buffer the default is stored and
// kept; otherwise buffer becomes empty. A null buffer is left alone.
void readRegKeyStr(LPCWSTR name, LPWSTR buffer, bool writeDefault);

// Stores value as a REG_DWORD value. Failures are dropped.
void writeRegKeyDWORD(LPCWSTR name, DWORD value);

// Found (any type, at least 4 bytes): the first 4 bytes as a number. Missing, shorter than 4
// bytes, or unreadable: with writeDefault, defaultValue is stored and returned; otherwise 0.
std::int32_t readRegKeyDWORD(LPCWSTR name, std::int32_t defaultValue, bool writeDefault);

// Sprite alpha in bits 24 to 31 ("Opacity", 0 meaning 127, only its low 8 bits count), read
// once per process.
std::uint32_t getOpacityAlpha();

// Whether "Z_OrderMode" is not 0; read once per process (a stored -1 is read at every call).
bool isZOrderMode();
