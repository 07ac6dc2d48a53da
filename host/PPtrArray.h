// PPtrArray: the growable array of slots that holds the sprites and, in a second instance,
// their motion-law indices.
#pragma once

#include <cstdint>

class PPtrArray {
 public:
  // One slot holds a pointer or a small integer: pointer-sized, so that it can hold a pointer on
  // a 64-bit build too.
  using Slot = std::uintptr_t;

  PPtrArray() = default;
  ~PPtrArray();
  PPtrArray(const PPtrArray&) = delete;
  PPtrArray& operator=(const PPtrArray&) = delete;

  // The slot at index, growing the storage when needed; count becomes at least index + 1.
  // New slots are not cleared. Out of memory throws std::bad_alloc and changes nothing.
  Slot& at(std::uint32_t index);
  // Enlarges the capacity by extra slots; false when the size cannot be represented.
  bool grow(std::uint32_t extra);
  // Destroys every non-null object that slots 0 .. count - 1 point to, as T, through its
  // virtual destructor; count becomes 0 and the storage stays.
  template <typename T>
  void deleteAll() {
    for (std::uint32_t i = 0; i < count; ++i) delete reinterpret_cast<T*>(data[i]);
    count = 0;
  }

  std::uint32_t capacity = 0;
  std::uint32_t growStep = 0;  // 0: automatic
  std::uint32_t count = 0;
  Slot* data = nullptr;
};
