// The pictures of a base folder that has no definitions file: which of its files the saver takes
// as sprite images, found by their signatures without reading any file whole.
#pragma once

#include "winapi.h"

#include <cstdint>
#include <string>
#include <vector>

struct FolderPictures {
  bool listed = false;        // the folder could be listed
  DWORD error = 0;            // FindFirstFileW's error when it could not
  std::uint32_t files = 0;    // visible regular files listed: the candidates
  std::uint32_t probed = 0;   // candidates whose first bytes were read
  std::vector<std::basic_string<WCHAR>> names;  // the pictures taken, in name order
};

// How much a folder may cost: the bytes read of each file probed, the files probed, and the
// candidates kept from one listing.
constexpr std::uint32_t kProbeBytes = 64;
constexpr std::uint32_t kProbeLimit = 200;
constexpr std::uint32_t kCandidateLimit = 100000;

// Up to maxPictures pictures of folder, by the rule in folderPictures.cpp; draws from qvRand
// only when the folder has more candidates than maxPictures.
FolderPictures findFolderPictures(LPCWSTR folder, std::uint32_t maxPictures);
