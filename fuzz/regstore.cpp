// Fuzzes the settings file store through the registry functions, in a scratch folder: the
// input is a list of operations (store, read back, delete a value or a key, damage the file,
// a write while another process holds the lock). A model holds what must read back: every
// value stored and not deleted since, byte for byte; after the file is damaged, what it held is
// unknown until stored again. A damaged file replaced by a write must be kept as its .bad copy,
// and the writer holding the lock must see its own value and the other one's afterwards.
#include "harness.h"
#include "posix/registry/registry_internal.h"
#include "posix/testing.h"

#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<BYTE>;
using qvfuzz::fail;

// Two spellings of each key and of most names: they fold to the same one.
const WCHAR* const kKeys[][2] = {
    {TEXT("Software\\qvfuzz\\Alpha"), TEXT("SOFTWARE\\QVFUZZ\\alpha")},
    {TEXT("Software\\qvfuzz\\\u00c9t\u00e9"), TEXT("software\\qvfuzz\\\u00e9T\u00c9")},
    {TEXT("Software\\qvfuzz\\Gamma"), TEXT("Software\\QvFuzz\\GAMMA")},
};
const WCHAR* const kNames[][2] = {
    {TEXT(""), TEXT("")},
    {TEXT("Path"), TEXT("PATH")},
    {TEXT("GraphicMode"), TEXT("graphicmode")},
    {TEXT("\u03a9 \"q\" \\ [x]="), TEXT("\u03c9 \"Q\" \\ [X]=")},
    {TEXT("@"), TEXT("@")},
};
const DWORD kTypes[] = {REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ, REG_QWORD,
                        REG_NONE, 0x1234};
constexpr int kKeyCount = 3, kNameCount = 5;
// Stores, damage and locked stores each replace the file, the dearest steps by far; twelve of
// them reach every sequence the checks look at (damage, a store that keeps .bad, a locked store,
// a store over it) three times over, with any reads and deletions between. An input ends at
// the next one: more only made long inputs slower.
constexpr int kMaxWrites = 12;

struct Stored {
  DWORD type;
  Bytes data;
};

// What a value must read as.
struct Expected {
  bool known = true;     // false after damage, until it is stored or deleted again
  bool present = false;
  Stored value{};
  static Expected missing() { return Expected{}; }
  static Expected unknown() { return Expected{false}; }
  static Expected holding(DWORD type, const Bytes& data) { return Expected{true, true, {type, data}}; }
};

struct Model {
  Expected values[kKeyCount][kNameCount];
  void reset(const Expected& each) {
    for (auto& key : values)
      for (auto& v : key) v = each;
  }
};

const std::string& filePath() {
  static const std::string path = qvfuzz::scratchFolder() + "/registry.reg";
  return path;
}

std::string readFile(const std::string& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char chunk[4096];
  for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, std::size_t(got));
  close(fd);
  return text;
}

// Replaced as another program would: a new file renamed over the old one.
void replaceFromOutside(const std::string& text) {
  static const std::string temporary = filePath() + ".outside";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size()) || close(fd) != 0)
    fail("cannot write the damaged file");
  if (std::rename(temporary.c_str(), filePath().c_str()) != 0) fail("cannot damage the file");
}

LONG store(int key, int name, int spelling, DWORD type, const Bytes& data) {
  HKEY handle = nullptr;
  LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, kKeys[key][spelling], 0, nullptr, 0,
                                KEY_ALL_ACCESS, nullptr, &handle, nullptr);
  if (result != ERROR_SUCCESS) return result;
  result = RegSetValueExW(handle, kNames[name][spelling], 0, type, data.empty() ? nullptr : data.data(),
                          DWORD(data.size()));
  RegCloseKey(handle);
  return result;
}

