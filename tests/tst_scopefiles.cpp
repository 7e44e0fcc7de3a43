// The scope window's files and outputs: Save and Load in the data-file
// layout, refused and damaged files, loading in the background, printing,
// export, CSV, dropping a file on the window, the measure cursors, and the
// cursor, zoom and drag tools.

#include "testdispatcher.h"
#include "silentlink.h"
#include "notice.h"
#include "plot.h"
#include "plotwin.h"
#include "scopecurve.h"
#include "scopefile.h"
#include "testdir.h"
#include "zoomer.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QLabel>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QToolButton>
#include <QtTest>
#include <QScopeGuard>
#include <sys/stat.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_picker.h>
#include <qwt_scale_div.h>
#include <qwt_scale_map.h>

// Tests of the scope window's file work and plot tools, each one run against a fresh PlotWin that
// init builds on a test dispatcher whose link it opens. Notices are caught by a Notice::Recorder.
// File dialogs are replaced by an asker that hands out the names queued in m_answers and counts
// how often it is asked. record() makes a recording by toggling startPlot around TakeRow calls.
// The tests then save, load, export, print or drop files and compare file bytes, sample stores,
// notices and status text. Saves and loads finish in the background, so the helpers poll
// isLoading() until it turns false, and cleanup stops any run before the window, recorder and
// directory go.
class TstScopeFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void savedLayout();
    void saveToFullDiskSaysSo();
    void saveAndLoadBack();
    void refusedFilesLeaveRecording_data();
    void refusedFilesLeaveRecording();
    void halfNotNumbersStillLoads();
    void timeNotes_data();
    void timeNotes();
    void damagedLinesAreReported();
    void nothingToSave();
    void startAsksBeforeDiscarding_data();
    void startAsksBeforeDiscarding();
    void longSaveShowsProgress();
    void measureSaysWhenSampleIsFar();
    void fileWorkRefusedDuringRun();
    void largeFileLoadsInBackground();
    void printedPageReadsOnPaper();
    void exportFormats();
    void csvReadsBack();
    void droppedFileLoads();
    void measureCursors();
    void dragShiftsTimeWindow_data();
    void dragShiftsTimeWindow();
    void zoomHoldsDuringRunAndDragGoesOnFromIt();
    void zoomAndDragModes();
    void leftAxisAndStatusText();

private:
    // Rows are given time first in seconds; record() reorders each one into the channels-first,
    // milliseconds-last shape TakeRow takes.
    void record(const QVector<QVector<double>> &rows); // time (s), CH1..CH4
    // Returns an empty array when the file cannot be opened, so a file that was never written
    // compares as empty content.
    static QByteArray readAll(const QString &name);
    // A failed open fails the test, but QVERIFY only returns from this helper, so the caller goes
    // on after it.
    static void writeFile(const QString &name, const QByteArray &content);
    // Queues `name` for the Load dialog, clicks Load and polls for up to 30 s until the window is
    // no longer loading.
    void loadAndWait(const QString &name);
    // Clicks `button`, answers its file dialog with `name` and waits for the
    // file to be written.
    void writeAndWait(const char *button, const QString &name);
    // The data lines of a saved file, without its set-up lines.
    static QByteArray rowsOf(const QByteArray &file);

    // Declared before m_link, so the dispatcher exists when m_link is built from it.
    TestDispatcher m_comDis;
    SilentLink m_link{m_comDis.get()};
    // Made in init and dropped in cleanup in the reverse order: window first, then recorder, then
    // directory.
    QScopedPointer<TestDir> m_dir;
    QScopedPointer<Notice::Recorder> m_notices;
    QScopedPointer<PlotWin> m_win;
    // Each dialog takes the front name; once the list is empty the asker returns a null QString.
    QStringList m_answers; // file names the dialogs answer, in order
    // How many times a file dialog would have been shown; tests use it to prove a dialog never
    // came up.
    int m_asked = 0;
};

// Each test starts from a new directory, recorder and window; the open link is checked before the
// window is built on the same dispatcher.
void TstScopeFiles::init()
{
    m_dir.reset(new TestDir);
    m_notices.reset(new Notice::Recorder);
    // A failed open fails the test with the dispatcher's last failure text.
    QVERIFY2(m_link.open(), qPrintable(m_comDis.get().LastFailure()));
    m_win.reset(new PlotWin(m_comDis.get()));
    // With refresh ticks off, the tests that need a refresh call RefreshUI themselves.
    m_win->setRefreshTicks(false);
    m_answers.clear();
    m_asked = 0;
    // The asker ignores its save flag and offered names; it counts every call and returns queued
    // names first to last.
    m_win->setFileNameAsker([this](bool, const QString &, const QString &) {
        ++m_asked;
        return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
    });
}

// startPlot toggles, so calling it on a running window stops the run before the window is
// destroyed.
void TstScopeFiles::cleanup()
{
    if (m_win->isRunning())
        m_win->startPlot();
    m_win.reset();
    m_notices.reset();
    m_dir.reset();
}

// startPlot is called once to start and once more to stop, so the recording ends stopped and ready
// to save.
void TstScopeFiles::record(const QVector<QVector<double>> &rows)
{
    m_win->startPlot();
    for (const QVector<double> &r : rows) {
        // Example: {0.25, 1, -5, 1234.5, 0} becomes {1, -5, 1234.5, 0, 250}, with channels first
        // and the time in milliseconds last.
        const double row[5] = {r[1], r[2], r[3], r[4], r[0] * 1000};
        m_win->TakeRow(row);
    }
    m_win->startPlot();
}

QByteArray TstScopeFiles::readAll(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TstScopeFiles::writeFile(const QString &name, const QByteArray &content)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

void TstScopeFiles::loadAndWait(const QString &name)
{
    m_answers << name;
    m_win->toolButton("Load")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!m_win->isLoading(), 30000);
}

// Saves and exports set the same busy flag that loads do, so waiting on isLoading() also waits for
// the file to be written.
void TstScopeFiles::writeAndWait(const char *button, const QString &name)
{
    m_answers << name;
    m_win->toolButton(QString::fromLatin1(button))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!m_win->isLoading(), 30000);
}

// Drops empty lines and lines starting with '#' and ends each kept line with '\n', so count('\n')
// is the row count; "#a\n1 2\n\n" gives "1 2\n", one row.
QByteArray TstScopeFiles::rowsOf(const QByteArray &file)
{
    QByteArray rows;
    for (const QByteArray &line : file.split('\n'))
        if (!line.isEmpty() && !line.startsWith('#'))
            rows += line + '\n';
    return rows;
}

