// What the scope window's canvas shows, pixel by pixel, as the screen gets
// it: known signals (flat, gentle, steep, dense) at 3e4, 1e6 and 1e7 rows,
// in each value-axis mode, loaded and live.  Every pixel column that holds
// rows must show their range as one connected trace: ink in the column, the
// column meeting its neighbours, a band filled from its lowest to its
// highest row.

#include "notice.h"
#include "plot.h"
#include "plotwin.h"
#include "scopefile.h"
#include "scopecurve.h"
#include "silentlink.h"
#include "testdir.h"
#include "testdispatcher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QScreen>
#include <QtTest>
#include <qwt_plot_legenditem.h>
#include <qwt_scale_map.h>
#include <qwt_scale_div.h>

#include <cmath>
#include <random>

class TstScopeCanvas : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void runShowsItsRows_data();
    void runShowsItsRows();
    void loadedRecordingShowsItsRows_data();
    void loadedRecordingShowsItsRows();

private:
    TestDispatcher m_comDis;
    QScopedPointer<TestDir> m_dir;
    QScopedPointer<Notice::Recorder> m_notices;
    QScopedPointer<PlotWin> m_win;
};

namespace {

// The four signals, one per channel, each over the whole recording of `rows`
// rows that span `seconds`: flat; gentle (a slow sine, under a pixel per
// column); steep (a sine that swings over most of the height every few dozen
// columns); dense (noise, so every column is a tall band).
enum Signal { Flat, Gentle, Steep, Dense };
const char *const SignalNames[] = {"flat", "gentle", "steep", "dense"};

void signalRow(size_t i, size_t rows, double seconds, std::mt19937 &random, double *t, double values[4])
{
    std::uniform_real_distribution<double> noise(-20.0, 20.0);
    *t = seconds * double(i) / double(rows);
    const double phase = double(i) / double(rows); // 0..1 over the recording
    values[Flat] = 50.0;
    values[Gentle] = 50.0 + 10.0 * std::sin(2 * M_PI * 3 * phase);
    values[Steep] = 40.0 * std::sin(2 * M_PI * 40 * phase);
    values[Dense] = -40.0 + noise(random);
}

// Ink: a pixel of a curve's colour, or of a curve's colour blended with the
// black canvas or the white grid.  Grid and canvas are grey, so a pixel
// with colour in it is a curve's.
constexpr int InkFrom = 40;
bool isInk(QRgb p)
{
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    return std::max({r, g, b}) - std::min({r, g, b}) >= InkFrom;
}

// The canvas as the window shows it on the screen.
QImage screenCanvas(PlotWin &win)
{
    QWidget *canvas = win.plot()->canvas();
    QCoreApplication::processEvents();
    const QPixmap shot = win.screen()->grabWindow(win.winId());
    const QPoint at = canvas->mapTo(&win, QPoint(0, 0));
    return shot.copy(QRect(at, canvas->size())).toImage().convertToFormat(QImage::Format_RGB32);
}

// Checks the picture of channel `c` against the rows: returns what is
// wrong, empty when nothing is.
QString checkColumns(PlotWin &win, int c, const QImage &image)
{
    Plot *plot = win.plot();
    const SampleStore &samples = plot->samples();
    const QwtScaleMap xMap = plot->canvasMap(QwtPlot::xBottom);
    const QwtScaleMap yMap = plot->canvasMap(QwtPlot::yLeft);
    const double gain = plot->channelGain(c);
    const double shift = plot->channelShift(c);
    // Each column's rows, by a plain scan of the recording: their pixel
    // rows (a smaller value lies lower, at a larger y).
    const int width = image.width();
    std::vector<double> top(size_t(width), HUGE_VAL);
    std::vector<double> bottom(size_t(width), -HUGE_VAL);
    int first = width;
    int last = -1;
    const size_t n = samples.rows();
    for (size_t i = 0; i < n; ++i) {
        const double x = std::floor(xMap.transform(samples.time(i)));
        if (x < 0 || x >= width)
            continue;
        const double y = yMap.transform(samples.value(c, i) * gain + shift);
        top[size_t(x)] = std::min(top[size_t(x)], y);
        bottom[size_t(x)] = std::max(bottom[size_t(x)], y);
        first = std::min(first, int(x));
        last = std::max(last, int(x));
    }
    // The frame and the first and last columns of rows are left out: the
    // line enters and leaves the canvas there.
    const QRect inside = plot->canvas()->contentsRect();
    first = std::max(first + 2, inside.left() + 2);
    last = std::min(last - 2, inside.right() - 2);
    if (last - first < inside.width() / 2)
        return QStringLiteral("the rows cover only columns %1 to %2 of %3").arg(first).arg(last).arg(width);
    QStringList faults;
    int previousTop = -1;
    int previousBottom = -1;
    for (int x = first; x <= last; ++x) {
        const bool rows = top[size_t(x)] != HUGE_VAL;
        int inkTop = -1;
        int inkBottom = -1;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            if (isInk(image.pixel(x, y))) {
                if (inkTop < 0)
                    inkTop = y;
                inkBottom = y;
            }
        }
        const QString range = rows ? QStringLiteral(" (rows at y %1..%2)").arg(top[size_t(x)], 0, 'f', 1)
                                         .arg(bottom[size_t(x)], 0, 'f', 1)
                                   : QStringLiteral(" (no row; the line crosses it)");
        if (inkTop < 0) {
            faults << QStringLiteral("column %1 has no ink").arg(x) + range;
            previousTop = -1;
            continue;
        }
        if (rows) {
            // The range of the column's rows is covered, to a pixel ...
            if (inkTop > top[size_t(x)] + 1.5 || inkBottom < bottom[size_t(x)] - 1.5)
                faults << QStringLiteral("column %1: ink at y %2..%3").arg(x).arg(inkTop).arg(inkBottom) + range;
            // ... and a band is filled: no dark pixel between its rows.
            for (int y = int(std::ceil(top[size_t(x)])) + 1; y < int(std::floor(bottom[size_t(x)])); ++y) {
                if (!isInk(image.pixel(x, y))) {
                    faults << QStringLiteral("column %1: hollow at y %2").arg(x).arg(y) + range;
                    break;
                }
            }
        }
        // It meets the column before.
        if (previousTop >= 0 && (inkTop > previousBottom + 1 || inkBottom < previousTop - 1))
            faults << QStringLiteral("columns %1 (ink %2..%3) and %4 (ink %5..%6) do not meet")
                          .arg(x - 1).arg(previousTop).arg(previousBottom).arg(x).arg(inkTop).arg(inkBottom);
        previousTop = inkTop;
        previousBottom = inkBottom;
    }
    if (faults.isEmpty())
        return QString();
    return QStringLiteral("%1 faults in columns %2..%3, the first: ").arg(faults.size()).arg(first).arg(last)
        + QStringList(faults.mid(0, 4)).join(QStringLiteral("; "));
}

