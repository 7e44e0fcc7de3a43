// Not a test: walks the scope window through its uses on a real display and
// saves a picture of the screen after each, for people to look at.
// scripts/scope-screenshots.sh runs it on a virtual 1366 x 768 display.
//   scopetour OUTDIR

#include "application.h"
#include "comdis.h"
#include "drivesimprocess.h"
#include "mainwindow.h"
#include "notice.h"
#include "plot.h"
#include "plotwin.h"
#include "scopechoice.h"
#include "syscfg.h"
#include "zoomer.h"

#include <QApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

namespace {

QString outDir;

void wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void shoot(const QString &name)
{
    wait(300);
    const QString file = QDir(outDir).filePath(name);
    QGuiApplication::primaryScreen()->grabWindow(0).save(file);
    std::printf("saved %s\n", qPrintable(file));
}

std::unique_ptr<DriveSimProcess> startDrive(const QStringList &extra, const QString &banner)
{
    std::unique_ptr<DriveSimProcess> drive(
        new DriveSimProcess(QStringList{"--link", "ttySIM0", "--monitor", "7"} + extra, QStringLiteral("KT100.cfg")));
    if (!drive->start(banner)) {
        std::fprintf(stderr, "drivesim did not start: %s\n", qPrintable(drive->errors()));
        return nullptr;
    }
    return drive;
}

bool connectAs(SysCfg &settings, int item)
{
    settings.findChild<QComboBox *>("cBProtocal")->setCurrentIndex(item);
    settings.show();
    // OK reads the catalogue in the background, then opens the link.
    QEventLoop loop;
    bool ended = false;
    QObject::connect(&settings, &SysCfg::applied, &loop, [&](bool) {
        ended = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    settings.findChild<QPushButton *>("pBOK")->click();
    if (!ended)
        loop.exec();
    return settings.isHidden();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: scopetour OUTDIR\n");
        return 2;
    }
    outDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // Boxes are printed, not shown: nobody is there to close them.  A new
    // run may replace the recording before.
    Notice::setPresenter([](QWidget *, const Notice::Message &m) {
        std::printf("[%s] %s\n", qPrintable(m.title), qPrintable(m.text));
        return int(m.kind == Notice::Kind::Question ? Notice::Discard : Notice::Ok);
    });
    // A working directory with the demo files and the program's icons.
    QTemporaryDir work;
    for (const char *name : {"SysCfg.cfg", "KT100.cfg", "TableData.txt"})
        QFile::copy(QStringLiteral(KT_DEMO_DIR "/") + name, work.filePath(QString::fromLatin1(name)));
    QFile::link(QStringLiteral(KT_DEMO_DIR "/qrc"), work.filePath("qrc"));
    QDir::setCurrent(work.path());

    // The program's owner makes the windows and gives each what it uses.
    Application program;
    program.mainWindow().show();
    PlotWin &win = program.scopeWindow();

    // Modbus-RTU: four live monitor values of the drive.
    auto drive = startDrive({"--pace", "--baud", "19200"}, "drivesim: slave");
    if (!drive || !connectAs(program.settings(), SysCfg::ModbusRtuItem))
        return 1;
    program.mainWindow().ShowWave();
    for (int c = 0; c < 4; ++c)
        ChooseParameter(win, c, QStringLiteral("P7:%1 - ").arg(c == 0 ? 0 : c + 1));
    // The speed in tens of rpm, so it shares the axis with the others.
    win.channelPanel().scaleBox()->setValue(0.1);
    win.timePanel().dSBTimeDiv->setValue(1.0);
    win.timePanel().dSBYMax->setValue(600);
    win.timePanel().dSBYMin->setValue(-50);
    win.toolButton("START")->click();
    wait(12000);
    shoot("scope-modbus.png");
    win.toolButton("STOP ")->click();
    shoot("scope-modbus-stopped.png");
    const QString saved = QDir(work.path()).filePath("motor-ramp.scope");
    win.setFileNameAsker([saved](bool, const QString &, const QString &) { return saved; });
    win.toolButton("Save")->click();
    while (win.isLoading())
        wait(50);

    // A single capture of the ramp through 25 Hz, a fifth of it before the
    // trigger, each channel in a band of its own.  The drive restarts its
    // ramp with the new run.
    drive.reset();
    drive = startDrive({"--pace", "--baud", "19200"}, "drivesim: slave");
    if (!drive || !connectAs(program.settings(), SysCfg::ModbusRtuItem))
        return 1;
    win.triggerMode()->setCurrentIndex(Trigger::Single);
    win.triggerSource()->setCurrentIndex(0);
    win.triggerLevel()->setValue(25);
    win.triggerPre()->setValue(20);
    win.timePanel().cBYMode->setCurrentIndex(ScopeLeftCtrlPanel::OwnBand);
    win.timePanel().ckAutoscale->setChecked(true);
    win.toolButton("START")->click();
    for (int i = 0; i < 400 && win.isRunning(); ++i)
        wait(100);
    shoot("scope-trigger.png");
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QDir(outDir).filePath("scope-print.pdf"));
        printer.setPageOrientation(QPageLayout::Landscape);
        win.printTo(&printer);
    }
    win.timePanel().ckAutoscale->setChecked(false);
    win.timePanel().cBYMode->setCurrentIndex(ScopeLeftCtrlPanel::SharedAxis);
    win.triggerMode()->setCurrentIndex(Trigger::Auto);

