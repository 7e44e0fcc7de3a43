// Feeds arbitrary bytes, cut at arbitrary points, to the link as the reply
// to each kind of request, over the RTU transport or as the byte stream of
// a Modbus TCP connection.  Built with ASan and UBSan (scripts/fuzz.sh):
// any write past the reply buffer or a destination is a finding, and so is
// a destination touched by a reply the link did not accept.

#include "cmodbus.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace {

// The link's clock: a read that finds nothing has waited its time.
qint64 g_now = 0;
qint64 fakeNow()
{
    return g_now;
}

// Hands out the scripted chunks, one per read, as a port would.
class ScriptedPort : public SerialPort
{
public:
    std::deque<std::vector<quint8>> chunks;

    bool open(const QString &) override { return m_open = true; }
    bool saveSettings() override { return true; }
    bool applySettings(const SerialSettings &) override { return true; }
    int read(quint8 *buffer, int maximum, int waitMs) override
    {
        if (chunks.empty() || maximum <= 0) {
            g_now += qint64(waitMs) * 1000;
            return 0;
        }
        std::vector<quint8> &chunk = chunks.front();
        // An empty chunk is a poll in which nothing arrives.
        if (chunk.empty()) {
            chunks.pop_front();
            g_now += qint64(waitMs) * 1000;
            return 0;
        }
        const int n = std::min<int>(maximum, int(chunk.size()));
        std::memcpy(buffer, chunk.data(), size_t(n));
        chunk.erase(chunk.begin(), chunk.begin() + n);
        if (chunk.empty())
            chunks.pop_front();
        return n;
    }
    int write(const quint8 *, int length) override { return length; }
    void discardInput() override {}
    bool restoreSettings() override { return true; }
    bool close() override
    {
        m_open = false;
        return true;
    }
    bool isOpen() const override { return m_open; }

private:
    bool m_open = false;
};

constexpr quint32 Untouched32 = 0xA5A5A5A5u;
constexpr double UntouchedDouble = -7.25;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const int kind = data[0] % 3;
    const bool tcp = data[0] % 6 >= 3;
    const int parameter = data[1];
    static const int Bauds[] = {9600, 19200, 115200};
    const int baud = Bauds[data[2] % 3];
    data += 3;
    size -= 3;

    auto port = std::make_unique<ScriptedPort>();
    ScriptedPort *script = port.get();
    // Each chunk: one length byte (0..31), then that many reply bytes.
    while (size > 0) {
        const size_t length = std::min<size_t>(data[0] % 32, size - 1);
        script->chunks.emplace_back(data + 1, data + 1 + length);
        data += 1 + length;
        size -= 1 + length;
    }

    CModbus link;
    ModbusCtx *ctx = tcp ? link.new_tcp(QStringLiteral("fuzz:502"), 5)
                         : link.new_rtu(QStringLiteral("fuzz"), baud, 'N', 8, 1, 5);
    ctx->port.serial = std::move(port);
    if (link.connect(ctx) != 0)
        abort();
    link.set_clock(fakeNow);

    // Destinations sized exactly, so ASan sees a single element too many.
    std::vector<quint32> registers;
    std::vector<double> samples;
    int sent = -1;
    if (kind == 0) {
        const int quantity = 1 + parameter % 125;
        registers.assign(size_t(quantity / 2), Untouched32);
        sent = link.read_registers(ctx, 0x8000, quantity, registers.empty() ? nullptr : registers.data());
    } else if (kind == 1) {
        const int quantity = 1 + parameter % 123;
        std::vector<quint16> values(size_t(quantity), 0x1234);
        sent = link.write_registers(ctx, 0x8000, quantity, values.data());
    } else {
        const int count = parameter % 5;
        const int codes[4] = {0x0001, 0x0102, 0x6300, 0x0A0B};
        samples.assign(size_t(count), UntouchedDouble);
        sent = link.request_scope(ctx, codes, count, samples.empty() ? nullptr : samples.data());
    }
    if (sent < 0)
        abort();

    int result = modbus::ReplyIncomplete;
    // Every chunk is one poll, and the time-out comes within a few polls of
    // the limit's 20 ms after that.
    for (int call = 0; call < 5000 && result == modbus::ReplyIncomplete; ++call) {
        // A connection closed for bytes that are no Modbus TCP is made
        // again by the link's owner, as the worker does.
        if (CModbus::awaitsConnection(*ctx) && link.connect(ctx) != 0)
            abort();
        result = link.poll_reply(ctx);
    }
    if (result == modbus::ReplyIncomplete || result < modbus::ReplyTimedOut || result > modbus::MaxReadQuantity)
        abort();
    if (result < 0) {
        for (quint32 r : registers)
            if (r != Untouched32)
                abort();
        for (double s : samples)
            if (s != UntouchedDouble)
                abort();
    }
    link.free(ctx);
    return 0;
}
