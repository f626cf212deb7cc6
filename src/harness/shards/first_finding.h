// Findings of the parts of one run (threads, shards) put together: of two, the one that comes
// first in the run is kept, whatever order the parts end in.
#pragma once

#include <functional>
#include <optional>

// Keeps in `into` whichever of `into` and `other` comes first by `position` (a case number, a
// pattern); an absent finding never wins over a present one.
template <typename T, typename Position>
void KeepFirst(std::optional<T>& into, const std::optional<T>& other, Position position) {
  if (other && (!into || std::invoke(position, *other) < std::invoke(position, *into))) into = other;
}