// The set-up lines, then the rows in the stated layout.
void TstScopeFiles::savedLayout()
{
    // The spaces and the '%' in this label show up percent-encoded in the set-up line, as %20 and
    // %25.
    m_win->channelPanel().ChannelText[1] = QStringLiteral("P7:2 - Output current 100%");
    // The scale applies as rows are taken: CH2's -5 is stored and saved as -0.5.
    m_win->channelPanel().ChannelScale[1] = 0.1;
    // Unchecking CH4 only writes ch4-enabled 0; its values are still saved in every row.
    m_win->channelPanel().channelBox(3)->setChecked(false);
    record({{0.25, 1, -5, 1234.5, 0}, {12.99, 0, 0, 0, -1e-7}});
    // Both extensions must give the same bytes, so the .scope and .txt layouts are one format.
    writeAndWait("Save", m_dir->file("a.scope"));
    writeAndWait("Save", m_dir->file("a.txt"));
    // Each row starts with 20 blanks; then time and CH1..CH4 each follow as %e with six decimals
    // and four trailing blanks.
    const QByteArray rows = "                    2.500000e-01    1.000000e+00    -5.000000e-01    1.234500e+03    "
                            "0.000000e+00    \n"
                            "                    1.299000e+01    0.000000e+00    0.000000e+00    0.000000e+00    "
                            "-1.000000e-07    \n";
    // The period and start time change from run to run, so the expected header is built from the
    // window's own set-up.
    const ScopeSetup &setup = m_win->recordingSetup();
    QVERIFY(setup.started.isValid());
    QVERIFY(setup.periodMs > 0);
    // The header is a version line, then period and start, then enabled, scale and offset for each
    // channel; a parameter line appears only for a channel that has a label.
    const QByteArray expected = "#ktscope-setup 1\n#period-ms " + QByteArray::number(setup.periodMs) + "\n#started "
                                + setup.started.toString(Qt::ISODate).toLatin1() + "\n"
                                "#ch1-enabled 1\n#ch1-scale 1\n#ch1-offset 0\n"
                                "#ch2-enabled 1\n#ch2-parameter P7:2%20-%20Output%20current%20100%25\n"
                                "#ch2-scale 0.1\n#ch2-offset 0\n"
                                "#ch3-enabled 1\n#ch3-scale 1\n#ch3-offset 0\n"
                                "#ch4-enabled 0\n#ch4-scale 1\n#ch4-offset 0\n" + rows;
    QCOMPARE(readAll(m_dir->file("a.scope")), expected);
    QCOMPARE(readAll(m_dir->file("a.txt")), expected);
    // No set-up line has five fields: a reader of the plain layout never
    // takes one for a row.
    for (const QByteArray &line : expected.split('\n'))
        if (line.startsWith('#'))
            QVERIFY2(line.simplified().count(' ') < 4, line.constData());
    // The last notice comes from the second save, the .txt one.
    QCOMPARE(m_notices->messages().last().title, QStringLiteral("OK"));
    QCOMPARE(m_notices->messages().last().text, "Save Data OK to " + m_dir->file("a.txt"));
}

// /dev/full takes the file open and refuses every byte, as a full disk does.
void TstScopeFiles::saveToFullDiskSaysSo()
{
    // Skipped where the device is missing, so the test only runs where a write can fail this way.
    if (!QFileInfo::exists("/dev/full"))
        QSKIP("no /dev/full on this system");
    record({{0.25, 1, -0.5, 1234.5, 0}, {12.99, 0, 0, 0, -1e-7}});
    // The open succeeds and the write fails, so the error must come from the write itself.
    writeAndWait("Save", "/dev/full");
    QVERIFY(!m_notices->messages().isEmpty());
    QCOMPARE(m_notices->messages().last().title, QStringLiteral("Error"));
    QCOMPARE(m_notices->messages().last().text, QStringLiteral("Write /dev/full Error"));
}

void TstScopeFiles::saveAndLoadBack()
{
    QVector<QVector<double>> rows;
    // Time steps of 0.0433 s over 300 rows end at 299 * 0.0433 = 12.9467 s.
    for (int i = 0; i < 300; ++i)
        rows.append({i * 0.0433, std::sin(i * 0.1) * 50, double(i), -0.5 * i, 3.25});
    record(rows);
    writeAndWait("Save", m_dir->file("run.scope"));
    QCOMPARE(rowsOf(readAll(m_dir->file("run.scope"))).count('\n'), 300);

    // Another window shows something else; loading replaces it whole.
    PlotWin other(m_comDis.get());
    other.setRefreshTicks(false);
    other.setFileNameAsker([this](bool, const QString &, const QString &) { return m_dir->file("run.scope"); });
    other.startPlot();
    // 1000 rows of 9s at 0 to 9990 ms, so everything left over from this run is easy to tell
    // apart.
    for (int i = 0; i < 1000; ++i) {
        const double row[5] = {9, 9, 9, 9, i * 10.0};
        other.TakeRow(row);
    }
    other.startPlot();
    // Clearing the log first means only the load's log lines are checked.
    TestDir::clearLog();
    other.toolButton("Load")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!other.isLoading(), 30000);
    const SampleStore &got = other.plot()->samples();
    const SampleStore &want = m_win->plot()->samples();
    QCOMPARE(got.rows(), size_t(300));
    // The status bar's figures are the file's, not those of the run before.
    const QString figures = other.findChild<QLabel *>(QStringLiteral("lbAcquisition"))->text();
    QVERIFY2(figures.startsWith(QStringLiteral("File: 300 rows · 23.1 rows/s")), qPrintable(figures));
    // Saved values carry seven significant digits, so each time and value must match within a
    // relative 1e-6; a time of 0 must match exactly.
    for (size_t i = 0; i < 300; ++i) {
        QVERIFY(std::abs(got.time(i) - want.time(i)) <= 1e-6 * std::abs(want.time(i)));
        for (int c = 0; c < 4; ++c)
            QVERIFY(std::abs(got.value(c, i) - want.value(c, i)) <= 1e-6 * std::abs(want.value(c, i)));
    }
    // The whole recording, 0 .. 12.9467 s, and Time/DIV saying so.
    QCOMPARE(other.windowMin(), 0.0);
    // The view spans the whole file, ending at its last time of 12.9467 s.
    QCOMPARE(other.windowMax(), want.time(299));
    QCOMPARE(other.plot()->axisScaleDiv(QwtPlot::xBottom).upperBound(), want.time(299));
    // 12.9467 s over ten divisions is 1.29467, shown as 1.295.
    QCOMPARE(other.timePanel().dSBTimeDiv->value(), 1.295);
    QVERIFY(TestDir::logTexts().contains("selece file " + m_dir->file("run.scope")));
    QVERIFY(TestDir::logTexts().contains("DisStartTime0-----12.9467"));
    // The set-up came back with the rows.
    QCOMPARE(other.recordingSetup().fileLines(), m_win->recordingSetup().fileLines());
    // After the load the window's own time is still the other run's last row, 9990 ms.
    QCOMPARE(other.currentTime(), 9.99); // the window's own time is not the file's

    // Saving right afterwards writes the loaded samples.
    other.setFileNameAsker([this](bool, const QString &, const QString &) { return m_dir->file("again.scope"); });
    other.toolButton("Save")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!other.isLoading(), 30000);
    // A save straight after the load reproduces the loaded file byte for byte, set-up lines
    // included.
    QCOMPARE(readAll(m_dir->file("again.scope")), readAll(m_dir->file("run.scope")));
}

