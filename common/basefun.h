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
    bool WriteSysRecord(const QString &text) const;

    bool CreateDataFile(const QString &fileName);
    bool OpenDataFileAppend(const QString &fileName, int columnCount);
    bool OpenDataFileRead(const QString &fileName);
    bool WriteDataLine(const double *values);
    QVector<double> ReadDataColumn(int column);
    bool CloseDataFile();

    // sectionName is the whole header, brackets included, e.g. "[NumGroup]".
    bool LoadVectorData(QTextStream &in, const QString &sectionName, QVector<quint32> &out);
    int LoadStringList(QTextStream &in, const QString &sectionName, QStringList &out);
    // Whether a header line holds sectionName (any letter case); for optional
    // sections, whose absence is no fault and shows nothing.
    static bool HasSection(QTextStream &in, const QString &sectionName);

    // Configuration files come from Windows machines as GBK as often as UTF-8:
    // the codec is UTF-8 when the whole content decodes cleanly, GBK otherwise.
    static QTextCodec *ConfigCodecFor(const QByteArray &content);
    // Puts `in` on `file` with that codec; the file must be open for reading.
    static void BindConfigStream(QFile &file, QTextStream &in);

    static const char *const SysRecordName;

private:
    QFile m_dataFile;
    int m_columnCount;
    QTextStream m_dataStream;
};
