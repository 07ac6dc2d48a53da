// Test-only: the settings caches are process-wide, and a test program that runs every case in
// one process (Windows) must start each case with them empty. Never called by the saver.
#pragma once

void resetSettingsCachesForTesting();