void TstScopeFiles::refusedFilesLeaveRecording_data()
{
    // A null array means no file is written; QByteArray("") is empty but not null, so it writes an
    // empty file.
    QTest::addColumn<QByteArray>("content"); // no file when null
    QTest::addColumn<QString>("text");
    QTest::newRow("missing") << QByteArray() << "Open %1 Error";
    QTest::newRow("empty") << QByteArray("") << "Not loaded: %1 holds no samples";
    QTest::newRow("only blank lines") << QByteArray("\n   \n\n") << "Not loaded: %1 holds no samples";
    QTest::newRow("no line of five") << QByteArray("1 2 3\n4 5\n") << "Not loaded: no line of %1 holds five numbers";
    QTest::newRow("only nan and inf") << QByteArray("0 nan 1 2 3\n1 1 inf 2 3\n")
                                      << "Not loaded: no line of %1 holds five numbers";
    // 200 KiB of pseudo-random bytes, each taken from the top byte of a linear congruential state
    // with a fixed seed, so every run sees the same data.
    QByteArray binary(200 * 1024, '\0');
    quint32 x = 12345;
    for (char &b : binary) {
        x = x * 1103515245u + 12345u;
        b = char(x >> 24);
    }
    QTest::newRow("random bytes") << binary << "Not loaded: %1 is not a scope data file: it is not a text file";
    // Three of five fields of each line are words: over half, refused.
    QTest::newRow("mostly words") << QByteArray("time ch1 ch2 3 4\n0.1 x y z 4\n0.2 x y 3 4\n")
                                  << "Not loaded: %1 is not a scope data file: 8 of its 15 fields are not numbers";
}

void TstScopeFiles::refusedFilesLeaveRecording()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    // A two-row recording is made first, so the test can check that a refused load leaves it in
    // place.
    record({{0.1, 1, 2, 3, 4}, {0.2, 5, 6, 7, 8}});
    const QString name = m_dir->file("bad.scope");
    // Only data rows with non-null content write a file; "missing" loads a name that does not
    // exist.
    if (!content.isNull())
        writeFile(name, content);
    loadAndWait(name);
    // Each refusal gives exactly one Critical notice and nothing else.
    QCOMPARE(m_notices->messages().size(), 1);
    QCOMPARE(m_notices->messages().at(0).kind, Notice::Kind::Critical);
    QCOMPARE(m_notices->messages().at(0).title, QStringLiteral("Error"));
    QCOMPARE(m_notices->messages().at(0).text, text.arg(name));
    QCOMPARE(m_win->plot()->samples().rows(), size_t(2));
    // CH4 of the second recorded row is still 8, so the old samples were not touched.
    QCOMPARE(m_win->plot()->samples().value(3, 1), 8.0);
    // Load is enabled again, so the busy state was cleared on the failure path too.
    QVERIFY(m_win->toolButton("Load")->isEnabled());
}

// Short lines are skipped whole (rows never mix lines); non-numbers read 0;
// both are said.  CR LF ends, leading and repeated blanks do not matter.
// Half of the fields not numbers is not yet "mostly": loaded, with the
// count said.
void TstScopeFiles::halfNotNumbersStillLoads()
{
    const QString name = m_dir->file("half.txt");
    // Ten fields, four of them words (a, b, c, d), loads; together with the refused case (8 of
    // 15), this pins where "mostly" starts.
    writeFile(name, "0.1 a b 3 4\n0.2 c 2 3 d\n");
    loadAndWait(name);
    QCOMPARE(m_win->plot()->samples().rows(), size_t(2));
    QCOMPARE(m_notices->messages().size(), 1);
    // One notice names the four fields read as 0.
    QVERIFY(m_notices->messages().at(0).text.endsWith("; 4 fields that are not numbers read as 0."));
}

void TstScopeFiles::timeNotes_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<QString>("note"); // empty: no box
    // The view starts at the first time, 100 s, not at 0.
    QTest::newRow("rising, starting late") << QByteArray("100 1 1 1 1\n110 2 2 2 2\n") << 100.0 << 110.0 << QString();
    QTest::newRow("time going back")
        << QByteArray("0 1 1 1 1\n5 1 1 1 1\n2 1 1 1 1\n3 1 1 1 1\n") << 0.0 << 5.0
        << "the time goes back at line 3 (from 5 s to 2 s), so the curves join rows out of time order.";
    QTest::newRow("only negative times") << QByteArray("-3 1 1 1 1\n-1 1 1 1 1\n") << -3.0 << -1.0
                                         << "every time is negative (-3 s to -1 s).";
    // A single row has no span, so the view is widened by half a second on each side: 7 gives 6.5
    // to 7.5.
    QTest::newRow("one row") << QByteArray("7 1 1 1 1\n") << 6.5 << 7.5 << QString();
    QTest::newRow("nan and inf lines skipped")
        << QByteArray("0 1 1 1 1\n1 nan 1 1 1\n2 1 -inf 1 1\n3 1 1 1 1\n") << 0.0 << 3.0
        << "2 lines with a value that is not a finite number (nan, inf) were skipped (the first is line 2).";
}

// After a load the whole recording is in view, whatever its times, and
// what is odd about them is said.
void TstScopeFiles::timeNotes()
{
    QFETCH(QByteArray, content);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(QString, note);
    // A previous run's time must not leak into the loaded view.
    record({{130, 1, 1, 1, 1}, {131, 1, 1, 1, 1}});
    const QString name = m_dir->file("times.txt");
    writeFile(name, content);
    loadAndWait(name);
    QCOMPARE(m_win->windowMin(), min);
    QCOMPARE(m_win->windowMax(), max);
    const QwtScaleDiv x = m_win->plot()->axisScaleDiv(QwtPlot::xBottom);
    QCOMPARE(x.lowerBound(), min);
    QCOMPARE(x.upperBound(), max);
    // Default must give the same window the load set.
    m_win->toolButton("Default")->click();
    QCOMPARE(m_win->windowMin(), min);
    QCOMPARE(m_win->windowMax(), max);
    // When no note is expected, no notice at all may appear.
    if (note.isEmpty()) {
        QVERIFY(m_notices->messages().isEmpty());
    } else {
        QCOMPARE(m_notices->messages().size(), 1);
        QCOMPARE(m_notices->messages().at(0).kind, Notice::Kind::Warning);
        QVERIFY2(m_notices->messages().at(0).text.endsWith(note), qPrintable(m_notices->messages().at(0).text));
    }
}