const int Modes[] = {ScopeLeftCtrlPanel::SharedAxis, ScopeLeftCtrlPanel::OwnScale, ScopeLeftCtrlPanel::OwnBand};
const char *const ModeNames[] = {"One axis", "Own scale", "Own band"};

// In each value-axis mode, the whole recording and ten divisions of a sixth
// and of a thirtieth of it (at 3e4 rows some five rows, and one row, to a
// column), each channel shown alone.
void checkViews(PlotWin &win)
{
    win.plot()->legend()->setVisible(false);
    const SampleStore &samples = win.plot()->samples();
    const double seconds = samples.time(samples.rows() - 1) - samples.time(0);
    ScopeRightCtrlPanel &panel = win.channelPanel();
    for (int m = 0; m < 3; ++m) {
        win.timePanel().cBYMode->setCurrentIndex(Modes[m]);
        for (double part : {1.0, 6.0, 30.0}) {
            win.defaultZomm();
            if (part > 1)
                win.timePanel().dSBTimeDiv->setValue(seconds / part / PlotWin::Divisions);
            for (int c = 0; c < Plot::Channels; ++c) {
                for (int k = 0; k < Plot::Channels; ++k)
                    panel.channelBox(k)->setChecked(k == c);
                win.RefreshUI();
                win.autoscale();
                const QImage image = screenCanvas(win);
                const QString what =
                    QStringLiteral("%1, %2 of the recording, %3").arg(ModeNames[m]).arg(part == 1 ? QStringLiteral("all") : QStringLiteral("1/%1").arg(part)).arg(SignalNames[c]);
                const QString fault = checkColumns(win, c, image);
                if (!fault.isEmpty())
                    image.save(QDir::temp().filePath(QStringLiteral("scopecanvas.png")));
                QVERIFY2(fault.isEmpty(), qPrintable(what + QStringLiteral(": ") + fault
                                                     + QStringLiteral(" (picture: %1)").arg(QDir::temp().filePath(QStringLiteral("scopecanvas.png")))));
            }
        }
    }
}

} // namespace