// The value as the layer reads it now through an open key; nullopt when it is missing.
std::optional<Stored> readValue(HKEY handle, const WCHAR* name) {
  Stored s{0, Bytes(512)};
  DWORD size = DWORD(s.data.size());
  LONG result = RegQueryValueExW(handle, name, nullptr, &s.type, s.data.data(), &size);
  if (result == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (result != ERROR_SUCCESS) fail("a value query failed");
  s.data.resize(size);
  // A buffer one byte short must be refused with the size it needs.
  if (size > 0) {
    Bytes small(size);  // never empty: a null buffer asks for the size alone
    DWORD smallSize = size - 1;
    DWORD type = 0;
    if (RegQueryValueExW(handle, name, nullptr, &type, small.data(), &smallSize) != ERROR_MORE_DATA ||
        smallSize != size)
      fail("a short buffer was not refused with the size it needs");
  }
  return s;
}

// Null when the key is missing.
HKEY openForReading(int key, int spelling) {
  HKEY handle = nullptr;
  const LONG result = RegOpenKeyExW(HKEY_CURRENT_USER, kKeys[key][spelling], 0, KEY_READ, &handle);
  if (result == ERROR_FILE_NOT_FOUND) return nullptr;
  if (result != ERROR_SUCCESS) fail("a key that exists does not open");
  return handle;
}

void compare(const Expected& expected, const std::optional<Stored>& got) {
  if (bool(got) != expected.present) fail(got ? "a deleted value reads back" : "a stored value is missing");
  if (got && (got->type != expected.value.type || got->data != expected.value.data))
    fail("a value reads back changed");
}

void check(const Model& model, int key, int name, int spelling) {
  const Expected& expected = model.values[key][name];
  if (!expected.known) return;
  HKEY handle = openForReading(key, spelling);
  compare(expected, handle ? readValue(handle, kNames[name][spelling]) : std::nullopt);
  if (handle) RegCloseKey(handle);
}

// Every value of a key, through one handle.
void checkKey(const Model& model, int key, int spelling) {
  HKEY handle = openForReading(key, spelling);
  for (int name = 0; name < kNameCount; ++name) {
    const Expected& expected = model.values[key][name];
    if (expected.known) compare(expected, handle ? readValue(handle, kNames[name][spelling]) : std::nullopt);
  }
  if (handle) RegCloseKey(handle);
}

// The thread of ours whose store waits for the lock, started once: a thread made for each
// store cost more than the store. It lives as long as the process.
class Writer {
 public:
  static Writer& instance() {
    static Writer* made = new Writer;
    return *made;
  }
  void start(int key, int name, DWORD type, const Bytes& data) {
    std::lock_guard<std::mutex> guard(mutex_);
    key_ = key, name_ = name, type_ = type, data_ = &data, state_ = State::asked;
    changed_.notify_all();
  }
  LONG wait() {
    std::unique_lock<std::mutex> guard(mutex_);
    changed_.wait(guard, [this] { return state_ == State::done; });
    state_ = State::idle;
    return result_;
  }

 private:
  enum class State { idle, asked, done };
  Writer() { std::thread([this] { run(); }).detach(); }
  void run() {
    std::unique_lock<std::mutex> guard(mutex_);
    for (;;) {
      changed_.wait(guard, [this] { return state_ == State::asked; });
      guard.unlock();
      const LONG result = store(key_, name_, 0, type_, *data_);
      guard.lock();
      result_ = result;
      state_ = State::done;
      changed_.notify_all();
    }
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::idle;
  int key_ = 0, name_ = 0;
  DWORD type_ = 0;
  const Bytes* data_ = nullptr;
  LONG result_ = ERROR_SUCCESS;
};

// Takes the writers' lock as another process would, has our writer thread start a store, and
// adds a value of its own to the file before letting go. ownText: the file is the layer's own
// writing (with the other writer's lines), which holds the other value whatever it adds; true
// again when the layer rewrote the file.
void storeWhileLocked(Model& model, int key, int name, DWORD type, const Bytes& data, DWORD other, bool& ownText) {
  static const std::string lockPath = filePath() + ".lock";
  const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) fail("cannot take the lock");
  Writer& writer = Writer::instance();
  writer.start(key, name, type, data);
  std::string text = readFile(filePath());
  char line[96];
  std::snprintf(line, sizeof line, "\n[HKEY_CURRENT_USER\\Software\\qvfuzz\\Other]\n\"v\"=dword:%08x\n",
                unsigned(other));
  if (text.empty()) text = "Windows Registry Editor Version 5.00\n";
  // It writes in the file's own encoding: UTF-16 LE after that mark, else UTF-8.
  if (text.rfind("\xFF\xFE", 0) == 0)
    for (const char* c = line; *c; ++c) text += {*c, '\0'};
  else
    text += line;
  replaceFromOutside(text);
  flock(lock, LOCK_UN);
  close(lock);
  const LONG stored = writer.wait();
  if (stored == ERROR_SUCCESS) model.values[key][name] = Expected::holding(type, data);
  DWORD expected = other;
  if (!ownText) {
    // Only a value that the file it left holds must survive (damaged lines before it, or half a
    // UTF-16 character, can swallow it).
    qvwin::registry::Key parsed;
    if (!qvwin::registry::parseHive(text, parsed).badLines.empty()) return;
    const qvwin::registry::Key* left = &parsed;
    for (const char16_t* part : {u"Software", u"qvfuzz", u"Other"})
      if (left) left = left->subkey(part);
    const qvwin::registry::Value* mine = left ? left->value(u"v") : nullptr;
    if (!mine || mine->type != REG_DWORD || mine->data.size() != 4) return;
    std::memcpy(&expected, mine->data.data(), sizeof expected);
    ownText = readFile(filePath()) != text;
  }
  HKEY handle = nullptr;
  DWORD value = 0, size = sizeof value, kind = 0;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, TEXT("Software\\qvfuzz\\Other"), 0, KEY_READ, &handle) !=
          ERROR_SUCCESS ||
      RegQueryValueExW(handle, TEXT("v"), nullptr, &kind, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      kind != REG_DWORD || value != expected)
    fail("the other writer's value was lost");
  RegCloseKey(handle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool pointed = [] {
    qvtest::setRegistryFile(filePath());
    return true;
  }();
  (void)pointed;
  static const std::string bad = filePath() + ".bad", temporary = filePath() + ".tmp";
  for (const std::string* path : {&filePath(), &bad, &temporary}) unlink(path->c_str());
  Model model;
  model.reset(Expected::missing());
  bool damagedSinceWrite = false;
  bool ownText = true;  // the file is missing or the layer's own writing
  qvfuzz::Bytes in(data, size);
  int writes = 0;
  for (int steps = 0; !in.empty() && steps < 64; ++steps) {
    const std::uint8_t op = in.byte();
    const int key = (op >> 3) % kKeyCount, name = (op >> 5) % kNameCount;
    const int spelling = in.byte() & 1;
    if ((op % 6 == 0 || op % 6 == 4 || op % 6 == 5) && ++writes > kMaxWrites) break;
    switch (op % 6) {
      case 0: {  // store
        const DWORD type = kTypes[in.byte() % std::size(kTypes)];
        const auto bytes = in.take(in.byte() % 48);
        const Bytes value(bytes.begin(), bytes.end());
        // Only a file damaged from outside can have lines that do not parse.
        std::string before;
        bool damaged = false;
        if (!ownText) {
          before = readFile(filePath());
          if (damagedSinceWrite) {
            qvwin::registry::Key parsed;
            damaged = !qvwin::registry::parseHive(before, parsed).badLines.empty();
            damagedSinceWrite = damaged;
          }
        }
        if (store(key, name, spelling, type, value) == ERROR_SUCCESS) {
          model.values[key][name] = Expected::holding(type, value);
          if (!ownText) {
            const bool rewritten = readFile(filePath()) != before;
            if (damaged && rewritten) {
              if (readFile(bad) != before) fail("the damaged file was not kept as .bad");
              damagedSinceWrite = false;
            }
            ownText = rewritten;
          }
        }
        break;
      }
      case 1:  // read back
        check(model, key, name, spelling);
        break;
      case 2: {  // delete a value
        HKEY handle = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kKeys[key][spelling], 0, KEY_SET_VALUE, &handle) ==
            ERROR_SUCCESS) {
          const LONG result = RegDeleteValueW(handle, kNames[name][spelling]);
          RegCloseKey(handle);
          const Expected& expected = model.values[key][name];
          if (expected.known && (result == ERROR_SUCCESS) != expected.present)
            fail("deleting a value disagrees with what was stored");
          if (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND)
            model.values[key][name] = Expected::missing();
        }
        break;
      }
      case 3: {  // delete a key
        const LONG result = RegDeleteKeyW(HKEY_CURRENT_USER, kKeys[key][spelling]);
        if (result == ERROR_FILE_NOT_FOUND)
          for (const Expected& v : model.values[key])
            if (v.known && v.present) fail("a key that holds values was not found");
        if (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND)
          for (Expected& v : model.values[key]) v = Expected::missing();
        break;
      }
      case 4: {  // damage the file
        const auto bytes = in.take(in.byte() * 2u);
        replaceFromOutside(std::string(bytes.begin(), bytes.end()));
        model.reset(Expected::unknown());
        damagedSinceWrite = true;
        ownText = false;
        break;
      }
      case 5: {  // store while another process holds the lock
        const DWORD type = kTypes[in.byte() % std::size(kTypes)];
        const auto bytes = in.take(in.byte() % 16);
        storeWhileLocked(model, key, name, type, Bytes(bytes.begin(), bytes.end()), in.u32(), ownText);
        break;
      }
    }
  }
  for (int key = 0; key < kKeyCount; ++key) checkKey(model, key, 1);
  // Every input leaves the layer holding the same empty hive: no input depends on the one before,
  // and the allocations of a run balance (else libFuzzer runs the input again to look for a leak).
  replaceFromOutside("");
  HKEY root = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &root) != ERROR_SUCCESS)
    fail("the empty hive does not open");
  RegCloseKey(root);
  return 0;
}
