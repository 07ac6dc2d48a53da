// The file behind the hive: where it lives, reading it, and replacing it atomically under an
// advisory lock so that concurrent writers in several processes never lose each other's values.
#include "registry_internal.h"

#include "../include/qvwin/registry.h"
#include "../testing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvwin::registry {

namespace {

std::mutex overrideMutex;
std::string overridePath;  // set by the test hook

// Serialises the writers of this process; flock does the same between processes.
std::mutex writerMutex;

std::string configHome() {
  // XDG: an unset, empty or relative XDG_CONFIG_HOME means ~/.config.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config";
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/')
    return std::string(found->pw_dir) + "/.config";
  return std::string();
}

std::string parentOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool makeFolders(const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = parentOf(folder);
  if (parent != folder && !makeFolders(parent)) return false;
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// 0 with the whole file in out, or the errno of the failure.
int readWhole(int fd, std::string& out) {
  out.clear();
  char chunk[65536];
  while (true) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      out.clear();
      return errno;
    }
    if (got == 0) return 0;
    out.append(chunk, static_cast<std::size_t>(got));
  }
}

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         sameTime(a.st_mtim, b.st_mtim) && sameTime(a.st_ctim, b.st_ctim);
}

struct Snapshot {
  std::shared_ptr<const Key> root = std::make_shared<Key>();
  bool damaged = false;  // lines that did not parse, or a file that could not be read
  int readError = 0;     // errno of opening or reading; ENOENT when there is no file
};

// The last file parsed. Its descriptor stays open so that its inode cannot be reused by a
// later file: the same device, inode, size and times then mean the same content, because our
// writers never change a file in place.
struct Cache {
  std::string path;
  int fd = -1;
  struct stat identity {};
  Snapshot snapshot;
  bool lent = false;  // its tree is being changed by the writer: readers parse the file instead
};
std::mutex cacheMutex;
Cache cache;

void remember(const std::string& path, int fd, const Snapshot& snapshot) {
  // Called with cacheMutex held.
  if (cache.fd >= 0) close(cache.fd);
  cache.fd = -1;
  if (fd < 0 || fstat(fd, &cache.identity) != 0) {
    if (fd >= 0) close(fd);
    return;
  }
  cache.path = path;
  cache.fd = fd;
  cache.snapshot = snapshot;
  cache.lent = false;
}

// The cached tree of the file as it is now, to be changed in place, when nothing but the cache
// and the caller's copy hold it: taken out of the cache, no reader can reach it while it
// changes. Null when it is shared, and the caller changes a copy.
std::shared_ptr<Key> lendTree(const std::string& path, std::shared_ptr<const Key>& current) {
  std::lock_guard<std::mutex> guard(cacheMutex);
  if (cache.fd < 0 || cache.lent || cache.path != path || cache.snapshot.root != current ||
      current.use_count() != 2)
    return nullptr;
  cache.snapshot.root.reset();
  cache.lent = true;
  // Every tree is made as a Key and only handed out as const.
  return std::const_pointer_cast<Key>(std::move(current));
}

// A lent tree comes back unchanged (kept) or changed without being written (dropped, so that
// the file is read again).
void returnTree(std::shared_ptr<Key> tree, bool unchanged) {
  std::lock_guard<std::mutex> guard(cacheMutex);
  if (!cache.lent) return;  // a reader has cached the file again meanwhile
  cache.lent = false;
  if (unchanged) {
    cache.snapshot.root = std::move(tree);
  } else {
    close(cache.fd);
    cache.fd = -1;
  }
}

// Each line that cannot be read is told once on standard error: a file read again with the
// same text (touched, or reached through a new cache entry) is not told again.
void reportBadLines(const std::string& path, const std::string& text,
                    const std::vector<BadLine>& lines) {
  // Called with cacheMutex held.
  static std::size_t lastReported = 0;
  std::size_t fingerprint = std::hash<std::string>{}(path + '\0' + text);
  if (fingerprint == lastReported) return;
  lastReported = fingerprint;
  for (const BadLine& line : lines) {
    // Enough of the line to find it; the file may hold anything, so controls are shown as '?'.
    std::size_t cut = std::min<std::size_t>(line.text.size(), 60);
    while (cut < line.text.size() && cut > 0 && (line.text[cut] & 0xC0) == 0x80) --cut;
    std::string shown = line.text.substr(0, cut);
    Text wide;
    bool utf8 = fromUtf8(shown, wide);
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || (!utf8 && (c & 0x80))) c = '?';
    std::fprintf(stderr, "%s: settings file %s, line %zu skipped (%s): %s%s\n",
                 program_invocation_short_name, path.c_str(), line.number, line.reason,
                 shown.c_str(), cut < line.text.size() ? "..." : "");
  }
}