void TstScopeFiles::damagedLinesAreReported()
{
    const QString name = m_dir->file("damaged.txt");
    writeFile(name, "  0.1  1 2 3 4\r\n"
                    "0.2 5 6\r\n"
                    "\r\n"
                    "0.3 x 7 8 9 extra\r\n"
                    "0.4 +1e1 -2 3.5 4");
    loadAndWait(name);
    const SampleStore &s = m_win->plot()->samples();
    QCOMPARE(s.rows(), size_t(3));
    QCOMPARE(s.time(1), 0.3);
    QCOMPARE(s.value(0, 1), 0.0);
    // The first five fields are used and "extra" is ignored, so CH4 is 9.
    QCOMPARE(s.value(3, 1), 9.0);
    // "+1e1" parses as 10.
    QCOMPARE(s.value(0, 2), 10.0);
    QCOMPARE(s.value(3, 2), 4.0);
    QCOMPARE(m_notices->messages().size(), 1);
    QCOMPARE(m_notices->messages().at(0).kind, Notice::Kind::Warning);
    // Only the short line counts as skipped; the blank line and the sixth field go unreported, and
    // the one word counts as one non-number.
    QCOMPARE(m_notices->messages().at(0).text,
             "Loaded 3 samples from " + name
                 + "; 1 lines with fewer than five numbers were skipped (the first is line 2); "
                   "1 fields that are not numbers read as 0.");
}

void TstScopeFiles::nothingToSave()
{
    // Names are queued so that a dialog, if one appeared, would get an answer; m_asked staying 0
    // shows the empty check comes before any dialog.
    m_answers << m_dir->file("empty.scope") << m_dir->file("empty.csv");
    m_win->toolButton("Save")->click();
    m_win->toolButton("Export CSV")->click();
    QCOMPARE(m_asked, 0);
    QVERIFY(!QFile::exists(m_dir->file("empty.scope")));
    QCOMPARE(m_notices->messages().size(), 2);
    QCOMPARE(m_notices->messages().at(0).kind, Notice::Kind::Critical);
    QCOMPARE(m_notices->messages().at(0).text, QStringLiteral("Nothing to save: the scope holds no recording."));
    QCOMPARE(m_notices->messages().at(1).text, QStringLiteral("Nothing to export: the scope holds no recording."));
}

void TstScopeFiles::startAsksBeforeDiscarding_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("saveAsked");
    // Notice::Ok stands for the box being closed without a choice; like Cancel, it starts nothing.
    QTest::newRow("discard") << int(Notice::Discard) << true << false;
    QTest::newRow("cancel") << int(Notice::Cancel) << false << false;
    QTest::newRow("box closed") << int(Notice::Ok) << false << false;
    QTest::newRow("save first, then start") << int(Notice::Save) << false << true;
}

// A run's recording not yet saved is not replaced without a word; a saved
// or loaded one is.
void TstScopeFiles::startAsksBeforeDiscarding()
{
    // answer is what the recorder replies to the question box; started and saveAsked are the
    // outcomes expected.
    QFETCH(int, answer);
    QFETCH(bool, started);
    QFETCH(bool, saveAsked);
    record({{0.1, 1, 2, 3, 4}, {0.2, 5, 6, 7, 8}});
    // A run's own recording counts as unsaved until it is written.
    QVERIFY(m_win->hasUnsavedRecording());
    // The old recorder is destroyed before the one holding the preset answer is made.
    m_notices.reset();
    m_notices.reset(new Notice::Recorder(answer));
    // Queued for the save dialog that only the "save first" row reaches.
    m_answers << m_dir->file("kept.scope");
    m_win->toolButton("START")->click();
    QCOMPARE(m_notices->messages().size(), 1);
    QCOMPARE(m_notices->messages().at(0).kind, Notice::Kind::Question);
    QCOMPARE(m_notices->messages().at(0).buttons, int(Notice::Save | Notice::Discard | Notice::Cancel));
    QCOMPARE(m_notices->messages().at(0).text,
             QStringLiteral("The recording of 2 rows is not saved; a new run replaces it. Save it first?"));
    QCOMPARE(m_win->isRunning(), started);
    // A new run empties the store, so the row count shows whether it started.
    QCOMPARE(m_win->plot()->samples().rows(), size_t(started ? 0 : 2));
    QCOMPARE(m_asked, saveAsked ? 1 : 0);
    if (!saveAsked)
        return;
    // The save runs in the background; the run starts only after it ends.
    QTRY_VERIFY_WITH_TIMEOUT(!m_win->isLoading(), 30000);
    QCOMPARE(rowsOf(readAll(m_dir->file("kept.scope"))).count('\n'), 2);
    // Saved, the run asked for starts, without a box to say so.
    QVERIFY(m_win->isRunning());
    QCOMPARE(m_win->plot()->samples().rows(), size_t(0));
    // Still just the question: the successful save reports in the status bar instead of a box.
    QCOMPARE(m_notices->messages().size(), 1);
    QCOMPARE(m_win->statusBar()->currentMessage(), QStringLiteral("Save Data OK to ") + m_dir->file("kept.scope"));
}

// A long save runs beside the window, which says how far it has got and
// keeps START, Load and Save off until it is done.
void TstScopeFiles::longSaveShowsProgress()
{
    m_win->startPlot();
    // 300000 rows, times i * 10 ms, so writing takes long enough to watch it.
    for (int i = 0; i < 300000; ++i) {
        const double row[5] = {double(i), 1, 2, 3, i * 10.0};
        m_win->TakeRow(row);
    }
    m_win->startPlot();
    m_answers << m_dir->file("long.scope");
    m_win->toolButton("Save")->click();
    // The click returns while the save is still going.
    QVERIFY(m_win->isLoading());
    QVERIFY(m_win->statusBar()->currentMessage().startsWith("Saving " + m_dir->file("long.scope") + ": "));
    QVERIFY(!m_win->toolButton("START")->isEnabled());
    QVERIFY(!m_win->toolButton("Save")->isEnabled());
    // A load asked for meanwhile waits its turn and says so.
    m_win->LoadFile(m_dir->file("long.scope"));
    QVERIFY(m_win->statusBar()->currentMessage().startsWith("Still busy with "));
    QTRY_VERIFY_WITH_TIMEOUT(!m_win->isLoading(), 60000);
    QVERIFY(m_win->toolButton("START")->isEnabled());
    QCOMPARE(m_notices->messages().last().text, "Save Data OK to " + m_dir->file("long.scope"));
    // Every row is written.
    QCOMPARE(rowsOf(readAll(m_dir->file("long.scope"))).count('\n'), 300000);
}