void TstScopeCanvas::init()
{
    m_dir.reset(new TestDir);
    m_notices.reset(new Notice::Recorder(Notice::Discard));
    m_win.reset(new PlotWin(m_comDis.get()));
    m_win->setRefreshTicks(false);
    m_win->show();
    // Wider than the offscreen screen: more columns to look at.
    m_win->setWindowState(Qt::WindowNoState);
    m_win->setGeometry(0, 0, 1600, 900);
    QVERIFY(QTest::qWaitForWindowExposed(m_win.data()));
}

void TstScopeCanvas::cleanup()
{
    if (m_win && m_win->isRunning())
        m_win->startPlot();
    m_win.reset();
    m_notices.reset();
    m_dir.reset();
}

void TstScopeCanvas::runShowsItsRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("3e4 rows") << 30000;
    QTest::newRow("1e6 rows") << 1000000;
    QTest::newRow("1e7 rows") << 10000000;
}

// A run's rows at 10 ms, through the window as they come.
void TstScopeCanvas::runShowsItsRows()
{
    QFETCH(int, rows);
    SilentLink line(m_comDis.get());
    QVERIFY2(line.open(), qPrintable(m_comDis.get().LastFailure()));
    m_win->timePanel().cBSampling->setCurrentIndex(0);
    QCOMPARE(m_win->timePanel().cBSampling->currentText(), QStringLiteral("10"));
    m_win->startPlot();
    QVERIFY(m_win->isRunning());
    std::mt19937 random(5);
    for (size_t i = 0; i < size_t(rows); ++i) {
        double row[5];
        double t;
        signalRow(i, size_t(rows), rows / 100.0, random, &t, row);
        row[4] = t * 1000;
        m_win->TakeRow(row);
    }
    m_win->RefreshUI();
    m_win->startPlot();
    QVERIFY(!m_win->isRunning());
    checkViews(*m_win);
}

void TstScopeCanvas::loadedRecordingShowsItsRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("periodMs");
    QTest::newRow("3e4 rows, period 10 ms") << 30000 << 10;
    QTest::newRow("1e6 rows, no period") << 1000000 << 0;
}

// A recording loaded from a file of the program's own making: one that
// names its period (its gaps are drawn as gaps), and one that names none,
// whose rows are all joined.
void TstScopeCanvas::loadedRecordingShowsItsRows()
{
    QFETCH(int, rows);
    QFETCH(int, periodMs);
    SampleStore store;
    std::mt19937 random(5);
    for (size_t i = 0; i < size_t(rows); ++i) {
        double t;
        double v[4];
        signalRow(i, size_t(rows), rows / 100.0, random, &t, v);
        store.appendRow(t, v);
    }
    ScopeSetup setup;
    setup.known = periodMs > 0;
    setup.periodMs = periodMs;
    const QString name = m_dir->file(QStringLiteral("signals.scope"));
    QString error;
    QVERIFY2(ScopeFile::write(name, setup, store, &error), qPrintable(error));
    m_win->LoadFile(name);
    QTRY_VERIFY_WITH_TIMEOUT(!m_win->isLoading(), 60000);
    QCOMPARE(m_win->plot()->samples().rows(), size_t(rows));
    QCOMPARE(m_win->recordingSetup().periodMs, periodMs);
    checkViews(*m_win);
}

QTEST_MAIN(TstScopeCanvas)
#include "tst_scopecanvas.moc"
