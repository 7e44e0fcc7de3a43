/*
 * Puts a DriveSim on a Qt CAN bus device. Each received request frame is parsed and answered
 * through DriveStore, which rewrites it as a Modbus register request for DriveSim::handle; the
 * reply frame is written back at once or after a hold. The device reconnects whenever it drops
 * while the stop flag is clear. The announcement line is printed on the first connection only, and
 * the Qt event loop runs until a timer sees the stop flag.
 */
#include "canbusserve.h"
#include "cananswer.h"
#include "modbusframe.h"
#include "qcanbackend.h"
#include "registermap.h"

#include <QCanBus>
#include <QCanBusDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVariant>
#include <cstdio>
#include <memory>

namespace sim {

namespace {

// The drive's values as its Modbus side holds them: each CAN request becomes
// the register request for the same parameter, so the motor model, the
// writable set point and the faults answer on CAN as they do on the line.
class DriveStore : public can::Store
{
public:
    explicit DriveStore(DriveSim &drive) : m_drive(drive) {}

    int read(uint8_t group, uint8_t index, uint32_t *value) override
    {
        if (group > regmap::MaxGroup)
            return can::NoSuchParameter;
        quint8 frame[modbus::MaxFrameLength];
        const int length = modbus::buildReadRequest(frame, m_drive.slave(), regmap::parameterAddress(group, index), 2);
        const QByteArray reply = ask(frame, length);
        // No Modbus reply, as for a dropped request, leaves the CAN request unanswered too.
        if (reply.isEmpty())
            return Silent;
        // A function code with 0x80 set is a Modbus exception, and its code in byte 2 becomes the
        // drive's error report code.
        if (quint8(reply.at(1)) & 0x80)
            return quint8(reply.at(2));
        // Bytes 3-6 carry the two registers, high register first: registers 0x0001 and 0x0002 give
        // 0x00010002.
        const auto byte = [&](int at) { return quint32(quint8(reply.at(at))); };
        *value = byte(3) << 24 | byte(4) << 16 | byte(5) << 8 | byte(6);
        return 0;
    }

    int write(uint8_t group, uint8_t index, uint32_t value) override
    {
        if (group > regmap::MaxGroup)
            return can::NoSuchParameter;
        quint8 frame[modbus::MaxFrameLength];
        // Split the same way the read joins them, with the high half in the first register.
        const quint16 words[2] = {quint16(value >> 16), quint16(value & 0xFFFF)};
        const int length =
            modbus::buildWriteRequest(frame, m_drive.slave(), regmap::parameterAddress(group, index), 2, words);
        const QByteArray reply = ask(frame, length);
        if (reply.isEmpty())
            return Silent;
        return (quint8(reply.at(1)) & 0x80) ? quint8(reply.at(2)) : 0;
    }

    // Elapsed seconds handed to the motor model; serveCanBus sets this before every answer.
    double seconds = 0;

private:
    QByteArray ask(quint8 *frame, int length)
    {
        // appendCrc returns the new length, so the frame handed to handle includes its CRC.
        length = modbus::appendCrc(frame, length);
        return m_drive.handle(QByteArray(reinterpret_cast<const char *>(frame), length), seconds);
    }

