/*
 * Copies the fields out of a raw FNSAVE image with memcpy, so the pointer needs no alignment, and
 * folds its two-bit tags into one bit per register.
 */
#include "boot/fnsave_image.h"

#include <cstring>

TUnitHandlerState HandlerStateOfFnsave(const std::uint8_t* image) {
  TUnitHandlerState state;
  std::uint16_t tags = 0;
  std::uint32_t selectorAndOpcode = 0, instruction = 0, data = 0;
  std::memcpy(&state.controlWord, image + 0, 2);
  std::memcpy(&state.statusWord, image + 4, 2);
  std::memcpy(&tags, image + 8, 2);
  std::memcpy(&instruction, image + 12, 4);
  std::memcpy(&selectorAndOpcode, image + 16, 4);
  std::memcpy(&data, image + 20, 4);
  // Tag 3 means empty: tags 0x3FFF, with only physical register 7 in use, set bit 7 (0x80).
  for (unsigned r = 0; r < 8; ++r)
    if (((tags >> (2 * r)) & 3) != 3) state.tags |= static_cast<std::uint8_t>(1u << r);
  state.opcode = static_cast<std::uint16_t>((selectorAndOpcode >> 16) & 0x7FF);
  state.instruction = instruction;
  state.data = data;
  for (unsigned i = 0; i < 8; ++i) {
    std::memcpy(&state.st[i].significand, image + 28 + 10 * i, 8);
    std::memcpy(&state.st[i].signExponent, image + 36 + 10 * i, 2);
  }
  return state;
}
