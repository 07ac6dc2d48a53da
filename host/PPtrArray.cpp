/*
 * Storage grows on access: at() rounds the shortfall up to whole steps and grow() moves the used
 * slots to a larger block.
 */
#include "PPtrArray.h"

#include <cstring>
#include <limits>
#include <new>

PPtrArray::~PPtrArray() { delete[] data; }

bool PPtrArray::grow(std::uint32_t extra) {
  std::uint64_t newCapacity = std::uint64_t{capacity} + extra;
  // A byte size that does not fit in 32 bits counts as an allocation failure.
  if (newCapacity * sizeof(Slot) > std::numeric_limits<std::uint32_t>::max()) return false;
  // Allocated before the old block is freed, so a throwing new leaves the array intact.
  Slot* block = new Slot[newCapacity];
  if (count > 0) std::memcpy(block, data, count * sizeof(Slot));
  delete[] data;
  data = block;
  capacity = static_cast<std::uint32_t>(newCapacity);
  return true;
}

PPtrArray::Slot& PPtrArray::at(std::uint32_t index) {
  if (index >= capacity) {
    std::uint32_t step = growStep;
    if (step == 0) step = capacity / 2 > 10 ? capacity / 2 : 10;
    // Whole steps until index fits: capacity 10, step 10 and index 25 add 20, giving 30.
    std::uint64_t extra = std::uint64_t{step} * ((index - capacity) / step + 1);
    if (extra > std::numeric_limits<std::uint32_t>::max() || !grow(static_cast<std::uint32_t>(extra)))
      throw std::bad_alloc();
  }
  if (index >= count) count = index + 1;
  return data[index];
}