// A cursor in a gap reads the nearest sample and says how far it is.
void TstScopeFiles::measureSaysWhenSampleIsFar()
{
    const QString name = m_dir->file("gap.txt");
    // Period 100 ms and a gap from 0.2 s to 5 s, so a cursor at 2 s is far from any sample.
    writeFile(name, "#ktscope-setup 1\n#period-ms 100\n0 1 1 1 1\n0.1 2 2 2 2\n0.2 3 3 3 3\n5 4 4 4 4\n5.1 5 5 5 5\n");
    loadAndWait(name);
    m_win->toolButton("Measure")->click();
    m_win->placeCursor(0, 0.12);
    m_win->placeCursor(1, 2.0);
    // A at 0.12 reads the sample at 0.1 (CH1 2); B at 2 reads the one at 0.2 (CH1 3), 1.8 s away,
    // which is more than 1.5 periods.
    QVERIFY2(m_win->measureText().startsWith("A 0.12 s  |  B 2 s (nearest sample 1.8 s away)  |  B-A 1.88 s\n"
                                             "CH1: A 2, B 3, B-A 1"),
             qPrintable(m_win->measureText()));
    // Within a period and a half: nothing said.
    m_win->placeCursor(1, 0.34);
    QVERIFY(!m_win->measureText().contains("away"));
}

void TstScopeFiles::fileWorkRefusedDuringRun()
{
    m_win->startPlot();
    // The slots are invoked by name, as their buttons would call them; the labels map to saveData,
    // loadData and exportCsv.
    for (const char *button : {"Save", "Load", "Export CSV"}) {
        QMetaObject::invokeMethod(m_win.data(), button == QByteArray("Save")   ? "saveData"
                                                : button == QByteArray("Load") ? "loadData"
                                                                               : "exportCsv");
    }
    // The running check comes before any dialog, and each slot gives one notice.
    QCOMPARE(m_asked, 0);
    QCOMPARE(m_notices->messages().size(), 3);
    for (const Notice::Message &m : m_notices->messages()) {
        QCOMPARE(m.title, QStringLiteral("Error"));
        QCOMPARE(m.text, QStringLiteral("Please stop scope"));
    }
}

void TstScopeFiles::largeFileLoadsInBackground()
{
    const QString name = m_dir->file("big.scope");
    {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray chunk;
        for (int i = 0; i < 400000; ++i) {
            // The same fixed-width layout Save writes, at times i * 0.01 s.
            chunk += "                    " + QByteArray::number(i * 0.01, 'e', 6) + "    1.000000e+00    "
                     "2.000000e+00    3.000000e+00    4.000000e+00    \n";
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
    }
    // LoadFile returns before reading, with the window marked busy.
    m_win->LoadFile(name);
    // The call returns at once; the window says how far it has got.
    QVERIFY(m_win->isLoading());
    QVERIFY(m_win->statusBar()->currentMessage().startsWith("Loading " + name + ": "));
    // START stays off while loading.
    QVERIFY(!m_win->toolButton("START")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!m_win->isLoading(), 60000);
    QCOMPARE(m_win->plot()->samples().rows(), size_t(400000));
    QVERIFY(m_win->toolButton("START")->isEnabled());
    QCOMPARE(m_win->statusBar()->currentMessage(), "Loaded 400000 samples from " + name);
}

// Prints to PDF files, rasterised by pdftoppm (poppler-utils) to look at the
// page the way paper would show it: no black canvas, no yellow that would be
// faint on white, the channels in their print colours, and the screen's
// black canvas back afterwards.
void TstScopeFiles::printedPageReadsOnPaper()
{
    // Skipped where the rasteriser is absent.
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    if (pdftoppm.isEmpty())
        QSKIP("pdftoppm (poppler-utils, scripts/setup.sh --tests) is needed to look at the print");
    m_win->channelPanel().ChannelText[0] = QStringLiteral("P7:0 - Output frequency");
    QVector<QVector<double>> rows;
    // 91 rows from 0 to 0.9 s; CH4 runs from 80 down to -10.
    for (int i = 0; i <= 90; ++i)
        rows.append({i * 0.01, 50.0 * std::sin(i * 0.1), 60.0 * std::cos(i * 0.1), -40.0 + i, 80.0 - i});
    record(rows);
    m_win->resize(1000, 700);
    // Printed once in grey and once in colour, each to its own PDF.
    for (QPrinter::ColorMode mode : {QPrinter::GrayScale, QPrinter::Color}) {
        const QString pdf = m_dir->file(mode == QPrinter::GrayScale ? "grey.pdf" : "colour.pdf");
        QString creator;
        // The asker gets the printer before printing; it notes the creator already set, sends the
        // output to a PDF file in the chosen mode and returns true to go ahead.
        m_win->setPrintAsker([&creator, pdf, mode](QPrinter *printer) {
            creator = printer->creator();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            printer->setColorMode(mode);
            return true;
        });
        m_win->toolButton("Print")->click();
        QCOMPARE(creator, QStringLiteral("Kt Smart"));
        QProcess raster;
        // At 60 dpi with -singlefile, the page is written as pdf + ".png".
        raster.start(pdftoppm, {"-png", "-r", "60", "-singlefile", pdf, pdf});
        QVERIFY(raster.waitForFinished(30000));
        QImage page(pdf + ".png");
        QVERIFY(!page.isNull());
        QVERIFY(page.width() > page.height()); // landscape
        // Dark pixels would be a black canvas: only lines and labels may be.
        int dark = 0;
        int yellow = 0;
        int amber = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                // Grey below 64 counts as dark; fewer than a tenth of all pixels may be dark.
                if (qGray(c.rgb()) < 64)
                    ++dark;
                // Strong red and green with little blue is yellow, which would be faint on white.
                if (c.red() > 220 && c.green() > 220 && c.blue() < 120)
                    ++yellow;
                // Hue 25 to 45 with strong saturation and value is the amber of CH4's print
                // colour, needed only in the colour print.
                if (c.hsvSaturation() > 120 && c.hsvHue() >= 25 && c.hsvHue() <= 45 && c.value() > 120)
                    ++amber;
            }
        QVERIFY2(dark < page.width() * page.height() / 10, qPrintable(QString::number(dark)));
        QCOMPARE(yellow, 0);
        if (mode == QPrinter::Color)
            QVERIFY2(amber > 50, qPrintable(QString::number(amber))); // CH4 in its print colour
        // Printing switches the canvas for the page only; the screen's black comes back.
        QCOMPARE(m_win->plot()->canvasBackground().color(), QColor(Qt::black));
    }
    // The page names the recording and its channels.
    const QString title = m_win->pageTitle();
    // Title: start time, length 0.9 s, 91 rows and period, then a second line naming each channel,
    // with a label only where one is set.
    QVERIFY2(title.startsWith("Scope recording · " + m_win->recordingSetup().started.toString("yyyy-MM-dd HH:mm:ss")
                              + " · 0.9 s, 91 rows · period "),
             qPrintable(title));
    QVERIFY(title.endsWith("\nCH1 P7:0 - Output frequency · CH2 · CH3 · CH4"));
    QVERIFY(m_win->plot()->title().isEmpty()); // only on the page
    // Cancelled: nothing printed.
    m_win->setPrintAsker([](QPrinter *) { return false; });
    m_win->toolButton("Print")->click();
}

