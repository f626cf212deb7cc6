// A test fixture that starts every test from the start-up x87 state.
#pragma once

#include <gtest/gtest.h>

#include "core/control_word.h"
#include "core/x87_fault.h"

class X87Test : public ::testing::Test {
 protected:
  void SetUp() override { ResetX87(); }
  void TearDown() override { ResetX87(); }

  static void ResetX87() {
    TakeRecordedX87Fault();
    DefaultControlWord = StartupControlWord;
    StartupInitialise();
  }

  // Loads precision and rounding through the apply operations, as the window does.
  static void Apply(unsigned precision, unsigned rounding) {
    ApplyPrecisionControl(precision);
    ApplyRoundingControl(rounding);
  }
};

inline constexpr unsigned AllRoundings[] = {rmNearest, rmDown, rmUp, rmTruncate};
inline constexpr unsigned AllPrecisions[] = {pcSingle, pcDouble, pcExtended};
