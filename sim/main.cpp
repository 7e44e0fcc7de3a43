// drivesim: drives of a series catalogue, on a pseudo-terminal or Modbus
// TCP, for the program and its tests to talk to when there is no real drive.

#include "line.h"
#include "options.h"
#include "serve.h"

#include <QCoreApplication>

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
    return sim::serveTerminal(line, o);
}
