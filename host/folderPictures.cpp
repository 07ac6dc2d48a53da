// The folder rule. The entries of the folder are listed once; folders, hidden and system files,
// devices and anything else that is not a regular file, names reserved for devices and names
// whose full path would not fit in MAX_PATH are passed over; the rest, at most kCandidateLimit,
// are the candidates, sorted so that the choice depends on the seed and the names only, never
// on the order in which the file system lists them.
// A candidate is a picture when its first kProbeBytes bytes are the signature of a format the
// loaders read (isPictureFile; the extension does not count) and the size its header gives,
// when it gives one, is not refused. With at most maxPictures candidates each is probed; with
// more, they are probed in an order that qvRand shuffles, until maxPictures pictures are found or
// kProbeLimit candidates were probed, so a folder of thousands of files costs a bounded number
// of small reads. The pictures found are taken in name order (lstrcmpiW, then lstrcmpW).
#include "host/folderPictures.h"

#include <algorithm>

#include "files/PFile.h"
#include "files/paths.h"
#include "imaging/pictureFormat.h"
#include "sprites/random.h"

namespace {

using Name = std::basic_string<WCHAR>;

bool passedOver(const WIN32_FIND_DATAW& entry, int folderLength) {
  constexpr DWORD notRegular =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;
  if (entry.dwFileAttributes & notRegular) return true;
  // The separator and the name must fit beside the folder, as joinPath requires.
  const int length = lstrlenW(entry.cFileName);
  if (folderLength + 1 + length > MAX_PATH - 1) return true;
  // Device names have three or four letters before the last extension: only those are asked.
  int stem = length;
  while (stem > 0 && entry.cFileName[stem - 1] != TEXT('.')) --stem;
  stem = stem > 0 ? stem - 1 : length;
  return (stem == 3 || stem == 4) && isReservedFileName(entry.cFileName, false);
}

bool nameOrder(const Name& a, const Name& b) {
  const int folded = lstrcmpiW(a.c_str(), b.c_str());
  return folded != 0 ? folded < 0 : lstrcmpW(a.c_str(), b.c_str()) < 0;
}

// A value from 0 to bound - 1; two draws when one cannot reach bound.
std::uint32_t randomBelow(std::uint32_t bound) {
  std::uint32_t value = std::uint32_t(qvRand());
  if (bound > std::uint32_t(qvRandMax) + 1) value = value << 15 | std::uint32_t(qvRand());
  return value % bound;
}

bool isPicture(LPCWSTR folder, const Name& name) {
  WCHAR path[MAX_PATH];
  lstrcpynW(path, folder, MAX_PATH);
  if (joinPath(path, name.c_str()) < 0) return false;
  PFile file(path, PFile::readOnly);
  if (!file.open()) return false;
  unsigned char head[kProbeBytes];
  const std::uint32_t got = file.read(head, kProbeBytes);
  return pbitmap::isPictureFile(head, got) && pbitmap::headerSizeAcceptable(head, got);
}

}  // namespace

FolderPictures findFolderPictures(LPCWSTR folder, std::uint32_t maxPictures) {
  FolderPictures result;
  WCHAR pattern[MAX_PATH];
  lstrcpynW(pattern, folder, MAX_PATH);
  if (joinPath(pattern, TEXT("*")) < 0) {
    result.error = ERROR_FILENAME_EXCED_RANGE;
    return result;
  }
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(pattern, &entry);
  if (find == INVALID_HANDLE_VALUE) {
    result.error = GetLastError();
    return result;
  }
  result.listed = true;
  const int folderLength = lstrlenW(folder);
  std::vector<Name> candidates;
  do {
    if (!passedOver(entry, folderLength)) candidates.emplace_back(entry.cFileName);
  } while (candidates.size() < kCandidateLimit && FindNextFileW(find, &entry));
  FindClose(find);
  // By code unit, which is cheap: this order only makes the draws repeatable.
  std::sort(candidates.begin(), candidates.end());
  result.files = std::uint32_t(candidates.size());

  const bool shuffled = candidates.size() > maxPictures;
  for (std::uint32_t next = 0; next < candidates.size() && result.names.size() < maxPictures; ++next) {
    if (shuffled) {
      if (result.probed == kProbeLimit) break;
      // One step of a Fisher-Yates shuffle: the next candidate drawn from those not yet probed.
      std::swap(candidates[next], candidates[next + randomBelow(std::uint32_t(candidates.size()) - next)]);
    }
    ++result.probed;
    if (isPicture(folder, candidates[next])) result.names.push_back(candidates[next]);
  }
  std::sort(result.names.begin(), result.names.end(), nameOrder);
  return result;
}
