#pragma once
// The keypad display frame as the drive sends it to its keypad:
//   0x88 0x0B c0 c1 c2 c3 c4 x x sumLo sumHi
// c0..c4 are the five seven-segment characters, leftmost first; the sum is the
// 16-bit sum of bytes 0..8.  Pure functions, so decoding is tested without a port.

#include <cstddef>
#include <cstdint>

namespace KeyBusFrame {

constexpr uint8_t Start = 0x88;
constexpr uint8_t Length = 0x0B;      // second byte: the frame length
constexpr int FrameSize = 11;
constexpr int AssemblyLimit = 30;
constexpr uint8_t MinusSign = 0xBF;   // lone middle segment, point dark

// Segments and point are lit when their bit is 0.
constexpr uint8_t PointDark = 0x80;

uint16_t checksum(const uint8_t *frame);   // over bytes 0..8
// Value of the five characters at frame + 2, or NaN when they show no
// number.  A number is: dark characters, an optional minus, digits 0-9 of
// which at most one carries a lit point (the decimals follow it), dark
// characters.  Letters (A-F and any other pattern), a second minus or point,
// a dark character between digits or a display without a digit are not.
double decodeDisplay(const uint8_t *chars);
// Digit (0..15) of a seven-segment pattern (bit 7 masked off); -1 for a
// pattern that is no digit.
int digitOf(uint8_t pattern);

// Builds a frame (used by the simulated drive and by tests).
void encode(const uint8_t chars[5], uint8_t frame[FrameSize]);
// Seven-segment pattern for a digit 0..15, point dark.
uint8_t patternOf(int digit);
// What a keypad shows for `value` with `decimals` places, right-aligned over
// the five characters with dark characters in front and a leading minus.
// Fewer places are shown when the digits do not fit; false when even the
// whole number does not.
bool encodeValue(double value, int decimals, uint8_t chars[5]);

constexpr uint8_t Blank = 0xFF;   // every segment and the point dark

} // namespace KeyBusFrame
