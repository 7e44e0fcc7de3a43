/*
 * Keeps the program's run log and its plain-text file helpers. WriteSysRecord appends stamped
 * lines to SysRecord.txt in the working folder under one process-wide mutex, rotating the file by
 * size and counting lines it could not write so the next success reports them. The data-file
 * methods share one QFile and QTextStream per object: an open call binds the stream, WriteDataLine
 * or ReadDataColumn uses it, and CloseDataFile flushes and reports. The section readers find a
 * named header, gather its brace block through gatherSection and splitItems and convert the items,
 * while the config helpers pick UTF-8 or GBK from the raw bytes.
 */
#include "basefun.h"
#include "notice.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTime>
#include <atomic>
#include <mutex>

#ifndef KT_VERSION
#define KT_VERSION "unknown"
#endif

const char *const basefun::SysRecordName = "SysRecord.txt";

namespace {

// One writer at a time across all threads, so log lines are never torn.
// It also guards the rotation settings and the failure state below.
std::mutex g_logLock;
// Rotation starts once the file has reached this many bytes; it is set together with g_logKept
// through SetSysRecordRotation.
qint64 g_logLimit = basefun::DefaultSysRecordLimit;
int g_logKept = basefun::DefaultSysRecordKept;
// Lines dropped since the log last took one; the box is shown once for each
// such run of failures, never once per line.
quint64 g_linesLost = 0;
std::atomic<bool> g_logMuted{false};
// True from the first failed write until the next successful one, so the box shows again only
// after a success followed by a new failure.
bool g_failureShown = false;

// SysRecord.txt becomes SysRecord.1.txt, which becomes SysRecord.2.txt, and
// so on; the oldest kept file is dropped.  Called with the log lock held.
void rotateLog()
{
    // With no rotated copies kept, the full log is simply deleted and the next write starts a new
    // one.
    if (g_logKept < 1) {
        QFile::remove(QString::fromLatin1(basefun::SysRecordName));
        return;
    }
    // With three kept: SysRecord.3.txt is removed, .2 becomes .3, .1 becomes .2 and SysRecord.txt
    // becomes .1; going from the oldest down means no rename lands on a file still present.
    QFile::remove(basefun::RotatedSysRecordName(g_logKept));
    for (int n = g_logKept - 1; n >= 1; --n)
        QFile::rename(basefun::RotatedSysRecordName(n), basefun::RotatedSysRecordName(n + 1));
    QFile::rename(QString::fromLatin1(basefun::SysRecordName), basefun::RotatedSysRecordName(1));
}

QStringList logLines(const QString &text)
{
    // CRLF is listed first so a Windows line end makes one break rather than two with an empty
    // line between.
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\n|\\r"));
    QStringList lines;
    for (const QString &line : text.split(lineEnd)) {
        // Kept as written otherwise: some lines end in a blank on purpose.
        if (!line.trimmed().isEmpty())
            lines << line;
    }
    return lines;
}

enum class Section { Found, NoHeader, NoOpenBrace, NoCloseBrace };

// Finds `name` and gathers its block.  Lines are joined without a separator,
// so an item may continue on the next line.
Section gatherSection(QTextStream &in, const QString &name, QString &gathered)
{
    // Every search starts from the top, so sections can be read from one stream in any order.
    in.seek(0);
    in.resetStatus();
    QString line;
    bool header = false;
    while (!in.atEnd()) {
        line = in.readLine();
        // A substring match that ignores case: looking for "Gain" also stops at a line such as
        // "MaxGain" if it comes first.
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

    // Each line is looked at once: searching the whole gathered text again
    // after every line made a block without "}" cost quadratic time.
    gathered = line;
    bool closed = line.contains(QLatin1Char('}'));
    while (!closed) {
        if (in.atEnd())
            return Section::NoCloseBrace;
        line = in.readLine();
        gathered += line;
        closed = line.contains(QLatin1Char('}'));
    }
    return Section::Found;
}

// Items 0..n, n being the comma count of the whole gathered text (commas outside
// the braces count too); missing fields are empty.
QStringList splitItems(const QString &gathered)
{
    // The count covers all gathered text: "Gain{1,2},3" gives n = 3 while the body "1,2" has two
    // fields, so the items are "1", "2", "" and "".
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
        // The digits after the x are read in base 16: " 0x1F " gives 31, while "0x1G", like "" or
        // "-5" in base 10, gives 0.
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
    // A muted log drops the lines and still returns true.
    if (g_logMuted)
        return true;
    const QStringList lines = logLines(text);
    if (lines.isEmpty())
        return true;

    QString failure;
    {
        std::lock_guard<std::mutex> lock(g_logLock);
        QFile file(QString::fromLatin1(SysRecordName));
        bool open = file.open(QIODevice::Append | QIODevice::Text);
        // The size is checked before writing, so one call's lines can take the file past the
        // limit; the reopen after rotation creates a fresh SysRecord.txt.
        if (open && file.size() >= g_logLimit) {
            file.close();
            rotateLog();
            open = file.open(QIODevice::Append | QIODevice::Text);
        }
        bool written = false;
        if (open) {
            QTextStream out(&file);
            // Every line of one call shares this one stamp, so a multi-line message reads as a
            // single entry.
            const QString stamp = QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) + QStringLiteral(" :");
            if (g_linesLost > 0)
                out << stamp << "Run log: " << g_linesLost << " line(s) before this one could not be written" << '\n';
            for (const QString &line : lines)
                out << stamp << line << '\n';
            out.flush();
            // Both the stream and the file are checked after flushing, so a full disk counts as a
            // failed write.
            written = out.status() == QTextStream::Ok && file.flush() && file.error() == QFileDevice::NoError;
        }
        if (written) {
            g_linesLost = 0;
            g_failureShown = false;
            return true;
        }
        g_linesLost += quint64(lines.size());
        if (!g_failureShown) {
            g_failureShown = true;
            const QFileInfo info(file);
            failure = QCoreApplication::translate("basefun", "The run log cannot be written in the folder %1.\n%2: %3")
                          .arg(QDir::toNativeSeparators(info.absolutePath()),
                               QDir::toNativeSeparators(info.absoluteFilePath()),
                               info.isDir() ? QCoreApplication::translate("basefun", "a folder of that name is in the way")
                                            : file.errorString());
        }
    }
    // Shown with the lock released: a box runs an event loop, and whatever
    // logs from there must not wait for this call.
    if (!failure.isEmpty()) {
        Notice::information(nullptr, QCoreApplication::translate("basefun", "Run log"),
                            failure + QCoreApplication::translate("basefun",
                                    "\nThe program carries on without its run log and tries again with every new line."));
    }
    return false;
}

bool basefun::WriteStartRecord() const
{
    // KT_VERSION is joined into the literal at compile time, "unknown" when the build does not
    // define it.
    return WriteSysRecord(QStringLiteral("Kt Smart " KT_VERSION " started ")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                          + QStringLiteral(" in ") + QDir::toNativeSeparators(QDir::currentPath()));
}

void basefun::SetSysRecordMuted(bool muted)
{
    g_logMuted = muted;
}

void basefun::SetSysRecordRotation(qint64 maxBytes, int keptFiles)
{
    std::lock_guard<std::mutex> lock(g_logLock);
    // Both change under the log lock, so a writer never rotates with a new limit and an old count.
    g_logLimit = maxBytes;
    g_logKept = keptFiles;
}

QString basefun::RotatedSysRecordName(int n)
{
    // RotatedSysRecordName(2) gives "SysRecord.2.txt", the file rotateLog makes from
    // SysRecord.1.txt.
    return QStringLiteral("SysRecord.%1.txt").arg(n);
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
    // The file is closed again at once and so ends up empty; OpenDataFileAppend binds the stream
    // anew before any line is written.
    m_dataFile.close();
    return true;
}

bool basefun::OpenDataFileAppend(const QString &fileName, int columnCount)
{
    m_dataFile.setFileName(fileName);
    if (!m_dataFile.open(QIODevice::Append | QIODevice::Text)) {
        WriteSysRecord(QStringLiteral("Can not find ") + fileName + QStringLiteral(" Append Mode"));
        // With a zero column count, later WriteDataLine calls build empty lines.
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
    // Each column prepends four blanks and appends its value and four blanks: columns 1 and 2 give
    // "        1.000000e+00    2.000000e+00    ", which ReadDataColumn splits back apart at the
    // blanks.
    for (int i = 0; i < m_columnCount; ++i)
        line = QStringLiteral("    ") + line + QString::number(values[i], 'e', 6) + QStringLiteral("    ");
    // With no file bound (a failed append-open) there is nowhere to write.
    // Buffered: a long recording is written in large pieces, and
    // CloseDataFile tells whether all of it reached the file.
    if (m_dataStream.device() && m_dataStream.device()->isOpen())
        m_dataStream << line << '\n';
    return true;
}

QVector<double> basefun::ReadDataColumn(int column)
{
    QVector<double> values;
    if (!m_dataStream.device() || column < 0)
        return values;
    // Rewinds, so each call reads every line from the top; a line with too few fields adds
    // nothing, and a field that is not a number adds 0.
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
    if (!m_dataFile.isOpen())
        return true;
    m_dataStream.flush();
    const bool written = m_dataStream.status() == QTextStream::Ok && m_dataFile.flush()
        && m_dataFile.error() == QFileDevice::NoError;
    m_dataFile.close();
    return written;
}

bool basefun::ReadVectorData(QTextStream &in, const QString &sectionName, QVector<quint32> &out, QString *problem)
{
    out.clear();
    QString gathered;
    const Section found = gatherSection(in, sectionName, gathered);
    if (found != Section::Found) {
        const char *what = found == Section::NoHeader     ? "{ Item is not find!"
                           : found == Section::NoOpenBrace ? "{ is not find!"
                                                           : "} is not find!";
        if (problem)
            *problem = sectionName + QLatin1String(what);
        return false;
    }
    const QStringList items = splitItems(gathered);
    out.reserve(items.size());
    // Each item goes through toUnsigned, so "Gain{1,,0x10}" yields 1, 0 and 16.
    for (const QString &item : items)
        out.append(toUnsigned(item));
    return true;
}

int basefun::ReadStringList(QTextStream &in, const QString &sectionName, QStringList &out, QString *problem)
{
    out.clear();
    QString gathered;
    const Section found = gatherSection(in, sectionName, gathered);
    if (found != Section::Found) {
        const char *what = found == Section::NoHeader     ? " Item is not find!"
                           : found == Section::NoOpenBrace ? "{ is not find!"
                                                           : "} is not find!";
        if (problem)
            *problem = sectionName + QLatin1String(what);
        return -1;
    }
    const QStringList items = splitItems(gathered);
    out.reserve(items.size());
    for (const QString &item : items)
        out.append(item.simplified());
    // The count is the comma count plus one, so "Names{a,b}" gives 2 and "Names{}" gives 1 with
    // one empty entry.
    return items.size();
}

bool basefun::LoadVectorData(QTextStream &in, const QString &sectionName, QVector<quint32> &out)
{
    QString problem;
    if (ReadVectorData(in, sectionName, out, &problem))
        return true;
    Notice::information(nullptr, QStringLiteral("NO LoadVectorData"), problem);
    return false;
}

int basefun::LoadStringList(QTextStream &in, const QString &sectionName, QStringList &out)
{
    QString problem;
    const int count = ReadStringList(in, sectionName, out, &problem);
    if (count < 0)
        Notice::information(nullptr, QStringLiteral("NO LoadStringList"), problem);
    return count;
}

bool basefun::HasSection(QTextStream &in, const QString &sectionName)
{
    // SectionLine counts lines from 1 and returns 0 when the header is absent, so any positive
    // value means it was found.
    return SectionLine(in, sectionName) > 0;
}

int basefun::SectionLine(QTextStream &in, const QString &sectionName)
{
    in.seek(0);
    in.resetStatus();
    for (int line = 1; !in.atEnd(); ++line) {
        if (in.readLine().contains(sectionName, Qt::CaseInsensitive))
            return line;
    }
    return 0;
}

QTextCodec *basefun::ConfigCodecFor(const QByteArray &content)
{
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    // Decoded only to fill state: invalid sequences, or a multi-byte sequence cut off at the end,
    // rule UTF-8 out, while plain ASCII and empty content stay UTF-8.
    utf8->toUnicode(content.constData(), content.size(), &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return utf8;
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    return gbk ? gbk : utf8;
}

void basefun::BindConfigStream(QFile &file, QTextStream &in)
{
    // Only the bytes from the current position are examined, and the file is moved back there so
    // the stream starts where the caller left it.
    const qint64 start = file.pos();
    const QByteArray content = file.readAll();
    file.seek(start);
    in.setDevice(&file);
    in.setCodec(ConfigCodecFor(content));
}

basefun::ConfigRead basefun::ReadConfigText(const QString &fileName, QString &text, QString *problem)
{
    text.clear();
    QFile file(fileName);
    const QString where = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    const auto fail = [&](ConfigRead why, const QString &what) {
        if (problem)
            *problem = where + what;
        return why;
    };
    // problem gets the absolute native path followed by the reason, and text stays empty on every
    // failure.
    if (!file.exists())
        return fail(ConfigRead::Missing, QStringLiteral(" does not exist."));
    if (!file.open(QIODevice::ReadOnly))
        return fail(ConfigRead::Unreadable, QStringLiteral(" cannot be read: ") + file.errorString());
    // The size is checked on the open file: a device or pipe reports 0 and
    // is then read only up to the limit.
    if (file.size() > ConfigSizeLimit)
        return fail(ConfigRead::TooBig, QStringLiteral(" is %1 MB; configuration files above %2 MB are refused.")
                                            .arg(double(file.size()) / (1024 * 1024), 0, 'f', 1)
                                            .arg(ConfigSizeLimit / (1024 * 1024)));
    // One byte past the limit is asked for, so a stream that reports size 0 but holds more can be
    // told apart from one exactly at the limit.
    const QByteArray content = file.read(ConfigSizeLimit + 1);
    if (content.size() > ConfigSizeLimit)
        return fail(ConfigRead::TooBig, QStringLiteral(" holds more than %1 MB; configuration files above that "
                                                       "are refused.")
                                            .arg(ConfigSizeLimit / (1024 * 1024)));
    if (file.error() != QFileDevice::NoError)
        return fail(ConfigRead::Unreadable, QStringLiteral(" cannot be read: ") + file.errorString());
    text = ConfigCodecFor(content)->toUnicode(content);
    return ConfigRead::Ok;
}
