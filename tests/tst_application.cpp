// The program's owner: the dispatcher, the catalogue and the windows in
// their order, each window given what it uses, the question about unwritten
// rows wired to the settings dialog, and on the way out the windows, then the
// catalogue, then the dispatcher gone with the port given back as it was.

#include "application.h"
#include "comdis.h"
#include "cdowntable.h"
#include "mainwindow.h"
#include "mdipara.h"
#include "cparameter.h"
#include "plotwin.h"
#include "seriescatalogue.h"
#include "notice.h"
#include "ptypair.h"
#include "drivesimprocess.h"
#include "plot.h"
#include "scopefile.h"
#include "silentlink.h"
#include "syscfg.h"
#include "testdir.h"

#include <QCheckBox>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QPointer>
#include <QtTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

class TstApplication : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ownsAndTakesDownInOrder();
    void exitWhileTheCatalogueLoads();
    void closingAsksAboutTheScopeRecording_data();
    void closingAsksAboutTheScopeRecording();
    void exitKeepsAnUnsavedRecording();
    void terminatedDuringARun();

private:
    QScopedPointer<TestDir> m_dir; // the demo's settings and catalogue
};

void TstApplication::init()
{
    m_dir.reset(new TestDir);
    for (const char *name : {"SysCfg.cfg", "KT100.cfg"})
        QVERIFY(QFile::copy(QStringLiteral(KT_DEMO_DIR "/") + name, name));
}

void TstApplication::cleanup()
{
    m_dir.reset();
}

void TstApplication::ownsAndTakesDownInOrder()
{
    Notice::Recorder notices;
    PtyPair line;
    const QByteArray name = line.slaveName().toLocal8Bit();
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    struct termios before {};
    QCOMPARE(tcgetattr(fd, &before), 0);
    QStringList gone;
    QPointer<ComDis> dispatcher;
    {
        Application program;
        MainWindow &window = program.mainWindow();
        MDIPara *para = window.paraWindow();
        QVERIFY(para && window.isAncestorOf(para));
        QCOMPARE(program.settings().parent(), &window);
        QCOMPARE(program.scopeWindow().parent(), &window);
        QCOMPARE(program.tableWindow().parent(), &window);
        // The settings dialog is made after the main window and still asks
        // the parameter window before another series.
        QVERIFY(program.settings().beforeDriveChange);

        // OK loads into the owner's catalogue, which the parameter window
        // shows at once; the demo's port is not here, so the link fails
        // and the dialog stays.
        QSignalSpy applied(&program.settings(), &SysCfg::applied);
        program.settings().findChild<QPushButton *>(QStringLiteral("pBOK"))->click();
        QVERIFY(applied.wait(10000));
        QCOMPARE(applied.first().first().toBool(), false);
        QCOMPARE(program.catalogue().series(), QStringLiteral("KT100"));
        QCOMPARE(&program.settings().catalogue(), &program.catalogue().catalogue());
        QCOMPARE(para->groupTree()->topLevelItemCount(), program.catalogue().catalogue().GetDisGroupNames().size());
        QVERIFY(para->groupTree()->topLevelItemCount() > 0);
        // The scope window offers the same catalogue's parameters and asks
        // the main window for the settings dialog.
        ScopeRightCtrlPanel &channels = program.scopeWindow().channelPanel();
        channels.chooserButton()->click();
        QVERIFY(!channels.chooser().isHidden());
        channels.chooser().hide();
        program.settings().hide();
        program.scopeWindow().toolButton(QStringLiteral("Setting"))->click();
        QVERIFY(program.settings().isVisible());

        QVERIFY(program.dispatcher().SetProtocal(name, 115200, 'E', 8, 1, 5, ComDis::ModbusRtuProtocol, 5));
        struct termios during {};
        QCOMPARE(tcgetattr(fd, &during), 0);
        QCOMPARE(cfgetospeed(&during), speed_t(B115200));

        connect(&window, &QObject::destroyed, [&gone] { gone << "windows"; });
        // The dispatcher drops its connections on its way out: whether it is
        // still there shows in a guarded pointer, cleared once it is gone.
        dispatcher = &program.dispatcher();
        connect(&program.catalogue(), &QObject::destroyed, [&gone, &dispatcher] {
            gone << (dispatcher ? "catalogue before the dispatcher" : "catalogue after the dispatcher");
        });
    }
    QCOMPARE(gone.join(", "), QStringLiteral("windows, catalogue before the dispatcher"));
    QVERIFY(!dispatcher);
    struct termios after {};
    QCOMPARE(tcgetattr(fd, &after), 0);
    QCOMPARE(cfgetospeed(&after), cfgetospeed(&before));
    QCOMPARE(after.c_cflag, before.c_cflag);
    QCOMPARE(after.c_lflag, before.c_lflag);
    ::close(fd);
}

// The program may end while OK's catalogue is still being read: the owner
// waits for the reader, and nothing is told to a dialog that is gone.
void TstApplication::exitWhileTheCatalogueLoads()
{
    Notice::Recorder notices;
    {
        Application program;
        notices.clear(); // no TableData.txt here: the table window says so
        program.settings().findChild<QPushButton *>(QStringLiteral("pBOK"))->click();
        QVERIFY(program.catalogue().isLoading());
    }
    QCoreApplication::processEvents();
    QVERIFY2(notices.messages().isEmpty(), qPrintable(notices.messages().value(0).text));
}

