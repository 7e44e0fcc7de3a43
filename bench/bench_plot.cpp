// The scope window's refresh tick at long recordings: the cost of taking one
// tick's rows, appending them and drawing the plot once, on an offscreen
// 1200 x 700 canvas with four channels, for the whole run in view and for a
// view of 1 % of it; and the memory the recording takes per channel-sample;
// for a smooth, a rough and a widely noisy signal.  Prints figures; checks
// nothing.  "bench_plot ROWS [rough [PERCENT]]" times only the view of the
// whole run (or PERCENT of it) at that length, over more ticks, for a
// profiler.

#include "resident.h"
#include "comdis.h"
#include "silentlink.h"
#include "notice.h"
#include "plot.h"
#include "plotwin.h"
#include "scopecurve.h"

#include <QApplication>
#include <qwt_scale_map.h>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr double RowSpacingMs = 1.0; // rows 1 ms apart: 1e7 rows fit the widest time base
constexpr int RowsPerTick = 100;     // one 100 ms refresh's worth at that spacing
int Ticks = 30; // more when one size is asked for, to profile
const QSize Canvas(1200, 700);

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Drive-like: output frequency ramping up and down, a rippling current, the
// bus voltage (in tens of volts) and the speed (per 30 rpm), each with a
// little measurement noise.  Rough: four motor currents, 50 Hz sines with
// +-2.5 % of noise and a single-sample spike about every 100,000 rows, so
// every pixel column is a tall band at any length.  Wide noise: slow sines
// under heavy noise with a spike every ten thousand rows, whose bands grow
// with the length in view.
enum class Signal { Smooth, Rough, WideNoise };
const char *const SignalNames[] = {"drive-like", "rough (50 Hz currents, +-2.5 % noise, spikes)",
                                   "wide noise (slow sines, heavy noise, frequent spikes)"};

struct Source {
    Signal signal = Signal::Smooth;
    std::mt19937 random{7};
    std::normal_distribution<double> noise{0.0, 1.0};
    std::uniform_real_distribution<double> ripple{-0.025, 0.025};
    std::uniform_int_distribution<int> spike{0, 9999};
    std::uniform_int_distribution<int> rareSpike{0, 99999};
    double row[ComThread::Channels + 1] = {};
    size_t n = 0;

