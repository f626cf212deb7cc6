// Exact software models of the x87's integer stores (FIST m16/m32, FISTP m16/m32/m64, FISTTP
// m16/m32/m64) and of FRNDINT, each on an operand loaded by FLD m32, m64 or m80, from the bit
// patterns with integer arithmetic only. They say what the unit must leave: the integer stored
// (or FRNDINT's result), the register FIST leaves on the stack, and the status word's IE, DE, PE
// and C1, the load's own part included. The FISTP m64 model (x87_store_model.h) is one of them.
//
// The precision control plays no part in any of them: it rounds the results of FADD, FSUB,
// FMUL, FDIV and FSQRT only. FLD is exact at every width, FIST* round the register's full
// 64-bit significand, and FRNDINT rounds to an integer under the rounding control alone
// (measured: the same results and flags under all three precision controls). No model takes a
// precision argument for that reason.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/x87_store_model.h"

enum class TX87Operation : std::uint8_t {
  Fist16,
  Fist32,
  Fistp16,
  Fistp32,
  Fistp64,
  Fisttp16,
  Fisttp32,
  Fisttp64,
  Frndint,
  Fld,     // the load alone (FLD m32, m64 or m80 by the operand's width): its value, flags and tag
  Fbstp,   // FBSTP m80: the register rounded to an integer and stored as 18 packed BCD digits
  Fild16,  // FILD m16, m32, m64: an integer loaded, exactly (the operand's bits hold it)
  Fild32,
  Fild64,
  Fbld,  // FBLD m80: 18 packed BCD digits loaded, exactly
};

inline constexpr std::array<TX87Operation, 15> AllX87Operations = {
    TX87Operation::Fist16,  TX87Operation::Fist32,   TX87Operation::Fistp16,  TX87Operation::Fistp32,
    TX87Operation::Fistp64, TX87Operation::Fisttp16, TX87Operation::Fisttp32, TX87Operation::Fisttp64,
    TX87Operation::Frndint, TX87Operation::Fld,      TX87Operation::Fbstp,    TX87Operation::Fild16,
    TX87Operation::Fild32,  TX87Operation::Fild64,   TX87Operation::Fbld};

// "FIST m16", ..., "FRNDINT", "FLD".
std::string_view X87OperationName(TX87Operation operation);
// The operation of a name as a user may write it: "FISTP m16", "fistp m16", "fistp-m16",
// "FRNDINT" (case and a '-' for the space do not matter); nullopt for no operation.
std::optional<TX87Operation> X87OperationNamed(std::string_view name);
// The mnemonic alone, lower case as GNU assembler spells it with its size suffix: "fists",
// "fistl", "fistps", "fistpl", "fistpll", "fisttps", "fisttpl", "fisttpll", "frndint"; "fld"
// for the load, whose suffix is the operand's width's.
std::string_view X87OperationMnemonic(TX87Operation operation);
// The integer's width in bits (16, 32, 64), 0 for FRNDINT, FLD and FBSTP.
unsigned StoreBits(TX87Operation operation);
// FBSTP: the result is 10 bytes of packed BCD in memory, held in TX87Outcome::value.
bool StoresBcd(TX87Operation operation);
// FILD and FBLD: loads of an integer or of packed BCD, whose operand is not a Single, Double or
// Extended (their one group is of the width Extended, the register they fill).
bool LoadsInteger(TX87Operation operation);
// FLD, FILD, FBLD: the load alone, no operation after it.
bool IsLoad(TX87Operation operation);
// FISTP and FISTTP pop the register stack; FIST and FRNDINT leave the value there.
bool PopsStack(TX87Operation operation);
// FISTTP truncates whatever the rounding control.
bool Truncates(TX87Operation operation);

// The status flags the models speak for: IE (bit 0), DE (bit 1), PE (bit 5), C1 (bit 9).
inline constexpr std::uint16_t X87Invalid = 0x0001, X87Denormal = 0x0002, X87Inexact = 0x0020, X87C1 = 0x0200;

