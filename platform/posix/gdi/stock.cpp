// The stock objects: brushes, pens, fonts, the default palette and the 1x1 monochrome bitmap
// that every memory DC starts with. Made once, never counted, never deleted.
#include "objects.h"

#include <cstring>

namespace qvwin::gdi {

namespace {

// Builds the whole set of stock objects the first time one is asked for and hands out the same
// pointers from then on. The small factories fill in an object and pass it to addStock, which
// marks and registers it, and stock() files the results under their Windows index. stockObject and
// stockBitmap take no lock, whereas GetStockObject takes gdiMutex before it looks up a handle.
struct Stock {
  Object* objects[18] = {};
  Bitmap* bitmap = nullptr;
};

template <typename T>
T* addStock(std::unique_ptr<T> object) {
  // The flag is set before the object is registered, so it is already in place once the object can
  // be found by handle. The pointer is taken before the move, which empties `object`.
  object->stock = true;
  T* raw = object.get();
  registerObject(std::move(object));
  return raw;
}

Brush* stockBrush(UINT style, COLORREF colour) {
  auto b = std::make_unique<Brush>();
  b->log.lbStyle = style;
  b->log.lbColor = colour;
  return addStock(std::move(b));
}

Pen* stockPen(UINT style, COLORREF colour) {
  auto p = std::make_unique<Pen>();
  p->log.lopnStyle = style;
  p->log.lopnColor = colour;
  return addStock(std::move(p));
}

Font* stockFont(LONG height, LONG weight, BYTE pitchAndFamily, const char* face) {
  auto f = std::make_unique<Font>();
  f->log.lfHeight = height;
  f->log.lfWeight = weight;
  f->log.lfCharSet = ANSI_CHARSET;
  f->log.lfPitchAndFamily = pitchAndFamily;
  // Widens byte by byte, so face names must be plain ASCII. At most LF_FACESIZE - 1 characters are
  // written, which leaves the last element for the terminator.
  for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) f->log.lfFaceName[i] = WCHAR(face[i]);
  return addStock(std::move(f));
}

Palette* stockPalette() {
  // The twenty static colours of the system palette.
  static const BYTE colours[20][3] = {
      {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
      {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
      {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
      {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
  auto p = std::make_unique<Palette>();
  for (const auto& c : colours) p->entries.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
  return addStock(std::move(p));
}

Stock& stock() {
  // The static initialiser runs once, and the set is not freed, so the pointers stay valid until
  // the process ends.
  static Stock* s = [] {
    auto* st = new Stock;
    st->objects[WHITE_BRUSH] = stockBrush(BS_SOLID, RGB(255, 255, 255));
    st->objects[LTGRAY_BRUSH] = stockBrush(BS_SOLID, RGB(192, 192, 192));
    st->objects[GRAY_BRUSH] = stockBrush(BS_SOLID, RGB(128, 128, 128));
    st->objects[DKGRAY_BRUSH] = stockBrush(BS_SOLID, RGB(64, 64, 64));
    st->objects[BLACK_BRUSH] = stockBrush(BS_SOLID, RGB(0, 0, 0));
    st->objects[NULL_BRUSH] = stockBrush(BS_NULL, 0);
    st->objects[WHITE_PEN] = stockPen(PS_SOLID, RGB(255, 255, 255));
    st->objects[BLACK_PEN] = stockPen(PS_SOLID, RGB(0, 0, 0));
    st->objects[NULL_PEN] = stockPen(PS_NULL, 0);
    st->objects[OEM_FIXED_FONT] = stockFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Terminal");
    st->objects[ANSI_FIXED_FONT] = stockFont(12, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Courier");
    st->objects[ANSI_VAR_FONT] =
        stockFont(12, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    st->objects[SYSTEM_FONT] = stockFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System");
    st->objects[DEVICE_DEFAULT_FONT] = stockFont(16, FW_BOLD, VARIABLE_PITCH | FF_SWISS, "System");
    st->objects[DEFAULT_PALETTE] = stockPalette();
    st->objects[SYSTEM_FIXED_FONT] = stockFont(16, FW_NORMAL, FIXED_PITCH | FF_MODERN, "Fixedsys");
    // The negative height asks for an em height of 11, where the other fonts give a cell height;
    // selectFont treats the two differently.
    st->objects[DEFAULT_GUI_FONT] =
        stockFont(-11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, "MS Shell Dlg");
    std::unique_ptr<Bitmap> b = makeBitmap(1, 1, Format::mono);
    // Kept outside the indexed table, so GetStockObject does not hand it out.
    st->bitmap = addStock(std::move(b));
    return st;
  }();
  return *s;
}

}  // namespace

Object* stockObject(int index) {
  // Indexes outside 0 to 17 give null, and so does 9, which no object is filed under.
  if (index < 0 || index >= 18) return nullptr;
  return stock().objects[index];
}

Bitmap* stockBitmap() { return stock().bitmap; }

}  // namespace qvwin::gdi

using namespace qvwin::gdi;

HGDIOBJ WINAPI GetStockObject(int i) {
  Guard guard(gdiMutex());
  Object* o = stockObject(i);
  return o ? o->handle : nullptr;
}