namespace {

// A scope run over a line nobody answers, its rows handed in by the test.
void startRecording(Application &program, int rows)
{
    PlotWin &scope = program.scopeWindow();
    scope.setRefreshTicks(false);
    scope.startPlot();
    QVERIFY(scope.isRunning());
    for (int i = 0; i < rows; ++i) {
        const double row[5] = {double(i), 1, 2, 3, i * 10.0};
        scope.TakeRow(row);
    }
}

QStringList logLines()
{
    QFile log(QStringLiteral("SysRecord.txt"));
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'));
}

// The path a log line "... kept in PATH" names, or an empty text.
QString keptIn(const QStringList &log)
{
    const QString marker = QStringLiteral(" not saved: kept in ");
    for (const QString &line : log)
        if (line.contains(marker))
            return line.mid(line.indexOf(marker) + marker.size());
    return QString();
}

} // namespace

void TstApplication::closingAsksAboutTheScopeRecording_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Cancel") << int(Notice::Cancel) << false;
    QTest::newRow("Discard") << int(Notice::Discard) << true;
    QTest::newRow("Save") << int(Notice::Save) << true;
}

// Closing the main window during a run asks as START does: Save, Discard
// or Cancel; whatever the answer, the program ends without another box.
void TstApplication::closingAsksAboutTheScopeRecording()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    Notice::Recorder notices(answer);
    Application program;
    SilentLink line(program.dispatcher());
    QVERIFY(line.open());
    notices.clear();
    startRecording(program, 40);
    const QString saved = QDir::current().absoluteFilePath(QStringLiteral("closing.scope"));
    program.scopeWindow().setFileNameAsker([saved](bool, const QString &, const QString &) { return saved; });
    program.mainWindow().show();
    QCOMPARE(program.mainWindow().close(), closes);
    QCOMPARE(notices.messages().size(), 1);
    QCOMPARE(notices.messages().first().kind, Notice::Kind::Question);
    QCOMPARE(notices.messages().first().buttons, int(Notice::Save | Notice::Discard | Notice::Cancel));
    QVERIFY2(notices.messages().first().text.contains("40 rows"), qPrintable(notices.messages().first().text));
    QCOMPARE(program.scopeWindow().isRunning(), !closes);
    QCOMPARE(QFileInfo::exists(saved), answer == Notice::Save);
    if (answer == Notice::Save) {
        SampleStore rows;
        const ScopeFile::ReadResult read = ScopeFile::read(saved, &rows);
        QCOMPARE(read.rows, size_t(40));
        QCOMPARE(rows.value(0, 39), 39.0);
    }
    // On the way out nothing more is asked, and only a recording the user
    // did not let go is kept.
    notices.clear();
    program.shutdown();
    QVERIFY2(notices.messages().isEmpty(), qPrintable(notices.messages().value(0).text));
    QCOMPARE(keptIn(logLines()).isEmpty(), closes);
}

// Ended without a question (the desktop's session end, a signal): the run
// stops without a box and its recording is kept in a file the log names.
void TstApplication::exitKeepsAnUnsavedRecording()
{
    Notice::Recorder notices;
    Application program;
    SilentLink line(program.dispatcher());
    QVERIFY(line.open());
    startRecording(program, 25);
    notices.clear();
    program.shutdown();
    QVERIFY2(notices.messages().isEmpty(), qPrintable(notices.messages().value(0).text));
    QVERIFY(!program.scopeWindow().isRunning());
    const QString kept = keptIn(logLines());
    QVERIFY2(!kept.isEmpty(), qPrintable(logLines().join('\n')));
    QCOMPARE(QFileInfo(kept).absolutePath(), QDir::current().absolutePath());
    SampleStore rows;
    QCOMPARE(ScopeFile::read(kept, &rows).rows, size_t(25));
    // Kept once: a second way out finds nothing more to keep.
    program.shutdown();
    QCOMPARE(QDir::current().entryList({"*.scope"}).size(), 1);
}

// The program itself, recording, ended by SIGTERM: gone within 2 s, its
// recording in the working directory.
void TstApplication::terminatedDuringARun()
{
    // Without its table file the table window would say so in a box.
    QVERIFY(QFile::copy(QStringLiteral(KT_DEMO_DIR "/TableData.txt"), QStringLiteral("TableData.txt")));
    DriveSimProcess drive({"--link", "ttySIM0"}, QStringLiteral(KT_DEMO_DIR "/KT100.cfg"));
    QVERIFY2(drive.start(), qPrintable(drive.output() + drive.errors()));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(KT_PROGRAM), {"--bench-idle", "recording", QDir::currentPath()});
    QVERIFY(program.waitForStarted(20000));
    QElapsedTimer waited;
    waited.start();
    QByteArray out;
    while (!out.contains("ready recording") && waited.elapsed() < 30000 && program.state() == QProcess::Running) {
        program.waitForReadyRead(200);
        out += program.readAllStandardOutput();
    }
    QVERIFY2(out.contains("ready recording"), out.constData());
    QTest::qWait(1500); // rows come in
    QElapsedTimer ending;
    ending.start();
    program.terminate();
    const bool ended = program.waitForFinished(2000);
    const qint64 tookMs = ending.elapsed();
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
    }
    QVERIFY2(ended, "still running 2 s after SIGTERM");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    qInfo("ended %lld ms after SIGTERM", tookMs);
    const QStringList log = logLines();
    const QString kept = keptIn(log);
    QVERIFY2(!kept.isEmpty(), qPrintable(log.join('\n')));
    SampleStore rows;
    const ScopeFile::ReadResult read = ScopeFile::read(kept, &rows);
    QVERIFY2(read.rows > 20, qPrintable(QString::number(read.rows)));
    QVERIFY(log.filter(QStringLiteral("Scope recording of %1 rows not saved: kept in").arg(read.rows)).size() == 1);
}

QTEST_MAIN(TstApplication)
#include "tst_application.moc"
