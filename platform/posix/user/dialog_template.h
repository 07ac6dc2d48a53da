// The dialog templates of a program's .rc file, as the build-time generator (rcgen.cpp) writes
// them: sizes in dialog units, texts in UTF-16. Like a Windows module's resources they belong to
// the program that links the generated table (qv_add_dialog_templates), not to the layer.
#pragma once

#include "../include/qvwin/base.h"

namespace qvwin::user {

struct DialogControl {
  const char16_t* className;  // "Button", "Edit", "Static"
  const char16_t* text;
  int id;
  DWORD style;  // WS_CHILD and WS_VISIBLE included, as windres adds them
  DWORD exStyle;
  short x, y, cx, cy;
};

struct DialogTemplate {
  int id;
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  const char16_t* caption;
  int pointSize;
  const char16_t* face;
  const DialogControl* controls;
  int controlCount;
};

// Called by the generated table's static initialiser.
void registerDialogTemplates(const DialogTemplate* templates, int count);
// The registered dialog with that numeric id, or null.
const DialogTemplate* findDialogTemplate(int id);

}  // namespace qvwin::user