    // Simulation model over the same link.
    win.timePanel().ckSimulation->setChecked(true);
    win.timePanel().dSBYMax->setValue(50);
    win.timePanel().dSBYMin->setValue(-50);
    win.timePanel().dSBTimeDiv->setValue(0.5);
    win.toolButton("START")->click();
    wait(7000);
    shoot("scope-simulation.png");
    win.toolButton("STOP ")->click();
    win.timePanel().ckSimulation->setChecked(false);

    // KeyBus: the keypad display of a drive feeding its keypad.
    drive.reset();
    drive = startDrive({"--keybus", "--keybus-period", "50"}, "drivesim: keypad");
    if (!drive || !connectAs(program.settings(), SysCfg::KeyBusItem))
        return 1;
    win.timePanel().dSBYMin->setValue(-10);
    win.timePanel().dSBTimeDiv->setValue(1.0);
    win.toolButton("START")->click();
    win.timePanel().dSBYMax->setValue(60);
    wait(10000);
    shoot("scope-keybus.png");
    win.toolButton("STOP ")->click();

    // The saved Modbus recording loaded back, zoomed, then measured.
    win.toolButton("Load")->click();
    while (win.isLoading())
        wait(50);
    win.timePanel().dSBYMax->setValue(600);
    win.timePanel().dSBYMin->setValue(-50);
    for (int c = 1; c < 4; ++c)
        win.channelPanel().channelBox(c)->setChecked(true);
    wait(300);
    shoot("scope-loaded.png");
    win.toolButton("Zoom")->click();
    win.zoomer(0)->zoom(QRectF(QPointF(4.0, -10.0), QPointF(7.0, 160.0)));
    shoot("scope-zoomed.png");
    win.toolButton("Zoom")->click();
    win.toolButton("Default")->click();
    win.toolButton("Measure")->click();
    win.placeCursor(0, 3.0);
    win.placeCursor(1, 9.0);
    shoot("scope-measure.png");
    win.toolButton("Measure")->click();

    // Exports, for looking at as pictures (the SVG rendered here, the PDF by
    // the script).
    for (const char *file : {"scope-export.pdf", "scope-export.svg"}) {
        const QString target = QDir(outDir).filePath(QString::fromLatin1(file));
        win.setFileNameAsker([target](bool, const QString &, const QString &) { return target; });
        win.toolButton("Export")->click();
    }
    QSvgRenderer svg(QDir(outDir).filePath("scope-export.svg"));
    QImage picture(svg.defaultSize(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    svg.render(&painter);
    painter.end();
    picture.save(QDir(outDir).filePath("scope-export-svg.png"));
    return 0;
}
