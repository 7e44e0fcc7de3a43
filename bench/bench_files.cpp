// Prints how long the program takes to read hard configuration files and how
// much memory it holds meanwhile:
//   - a "{" that is never closed, after 160,000 and 700,000 lines (read
//     three ways: one section reader, a whole catalogue load, the table);
//   - a valid catalogue just under the size limit;
//   - a 200 MB catalogue, which is refused before it is read.
// Runs in a temporary directory; checks nothing (the tests do that).

#include "basefun.h"
#include "catalogue.h"
#include "notice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <sys/resource.h>

namespace {

long peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

void writeFile(const QString &name, const QByteArray &content)
{
    QFile file(name);
    // The open and the write both count: a short write is treated like a failed open, and either
    // one ends the program through qFatal.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(name));
}

QByteArray unclosed(int lines)
{
    // The text opens a section and its brace, then repeats "1," on its own line `lines` times and
    // never writes the closing "}".
    QByteArray text = "[NumGroup]\n{\n";
    // Each entry is 3 bytes, so 160,000 lines make 480,000 bytes plus the 13-byte header; the
    // extra 16 covers that header, so the loop never regrows the array.
    text.reserve(lines * 3 + 16);
    for (int i = 0; i < lines; ++i)
        text += "1,\n";
    return text;
}

// A catalogue of `rows` rows in groups of 99, one item per line.
QByteArray catalogue(int rows)
{
    // Rounds up to whole groups: 1000 rows give (1000 + 98) / 99 = 11 groups, ten of 99 and one of
    // 10; 200,000 rows give 2021 groups, the last holding 20.
    const int groups = (rows + 98) / 99;
    // NumFunc starts with the last group's index, and each group then adds its own row count to
    // it.
    QByteArray numGroup, disGroup, numFunc = QByteArray::number(groups - 1), names, attrs, orgs, groupNames;
    for (int g = 0; g < groups; ++g) {
        // This is 99 for every group but the last, which takes what is left: 1000 - 10 * 99 = 10.
        const int count = qMin(99, rows - g * 99);
        numGroup += (g ? "," : "") + QByteArray::number(g);
        disGroup += g ? ",1" : "1";
        numFunc += "," + QByteArray::number(count);
        groupNames += (g ? ",\n" : "") + QByteArray("Group ") + QByteArray::number(g);
    }
    for (int r = 0; r < rows; ++r) {
        const char *sep = r ? ",\n" : "";
        // Rows 0, 3, 6 and so on get the suffix, so a third of the names carry it.
        names += sep + QByteArray("Parameter number ") + QByteArray::number(r)
                 + (r % 3 ? "" : "</DEC/><0:Off;1:On;2:Auto;>");
        attrs += sep + QByteArray("0x44");
        orgs += sep + QByteArray::number(r % 1000);
    }
    // The three group lists stay on one line inside their braces, while the per-row sections put
    // one item per line between "{\n" and "\n}".
    return "[NumGroup]\n{" + numGroup + "}\n[DisGroup]\n{" + disGroup + "}\n[NumFunc]\n{" + numFunc
           + "}\n[ParaAttribute]\n{\n" + attrs + "\n}\n[OrgValue]\n{\n" + orgs + "\n}\n[FuncCodeName]\n{\n" + names
           + "\n}\n[GroupName]\n{\n" + groupNames + "\n}\n";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The presenter answers every notice with Ok and shows no window, so nothing waits for a user
    // during a timed load.
    Notice::setPresenter([](QWidget *, const Notice::Message &) { return int(Notice::Ok); });
    QTemporaryDir dir;
    // Relative names such as "OPEN.cfg" are resolved in the temporary directory, which is removed
    // with `dir` when main returns.
    QDir::setCurrent(dir.path());
    std::printf("%-44s %10s %9s %12s\n", "file", "size", "time", "peak RSS");

    for (int lines : {160000, 700000}) {
        const QByteArray content = unclosed(lines);
        writeFile("OPEN.cfg", content);
        writeFile("TableData.txt", content);

        // Latin-1 is enough because the generated text is plain ASCII.
        QString text = QString::fromLatin1(content);
        QTextStream in(&text, QIODevice::ReadOnly);
        QVector<quint32> out;
        QElapsedTimer timer;
        timer.start();
        // Reading from an in-memory string means this figure leaves out file I/O, unlike the
        // catalogue load below.
        basefun::ReadVectorData(in, QStringLiteral("[NumGroup]"), out, nullptr);
        std::printf("%-44s %9.1fM %7lldms %10ldMB\n", qPrintable(QStringLiteral("unclosed { %1 lines, one section").arg(lines)),
                    content.size() / 1048576.0, timer.elapsed(), peakRssMb());

        Catalogue cat;
        timer.restart();
        cat.LoadCfgFile(QStringLiteral("OPEN"));
        std::printf("%-44s %9.1fM %7lldms %10ldMB\n", qPrintable(QStringLiteral("unclosed { %1 lines, catalogue").arg(lines)),
                    content.size() / 1048576.0, timer.elapsed(), peakRssMb());
    }

    // A load that fails prints "REFUSED" in capitals, because both of these files are valid.
    for (int rows : {1000, 200000}) {
        const QByteArray content = catalogue(rows);
        writeFile("VALID.cfg", content);
        Catalogue cat;
        QElapsedTimer timer;
        timer.start();
        const bool loaded = cat.LoadCfgFile(QStringLiteral("VALID"));
        std::printf("%-44s %9.1fM %7lldms %10ldMB %s\n", qPrintable(QStringLiteral("valid catalogue, %1 rows").arg(rows)),
                    content.size() / 1048576.0, timer.elapsed(), peakRssMb(), loaded ? "loaded" : "REFUSED");
    }

    {
        QFile big(QStringLiteral("HUGE.cfg"));
        // resize extends the file to 200 MB of zero bytes without the program writing any of them.
        if (!big.open(QIODevice::WriteOnly) || !big.resize(200LL * 1024 * 1024))
            qFatal("cannot make HUGE.cfg");
        big.close();
        Catalogue cat;
        QElapsedTimer timer;
        timer.start();
        const bool loaded = cat.LoadCfgFile(QStringLiteral("HUGE"));
        // The lower-case "refused" is the expected result here.
        std::printf("%-44s %9.1fM %7lldms %10ldMB %s\n", "200 MB catalogue", 200.0, timer.elapsed(), peakRssMb(),
                    loaded ? "loaded" : "refused");
    }
    return 0;
}
