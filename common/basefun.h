#pragma once
// Services shared by nearly every class: the run log, a data file of numbers
// in columns, and the readers of the brace-delimited sections that every
// configuration file uses.  Inherited next to the toolkit base class.

#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <QVector>

class QTextCodec;

class basefun
{
public:
    basefun();

    // Appends "hh:mm:ss.zzz :text" to SysRecord.txt in the working directory.
    // Safe from any thread: lines of concurrent callers never interleave.
    // Each line of a text that spans several becomes a line of its own, and
    // blank ones are left out.  When the log grows past its limit it moves to
    // SysRecord.1.txt (older ones shift up, the oldest kept one is dropped).
    // A log that cannot be written is reported once; later lines are tried
    // again, and the first one that gets through notes how many were lost.
    bool WriteSysRecord(const QString &text) const;
    // A program that keeps one line per run (the command line) mutes the
    // steps of the shared code: while muted, WriteSysRecord writes nothing.
    static void SetSysRecordMuted(bool muted);
    // The first line of a run: program, version, date and time.
    bool WriteStartRecord() const;
    // Size at which the log is rotated, and how many old logs are kept.
    static void SetSysRecordRotation(qint64 maxBytes, int keptFiles);
    static constexpr qint64 DefaultSysRecordLimit = 4 * 1024 * 1024;
    static constexpr int DefaultSysRecordKept = 3;
    // "SysRecord.<n>.txt"
    static QString RotatedSysRecordName(int n);

    bool CreateDataFile(const QString &fileName);
    bool OpenDataFileAppend(const QString &fileName, int columnCount);
    bool OpenDataFileRead(const QString &fileName);
    bool WriteDataLine(const double *values);
    QVector<double> ReadDataColumn(int column);
    bool CloseDataFile();

    // sectionName is the whole header, brackets included, e.g. "[NumGroup]".
    // A failure is shown in a box naming the section.
    bool LoadVectorData(QTextStream &in, const QString &sectionName, QVector<quint32> &out);
    int LoadStringList(QTextStream &in, const QString &sectionName, QStringList &out);
    // The same readers without a box: a failure is described in *problem,
    // for callers that gather the problems of a file into one message.
    static bool ReadVectorData(QTextStream &in, const QString &sectionName, QVector<quint32> &out,
                               QString *problem);
    static int ReadStringList(QTextStream &in, const QString &sectionName, QStringList &out, QString *problem);
    // Whether a header line holds sectionName (any letter case); for optional
    // sections, whose absence is no fault and shows nothing.
    static bool HasSection(QTextStream &in, const QString &sectionName);
    // The number (from 1) of the line holding that header; 0 without one.
    static int SectionLine(QTextStream &in, const QString &sectionName);

    // Configuration files come from Windows machines as GBK as often as UTF-8:
    // the codec is UTF-8 when the whole content decodes cleanly, GBK otherwise.
    static QTextCodec *ConfigCodecFor(const QByteArray &content);
    // Puts `in` on `file` with that codec; the file must be open for reading.
    static void BindConfigStream(QFile &file, QTextStream &in);

    // Configuration files are small; a bigger one is refused before it is
    // read, so a wrong file picked by mistake cannot exhaust memory.
    static constexpr qint64 ConfigSizeLimit = 16 * 1024 * 1024;
    enum class ConfigRead { Ok, Missing, Unreadable, TooBig };
    // Reads a whole configuration file and decodes it (UTF-8 or GBK).  On
    // failure *problem names the file with its full path and says what is
    // wrong with it.
    static ConfigRead ReadConfigText(const QString &fileName, QString &text, QString *problem);

    static const char *const SysRecordName;

private:
    QFile m_dataFile;
    int m_columnCount;
    QTextStream m_dataStream;
};