void TstScopeFiles::exportFormats()
{
    // With the umask fixed at 022, the file modes can be predicted; the guard restores the old
    // umask even when a check returns early.
    const mode_t umaskBefore = ::umask(022);
    const auto restoreUmask = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
    const QString filters = PlotWin::ExportFilters().join(";;");
    QVERIFY(filters.startsWith("PDF Documents (*.pdf);;SVG Documents (*.svg);;Images ("));
    QVERIFY(!filters.contains(".ps"));
    record({{0, 10, 20, 30, 40}, {0.5, -10, -20, -30, -40}});
    QString proposed;
    bool allSave = true;
    // Records whether every dialog was a save dialog and the last offered name, then returns the
    // queued answers in order.
    m_win->setFileNameAsker([&](bool save, const QString &, const QString &offer) {
        allSave = allSave && save;
        proposed = offer;
        return m_answers.takeFirst();
    });
    // An image already there is replaced by the new one, and only once that
    // is whole; nothing of the work is left beside it.
    writeFile(m_dir->file("plot.png"), "an older picture");
    // Five clicks use these five names: PDF, SVG, PNG over the older picture, a refused .ps, and a
    // folder that does not exist.
    m_answers << m_dir->file("plot.pdf") << m_dir->file("plot.svg") << m_dir->file("plot.png")
              << m_dir->file("plot.ps") << m_dir->file("missing/plot.pdf");
    for (int i = 0; i < 5; ++i)
        m_win->toolButton("Export")->click();
    // Hidden files are listed too, so a temporary file left beside the exports would show up here.
    QCOMPARE(QDir(m_dir->path()).entryList({"*plot*"}, QDir::Files | QDir::Hidden),
             (QStringList{"plot.pdf", "plot.png", "plot.svg"}));
    QVERIFY(allSave);
    // Named after the recording's start.
    QCOMPARE(proposed, m_win->recordingSetup().started.toString("'scope_'yyyyMMdd_HHmmss'.pdf'"));
    const QByteArray pdf = readAll(m_dir->file("plot.pdf"));
    QVERIFY(pdf.startsWith("%PDF"));
    // The document says who made it (UTF-16 in the document's information).
    const QByteArray creator = QByteArray::fromRawData(reinterpret_cast<const char *>(u"Kt Smart"), 16);
    QByteArray utf16be;
    for (int i = 0; i < creator.size(); i += 2)
        utf16be += creator.mid(i + 1, 1) + creator.mid(i, 1);
    QVERIFY(pdf.contains("/Creator") && (pdf.contains("Kt Smart") || pdf.contains(utf16be)));
    QSvgRenderer svg(m_dir->file("plot.svg"));
    QVERIFY(svg.isValid());
    // 300 x 200 mm at 85 dpi.
    const QImage png(m_dir->file("plot.png"));
    // 300 mm is 11.811 in, times 85 is 1003.9, so 1004 px; 200 mm is 7.874 in, times 85 is 669.3,
    // so 669 px.
    QCOMPARE(png.size(), QSize(1004, 669));
    // Readable by others as the umask (022 here) allows, as other files are.
    for (const char *name : {"plot.pdf", "plot.svg", "plot.png"})
        QCOMPARE(QFileInfo(m_dir->file(name)).permissions() & 0x0FFF,
                 QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QVERIFY(!QFile::exists(m_dir->file("plot.ps")));
    // One notice for the refused format and one for the failed write.
    QCOMPARE(m_notices->messages().size(), 2);
    QCOMPARE(m_notices->messages().at(0).text,
             "Can not export " + m_dir->file("plot.ps") + ": choose PDF, SVG or an image format");
    QCOMPARE(m_notices->messages().at(1).text, "Export to " + m_dir->file("missing/plot.pdf") + " failed");
}

namespace {

// RFC 4180 records, the test's own reader.
QVector<QStringList> parseCsv(const QString &text)
{
    QVector<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (quoted) {
            // A doubled quote inside quotes is one quote; a single quote ends the quoted part.
            if (ch == '"' && i + 1 < text.size() && text.at(i + 1) == '"') {
                field += '"';
                ++i;
            } else if (ch == '"') {
                quoted = false;
            } else {
                field += ch;
            }
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == ',') {
            fields << field;
            field.clear();
        } else if (ch == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n') {
            fields << field;
            records << fields;
            fields.clear();
            field.clear();
            ++i;
        } else {
            field += ch;
        }
    }
    return records;
}

} // namespace

// The header describes the recording as it was made, not the panel as it
// is now; a file without set-up names only the channels.
void TstScopeFiles::csvReadsBack()
{
    ScopeRightCtrlPanel &panel = m_win->channelPanel();
    // The label holds quotes and a comma, so its CSV field must be quoted and its quotes doubled.
    panel.ChannelText[0] = QStringLiteral("P7:0 - Output \"fast\" frequency, filtered");
    // Selecting CH2 makes the scale and offset boxes act on it.
    panel.channelButton(1)->click();
    panel.scaleBox()->setValue(0.5);
    panel.offsetBox()->setValue(-3);
    panel.channelBox(3)->setChecked(false);
    // 1/3 and the extremes ±1e300 and -1e-300 need round-trip formatting to read back exactly.
    record({{0.01, 1.0 / 3, 2, 3, 4}, {0.02, -1e-300, 1e300, 0.1, 5}});
    // The panel changes after the run.
    panel.scaleBox()->setValue(0.1);
    panel.ChannelText[2] = QStringLiteral("P7:3 - Bus voltage");
    writeAndWait("Export CSV", m_dir->file("run.csv"));
    const QByteArray raw = readAll(m_dir->file("run.csv"));
    // parseCsv drops an unterminated last record, so the final CR LF is checked first.
    QVERIFY(raw.endsWith("\r\n"));
    const QVector<QStringList> records = parseCsv(QString::fromUtf8(raw));
    QCOMPARE(records.size(), 3);
    QCOMPARE(records[0], (QStringList{"Time (s)", "CH1 P7:0 - Output \"fast\" frequency, filtered, scale 1, offset 0",
                                      "CH2, scale 0.5, offset -3", "CH3, scale 1, offset 0", "CH4 off"}));
    const SampleStore &s = m_win->plot()->samples();
    for (int r = 0; r < 2; ++r) {
        QCOMPARE(records[r + 1].size(), 5);
        QCOMPARE(records[r + 1][0].toDouble(), s.time(size_t(r)));
        for (int c = 0; c < 4; ++c)
            QCOMPARE(records[r + 1][c + 1].toDouble(), s.value(c, size_t(r))); // exact
    }
    // CH2's 2 is stored after scale and offset: 2 * 0.5 - 3 = -2.
    QCOMPARE(s.value(1, 0), 2 * 0.5 - 3);

    // Load reads the CSV back: its header is no row, its values exact.
    PlotWin other(m_comDis.get());
    // No notice from the second window's load means the header line was not taken for a damaged
    // row.
    m_notices->clear();
    other.LoadFile(m_dir->file("run.csv"));
    QTRY_VERIFY_WITH_TIMEOUT(!other.isLoading(), 30000);
    QVERIFY2(m_notices->messages().isEmpty(), qPrintable(m_notices->messages().value(0).text));
    const SampleStore &back = other.plot()->samples();
    QCOMPARE(back.rows(), size_t(2));
    for (size_t r = 0; r < 2; ++r) {
        QCOMPARE(back.time(r), s.time(r));
        for (int c = 0; c < 4; ++c)
            QCOMPARE(back.value(c, r), s.value(c, r));
    }

    // Loaded from a file of the plain layout: the set-up is not known.
    writeFile(m_dir->file("plain.txt"), "0 1 2 3 4\n1 5 6 7 8\n");
    loadAndWait(m_dir->file("plain.txt"));
    writeAndWait("Export CSV", m_dir->file("plain.csv"));
    QCOMPARE(parseCsv(QString::fromUtf8(readAll(m_dir->file("plain.csv"))))[0],
             (QStringList{"Time (s)", "CH1", "CH2", "CH3", "CH4"}));
}

