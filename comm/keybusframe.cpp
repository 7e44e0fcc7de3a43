/*
 * Reads and builds the keypad display frame. checksum sums bytes 0..8. digitOf and patternOf map
 * between digits and seven-segment patterns in both directions. decodeDisplay turns five
 * characters into a number, and encodeValue is its inverse for a value and a number of places.
 * encode wraps five characters into a full frame with the start byte, length byte, two zero bytes
 * and the checksum.
 */
#include "keybusframe.h"

#include <limits>

namespace KeyBusFrame {
namespace {

// Pattern of each digit 0..15.  The drive's table holds 0x86 for 14, a byte
// with bit 7 set, so 14 never matches a masked pattern; kept as the drive has it.
constexpr uint8_t kPatterns[16] = {0x40, 0x79, 0x24, 0x30, 0x19, 0x12, 0x02, 0x78,
                                   0x00, 0x10, 0x08, 0x03, 0x06, 0x21, 0x86, 0x0E};

} // namespace

uint16_t checksum(const uint8_t *frame)
{
    uint16_t sum = 0;
    // The 16-bit sum wraps past 65535, and the caller must supply at least 9 bytes.
    for (int i = 0; i < 9; ++i)
        sum = uint16_t(sum + frame[i]);
    return sum;
}

int digitOf(uint8_t pattern)
{
    // Linear search that returns the first match; bit 7 is not masked here, so callers mask it
    // first.
    for (int d = 0; d < 16; ++d)
        if (kPatterns[d] == pattern)
            return d;
    return -1;
}

uint8_t patternOf(int digit)
{
    // Out-of-range digits give 0x7F | 0x80 = 0xFF, the same byte as Blank.
    return (digit >= 0 && digit < 16 ? kPatterns[digit] : 0x7F) | PointDark;
}

double decodeDisplay(const uint8_t *chars)
{
    const double none = std::numeric_limits<double>::quiet_NaN();
    // States: dark characters before anything, just after a minus, inside the digits, and dark
    // characters after the digits.
    enum { Leading, Signed, Digits, Trailing } at = Leading;
    double value = 0;
    int decimals = -1; // digits after the point; -1 before one
    bool negative = false;
    for (int k = 0; k < 5; ++k) {
        const uint8_t c = chars[k];
        if (c == Blank) {
            if (at == Signed)
                return none;
            if (at == Digits)
                at = Trailing;
            continue;
        }
        if (c == MinusSign) {
            if (at != Leading)
                return none;
            negative = true;
            at = Signed;
            continue;
        }
        const int digit = digitOf(uint8_t(c & 0x7F));
        if (at == Trailing || digit < 0 || digit > 9)
            return none;
        at = Digits;
        value = value * 10 + digit;
        if (decimals >= 0)
            ++decimals;
        // A cleared point bit lights the point after this digit, and decimals counts the digits
        // that follow it. Blank, blank, 1, 2 with a lit point, 5 gives 125 with 1 decimal, so
        // 12.5.
        if (!(c & PointDark)) {
            if (decimals >= 0)
                return none;
            decimals = 0;
        }
    }
    if (at != Digits && at != Trailing)
        return none;
    for (int i = 0; i < decimals; ++i)
        value /= 10;
    return negative ? -value : value;
}

bool encodeValue(double value, int decimals, uint8_t chars[5])
{
    const bool negative = value < 0;
    const double magnitude = negative ? -value : value;
    // Five characters show at most 99999; anything bigger (or NaN, or
    // infinite) would also overflow the conversion to an integer below.
    if (!(magnitude < 99999.5))
        return false;
    // The requested places are tried first, then one fewer at a time. 123.456 with 3 places gives
    // 123456, which is too long; with 2 places it gives 12346, shown as 123.46.
    for (int places = decimals; places >= 0; --places) {
        double scaled = magnitude;
        for (int i = 0; i < places; ++i)
            scaled *= 10;
        const long long digits = (long long)(scaled + 0.5);
        // At least one digit before the point.
        const int minimum = places + 1;
        int count = 0;
        for (long long d = digits; d > 0; d /= 10)
            ++count;
        // At least places + 1 digits are shown, so 0.05 with 2 places shows "0.05" and not ".5".
        count = count < minimum ? minimum : count;
        if (count + (negative ? 1 : 0) > 5)
            continue;
        for (int k = 0; k < 5; ++k)
            chars[k] = Blank;
        long long rest = digits;
        for (int i = 0; i < count; ++i) {
            const int k = 4 - i;
            chars[k] = patternOf(int(rest % 10));
            rest /= 10;
            // i counts from the right, so when i equals places the point is lit on the units
            // digit.
            if (places > 0 && i == places)
                chars[k] &= uint8_t(~PointDark);
        }
        // The minus sits directly left of the digits.
        if (negative)
            chars[4 - count] = MinusSign;
        return true;
    }
    // Even the whole number did not fit, e.g. -10000 needs six characters.
    return false;
}

void encode(const uint8_t chars[5], uint8_t frame[FrameSize])
{
    frame[0] = Start;
    frame[1] = Length;
    for (int k = 0; k < 5; ++k)
        frame[2 + k] = chars[k];
    frame[7] = 0;
    frame[8] = 0;
    const uint16_t sum = checksum(frame);
    frame[9] = uint8_t(sum & 0xFF);
    frame[10] = uint8_t(sum >> 8);
}

} // namespace KeyBusFrame
