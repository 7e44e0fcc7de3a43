/*
 * Lets the command line drive a ComDis without a GUI. Two static helpers read SysCfg.cfg into
 * Options and turn Options into LinkSettings. open then chooses the CAN link or the Modbus link
 * those settings describe. read and write send requests and block in a local event loop until each
 * reply finishes, and readAll walks the catalogue's report groups into a ParaStore, skipping
 * groups the drive refuses. m_station records the current Modbus station for useStation; the CAN
 * path returns before setting it, so it stays -1 there.
 */
#include "drivesession.h"

#include "catalogue.h"
#include "parafile.h"
#include "parastore.h"
#include "tcpport.h"

#include <QEventLoop>
#include <memory>

bool DriveSession::readSettings(Options *o, QString *series, QString *problem)
{
    const QString fileName = QStringLiteral("SysCfg.cfg");
    LinkSettings settings;
    QList<LinkSettings::Problem> problems;
    const LinkSettings::Read read = settings.read(fileName, &problems);
    // A missing or unreadable file is not an error here: the options keep their values and
    // `problem` carries the reason, so main can still run when --series is given.
    if (read == LinkSettings::Read::Missing || read == LinkSettings::Read::Unreadable) {
        *problem = LinkSettings::describe(problems);
        return true;
    }
    // Only problems under [LinkTiming] make the call fail; problems elsewhere in the file are not
    // looked at here.
    const QString timing = LinkSettings::describe(problems, QStringLiteral("[LinkTiming]"));
    if (!timing.isEmpty()) {
        *problem = QStringLiteral("%1: %2").arg(fileName, timing);
        return false;
    }
    o->timing = settings.timing;
    *series = settings.series.value(0);
    if (series->isEmpty())
        *problem = QStringLiteral("%1 names no drive series in [INV_Series]").arg(fileName);
    return true;
}

LinkSettings DriveSession::linkSettings(const Options &o)
{
    LinkSettings s;
    s.timing = o.timing;
    s.station = o.station;
    if (!o.tcp.isEmpty()) {
        // A TCP address wins over a serial port; the port, rate and format are then left unset.
        s.protocol = LinkSettings::ModbusTcp;
        // An address the caller has not checked is handed on as given.
        if (!TcpPort::splitAddress(o.tcp, &s.host, &s.tcpPort))
            s.host = o.tcp;
        return s;
    }
    s.protocol = LinkSettings::ModbusRtu;
    s.port = o.port;
    s.rate = QString::number(o.baud);
    // Each placeholder is filled in turn: parity 'N', 1 stop bit and 8 data bits give "8N1-8-1-N",
    // and 'E' with 2 stop bits gives "8E2-8-2-E".
    s.format = QStringLiteral("8%1%2-%3-%2-%1").arg(QLatin1Char(o.parity)).arg(o.stopBits).arg(o.dataBits);
    return s;
}

bool DriveSession::open(const Options &o, int tableAddress, QString *error)
{
    // Set before either branch, so the CAN link and the Modbus link both use the catalogue's table
    // address.
    m_dis.SetTableAddress(tableAddress);
    if (!o.can.isEmpty()) {
        canbus::BusName bus;
        if (!canbus::BusName::parse(o.can, &bus)) {
            *error = QStringLiteral("--can PLUGIN:INTERFACE, e.g. socketcan:can0 or virtualcan:can0, not %1").arg(o.can);
            return false;
        }
        // The CAN path hands the timing to the dispatcher directly; the Modbus path carries it
        // inside the LinkSettings.
        m_dis.SetLinkTiming(o.timing);
        m_dis.canWorker().UseBus(bus);
        if (!m_dis.OpenCan()) {
            *error = m_dis.LastFailure();
            return false;
        }
        return true;
    }
    if (!linkSettings(o).open(m_dis)) {
        *error = m_dis.LastFailure();
        return false;
    }
    // Recorded only for the Modbus link, after it has opened; this is the station useStation
    // compares against.
    m_station = o.station;
    return true;
}

bool DriveSession::useStation(int station)
{
    // Asking for the station already in use touches nothing, so a single-station call and the
    // first station of a list cost no request.
    if (station == m_station)
        return true;
    // m_station below zero means CAN or a link not opened, where there is no station to switch.
    if (station < 0 || m_station < 0 || !m_dis.serialWorker().SetStation(station))
        return false;
    m_station = station;
    return true;
}

ParamReply *DriveSession::wait(ParamReply *reply)
{
    // A reply that has already finished must not wait, since its finished signal has already been
    // sent and the loop would never quit.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &ParamReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return reply;
}

bool DriveSession::read(int group, int index, int count, QVector<quint32> *values, QString *error, bool *refused)
{
    values->clear();
    if (refused)
        *refused = false;
    // Splits the read into requests of at most ComThread::MaxReadValues. With that limit M, a
    // count of 2M+1 takes M, M and 1 values, starting at index, index+M and index+2M.
    for (int at = 0; at < count; at += ComThread::MaxReadValues) {
        const int n = qMin(ComThread::MaxReadValues, count - at);
        // Group and index are cut to 8 bits for the request. The unique_ptr deletes each reply
        // once its values are copied.
        std::unique_ptr<ParamReply> reply(wait(m_dis.read(quint8(group), quint8(index + at), n)));
        if (!reply->ok()) {
            *error = reply->errorText();
            if (refused)
                *refused = reply->error() == ParamReply::Refused;
            // Values from requests that succeeded before the failure stay in `values`.
            return false;
        }
        *values += reply->values();
    }
    return true;
}

bool DriveSession::write(int group, int index, quint32 value, QString *error, bool *refused)
{
    // Unlike read, `refused` is written without a null check, so callers must pass one.
    std::unique_ptr<ParamReply> reply(wait(m_dis.write(quint8(group), quint8(index), value)));
    *refused = reply->error() == ParamReply::Refused;
    if (!reply->ok())
        *error = reply->errorText();
    return reply->ok();
}

bool DriveSession::readAll(const Catalogue &cat, ParaStore *store, QStringList *skipped, QString *error,
                           const std::function<void(int, int)> &progress)
{
    // Resets the store to the catalogue's size first, so rows of a refused group are left as the
    // reset leaves them.
    store->reset(cat.GetTotalFunc());
    const QVector<int> groups = ParaFile::ReportGroups(cat);
    int done = 0;
    for (int group : groups) {
        // Called before each group with the groups done so far and once more after the loop: three
        // groups give 0/3, 1/3, 2/3, 3/3.
        if (progress)
            progress(done++, groups.size());
        const int n = cat.GetGroupFuncNum(group);
        QVector<quint32> values;
        bool refused = false;
        if (!read(group, 0, n, &values, error, &refused)) {
            // The drive answered with a refusal: the link is fine, the group is not the drive's.
            if (refused) {
                *skipped << QStringLiteral("F%1 (%2)").arg(group, 2, 10, QLatin1Char('0')).arg(*error);
                continue;
            }
            return false;
        }
        // The reply holds the values from index 0 upward, so values.at(index) is the parameter at
        // (group, index).
        for (int index = 0; index < n; ++index)
            store->set(cat.GetParaRow(group, index), qint32(values.at(index)), ParaStore::Origin::Drive);
    }
    if (progress)
        progress(done, groups.size());
    return true;
}
