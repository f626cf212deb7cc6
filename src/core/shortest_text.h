// The shortest decimal text that reads back to exactly a value at its own width.
#pragma once

#include <charconv>
#include <string>

template <typename T>
std::string ShortestText(T value) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}
