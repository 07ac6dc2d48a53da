// The screen-saver command line: the documented switches, and on Linux XScreenSaver's forms.
// Anything else is refused with a message that names what was wrong.
#include "library.h"
#include "switches.h"

namespace qvscrnsave {

namespace {

bool isBlank(WCHAR c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const WCHAR* skipBlanks(const WCHAR* p) {
  while (*p && isBlank(*p)) ++p;
  return p;
}

WCHAR lower(WCHAR c) { return c >= 'A' && c <= 'Z' ? WCHAR(c + ('a' - 'A')) : c; }

// Decimal or 0x-hexadecimal, the whole of [p, end); non-zero and at most 32 bits.
bool parseHandleText(const WCHAR* p, const WCHAR* end, HWND& out) {
  if (p == end) return false;
  unsigned long long value = 0;
  int base = 10;
  if (end - p > 2 && p[0] == '0' && lower(p[1]) == 'x') {
    base = 16;
    p += 2;
  }
  for (; p < end; ++p) {
    WCHAR c = lower(*p);
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = 10 + (c - 'a');
    else
      return false;
    value = value * unsigned(base) + unsigned(digit);
    if (value > 0xFFFFFFFFull) return false;  // window handles are 32-bit values
  }
  if (value == 0) return false;
  out = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(value));
  return true;
}

const WCHAR* wordEnd(const WCHAR* p) {
  while (*p && !isBlank(*p)) ++p;
  return p;
}

CommandLine failure(const WCHAR* format, const WCHAR* detail) {
  CommandLine c;
  c.mode = Mode::invalid;
  WCHAR buffer[1024];
  wsprintfW(buffer, format, detail);
  c.error = buffer;
  return c;
}

Text quoted(const WCHAR* begin, const WCHAR* end) { return Text(begin, end); }

// The handle after a switch: "ID", ":ID", " ID", ": ID". Nothing else may follow it.
CommandLine withHandle(Mode mode, const WCHAR* rest, const WCHAR* name, bool required) {
  const WCHAR* p = skipBlanks(rest);
  if (*p == ':') p = skipBlanks(p + 1);
  if (!*p) {
    if (required) return failure(TEXT("The switch %s needs the handle of a window."), name);
    CommandLine c;
    c.mode = mode;
    return c;
  }
  const WCHAR* end = wordEnd(p);
  CommandLine c;
  Text handle = quoted(p, end);
  if (!parseHandleText(p, end, c.window))
    return failure(TEXT("\"%s\" is not a window handle (a non-zero decimal or 0x number)."),
                   handle.c_str());
  if (*skipBlanks(end)) {
    Text extra(skipBlanks(end));
    return failure(TEXT("Unexpected text after the window handle: \"%s\"."), extra.c_str());
  }
  c.mode = mode;
  return c;
}

#ifndef _WIN32

bool startsWithWord(const WCHAR* p, const WCHAR* word, const WCHAR** after) {
  while (*word) {
    if (*p != *word) return false;
    ++p;
    ++word;
  }
  if (*p && !isBlank(*p) && *p != '=') return false;
  *after = p;
  return true;
}

CommandLine xscreensaverWindow(LPCWSTR variable) {
  CommandLine c;
  const WCHAR* p = skipBlanks(variable);
  const WCHAR* end = wordEnd(p);
  if (!parseHandleText(p, end, c.window) || *skipBlanks(end))
    return failure(TEXT("XSCREENSAVER_WINDOW=\"%s\" does not name a window."), variable);
  c.mode = Mode::preview;
  return c;
}

bool isNameOf(const Text& word, const Switch& s) {
  for (const char* name : s.names) {
    if (!name) continue;
    Text wide;
    for (const char* p = name; *p; ++p) wide += WCHAR(*p);
    if (word == wide) return true;
  }
  return false;
}

// The forms of the rows with that action, for the word tests of the parser.
bool startsWithSwitch(const WCHAR* p, SwitchAction action, const WCHAR** after) {
  for (std::size_t i = 0; i < kSwitchCount; ++i) {
    if (kSwitches[i].action != action) continue;
    for (const char* name : kSwitches[i].names) {
      if (!name) continue;
      Text wide;
      for (const char* q = name; *q; ++q) wide += WCHAR(*q);
      if (startsWithWord(p, wide.c_str(), after)) return true;
    }
  }
  return false;
}

// The line without the words of the table's flags, help and version, which may stand
// anywhere; what they ask for goes into `found`.
Text withoutAnywhereSwitches(const WCHAR* p, CommandLine& found, bool& help, bool& version) {
  Text rest;
  while (*(p = skipBlanks(p))) {
    const WCHAR* end = wordEnd(p);
    Text word(p, end);
    bool taken = false;
    for (std::size_t i = 0; i < kSwitchCount && !taken; ++i) {
      const Switch& s = kSwitches[i];
      if (!isNameOf(word, s)) continue;
      switch (s.action) {
        case SwitchAction::flag: found.*(s.flag) = true, taken = true; break;
        case SwitchAction::help: help = true, taken = true; break;
        case SwitchAction::version: version = true, taken = true; break;
        default: break;
      }
    }
    if (!taken) {
      if (!rest.empty()) rest += TEXT(' ');
      rest += word;
    }
    p = end;
  }
  return rest;
}

#endif

// The switches proper; on Linux -fps has already been taken out.
CommandLine parseSaverLine(LPCWSTR text, LPCWSTR xscreensaverWindowVariable) {
  (void)xscreensaverWindowVariable;
  const WCHAR* p = skipBlanks(text ? text : TEXT(""));
#ifndef _WIN32
  // XScreenSaver: its window, or the root window, and nothing may be left over.
  bool hasVariable = xscreensaverWindowVariable && *xscreensaverWindowVariable;
  const WCHAR* after = nullptr;
  if (!*p && hasVariable) return xscreensaverWindow(xscreensaverWindowVariable);
  if (startsWithSwitch(p, SwitchAction::root, &after)) {
    if (*skipBlanks(after)) {
      Text extra(skipBlanks(after));
      return failure(TEXT("Unexpected text after -root: \"%s\"."), extra.c_str());
    }
    if (hasVariable) return xscreensaverWindow(xscreensaverWindowVariable);
    CommandLine c;
    c.mode = Mode::preview;
    c.window = nullptr;  // the desktop: the root window
    return c;
  }
  if (startsWithSwitch(p, SwitchAction::windowId, &after)) {
    if (*after == '=') ++after;
    return withHandle(Mode::preview, after, TEXT("-window-id"), true);
  }
#endif
  if (!*p) {
    CommandLine c;
    c.mode = Mode::configure;
    return c;
  }
  const WCHAR* start = p;
  if (*p == '/' || *p == '-') ++p;
  WCHAR letter = lower(*p);
  const WCHAR* rest = *p ? p + 1 : p;
  switch (letter) {
    case 's': {
      if (*skipBlanks(rest)) {
        Text extra(skipBlanks(rest));
        return failure(TEXT("Unexpected text after /s: \"%s\"."), extra.c_str());
      }
      CommandLine c;
      c.mode = Mode::fullScreen;
      return c;
    }
    case 'p':
      return withHandle(Mode::preview, rest, TEXT("/p"), true);
    case 'l':
      return withHandle(Mode::preview, rest, TEXT("/l"), true);
    case 'c':
      return withHandle(Mode::configure, rest, TEXT("/c"), false);
    case 'a':
      return withHandle(Mode::changePassword, rest, TEXT("/a"), false);
  }
  Text word(start, wordEnd(start));
#ifdef _WIN32
  return failure(TEXT("Unknown switch \"%s\": use /s, /p <window>, /c[:<window>] or /a."),
                 word.c_str());
#else
  return failure(TEXT("Unknown switch \"%s\": use /s, /p <window>, /c[:<window>], /a, -root ")
                     TEXT("or -window-id <window>; --help lists every switch."),
                 word.c_str());
#endif
}

}  // namespace

CommandLine parseCommandLine(LPCWSTR text, LPCWSTR xscreensaverWindowVariable) {
#ifdef _WIN32
  return parseSaverLine(text, xscreensaverWindowVariable);
#else
  CommandLine found;
  bool help = false, version = false;
  Text rest = withoutAnywhereSwitches(text ? text : TEXT(""), found, help, version);
  // Help and the version are answered whatever else the line holds, as programs do.
  if (help || version) {
    CommandLine c;
    c.mode = help ? Mode::help : Mode::version;
    return c;
  }
  CommandLine c = parseSaverLine(rest.c_str(), xscreensaverWindowVariable);
  if (c.mode == Mode::invalid) return c;
  // Every flag of the table is copied: they are the bools that `found` may have set.
  for (std::size_t i = 0; i < kSwitchCount; ++i)
    if (kSwitches[i].action == SwitchAction::flag)
      c.*(kSwitches[i].flag) = found.*(kSwitches[i].flag);
  return c;
#endif
}

}  // namespace qvscrnsave
