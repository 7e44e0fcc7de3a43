#pragma once
// Every test runs in a fresh working directory of its own: the program reads
// and writes its files (SysRecord.txt, SysCfg.cfg, catalogues) relative to it.

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

class TestDir
{
public:
    TestDir()
        : m_previous(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
    }
    ~TestDir() { QDir::setCurrent(m_previous); }

    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // The run log's lines, each without its "hh:mm:ss.zzz :" prefix.
    static QStringList logTexts()
    {
        QStringList texts;
        for (const QString &line : logLines())
            texts.append(line.mid(14));
        return texts;
    }
    static QStringList logLines()
    {
        QFile f(QStringLiteral("SysRecord.txt"));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static void clearLog() { QFile::remove(QStringLiteral("SysRecord.txt")); }

private:
    QString m_previous;
    QTemporaryDir m_dir;
};
