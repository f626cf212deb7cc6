// The x87 control word: the value the process starts with and the read-modify-write operations
// through which the precision control and the rounding control are changed.
#pragma once

#include <cstdint>

// Rounding-control codes (bits 10-11), named after the items of the round-mode list.
enum : unsigned {
  rmNearest = 0,
  rmDown = 1,
  rmUp = 2,
  rmTruncate = 3,
};

// Precision-control codes (bits 8-9); code 1 is reserved and never written.
enum : unsigned {
  pcSingle = 0,
  pcDouble = 2,
  pcExtended = 3,
};

// Field masks of the control word.
inline constexpr std::uint16_t RoundingControlMask = 0x0C00;
inline constexpr std::uint16_t PrecisionControlMask = 0x0300;
inline constexpr std::uint16_t ExceptionMaskBits = 0x003F;

// The last control word written; the start-up value 0x1332 has IC set, round to nearest,
// 64-bit precision, PM, UM and DM masked, and IM, ZM and OM unmasked.
extern "C" std::uint16_t DefaultControlWord;
inline constexpr std::uint16_t StartupControlWord = 0x1332;

// The start-up word with every exception masked and the given precision and rounding codes: the
// word the case and unit checks run under, where an out-of-range value must give the integer
// indefinite and a flag rather than a fault.
constexpr std::uint16_t MaskedControlWord(unsigned precision, unsigned rounding) {
  return static_cast<std::uint16_t>((StartupControlWord & ~(RoundingControlMask | PrecisionControlMask)) |
                                    ExceptionMaskBits | ((rounding << 10) & RoundingControlMask) |
                                    ((precision << 8) & PrecisionControlMask));
}

// FNINIT (flags cleared, register stack emptied), then FLDCW of DefaultControlWord.
// Runs at start-up and again after every x87 fault.
void StartupInitialise();

// FNSTCW: the control word currently loaded.
std::uint16_t ReadControlWord();

// Clears the exception flags (FNCLEX), then loads cw (FLDCW); DefaultControlWord is left alone.
// For putting back a word that something else may have changed meanwhile.
void LoadControlWord(std::uint16_t cw);

// Stores cw into DefaultControlWord, then loads it as LoadControlWord does.
void WriteControlWord(std::uint16_t cw);

// Replace bits 10-11 (rounding) or 8-9 (precision) of the loaded word with code and write the
// result; returns the previous code of that field. All other bits are kept as read.
unsigned ApplyRoundingControl(unsigned code);
unsigned ApplyPrecisionControl(unsigned code);

// FNSTSW: the status word, read without waiting so that a pending exception is not raised.
std::uint16_t ReadStatusWord();

// True when an exception flag is set whose mask bit in the loaded control word is clear, that is
// when the next waiting x87 instruction would fault.
bool UnmaskedExceptionPending();
