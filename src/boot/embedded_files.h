// The known-failures files built into the image (known/*.known-failures, and those a build adds
// with -DROUNDBENCH_UNIT_IMAGE_KNOWN_FAILURES=FILE;...), by the name the command line's known=
// gives: the file's name without its folder and ".known-failures".
#pragma once

#include <optional>
#include <string_view>
#include <vector>

struct TEmbeddedFile {
  std::string_view name, text;
};

std::vector<TEmbeddedFile> EmbeddedKnownFailures();
std::optional<std::string_view> EmbeddedKnownFailure(std::string_view name);
