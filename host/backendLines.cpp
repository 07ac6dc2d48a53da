// The back-ends' diagnostic lines, with the reasons that present/ noted for its exceptions.
#include "host/backendLines.h"

#include "diagnostics/diagnostics.h"
#include "present/failure.h"
#include "sprites/screen.h"

// Formats one line per back-end event, a start, a failure or a stored mode, and passes it to
// diagnostic; tellCaughtFailure alone looks up its reason itself.
void tellBackEnd(LPCWSTR name) { diagnostic(TEXT("graphics: %s"), name); }

void tellGdi(bool backBufferMade) {
  // Success shares tellBackEnd's wording; only failure adds the screen size.
  if (backBufferMade)
    tellBackEnd(TEXT("GDI"));
  else
    diagnostic(TEXT("graphics: GDI failed (no back buffer of %ux%u)"), unsigned(screenWidth), unsigned(screenHeight));
}

void tellFailure(LPCWSTR from, LPCWSTR reason, LPCWSTR next) {
  diagnostic(TEXT("graphics: %s failed (%s); trying %s"), from, reason, next);
}

// Returns before the reason is looked up when diagnostics are off; inFrame gives "Direct3D 9
// failed in a frame (...); trying GDI".
void tellCaughtFailure(LPCWSTR from, bool inFrame, LPCWSTR next) {
  if (!diagnosticsEnabled()) return;
  WCHAR reason[256];
  caughtDeviceFailure(reason, 256);
  diagnostic(TEXT("graphics: %s failed%s (%s); trying %s"), from, inFrame ? TEXT(" in a frame") : TEXT(""), reason,
             next);
}

// The cast matches %u, since DWORD is an unsigned long on Windows.
void tellStoredMode(DWORD mode) {
  diagnostic(TEXT("graphics: GraphicMode %u stored for the next start"), unsigned(mode));
}
