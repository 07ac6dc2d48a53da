// Photos decoded on worker threads ahead of the start-up that makes sprites of them one by one:
// with camera photos the start-up is bound by their decoding, which uses one core a picture.
// The sprites are still made in order on the calling thread (their bitmaps, the random numbers
// they draw); only the decoding of the Imaging Component's formats moves. A few pictures at
// most are decoded and not yet taken, so the memory held ahead stays small.
#pragma once

#include "winapi.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imaging/PBitmap.h"

class PicturePrefetch {
 public:
  // Starts decoding the files, fitted to bound. No worker starts for fewer than two files or on
  // a machine with one processor: take() then decodes each file itself.
  PicturePrefetch(std::vector<std::basic_string<WCHAR>> files, SIZE bound);
  // Waits for the pictures being decoded and drops the rest.
  ~PicturePrefetch();
  PicturePrefetch(const PicturePrefetch&) = delete;
  PicturePrefetch& operator=(const PicturePrefetch&) = delete;

  // File i's decoded picture, waiting for the worker that has it, or decoded on the calling
  // thread when there are no workers. Each i is taken once, in increasing order.
  DecodedPicture take(std::size_t i);

 private:
  enum class State { waiting, decoding, done };
  struct Item {
    std::basic_string<WCHAR> file;
    State state = State::waiting;
    DecodedPicture picture;
  };

  void work();
  // The next file a worker may start, under the lock; npos when none.
  std::size_t nextToStart();

  SIZE bound_;
  std::vector<Item> items_;
  std::size_t taken_ = 0;   // files taken so far: the first one not taken is the next wanted
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::thread> workers_;
};
