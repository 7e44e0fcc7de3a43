// drivesim: drives of a series catalogue, on a pseudo-terminal or Modbus
// TCP, for the program and its tests to talk to when there is no real drive.

#include "canbusserve.h"
#include "line.h"
#include "options.h"
#include "serve.h"

#include <QCoreApplication>
#include <QFileInfo>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("drivesim"));
    sim::Options o;
    if (!sim::parseOptions(app, &o))
        return 2;

    sim::Catalogue catalogue;
    QString error;
    if (!catalogue.load(o.catalogue, &error)) {
        sim::fail(error);
        return 2;
    }
    sim::installStopSignals();

    if (o.keyBus)
        return sim::serveKeypad(o);
    sim::Line line(catalogue, o);
    if (o.tcpPort > 0)
        return sim::serveTcp(line, o);
    if (!o.canBus.isEmpty()) {
        sim::Station &one = *line.stations().front();
        return sim::serveCanBus(one.drive, o.canBus, one.faults,
                                QStringLiteral("drivesim: %1 parameters of %2 (motor in group %3)")
                                    .arg(one.drive.parameterCount())
                                    .arg(QFileInfo(o.catalogue).fileName())
                                    .arg(o.monitorGroup),
                                &sim::g_stop);
    }
    return sim::serveTerminal(line, o);
}
