// Build-time generator: reads the DIALOGEX blocks of a UTF-8 .rc file and writes them as a C++
// table of qvwin::user::DialogTemplate. Run by CMake; a statement it does not know fails the
// build with the line that holds it, so the two readers of the .rc never silently disagree.
// Usage: rcgen input.rc output.cpp
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The style names that a dialog template may use, with their documented values.
const std::map<std::string, std::uint32_t> kNames = {
    {"WS_POPUP", 0x80000000u}, {"WS_CHILD", 0x40000000u}, {"WS_VISIBLE", 0x10000000u},
    {"WS_DISABLED", 0x08000000u}, {"WS_CAPTION", 0x00C00000u}, {"WS_BORDER", 0x00800000u},
    {"WS_DLGFRAME", 0x00400000u}, {"WS_VSCROLL", 0x00200000u}, {"WS_HSCROLL", 0x00100000u},
    {"WS_SYSMENU", 0x00080000u}, {"WS_THICKFRAME", 0x00040000u}, {"WS_GROUP", 0x00020000u},
    {"WS_TABSTOP", 0x00010000u}, {"DS_SETFONT", 0x40u}, {"DS_MODALFRAME", 0x80u},
    {"DS_FIXEDSYS", 0x8u}, {"DS_CENTER", 0x800u}, {"BS_PUSHBUTTON", 0x0u},
    {"BS_DEFPUSHBUTTON", 0x1u}, {"BS_CHECKBOX", 0x2u}, {"BS_AUTOCHECKBOX", 0x3u},
    {"BS_RADIOBUTTON", 0x4u}, {"BS_GROUPBOX", 0x7u}, {"BS_AUTORADIOBUTTON", 0x9u},
    {"BS_LEFT", 0x100u}, {"BS_RIGHT", 0x200u}, {"BS_CENTER", 0x300u}, {"ES_LEFT", 0x0u},
    {"ES_CENTER", 0x1u}, {"ES_RIGHT", 0x2u}, {"ES_AUTOHSCROLL", 0x80u}, {"ES_READONLY", 0x800u},
    {"ES_NUMBER", 0x2000u}, {"SS_LEFT", 0x0u}, {"SS_CENTER", 0x1u}, {"SS_RIGHT", 0x2u},
};

struct Control {
  std::u16string cls, text;
  long id = 0;
  std::uint32_t style = 0, exStyle = 0;
  long x = 0, y = 0, cx = 0, cy = 0;
};

struct Dialog {
  long id = 0;
  std::uint32_t style = 0, exStyle = 0;
  long x = 0, y = 0, cx = 0, cy = 0;
  std::u16string caption, face;
  long points = 0;
  std::vector<Control> controls;
};

std::u16string utf16(const std::string& s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp;
    int n;
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
    else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
    else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
    else throw std::runtime_error("the file is not UTF-8");
    if (i + n > s.size()) throw std::runtime_error("the file is not UTF-8");
    for (int k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) throw std::runtime_error("the file is not UTF-8");
      cp = (cp << 6) | (d & 0x3F);
    }
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
  return out;
}

// A line cut into tokens: quoted strings (with "" for a quote), words, numbers, ',' and '|'.
struct Token {
  enum Kind { word, string, punct } kind;
  std::string text;
};

std::vector<Token> tokenize(const std::string& line) {
  std::vector<Token> out;
  for (std::size_t i = 0; i < line.size();) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
    if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') break;
    if (c == '"') {
      std::string text;
      ++i;
      for (;;) {
        if (i >= line.size()) throw std::runtime_error("unterminated string");
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') { text += '"'; i += 2; continue; }
          ++i;
          break;
        }
        if (line[i] == '\\' && i + 1 < line.size()) {
          char e = line[i + 1];
          text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
          i += 2;
          continue;
        }
        text += line[i++];
      }
      out.push_back({Token::string, text});
    } else if (c == ',' || c == '|') {
      out.push_back({Token::punct, std::string(1, c)});
      ++i;
    } else {
      std::size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != ',' &&
             line[j] != '|' && line[j] != '"' && line[j] != '\r')
        ++j;
      out.push_back({Token::word, line.substr(i, j - i)});
      i = j;
    }
  }
  return out;
}

class Cursor {
 public:
  explicit Cursor(std::vector<Token> t) : tokens_(std::move(t)) {}
  bool done() const { return pos_ >= tokens_.size(); }
  const Token& peek() const {
    if (done()) throw std::runtime_error("the statement ends too early");
    return tokens_[pos_];
  }
  Token next() { Token t = peek(); ++pos_; return t; }
  void comma() {
    if (done() || next().text != ",") throw std::runtime_error("a comma is missing");
  }
  bool optionalComma() {
    if (!done() && tokens_[pos_].text == ",") { ++pos_; return true; }
    return false;
  }
  long number() {
    Token t = next();
    if (t.kind != Token::word) throw std::runtime_error("a number is missing");
    std::size_t used = 0;
    long v = std::stol(t.text, &used, 0);
    if (used != t.text.size()) throw std::runtime_error("not a number: " + t.text);
    return v;
  }
  std::string string() {
    Token t = next();
    if (t.kind != Token::string) throw std::runtime_error("a quoted text is missing");
    return t.text;
  }
  // name | name | number ...
  std::uint32_t styles() {
    std::uint32_t v = 0;
    for (;;) {
      Token t = next();
      if (t.kind != Token::word) throw std::runtime_error("a style is missing");
      auto it = kNames.find(t.text);
      if (it != kNames.end()) {
        v |= it->second;
      } else {
        std::size_t used = 0;
        unsigned long n = 0;
        try { n = std::stoul(t.text, &used, 0); } catch (...) { used = 0; }
        if (used != t.text.size() || used == 0) throw std::runtime_error("unknown style " + t.text);
        v |= std::uint32_t(n);
      }
      if (done() || peek().text != "|") return v;
      next();
    }
  }