    DriveSim &m_drive;
};

constexpr int AnnounceDelayMs = 100;

// Argument of the first fault of that kind, or 0 when there is none, which means no delay.
int faultArg(const QVector<Fault> &faults, Fault::Kind kind)
{
    for (const Fault &f : faults) {
        if (f.kind == kind)
            return f.arg;
    }
    return 0;
}

void fail(const QString &text)
{
    std::fprintf(stderr, "drivesim: %s\n", text.toLocal8Bit().constData());
}

} // namespace

int serveCanBus(DriveSim &drive, const QString &busText, const QVector<Fault> &faults, const QString &about,
                const volatile std::sig_atomic_t *stop)
{
    canbus::BusName bus;
    if (!canbus::BusName::parse(busText, &bus)) {
        fail(QStringLiteral("--can wants PLUGIN:INTERFACE, e.g. virtualcan:can0"));
        // Exit code 2 for a malformed argument, and 1 for a bus that cannot be used.
        return 2;
    }
    if (!QCanBus::instance()->plugins().contains(bus.plugin)) {
        fail(QStringLiteral("no CAN plugin \"%1\" installed (there are: %2)")
                 .arg(bus.plugin, QCanBus::instance()->plugins().join(QStringLiteral(", "))));
        return 1;
    }
    QString error;
    std::unique_ptr<QCanBusDevice> device(QCanBus::instance()->createDevice(bus.plugin, bus.interface, &error));
    if (!device) {
        fail(QStringLiteral("%1: %2").arg(bus.text(), error));
        return 1;
    }

    canbus::quietPlugins();
    DriveStore store(drive);
    QElapsedTimer clock;
    clock.start();
    const int delayMs = faultArg(faults, Fault::Delay);
    bool announced = false;

    // Frames are written only while connected, so a held reply whose timer fires after the bus
    // dropped is discarded.
    auto send = [&device](const VCI_CAN_OBJ &record) {
        if (device->state() == QCanBusDevice::ConnectedState)
            device->writeFrame(canbus::toFrame(record));
    };
    QObject::connect(device.get(), &QCanBusDevice::framesReceived, [&] {
        while (device->framesAvailable()) {
            const QCanBusFrame frame = device->readFrame();
            if (frame.frameType() != QCanBusFrame::DataFrame)
                continue;
            can::Request request;
            if (!can::parse(canbus::toRecord(frame), &request))
                continue;
            store.seconds = clock.elapsed() / 1000.0;
            VCI_CAN_OBJ reply;
            // Time stamp in tenths of a millisecond: 1.5 s elapsed is 1,500,000,000 ns, and
            // dividing by 100000 gives 15000.
            if (!can::answer(request, store, &reply, quint32(clock.nsecsElapsed() / 100000)))
                continue;
            // What was stored, for whoever checks the drive's values past the link.
            if (request.kind == can::Request::Write && reply.data[0] == can::WriteAck) {
                std::printf("drivesim: CAN write %02d:%02d = %u\n", request.group, request.index, request.value);
                std::fflush(stdout);
            }
            // The late fault holds this answer while later ones go out.
            const int holdMs = drive.holdMs() > 0 ? drive.holdMs() : delayMs;
            // The timer uses the device as its context, so it goes away with the device. The
            // lambda copies the reply, which must outlive this loop iteration.
            if (holdMs > 0)
                QTimer::singleShot(holdMs, device.get(), [send, reply] { send(reply); });
            else
                send(reply);
        }
    });
    // The bus's server may go away (the virtual bus lives in the process
    // that opened it first): the drive joins again, as a drive on a cable
    // that was plugged back.
    QTimer rejoin;
    rejoin.setSingleShot(true);
    // Reconnects only if the device is still disconnected when the 200 ms pass, so a connection
    // that came back meanwhile is left alone.
    QObject::connect(&rejoin, &QTimer::timeout, [&] {
        if (device->state() == QCanBusDevice::UnconnectedState)
            device->connectDevice();
    });
    QObject::connect(device.get(), &QCanBusDevice::stateChanged, [&](QCanBusDevice::CanBusDeviceState state) {
        // announced stays set across reconnects, so the line is printed once per run.
        if (state == QCanBusDevice::ConnectedState && !announced) {
            announced = true;
            // The virtual bus hears the drive once it has named its channel
            // to the bus's host, just after connecting.
            QTimer::singleShot(AnnounceDelayMs, device.get(), [&] {
                std::printf("%s, on CAN bus %s\n", about.toLocal8Bit().constData(), bus.text().toLocal8Bit().constData());
                std::fflush(stdout);
            });
        }
        // Once stop is set, a drop is not retried, and the watch timer then ends the loop.
        if (state == QCanBusDevice::UnconnectedState && !*stop)
            rejoin.start(200);
    });
    QObject::connect(device.get(), &QCanBusDevice::errorOccurred, [&](QCanBusDevice::CanBusError) {
        fail(QStringLiteral("%1: %2").arg(bus.text(), device->errorString()));
    });
    if (!device->connectDevice()) {
        fail(QStringLiteral("%1: %2").arg(bus.text(), device->errorString()));
        return 1;
    }

    QTimer watch;
    // The stop flag is set from outside the event loop, so it is polled here every 100 ms.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (*stop)
            QCoreApplication::quit();
    });
    watch.start(100);
    QCoreApplication::exec();
    // Reached only after quit; the device is disconnected before the function returns and destroys
    // it.
    device->disconnectDevice();
    std::printf("drivesim: stopped\n");
    return 0;
}

} // namespace sim
