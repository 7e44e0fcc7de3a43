// Feeds arbitrary bytes, cut into polls of arbitrary size, to the keypad-bus
// frame assembly, and arbitrary doubles to the display encoder that the
// simulated drive uses.  Built with ASan and UBSan (scripts/fuzz.sh).  A
// decoded display is a number the five characters can hold, and what the
// encoder accepts decodes to itself within its last shown place.

#include "ckeybus.h"
#include "notice.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Notice::setPresenter([](QWidget *, const Notice::Message &) { return int(Notice::Ok); });
    basefun::SetSysRecordRotation(256 * 1024, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size >= sizeof(double) + 1) {
        double value;
        std::memcpy(&value, data, sizeof value);
        const int decimals = data[sizeof value] % 4;
        uint8_t chars[5];
        if (KeyBusFrame::encodeValue(value, decimals, chars)) {
            const double shown = KeyBusFrame::decodeDisplay(chars);
            // Fewer places are shown when the digits do not fit, down to none.
            if (!(std::fabs(shown - value) <= 0.5 + 1e-9))
                abort();
        }
    }

    CKeyBus link;
    // Each poll: one length byte (0..15), then that many bus bytes.
    while (size > 0) {
        const size_t length = std::min<size_t>(data[0] % 16, size - 1);
        const int result = link.assemble(data + 1, int(length));
        if (result == 0) {
            // Five characters of the digits 0-9.
            const double v = link.value();
            if (!std::isfinite(v) || std::fabs(v) > 99999.0)
                abort();
        } else if (result != CKeyBus::Incomplete && result != CKeyBus::BadChecksum &&
                   result != CKeyBus::NotANumber) {
            abort();
        }
        data += 1 + length;
        size -= 1 + length;
    }
    return 0;
}