 private:
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
};

std::vector<Dialog> parse(std::istream& in) {
  std::vector<Dialog> dialogs;
  std::string line;
  int lineNo = 0;
  enum { outside, header, body } where = outside;
  try {
    while (std::getline(in, line)) {
      ++lineNo;
      if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
      std::size_t first = line.find_first_not_of(" \t\r");
      if (first == std::string::npos || line[first] == '#') continue;
      Cursor c(tokenize(line));
      if (c.done()) continue;
      if (where == outside) {
        auto t = tokenize(line);
        if (t.size() >= 2 && t[1].text == "DIALOGEX") {
          Dialog d;
          Cursor h(t);
          d.id = h.number();
          h.next();
          d.x = h.number(); h.comma();
          d.y = h.number(); h.comma();
          d.cx = h.number(); h.comma();
          d.cy = h.number();
          dialogs.push_back(d);
          where = header;
        } else if (t.size() >= 2 && t[1].text == "DIALOG") {
          throw std::runtime_error("only DIALOGEX templates are read");
        }
        continue;
      }
      Dialog& d = dialogs.back();
      std::string word = c.next().text;
      if (where == header) {
        if (word == "STYLE") d.style = c.styles();
        else if (word == "EXSTYLE") d.exStyle = c.styles();
        else if (word == "CAPTION") d.caption = utf16(c.string());
        else if (word == "FONT") { d.points = c.number(); c.comma(); d.face = utf16(c.string()); }
        else if (word == "BEGIN" || word == "{") where = body;
        else throw std::runtime_error("unknown dialog statement " + word);
        continue;
      }
      if (word == "END" || word == "}") { where = outside; continue; }
      if (word != "CONTROL")
        throw std::runtime_error("only CONTROL statements are read, not " + word);
      Control k;
      k.text = utf16(c.string()); c.comma();
      k.id = c.number(); c.comma();
      k.cls = utf16(c.string()); c.comma();
      k.style = c.styles() | 0x40000000u | 0x10000000u;  // WS_CHILD | WS_VISIBLE, as windres
      c.comma();
      k.x = c.number(); c.comma();
      k.y = c.number(); c.comma();
      k.cx = c.number(); c.comma();
      k.cy = c.number();
      if (c.optionalComma()) k.exStyle = c.styles();
      if (!c.done()) throw std::runtime_error("unexpected text after the control");
      d.controls.push_back(k);
    }
    if (where != outside) throw std::runtime_error("a dialog has no END");
  } catch (const std::exception& e) {
    throw std::runtime_error("line " + std::to_string(lineNo) + ": " + e.what());
  }
  return dialogs;
}

std::string literal(const std::u16string& s) {
  std::string out = "u\"";
  char buf[16];
  for (char16_t ch : s) {
    if (ch >= 0x20 && ch < 0x7F && ch != '"' && ch != '\\' && ch != '?') {
      out += char(ch);
    } else {
      std::snprintf(buf, sizeof buf, "\\x%04X\" u\"", unsigned(ch));
      out += buf;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: rcgen input.rc output.cpp\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "rcgen: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::vector<Dialog> dialogs;
  try {
    dialogs = parse(in);
  } catch (const std::exception& e) {
    std::cerr << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  std::ostringstream out;
  out << "// Written by rcgen from " << argv[1] << "; do not edit.\n"
      << "#include \"posix/user/dialog_template.h\"\n\nnamespace qvwin::user {\nnamespace {\n\n";
  for (const Dialog& d : dialogs) {
    out << "const DialogControl controls" << d.id << "[] = {\n";
    for (const Control& k : d.controls)
      out << "    {" << literal(k.cls) << ", " << literal(k.text) << ", " << k.id << ", 0x"
          << std::hex << k.style << "u, 0x" << k.exStyle << std::dec << "u, " << k.x << ", "
          << k.y << ", " << k.cx << ", " << k.cy << "},\n";
    if (d.controls.empty()) out << "    {}\n";
    out << "};\n\n";
  }
  out << "const DialogTemplate templates[] = {\n";
  for (const Dialog& d : dialogs)
    out << "    {" << d.id << ", 0x" << std::hex << d.style << "u, 0x" << d.exStyle << std::dec
        << "u, " << d.x << ", " << d.y << ", " << d.cx << ", " << d.cy << ", "
        << literal(d.caption) << ", " << d.points << ", " << literal(d.face) << ", controls"
        << d.id << ", " << d.controls.size() << "},\n";
  if (dialogs.empty()) out << "    {}\n";
  out << "};\n\n// The program's templates are known before main runs.\n"
      << "struct Registration {\n  Registration() { registerDialogTemplates(templates, "
      << dialogs.size() << "); }\n} registration;\n\n}  // namespace\n}  // namespace qvwin::user\n";
  std::ofstream file(argv[2], std::ios::binary);
  file << out.str();
  return file ? 0 : 1;
}