// A register's value after FLD, with the flags the load raised (IE, DE only).
struct TLoadOutcome {
  TExtendedBits value;
  std::uint16_t flags;
};

// FLD m32 and FLD m64 convert exactly to Extended: a subnormal is normalised and raises DE; a
// signalling NaN raises IE and is quietened (the quiet bit set, the payload kept in the top
// bits); infinities and quiet NaNs carry over without a flag. FLD m80 takes the 80 bits as they
// are without a flag, whatever they encode (measured on this processor: the unsupported
// encodings (pseudo-NaN, pseudo-infinity, unnormal, pseudo-zero), pseudo-denormals and
// signalling NaNs all load silently and unchanged; a denormal raises no DE).
TLoadOutcome ModelLoadSingle(std::uint32_t bits);
TLoadOutcome ModelLoadDouble(std::uint64_t bits);
TLoadOutcome ModelLoadExtended(TExtendedBits bits);
// FILD: the integer, exact in 64 significand bits, without a flag (0 loads as +0).
TLoadOutcome ModelLoadInteger(std::int64_t value);
// FBLD: the 18 digits of `bcd` (laid out as FBSTP stores them), exact, without a flag; a
// negative zero keeps its sign. Digits above 9 are not given to it here.
TLoadOutcome ModelLoadBcd(TExtendedBits bcd);

// What one operation leaves after the load.
struct TX87Outcome {
  // FIST*: the integer stored, sign-extended from its width (the integer indefinite is
  // -2^(bits-1), that is 0x8000, 0x80000000 or 0x8000000000000000 in memory).
  std::int64_t stored = 0;
  // FRNDINT: its result in ST(0). FIST: the loaded value it leaves in ST(0). FISTP and FISTTP:
  // the loaded value they popped.
  TExtendedBits value{};
  // X87Invalid, X87Denormal, X87Inexact and X87C1: the load's flags and the operation's together.
  std::uint16_t flags = 0;
  friend bool operator==(const TX87Outcome& a, const TX87Outcome& b) {
    return a.stored == b.stored && a.value.significand == b.value.significand &&
           a.value.signExponent == b.value.signExponent && a.flags == b.flags;
  }
};

// The operation on the loaded value under rounding control `rounding` (rmNearest .. rmTruncate).
// Integer stores: out of range after rounding (the range is checked on the rounded value, so
// 32767.5 fits m16 under truncation and not under nearest), infinity, NaN and the unsupported
// encodings store the integer indefinite with IE, without PE and C1; otherwise PE is set exactly
// when the integer differs from the value, and C1 exactly when it was rounded away from zero.
// FRNDINT: see the definition for each class of operand. FLD: the load's outcome, its value in
// `value`. FBSTP: the register rounded under the rounding control to an integer of at most 18
// decimal digits, as packed BCD in `value` (significand: bytes 0-7, two digits a byte, the low
// digit in the low nibble; signExponent: byte 8, the top two digits, and byte 9, the sign 0x80
// or 0, which a negative zero keeps); PE and C1 as for the stores; out of range, infinity, NaN
// and the unsupported encodings store the BCD indefinite (FFFF C000000000000000) with IE.
TX87Outcome ModelX87Operation(TX87Operation operation, const TLoadOutcome& loaded, unsigned rounding);

// The tag the unit gives a register holding `value`: 0 valid, 1 zero, 2 special (NaN,
// infinity, denormal, pseudo-denormal and every unsupported encoding); 3 is an empty register.
unsigned X87Tag(TExtendedBits value);

// The real indefinite, FRNDINT's result for an unsupported encoding: 0xFFFF C000000000000000.
inline constexpr TExtendedBits RealIndefinite{0xC000000000000000, 0xFFFF};
// FBSTP's indefinite has the same ten bytes.
inline constexpr TExtendedBits BcdIndefinite = RealIndefinite;
