// The virtual-key codes of X key symbols, for a PC keyboard.
#include "x11_internal.h"

#include <X11/keysym.h>

namespace qvwin::display::x11 {

// Turns an X key symbol into a virtual-key code and an extended flag. Letters, digits, F1 to F24
// and keypad digits lie in contiguous runs and are computed by offset; other symbols go through a
// linear table search. Both cases of a letter give one code, so XK_c and XK_C return 'C' and the
// shift state is not part of the result.
UINT virtualKeyOf(KeySym sym, bool& extended) {
  // Cleared first, because the range returns and the 0xFF fallback never touch it; only a table
  // match can set it.
  extended = false;
  if (sym >= XK_a && sym <= XK_z) return UINT('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return UINT('A' + (sym - XK_A));
  if (sym >= XK_0 && sym <= XK_9) return UINT('0' + (sym - XK_0));
  // XK_F5 is four past XK_F1, so it gives 0x70 + 4 = 0x74.
  if (sym >= XK_F1 && sym <= XK_F24) return UINT(0x70 + (sym - XK_F1));
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return UINT(0x60 + (sym - XK_KP_0));
  struct Pair {
    KeySym sym;
    UINT vk;
    bool extended;
  };
  // Some keys share a code and differ only in the flag: Return and keypad Enter are both 0x0D, the
  // second one extended. The two Shift keys give identical results.
  static const Pair table[] = {
      {XK_BackSpace, 0x08, false}, {XK_Tab, 0x09, false},       {XK_Return, 0x0D, false},
      {XK_KP_Enter, 0x0D, true},   {XK_Escape, 0x1B, false},    {XK_space, 0x20, false},
      {XK_Shift_L, 0x10, false},   {XK_Shift_R, 0x10, false},   {XK_Control_L, 0x11, false},
      {XK_Control_R, 0x11, true},  {XK_Alt_L, 0x12, false},     {XK_Alt_R, 0x12, true},
      {XK_Meta_L, 0x12, false},    {XK_Meta_R, 0x12, true},     {XK_ISO_Level3_Shift, 0x12, true},
      {XK_Pause, 0x13, false},     {XK_Caps_Lock, 0x14, false}, {XK_Prior, 0x21, true},
      {XK_Next, 0x22, true},       {XK_End, 0x23, true},        {XK_Home, 0x24, true},
      {XK_Left, 0x25, true},       {XK_Up, 0x26, true},         {XK_Right, 0x27, true},
      {XK_Down, 0x28, true},       {XK_Print, 0x2C, true},      {XK_Insert, 0x2D, true},
      {XK_Delete, 0x2E, true},     {XK_Super_L, 0x5B, true},    {XK_Super_R, 0x5C, true},
      {XK_Menu, 0x5D, true},       {XK_KP_Multiply, 0x6A, false}, {XK_KP_Add, 0x6B, false},
      {XK_KP_Subtract, 0x6D, false}, {XK_KP_Decimal, 0x6E, false}, {XK_KP_Divide, 0x6F, true},
      {XK_Num_Lock, 0x90, true},   {XK_Scroll_Lock, 0x91, false}, {XK_semicolon, 0xBA, false},
      {XK_equal, 0xBB, false},     {XK_comma, 0xBC, false},     {XK_minus, 0xBD, false},
      {XK_period, 0xBE, false},    {XK_slash, 0xBF, false},     {XK_grave, 0xC0, false},
      {XK_bracketleft, 0xDB, false}, {XK_backslash, 0xDC, false}, {XK_bracketright, 0xDD, false},
      {XK_apostrophe, 0xDE, false},
  };
  for (const Pair& p : table) {
    if (p.sym == sym) {
      extended = p.extended;
      return p.vk;
    }
  }
  // Still a key press for the program: Windows reserves 0xFF for keys without a mapping.
  return 0xFF;
}

}  // namespace qvwin::display::x11
