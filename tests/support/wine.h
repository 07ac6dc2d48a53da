// Whether the Windows build runs under Wine: the tests that assert documented Windows behaviour
// which Wine lacks are skipped there, with the reason, and nowhere else.
#pragma once

bool runningUnderWine();