void TstScopeFiles::droppedFileLoads()
{
    const QString name = m_dir->file("drop.scope");
    writeFile(name, "0.5 1 2 3 4\n1.5 5 6 7 8\n");
    // Sends a drag-enter and then a drop, and returns whether the enter was accepted, which is how
    // the window takes or refuses the file.
    const auto drop = [&](const QString &file) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(file)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_win.data(), &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_win.data(), &event);
        return enter.isAccepted();
    };
    // A non-scope file is refused and loads nothing.
    QVERIFY(!drop(m_dir->file("picture.png")));
    QCOMPARE(m_win->plot()->samples().rows(), size_t(0));

    m_win->startPlot();
    // During a run the drop is accepted, but the load is refused with the run notice.
    QVERIFY(drop(name));
    QCOMPARE(m_notices->messages().size(), 1);
    QCOMPARE(m_notices->messages().at(0).text, QStringLiteral("Please stop scope"));
    m_win->startPlot();

    // Stopped, the same drop loads both rows.
    QVERIFY(drop(name));
    QTRY_VERIFY(!m_win->isLoading());
    QCOMPARE(m_win->plot()->samples().rows(), size_t(2));
    QCOMPARE(m_win->plot()->samples().value(3, 1), 8.0);
}

void TstScopeFiles::measureCursors()
{
    QVector<QVector<double>> rows;
    // CH1 is i, CH2 is 2i, CH3 is -i and CH4 is 7, so the readings at a given time are easy to
    // check.
    for (int i = 0; i <= 100; ++i)
        rows.append({i * 0.01, double(i), 2.0 * i, -double(i), 7});
    record(rows);
    // CH3 is switched off, so it is left out of the read-out.
    m_win->channelPanel().channelBox(2)->setChecked(false);
    m_win->resize(1200, 700);
    m_win->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_win.data()));
    QWidget *canvas = m_win->plot()->canvas();
    // Off: a click places nothing and the picker works as before.
    QVERIFY(m_win->picker()->isEnabled());
    // With Measure off, a click places no cursor, so cursor A reads NaN.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(100, 100));
    QVERIFY(std::isnan(m_win->cursorTime(0)));

    // The width is taken before any read-out exists, so it can be compared with the width after a
    // long one.
    const int narrowest = m_win->minimumSizeHint().width();
    m_win->toolButton("Measure")->click();
    QVERIFY(m_win->isMeasuring());
    QVERIFY(!m_win->picker()->isEnabled());
    const int xA = int(m_win->plot()->transform(QwtPlot::xBottom, 0.2));
    const int xB = int(m_win->plot()->transform(QwtPlot::xBottom, 0.7));
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(xA, 50));
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(xB, 50));
    // Clicks land to the nearest pixel, so they are checked within 2 ms; the exact placements that
    // follow make the text predictable.
    QVERIFY(std::abs(m_win->cursorTime(0) - 0.2) < 0.002);
    QVERIFY(std::abs(m_win->cursorTime(1) - 0.7) < 0.002);
    m_win->placeCursor(0, 0.2);
    m_win->placeCursor(1, 0.7);
    // At 0.2 s, i = 20, giving 20 and 40; at 0.7 s, i = 70, giving 70 and 140.
    QCOMPARE(m_win->measureText(), QStringLiteral("A 0.2 s  |  B 0.7 s  |  B-A 0.5 s\nCH1: A 20, B 70, B-A 50  |  "
                                                  "CH2: A 40, B 140, B-A 100  |  CH4: A 7, B 7, B-A 0"));
    // A read-out of many long lines does not widen the window.
    m_win->channelPanel().channelBox(2)->setChecked(true);
    m_win->placeCursor(1, 0.75);
    QCoreApplication::processEvents();
    QVERIFY2(m_win->minimumSizeHint().width() <= narrowest,
             qPrintable(QString("%1 > %2").arg(m_win->minimumSizeHint().width()).arg(narrowest)));
    // Zoom takes the left button back.
    m_win->toolButton("Zoom")->click();
    QVERIFY(!m_win->isMeasuring());
    QVERIFY(!m_win->toolButton("Measure")->isChecked());
}

void TstScopeFiles::dragShiftsTimeWindow_data()
{
    QTest::addColumn<double>("div");
    QTest::addColumn<int>("pixels");
    // At 0.1 s per division the view is 0 to 1 s; at 50 s it is 0 to 500 s, so the shift must
    // follow the scale.
    QTest::newRow("fine time base, to the right") << 0.1 << 50;
    QTest::newRow("fine time base, to the left") << 0.1 << -120;
    QTest::newRow("wide time base") << 50.0 << 50;
}

