#include "basefun.h"
#include "notice.h"

#include <QTextCodec>
#include <QTime>
#include <mutex>

const char *const basefun::SysRecordName = "SysRecord.txt";

namespace {

// One writer at a time across all threads, so log lines are never torn.
std::mutex g_logLock;

enum class Section { Found, NoHeader, NoOpenBrace, NoCloseBrace };

// Finds `name` and gathers its block.  Lines are joined without a separator,
// so an item may continue on the next line.
Section gatherSection(QTextStream &in, const QString &name, QString &gathered)
{
    in.seek(0);
    in.resetStatus();
    QString line;
    bool header = false;
    while (!in.atEnd()) {
        line = in.readLine();
        if (line.contains(name, Qt::CaseInsensitive)) {
            header = true;
            break;
        }
    }
    if (!header)
        return Section::NoHeader;

    while (!line.contains(QLatin1Char('{'))) {
        if (in.atEnd())
            return Section::NoOpenBrace;
        line = in.readLine();
    }

    gathered = line;
    while (!gathered.contains(QLatin1Char('}'))) {
        if (in.atEnd())
            return Section::NoCloseBrace;
        gathered += in.readLine();
    }
    return Section::Found;
}

// Items 0..n, n being the comma count of the whole gathered text (commas outside
// the braces count too); missing fields are empty.
QStringList splitItems(const QString &gathered)
{
    const int n = gathered.count(QLatin1Char(','));
    QString body = gathered.mid(gathered.indexOf(QLatin1Char('{')) + 1);
    const int nextOpen = body.indexOf(QLatin1Char('{'));
    if (nextOpen >= 0)
        body.truncate(nextOpen);
    const int close = body.indexOf(QLatin1Char('}'));
    if (close >= 0)
        body.truncate(close);

    QStringList fields = body.split(QLatin1Char(','));
    QStringList items;
    items.reserve(n + 1);
    for (int i = 0; i <= n; ++i)
        items.append(i < fields.size() ? fields.at(i) : QString());
    return items;
}

quint32 toUnsigned(const QString &item)
{
    bool ok = false;
    quint32 value = 0;
    if (item.contains(QLatin1String("0x"), Qt::CaseInsensitive)) {
        // Only a lower-case x starts the digits: "0X1F" reads as 0.
        const int x = item.indexOf(QLatin1Char('x'));
        if (x < 0)
            return 0;
        value = item.mid(x + 1).trimmed().toUInt(&ok, 16);
    } else {
        value = item.trimmed().toUInt(&ok, 10);
    }
    return ok ? value : 0;
}

} // namespace

basefun::basefun()
    : m_columnCount(0)
{
}

bool basefun::WriteSysRecord(const QString &text) const
{
    std::lock_guard<std::mutex> lock(g_logLock);
    QFile file(QString::fromLatin1(SysRecordName));
    if (!file.open(QIODevice::Append | QIODevice::Text)) {
        Notice::information(nullptr, QStringLiteral("NO"), QStringLiteral("Can not find SysRecord.txt!"));
        return false;
    }
    QTextStream out(&file);
    out << QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) << " :" << text << '\n';
    out.flush();
    file.close();
    return true;
}

bool basefun::CreateDataFile(const QString &fileName)
{
    m_dataFile.setFileName(fileName);
    if (!m_dataFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        WriteSysRecord(QStringLiteral("Can not find ") + fileName);
        return false;
    }
    m_dataStream.reset();
    m_dataStream.setDevice(&m_dataFile);
    m_dataStream.flush();
    m_dataFile.close();
    return true;
}

bool basefun::OpenDataFileAppend(const QString &fileName, int columnCount)
{
    m_dataFile.setFileName(fileName);
    if (!m_dataFile.open(QIODevice::Append | QIODevice::Text)) {
        WriteSysRecord(QStringLiteral("Can not find ") + fileName + QStringLiteral(" Append Mode"));
        m_columnCount = 0;
        return false;
    }
    m_columnCount = columnCount;
    m_dataStream.setDevice(&m_dataFile);
    return true;
}

bool basefun::OpenDataFileRead(const QString &fileName)
{
    m_dataFile.setFileName(fileName);
    if (!m_dataFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        WriteSysRecord(QStringLiteral("Can not find ") + fileName);
        return false;
    }
    m_dataStream.setDevice(&m_dataFile);
    return true;
}

bool basefun::WriteDataLine(const double *values)
{
    QString line;
    for (int i = 0; i < m_columnCount; ++i)
        line = QStringLiteral("    ") + line + QString::number(values[i], 'e', 6) + QStringLiteral("    ");
    // With no file bound (a failed append-open) there is nowhere to write.
    if (m_dataStream.device() && m_dataStream.device()->isOpen()) {
        m_dataStream << line << '\n';
        m_dataStream.flush();
    }
    return true;
}

QVector<double> basefun::ReadDataColumn(int column)
{
    QVector<double> values;
    if (!m_dataStream.device() || column < 0)
        return values;
    m_dataStream.seek(0);
    m_dataStream.resetStatus();
    while (!m_dataStream.atEnd()) {
        const QStringList parts = m_dataStream.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() > column)
            values.append(parts.at(column).toDouble());
    }
    return values;
}

bool basefun::CloseDataFile()
{
    m_dataStream.flush();
    m_dataFile.close();
    return true;
}

bool basefun::LoadVectorData(QTextStream &in, const QString &sectionName, QVector<quint32> &out)
{
    out.clear();
    QString gathered;
    const Section found = gatherSection(in, sectionName, gathered);
    if (found != Section::Found) {
        const char *what = found == Section::NoHeader     ? "{ Item is not find!"
                           : found == Section::NoOpenBrace ? "{ is not find!"
                                                           : "} is not find!";
        Notice::information(nullptr, QStringLiteral("NO LoadVectorData"), sectionName + QLatin1String(what));
        return false;
    }
    const QStringList items = splitItems(gathered);
    out.reserve(items.size());
    for (const QString &item : items)
        out.append(toUnsigned(item));
    return true;
}

int basefun::LoadStringList(QTextStream &in, const QString &sectionName, QStringList &out)
{
    out.clear();
    QString gathered;
    const Section found = gatherSection(in, sectionName, gathered);
    if (found != Section::Found) {
        const char *what = found == Section::NoHeader     ? " Item is not find!"
                           : found == Section::NoOpenBrace ? "{ is not find!"
                                                           : "} is not find!";
        Notice::information(nullptr, QStringLiteral("NO LoadStringList"), sectionName + QLatin1String(what));
        return -1;
    }
    const QStringList items = splitItems(gathered);
    for (const QString &item : items)
        out.append(item.simplified());
    return items.size();
}

bool basefun::HasSection(QTextStream &in, const QString &sectionName)
{
    in.seek(0);
    in.resetStatus();
    while (!in.atEnd()) {
        if (in.readLine().contains(sectionName, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QTextCodec *basefun::ConfigCodecFor(const QByteArray &content)
{
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    utf8->toUnicode(content.constData(), content.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return utf8;
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    return gbk ? gbk : utf8;
}

void basefun::BindConfigStream(QFile &file, QTextStream &in)
{
    const qint64 start = file.pos();
    const QByteArray content = file.readAll();
    file.seek(start);
    in.setDevice(&file);
    in.setCodec(ConfigCodecFor(content));
}
