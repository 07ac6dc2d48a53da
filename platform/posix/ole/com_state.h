// Whether COM is initialised on the calling thread: for the services that, as on Windows,
// refuse to work without it (CoCreateInstance).
#pragma once

namespace qvwin::ole {

bool comInitialisedOnThisThread();

}  // namespace qvwin::ole
