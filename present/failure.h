// Why a device wrapper threw, for the diagnostic line of the fallback. The wrappers throw a
// pointer to a constant message, which their callers catch without reading; the platform call
// that failed, with its result, is noted here beside that message first.
#pragma once

#include "winapi.h"

// Notes the reason, formatted by wvsprintfW's rules ("CreateSurface 0x%08x", result), with
// message, then throws message. A missing library or entry point that the run-time binding
// noted just before is the reason instead.
[[noreturn]] void throwDeviceFailure(const char* message, LPCWSTR reasonFormat, ...);

// The run-time binding (runtimes.cpp): why the library or entry point that it was asked for is
// not there; null when it was found.
void noteRuntimeBinding(LPCWSTR missing);

// Inside a catch block: the reason for the exception being handled, in at most capacity
// characters with the terminator. The noted reason of a thrown message, else the message
// itself; "out of memory", the text of another standard exception, or "an unknown exception".
void caughtDeviceFailure(LPWSTR reason, int capacity);