    const double *next()
    {
        const double t = double(n) * RowSpacingMs / 1000.0;
        if (signal == Signal::Rough) {
            for (int c = 0; c < ComThread::Channels; ++c)
                row[c] = 20.0 * c - 30.0 + 40.0 * (1.0 + ripple(random)) * std::sin(2 * M_PI * 50.0 * t + c)
                    + (rareSpike(random) == 0 ? 50.0 : 0.0);
        } else if (signal == Signal::WideNoise) {
            for (int c = 0; c < ComThread::Channels; ++c)
                row[c] = 40.0 * std::sin(t * (c + 1)) + 3.0 * noise(random) + (spike(random) == 0 ? 60.0 : 0.0);
        } else {
            const double f = 25.0 + 25.0 * std::sin(t / 600.0);
            row[0] = f + 0.2 * noise(random);
            row[1] = 8.0 + 0.1 * f + 1.5 * std::sin(t * 2.0) + 0.3 * noise(random);
            row[2] = 54.0 - 0.05 * f + 0.3 * noise(random);
            row[3] = f * 0.98 + 0.2 * noise(random);
        }
        row[ComThread::Channels] = double(n) * RowSpacingMs;
        ++n;
        return row;
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Result {
    double tickMs;
    double maxMs;
    int paints;
    double reduceMs; // of which picking the rows to draw, four channels
    size_t drawn;    // rows drawn per channel
};

// The scope window's dispatcher, made by main; nothing is ever opened.
ComDis *g_dispatcher = nullptr;

// One recording of `rows` rows, then Ticks timed ticks.
Result run(size_t rows, double div, bool reduced, Signal signal, double *bytesPerSample, double *rssPerSample)
{
    PlotWin win(*g_dispatcher);
    win.show();
    QCoreApplication::processEvents();
    const QSize grow = Canvas - win.plot()->canvas()->size();
    win.resize(win.size() + grow);
    QCoreApplication::processEvents();
    if (win.plot()->canvas()->size() != Canvas)
        std::printf("  (canvas is %dx%d)\n", win.plot()->canvas()->width(), win.plot()->canvas()->height());
    for (int c = 0; c < Plot::Channels; ++c)
        win.plot()->curve(c)->setReduced(reduced);

    win.timePanel().dSBTimeDiv->setValue(div);
    // The ticks come from here, timed, not from the window's timer.
    win.setRefreshTicks(false);
    win.startPlot();
    if (!win.isRunning()) {
        std::fprintf(stderr, "the scope run did not start\n");
        std::exit(1);
    }
    const size_t rssBefore = residentBytes();
    Source source;
    source.signal = signal;
    for (size_t i = 0; i < rows; ++i)
        win.TakeRow(source.next());
    if (bytesPerSample) {
        *bytesPerSample = double(win.plot()->samples().bytes()) / double(rows * Plot::Channels);
        *rssPerSample = double(residentBytes() - rssBefore) / double(rows * Plot::Channels);
    }
    win.RefreshUI();
    QCoreApplication::processEvents();

    PaintCounter counter;
    win.plot()->canvas()->installEventFilter(&counter);
    std::vector<double> costs;
    QElapsedTimer timer;
    for (int k = 0; k < Ticks; ++k) {
        timer.start();
        for (int r = 0; r < RowsPerTick; ++r)
            win.TakeRow(source.next());
        win.RefreshUI();
        QCoreApplication::processEvents(); // the canvas paints here, as between ticks
        costs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const QwtScaleMap xMap = win.plot()->canvasMap(QwtPlot::xBottom);
    std::vector<size_t> drawn;
    std::vector<QPointF> points;
    std::vector<double> choices;
    for (int k = 0; k < 9; ++k) {
        timer.start();
        for (int c = 0; c < Plot::Channels; ++c)
            ScopeCurve::reduce(win.plot()->samples(), c, xMap, &drawn, &points);
        choices.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double reduceMs = median(choices);
    win.startPlot(); // stop
    return {median(costs), *std::max_element(costs.begin(), costs.end()), counter.paints, reduceMs, drawn.size()};
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir; // the run log goes here
    QDir::setCurrent(dir.path());
    Notice::setPresenter([](QWidget *, const Notice::Message &) { return int(Notice::Ok); });
    ComDis dispatcher;
    g_dispatcher = &dispatcher;
    // A run needs an open link; the rows come from here, so nobody answers.
    SilentLink line(dispatcher);
    if (!line.open()) {
        std::fprintf(stderr, "no link: %s\n", qPrintable(dispatcher.LastFailure()));
        return 1;
    }

    if (argc > 1) {
        const size_t rows = std::strtoull(argv[1], nullptr, 10);
        Ticks = 300;
        const double span = double(rows) * RowSpacingMs / 1000.0;
        const Signal signal = argc > 2 && argv[2][0] == 'r' ? Signal::Rough : Signal::Smooth;
        const double percent = argc > 3 ? std::atof(argv[3]) : 100.0;
        const Result whole = run(rows, span * percent / 100 / PlotWin::Divisions, true, signal, nullptr, nullptr);
        std::printf("%zu rows, %g %% of the run in view: %.2f ms per tick (worst %.2f), row choice %.2f ms\n", rows,
                    percent, whole.tickMs, whole.maxMs, whole.reduceMs);
        return 0;
    }
    std::printf("scope refresh tick: %d rows appended + one replot, canvas %dx%d, 4 channels, median of %d ticks\n",
                RowsPerTick, Canvas.width(), Canvas.height(), Ticks);
    for (Signal signal : {Signal::Smooth, Signal::Rough, Signal::WideNoise}) {
        std::printf("\n%s signal\n", SignalNames[int(signal)]);
        std::printf("%12s %14s %14s %14s %14s %10s\n", "rows/channel", "whole run ms", "(worst)", "1 % view ms",
                    "(worst)", "bytes/ch-sample");
        double first = 0;
        double last = 0;
        for (size_t rows : {size_t(100000), size_t(1000000), size_t(10000000)}) {
            const double span = double(rows) * RowSpacingMs / 1000.0;
            double bytes = 0;
            double rss = 0;
            const Result whole = run(rows, span / PlotWin::Divisions, true, signal, &bytes, &rss);
            const Result zoom = run(rows, span / 100 / PlotWin::Divisions, true, signal, nullptr, nullptr);
            std::printf("%12zu %14.2f %14.2f %14.2f %14.2f %8.2f (resident %.2f)\n", rows, whole.tickMs, whole.maxMs,
                        zoom.tickMs, zoom.maxMs, bytes, rss);
            std::printf("%12s row choice %.2f ms, %zu rows drawn | row choice %.2f ms, %zu rows drawn\n", "",
                        whole.reduceMs, whole.drawn, zoom.reduceMs, zoom.drawn);
            if (whole.paints < Ticks || zoom.paints < Ticks) {
                // A tick that paints nothing times nothing.
                std::fprintf(stderr, "only %d / %d canvas paints for %d ticks: the figures are void\n", whole.paints,
                             zoom.paints, Ticks);
                return 1;
            }
            if (rows == 100000)
                first = whole.tickMs;
            last = whole.tickMs;
        }
        std::printf("tick(1e7) / tick(1e5), whole run in view: %.2f\n", last / first);
        const Result every =
            run(100000, 100000 * RowSpacingMs / 1000.0 / PlotWin::Divisions, false, signal, nullptr, nullptr);
        std::printf("for comparison, every sample drawn at 1e5 rows, whole run: %.2f ms per tick\n", every.tickMs);
    }
    return 0;
}