// A drag moves the view by what the pointer's pixels are worth at the scale
// shown, so the picture follows the pointer.
void TstScopeFiles::dragShiftsTimeWindow()
{
    QFETCH(double, div);
    QFETCH(int, pixels);
    m_win->resize(1200, 700);
    m_win->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_win.data()));
    m_win->timePanel().dSBTimeDiv->setValue(div);
    m_win->toolButton("Drag")->click();
    QCOMPARE(m_win->windowMin(), 0.0);
    const QwtScaleMap map = m_win->plot()->canvasMap(QwtPlot::xBottom);
    // Seconds per pixel come from the canvas map; a drag of `pixels` moves the view the other way
    // by this many seconds.
    const double seconds = pixels * (map.s2() - map.s1()) / (map.p2() - map.p1());
    // The mouse on the canvas: the button goes down at x 300 and the first
    // move already drags (the whole motion from the press counts).
    QWidget *canvas = m_win->plot()->canvas();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(300, 40));
    // dragState is 1 on the press, 2 while dragging and 0 after the release.
    QCOMPARE(m_win->dragState(), 1);
    // The button held is given in the buttons field, not as the event's own button, as in a real
    // move.
    QMouseEvent move(QEvent::MouseMove, QPointF(300 + pixels, 40), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QCOMPARE(m_win->dragState(), 2);
    // Dragging right by `seconds` moves the view's start to -seconds; the width stays at 10
    // divisions.
    QVERIFY2(std::abs(m_win->windowMin() + seconds) < 1e-9 * div, qPrintable(QString::number(m_win->windowMin())));
    QVERIFY(std::abs(m_win->windowMax() - (10 * div - seconds)) < 1e-9 * div);
    QVERIFY(std::abs(m_win->plot()->axisScaleDiv(QwtPlot::xBottom).lowerBound() + seconds) < 1e-9 * div);
    QVERIFY(m_win->statusBar()->currentMessage().startsWith("Time="));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(300 + pixels, 40));
    QCOMPARE(m_win->dragState(), 0);
    QCOMPARE(m_win->statusBar()->currentMessage(), QStringLiteral("Cursor Pos: Press left mouse button in plot region"));
}

// A zoomed view is where a drag goes on from, Time/DIV tells its scale, and
// a run's refresh leaves it alone; Default afterwards shows the whole
// recording.
void TstScopeFiles::zoomHoldsDuringRunAndDragGoesOnFromIt()
{
    m_win->resize(1200, 700);
    m_win->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_win.data()));
    // 10 s per division gives a 100 s view; after 130 s of rows the view ends at 130.
    m_win->timePanel().dSBTimeDiv->setValue(10);
    m_win->startPlot();
    // Each tick adds a row at `seconds` and refreshes, as a running scope would.
    const auto tick = [&](double seconds) {
        const double row[5] = {0, 0, 0, 0, seconds * 1000};
        m_win->TakeRow(row);
        m_win->RefreshUI();
    };
    for (int i = 0; i <= 130; ++i)
        tick(i);
    QCOMPARE(m_win->windowMax(), 130.0);
    m_win->toolButton("Zoom")->click();
    // A 21 s wide zoom, 45 to 66 s, is 2.1 s per division.
    m_win->zoomer(0)->zoom(QRectF(QPointF(45, -50), QPointF(66, 50)));
    QCOMPARE(m_win->windowMin(), 45.0);
    QVERIFY(qFuzzyCompare(m_win->timePanel().dSBTimeDiv->value(), 2.1));
    // Two more refreshes during the run must leave the zoomed axis alone.
    tick(131);
    tick(132);
    const QwtScaleDiv x = m_win->plot()->axisScaleDiv(QwtPlot::xBottom);
    QCOMPARE(x.lowerBound(), 45.0);
    QCOMPARE(x.upperBound(), 66.0);
    // Drag takes the left button: the zoomed view stays and is dragged.
    m_win->toolButton("Drag")->click();
    QCOMPARE(m_win->plot()->axisScaleDiv(QwtPlot::xBottom).lowerBound(), 45.0);
    QWidget *canvas = m_win->plot()->canvas();
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(300, 40));
    // A 10 px move to the left drags the view later by less than a second, and its 21 s width is
    // kept.
    QMouseEvent move(QEvent::MouseMove, QPointF(290, 40), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(290, 40));
    const QwtScaleDiv dragged = m_win->plot()->axisScaleDiv(QwtPlot::xBottom);
    QVERIFY2(dragged.lowerBound() > 45 && dragged.lowerBound() < 46, qPrintable(QString::number(dragged.lowerBound())));
    QVERIFY(std::abs(dragged.upperBound() - dragged.lowerBound() - 21) < 1e-9);
    // The run is stopped before Default, which then shows all of 0 to 132 s, 13.2 s per division.
    m_win->startPlot();
    m_win->toolButton("Default")->click();
    QCOMPARE(m_win->windowMin(), 0.0);
    QCOMPARE(m_win->windowMax(), 132.0);
    QVERIFY(qFuzzyCompare(m_win->timePanel().dSBTimeDiv->value(), 13.2));
}

void TstScopeFiles::zoomAndDragModes()
{
    QToolButton *zoom = m_win->toolButton("Zoom");
    zoom->click();
    QVERIFY(m_win->zoomer(0)->isEnabled());
    // Zoom mode turns the zoomer and panner on and the picker off.
    QVERIFY(m_win->panner()->isEnabled());
    QVERIFY(!m_win->picker()->isEnabled());
    // Drag switches zoom mode off, the Zoom button still shows checked.
    m_win->toolButton("Drag")->click();
    QVERIFY(!m_win->zoomer(0)->isEnabled());
    QVERIFY(m_win->picker()->isEnabled());
    QVERIFY(zoom->isChecked());
    zoom->click();
    QVERIFY(!zoom->isChecked());
    QVERIFY(!m_win->zoomer(0)->isEnabled());
    // Zoom and Drag both on: zoom wins, nothing is dragged.
    zoom->click();
    QVERIFY(!m_win->picker()->isEnabled());
    // The zoom base is the axes as they are when zoom mode starts.
    QCOMPARE(m_win->zoomer(0)->zoomBase().left(), 0.0);
    QCOMPARE(m_win->zoomer(0)->zoomBase().right(), 1.0);
}

void TstScopeFiles::leftAxisAndStatusText()
{
    QDoubleSpinBox *yMax = m_win->timePanel().dSBYMax;
    QDoubleSpinBox *yMin = m_win->timePanel().dSBYMin;
    // A minimum above the maximum is kept as given, which turns the left axis upside down.
    yMin->setValue(20);
    yMax->setValue(-40);
    const QwtScaleDiv y = m_win->plot()->axisScaleDiv(QwtPlot::yLeft);
    QCOMPARE(y.lowerBound(), 20.0);
    QCOMPARE(y.upperBound(), -40.0);
    // The picker's moved signal is emitted directly, without mouse input, to produce the status
    // text.
    emit static_cast<QwtPicker *>(m_win->picker())->moved(QPoint(10, 10));
    QVERIFY(QRegularExpression(R"(^Time=[-0-9.e+]+, Value=[-0-9.e+]+$)")
                .match(m_win->statusBar()->currentMessage())
                .hasMatch());
}

// Builds the application object the widget tests need and runs every private slot, calling init
// before each test and cleanup after it.
QTEST_MAIN(TstScopeFiles)
#include "tst_scopefiles.moc"