Snapshot currentHive(const std::string& path) {
  Snapshot snapshot;
  struct stat now;
  if (path.empty() || stat(path.c_str(), &now) != 0) {
    snapshot.readError = path.empty() ? ENOENT : errno;
    return snapshot;
  }
  std::lock_guard<std::mutex> guard(cacheMutex);
  if (cache.fd >= 0 && !cache.lent && cache.path == path && sameFile(cache.identity, now))
    return cache.snapshot;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::string text;
  int err = fd < 0 ? errno : readWhole(fd, text);
  if (err != 0) {
    if (fd >= 0) close(fd);
    snapshot.readError = err;
    snapshot.damaged = err != ENOENT;
    return snapshot;
  }
  auto root = std::make_shared<Key>();
  ParseResult parsed = parseHive(text, *root);
  snapshot.damaged = !parsed.badLines.empty();
  if (snapshot.damaged) reportBadLines(path, text, parsed.badLines);
  snapshot.root = root;
  remember(path, fd, snapshot);
  return snapshot;
}

LONG errorFor(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    default:
      return ERROR_REGISTRY_IO_FAILED;
  }
}

bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Temporary file in the same folder, fsync, rename over the old file, fsync of the folder: a
// reader, or a writer killed at any moment, sees the old file or the new one, never a mix.
// On success *written is a descriptor of the new file.
LONG replaceFile(const std::string& path, const std::string& text, bool keepDamaged, int* written) {
  std::string temporary = path + ".tmp";  // one writer at a time holds the lock
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errorFor(errno);
  if (!writeAll(fd, text) || fsync(fd) != 0) {
    int err = errno;
    close(fd);
    unlink(temporary.c_str());
    return errorFor(err);
  }
  if (keepDamaged) {
    // The file had lines we could not read: keep it beside the new one for a human to look at.
    std::string damaged = path + ".bad";
    unlink(damaged.c_str());
    if (link(path.c_str(), damaged.c_str()) != 0) { /* best effort */ }
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    int err = errno;
    close(fd);
    unlink(temporary.c_str());
    return errorFor(err);
  }
  int folder = open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  *written = fd;
  return ERROR_SUCCESS;
}

// A read that failed for a passing reason must not turn into a write that drops every value.
bool passingFailure(int err) {
  return err == EMFILE || err == ENFILE || err == ENOMEM || err == EIO || err == EINTR ||
         err == EAGAIN;
}

}  // namespace

std::string hiveFilePath() {
  {
    std::lock_guard<std::mutex> guard(overrideMutex);
    if (!overridePath.empty()) return overridePath;
  }
  std::string home = configHome();
  if (home.empty()) return home;
  return home + "/qvScreenSaver/registry.reg";
}

std::shared_ptr<const Key> loadHive() { return currentHive(hiveFilePath()).root; }

std::shared_ptr<const Key> readableHive() {
  Snapshot now = currentHive(hiveFilePath());
  return passingFailure(now.readError) ? nullptr : now.root;
}

LONG modifyHive(const HiveChange& change) {
  std::string path = hiveFilePath();
  if (path.empty()) return ERROR_REGISTRY_IO_FAILED;
  std::lock_guard<std::mutex> guard(writerMutex);
  // The folder is made by the first write, or again when it was removed.
  const std::string lockPath = path + ".lock";
  int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0 && errno == ENOENT) {
    if (!makeFolders(parentOf(path))) return errorFor(errno);
    lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  }
  if (lock < 0) return errorFor(errno);
  while (flock(lock, LOCK_EX) != 0) {
    if (errno != EINTR) {
      int err = errno;
      close(lock);
      return errorFor(err);
    }
  }

  Snapshot current = currentHive(path);
  LONG result;
  if (passingFailure(current.readError)) {
    result = ERROR_REGISTRY_IO_FAILED;
  } else {
    // Most changes need no copy of the whole hive: the cached tree is changed where it is.
    std::shared_ptr<Key> root = lendTree(path, current.root);
    const bool lent = root != nullptr;
    if (!lent) root = current.root->clone();
    current.root.reset();
    bool changed = false;
    result = change(*root, changed);
    int written = -1;
    bool remembered = false;
    if (result == ERROR_SUCCESS && changed) {
      result = replaceFile(path, formatHive(*root), current.damaged, &written);
      if (result == ERROR_SUCCESS) {
        Snapshot fresh;
        fresh.root = std::move(root);
        std::lock_guard<std::mutex> cacheGuard(cacheMutex);
        remember(path, written, fresh);
        remembered = true;
      }
    }
    if (lent && !remembered) returnTree(std::move(root), result == ERROR_SUCCESS && !changed);
  }
  close(lock);  // releases the flock
  return result;
}

}  // namespace qvwin::registry

namespace qvtest {

void setRegistryFile(const std::string& posixPath) {
  std::lock_guard<std::mutex> guard(qvwin::registry::overrideMutex);
  qvwin::registry::overridePath = posixPath;
}

}  // namespace qvtest
