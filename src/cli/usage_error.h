// Unusable command-line input found after parsing (an unknown label, a source's bad option
// value): reported on stderr with exit status 2, as the workbench's own errors are.
#pragma once

#include "core/errors.h"

class TUsageError : public TWorkbenchError {
 public:
  using TWorkbenchError::TWorkbenchError;
};
