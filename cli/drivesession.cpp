#include "drivesession.h"

#include "catalogue.h"
#include "parafile.h"
#include "parastore.h"

#include <QEventLoop>
#include <memory>

bool DriveSession::open(const Options &o, int tableAddress, QString *error)
{
    m_dis.SetLinkTiming(o.timing);
    m_dis.SetTableAddress(tableAddress);
    if (!o.can.isEmpty()) {
        canbus::BusName bus;
        if (!canbus::BusName::parse(o.can, &bus)) {
            *error = QStringLiteral("--can PLUGIN:INTERFACE, e.g. socketcan:can0 or virtualcan:can0, not %1").arg(o.can);
            return false;
        }
        m_dis.canWorker().UseBus(bus);
        if (!m_dis.OpenCan()) {
            *error = m_dis.LastFailure();
            return false;
        }
        return true;
    }
    const bool tcp = !o.tcp.isEmpty();
    if (!m_dis.SetProtocal((tcp ? o.tcp : o.port).toLocal8Bit(), o.baud, o.parity, o.dataBits, o.stopBits, o.station,
                           tcp ? ComDis::ModbusTcpProtocol : ComDis::ModbusRtuProtocol, 5)) {
        *error = m_dis.LastFailure();
        return false;
    }
    m_station = o.station;
    return true;
}

bool DriveSession::useStation(int station)
{
    if (station == m_station)
        return true;
    if (station < 0 || m_station < 0 || !m_dis.serialWorker().SetStation(station))
        return false;
    m_station = station;
    return true;
}

ParamReply *DriveSession::wait(ParamReply *reply)
{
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
    for (int at = 0; at < count; at += ComThread::MaxReadValues) {
        const int n = qMin(ComThread::MaxReadValues, count - at);
        std::unique_ptr<ParamReply> reply(wait(m_dis.read(quint8(group), quint8(index + at), n)));
        if (!reply->ok()) {
            *error = reply->errorText();
            if (refused)
                *refused = reply->error() == ParamReply::Refused;
            return false;
        }
        *values += reply->values();
    }
    return true;
}

bool DriveSession::write(int group, int index, quint32 value, QString *error, bool *refused)
{
    std::unique_ptr<ParamReply> reply(wait(m_dis.write(quint8(group), quint8(index), value)));
    *refused = reply->error() == ParamReply::Refused;
    if (!reply->ok())
        *error = reply->errorText();
    return reply->ok();
}

bool DriveSession::readAll(const Catalogue &cat, ParaStore *store, QStringList *skipped, QString *error,
                           const std::function<void(int, int)> &progress)
{
    store->reset(cat.GetTotalFunc());
    const QVector<int> groups = ParaFile::ReportGroups(cat);
    int done = 0;
    for (int group : groups) {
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
        for (int index = 0; index < n; ++index)
            store->set(cat.GetParaRow(group, index), qint32(values.at(index)), ParaStore::Origin::Drive);
    }
    if (progress)
        progress(done, groups.size());
    return true;
}
