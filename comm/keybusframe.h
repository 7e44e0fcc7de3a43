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
// Value of the five characters at frame + 2.
double decodeDisplay(const uint8_t *chars);
// Digit of a seven-segment pattern (bit 7 masked off); unknown patterns count 0.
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
