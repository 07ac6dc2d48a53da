// The peak memory of the test process, for tests that show a decoder allocates what it must and
// no more.
#pragma once

// The peak so far in MB: its private bytes on Windows, its resident set (VmHWM) on Linux; -1
// where it cannot be read.
double peakMegabytes();
