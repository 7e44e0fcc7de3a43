// Start-up time: starts the program N times on the offscreen platform in a
// copy of the demo working directory and prints how long each took from the
// process start to its run-log line "Start-up done, settings dialog shown",
// with the minimum and the median.  Also prints the span between the run's
// first and last start-up lines of the run log.  Checks nothing.
//
//   bench_startup [--runs 10]

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>

namespace {

const QString Done = QStringLiteral("Start-up done, settings dialog shown");

QByteArray tail(const QString &fileName, qint64 from)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return QByteArray();
    return file.readAll();
}

// Milliseconds of the day from a run-log line's "hh:mm:ss.zzz" prefix.
int stamp(const QByteArray &line)
{
    const QTime t = QTime::fromString(QString::fromLatin1(line.left(12)), QStringLiteral("hh:mm:ss.zzz"));
    return t.isValid() ? t.msecsSinceStartOfDay() : -1;
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Start-up to the settings dialog, offscreen."));
    parser.addHelpOption();
    parser.addOption({"runs", "Number of starts.", "n", "10"});
    parser.process(app);
    const int runs = qMax(1, parser.value("runs").toInt());

    QTemporaryDir dir;
    for (const char *name : {"SysCfg.cfg", "KT100.cfg", "TableData.txt"}) {
        if (!QFile::copy(QStringLiteral(KT_DEMO_DIR "/") + name, dir.filePath(QLatin1String(name)))) {
            std::fprintf(stderr, "cannot copy %s\n", name);
            return 1;
        }
    }
    const QString log = dir.filePath(QStringLiteral("SysRecord.txt"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QVector<double> toShown, inLog;
    std::printf("%-4s  %12s  %14s\n", "run", "start->shown", "log first->last");
    for (int run = 1; run <= runs; ++run) {
        const qint64 from = QFileInfo::exists(log) ? QFileInfo(log).size() : 0;
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProgram(QStringLiteral(KT_PROGRAM));
        program.setArguments({dir.path()});
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        program.start();
        double shown = -1;
        QByteArray lines;
        while (timer.elapsed() < 20000 && program.state() != QProcess::NotRunning) {
            lines = tail(log, from);
            if (lines.contains(Done.toUtf8())) {
                shown = timer.nsecsElapsed() / 1e6;
                break;
            }
            QThread::usleep(500);
        }
        program.terminate();
        if (!program.waitForFinished(5000))
            program.kill();
        program.waitForFinished(5000);
        if (shown < 0) {
            std::fprintf(stderr, "run %d: the program did not reach \"%s\"\n", run, qPrintable(Done));
            return 1;
        }
        const QList<QByteArray> entries = lines.split('\n');
        int first = -1, last = -1;
        for (const QByteArray &line : entries) {
            const int t = stamp(line);
            if (t < 0)
                continue;
            if (first < 0)
                first = t;
            if (line.contains(Done.toUtf8())) {
                last = t;
                break;
            }
        }
        toShown << shown;
        inLog << (last - first);
        std::printf("%-4d  %9.1f ms  %11d ms\n", run, shown, last - first);
        // Let the machine settle between starts.
        QThread::msleep(200);
    }
    std::printf("\nstart->shown: minimum %.1f ms, median %.1f ms over %d runs\n",
                *std::min_element(toShown.begin(), toShown.end()), median(toShown), runs);
    std::printf("run log first->last start-up line: median %.1f ms\n", median(inLog));
    return 0;
}
