/*
 * Exercises the SysCfg settings dialog from start to finish. It reads SysCfg.cfg from the working
 * directory and fills its boxes. On OK it loads the chosen series catalogue into a SeriesCatalogue
 * in the background, then opens a link through ComDis and emits applied with the outcome. init
 * gives each test a fresh TestDir, Notice::Recorder and SeriesCatalogue, and cleanup drops them,
 * while m_dis lives for the whole run. Widgets are reached by object name through child, and live
 * links use a pseudo-terminal pair or a DriveSimProcess simulated drive.
 */
#include "comdis.h"
#include "drivesimprocess.h"
#include "notice.h"
#include "noticebox.h"
#include "posixserialport.h"
#include "ptypair.h"
#include "replywait.h"
#include "seriescatalogue.h"
#include "syscfg.h"
#include "testdir.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QGroupBox>
#include <QMessageBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QLibrary>
#include <QtTest>

// The settings dialog with settings and catalogue files of its own.
class TstSysCfg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void serialStartLayout();
    void canStartLayout();
    void switchingProtocolResetsChoices();
    void fewerThanFourRatesGiveBaudZero();
    void missingSettingsFile();
    void incompleteSettings_data();
    void incompleteSettings();
    void okWithMissingCatalogue();
    void catalogueFailureShowsOneBox_data();
    void catalogueFailureShowsOneBox();
    void okWithCanButNoAdapterLibrary();
    void okConnectsAndHides();
    void canBusesOfferedAndOpened();
    void linkTimingFromFileAndAdvanced();
    void dialogStaysAliveButLockedWhileLoading();
    void busyPortIsReported();
    void form();
    void demoDirectoryConnects();
    void findDrivesFillsStationRateFormat();
    void closingFindDrivesStopsTheSweep();
    void modbusTcpConnects();

private:
    // The demo working directory's settings and catalogue.
    static void copyDemo()
    {
        // QFile::copy fails when the target already exists, so each test calls this at most once
        // in its fresh directory.
        for (const char *name : {"SysCfg.cfg", "KT100.cfg"})
            QVERIFY(QFile::copy(QStringLiteral(KT_DEMO_DIR "/") + name, QLatin1String(name)));
    }
    // Rewrites SysCfg.cfg from scratch: six sections in twelve lines, with series SIMTEST then
    // NOSUCH, the given protocol, ports and serial rates, two CAN rates and three data formats.
    void writeSettings(const QString &comMode, const QString &ports, const QString &rates = "2400,4800,9600,19200,38400");
    template<typename T>
    T *child(SysCfg &dialog, const char *name)
    {
        // Returns null when no child has that name.
        return dialog.findChild<T *>(QLatin1String(name));
    }

    // Presses OK and waits until its work has ended (the catalogue read in
    // the background, then the link); answers what the dialog said.
    bool pressOk(SysCfg &dialog)
    {
        // The spy exists before the click because applied may be emitted during the click itself;
        // the wait runs only if it was not, and the answer is true only for exactly one emission
        // carrying true.
        QSignalSpy applied(&dialog, &SysCfg::applied);
        child<QPushButton>(dialog, "pBOK")->click();
        if (applied.isEmpty() && !applied.wait(10000))
            return false;
        return applied.size() == 1 && applied.first().first().toBool();
    }
    // The tables the series catalogue holds now; they stay empty until an OK has loaded a series.
    const Catalogue &cat() const { return m_series->catalogue(); }

    // QtTest runs every test function on one object, so this link state carries from test to test;
    // init does not reset it.
    ComDis m_dis;
    // Made anew by init and released by cleanup for each test function.
    QScopedPointer<SeriesCatalogue> m_series;
    QScopedPointer<TestDir> m_dir;
    QScopedPointer<Notice::Recorder> m_notices;
};

void TstSysCfg::init()
{
    m_dir.reset(new TestDir);
    m_notices.reset(new Notice::Recorder);
    m_series.reset(new SeriesCatalogue);
    // writeSettings lists SIMTEST first, the series chosen by default, so OK loads this copy
    // unless a test picks another.
    QFile::copy(QStringLiteral(KT_TEST_DATA "/SIMTEST.cfg"), QStringLiteral("SIMTEST.cfg"));
}

void TstSysCfg::cleanup()
{
    // Released in reverse order of creation, so the directory goes last.
    m_series.reset();
    m_notices.reset();
    m_dir.reset();
}

void TstSysCfg::writeSettings(const QString &comMode, const QString &ports, const QString &rates)
{
    QFile f("SysCfg.cfg");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream out(&f);
    out << "[ComMode]\n{" << comMode << "}\n"
        << "[INV_Series]\n{SIMTEST, NOSUCH}\n"
        << "[Rs485BandRate]\n{" << rates << "}\n"
        << "[CanBandRate]\n{250K,500K}\n"
        << "[Rs485DataFormate]\n{8N1-8-1-N,8E1-8-1-E,8N2-8-2}\n"
        << "[Rs485Port]\n{" << ports << "}\n";
}

void TstSysCfg::serialStartLayout()
{
    // With five rates and three ports the dialog starts on the fourth rate, 19200, and the second
    // port, COM2; a serial station starts at 5 and may go up to 255.
    writeSettings("RS485", "COM1,COM2,COM3");
    SysCfg dialog(m_dis, *m_series);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Setting"));
    QCOMPARE(child<QComboBox>(dialog, "cBProtocal")->currentText(), QStringLiteral("Modbus-RTU"));
    QCOMPARE(child<QSpinBox>(dialog, "sBNodeId")->value(), 5);
    QCOMPARE(child<QSpinBox>(dialog, "sBNodeId")->maximum(), 255);
    QCOMPARE(child<QComboBox>(dialog, "cBPortName")->currentText(), QStringLiteral("COM2"));
    QCOMPARE(child<QComboBox>(dialog, "cBBandRate")->currentText(), QStringLiteral("19200"));
    QCOMPARE(child<QComboBox>(dialog, "cBComFormat")->currentText(), QStringLiteral("8N1-8-1-N"));
    QVERIFY(child<QComboBox>(dialog, "cBPortName")->isEnabled());
    // The log must record that SysCfg.cfg was read.
    QVERIFY(TestDir::logTexts().contains("SysCfg LoadSysCfg File Ok"));
}

void TstSysCfg::canStartLayout()
{
    writeSettings("CAN", "COM1,COM2");
    SysCfg dialog(m_dis, *m_series);
    // On CAN the rate box holds the CAN rates, the format box is disabled, and the station starts
    // at 1 with a ceiling of 127.
    QCOMPARE(child<QComboBox>(dialog, "cBProtocal")->currentText(), QStringLiteral("AutoCAN"));
    QComboBox *rates = child<QComboBox>(dialog, "cBBandRate");
    QCOMPARE(rates->count(), 2);
    QCOMPARE(rates->itemText(0), QStringLiteral("250K"));
    // The port box offers the CAN adapters, the vendor's first and chosen.
    QComboBox *adapters = child<QComboBox>(dialog, "cBPortName");
    QVERIFY(adapters->isEnabled());
    QCOMPARE(adapters->currentText(), QStringLiteral("USB-CAN (ControlCAN)"));
    QVERIFY(!child<QComboBox>(dialog, "cBComFormat")->isEnabled());
    QCOMPARE(child<QSpinBox>(dialog, "sBNodeId")->value(), 1);
    QCOMPARE(child<QSpinBox>(dialog, "sBNodeId")->maximum(), 127);
}

void TstSysCfg::switchingProtocolResetsChoices()
{
    // An empty [ComMode] entry starts on Modbus-RTU.
    writeSettings("", "COM1,COM2,COM3");
    SysCfg dialog(m_dis, *m_series);
    QComboBox *protocol = child<QComboBox>(dialog, "cBProtocal");
    QComboBox *port = child<QComboBox>(dialog, "cBPortName");
    QSpinBox *station = child<QSpinBox>(dialog, "sBNodeId");
    port->setCurrentIndex(2);
    station->setValue(17);
    protocol->setCurrentIndex(2); // KeyBus
    // Changing protocol drops the chosen COM3 and station 17 and goes back to the defaults, COM2
    // and 5.
    QCOMPARE(station->value(), 5);
    QCOMPARE(port->currentText(), QStringLiteral("COM2"));
    QCOMPARE(child<QComboBox>(dialog, "cBBandRate")->currentText(), QStringLiteral("19200"));
    protocol->setCurrentIndex(1); // AutoCAN
    // AutoCAN puts the CAN rates in the rate box and the adapters in the port box.
    QCOMPARE(child<QComboBox>(dialog, "cBBandRate")->currentText(), QStringLiteral("250K"));
    QCOMPARE(port->currentText(), QStringLiteral("USB-CAN (ControlCAN)"));
    // Back on a serial protocol the serial ports are offered again.
    protocol->setCurrentIndex(0);
    QVERIFY(port->isEnabled());
    QCOMPARE(port->currentText(), QStringLiteral("COM2"));
    QCOMPARE(port->itemText(0), QStringLiteral("COM1"));
}

void TstSysCfg::fewerThanFourRatesGiveBaudZero()
{
    PtyPair line;
    // The pty's slave is listed second, so it is the port chosen by default; with only two rates
    // no rate is chosen.
    writeSettings("RS485", "COM1," + line.slaveName(), "9600,19200");
    SysCfg dialog(m_dis, *m_series);
    QCOMPARE(child<QComboBox>(dialog, "cBBandRate")->currentIndex(), -1);
    // The link opens at baud 0 as handed over; the port layer logs it as 9600.
    QVERIFY(dialog.LoadCfgFile());
    QVERIFY(dialog.SetComm());
    const QStringList opened = TestDir::logTexts().filter("ComThread: InitModbus ");
    // Exactly one link was opened.
    QCOMPARE(opened.size(), 1);
    QVERIFY2(opened[0].contains(" Baud is 0 "), qPrintable(opened[0]));
}

void TstSysCfg::missingSettingsFile()
{
    // No settings are written, so the test directory has no SysCfg.cfg and construction must
    // report it once and leave the series box empty.
    SysCfg dialog(m_dis, *m_series);
    const auto messages = m_notices->messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QStringLiteral("NO"));
    // The message shows the path with native separators.
    QCOMPARE(messages[0].text, "Can not find SysCfg file!\n" + QDir::toNativeSeparators(m_dir->file("SysCfg.cfg"))
                                   + " does not exist.\nThere is no drive series to choose, so OK stays disabled.");
    QCOMPARE(child<QComboBox>(dialog, "cBSerias")->count(), 0);
    QCOMPARE(child<QComboBox>(dialog, "cBProtocal")->currentText(), QStringLiteral("Modbus-RTU"));
    QVERIFY(!child<QPushButton>(dialog, "pBOK")->isEnabled());
}

// Settings files that lack something: one message naming the file and all
// that is missing (with the line of a section that is there but wrong), no empty entries, no port the file does not list chosen
// for the user, and OK only with a series and a port.
void TstSysCfg::incompleteSettings_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("problems"); // after "<path> is incomplete:\n"; empty: no message
    QTest::addColumn<QString>("port");     // chosen at start
    QTest::addColumn<bool>("okEnabled");

    const QString rest = "[Rs485BandRate]\n{9600,19200}\n[CanBandRate]\n{250K}\n[Rs485DataFormate]\n{8N1-8-1-N}\n";
    // A single listed port is chosen, even though with several ports the second is the default.
    QTest::newRow("one port") << "[INV_Series]\n{SIMTEST}\n" + rest + "[Rs485Port]\n{COM7}\n" << QString()
                              << "COM7" << true;
    QTest::newRow("ports {}") << "[INV_Series]\n{SIMTEST}\n" + rest + "[Rs485Port]\n{}\n"
                              << "line 9: no serial port in [Rs485Port]" << QString() << false;
    QTest::newRow("no port section") << "[INV_Series]\n{SIMTEST}\n" + rest
                                     << "no [Rs485Port] section (serial port)" << QString() << false;
    // Empty entries vanish before the choice, so COM2 is picked as the second of two real ports.
    QTest::newRow("empty entries dropped") << "[INV_Series]\n{,SIMTEST,}\n" + rest + "[Rs485Port]\n{,COM1,,COM2,}\n"
                                           << QString() << "COM2" << true;
    // A port is chosen, but with no series OK stays disabled.
    QTest::newRow("series {}") << "[INV_Series]\n{}\n" + rest + "[Rs485Port]\n{COM1,COM2}\n"
                               << "line 1: no drive series in [INV_Series]" << "COM2" << false;
    // An empty file reports every required section, each on its own line in a fixed order.
    QTest::newRow("empty file") << QString()
                                << "no [INV_Series] section (drive series)\nno [Rs485BandRate] section (baud rate)\n"
                                   "no [CanBandRate] section (CAN baud rate)\nno [Rs485DataFormate] section (data "
                                   "format)\nno [Rs485Port] section (serial port)"
                                << QString() << false;
    QTest::newRow("series block not closed") << "[INV_Series]\n{SIMTEST\n"
                                             << "line 1: [INV_Series]} is not find!\nno [Rs485BandRate] section (baud rate)\n"
                                                "no [CanBandRate] section (CAN baud rate)\nno [Rs485DataFormate] "
                                                "section (data format)\nno [Rs485Port] section (serial port)"
                                             << QString() << false;
}

void TstSysCfg::incompleteSettings()
{
    QFETCH(QString, file);
    QFETCH(QString, problems);
    QFETCH(QString, port);
    QFETCH(bool, okEnabled);
    QFile f("SysCfg.cfg");
    // Written without text mode and closed before the dialog reads it.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file.toUtf8());
    f.close();

    SysCfg dialog(m_dis, *m_series);
    const auto messages = m_notices->messages();
    if (problems.isEmpty()) {
        // With nothing to report, no message may appear at all.
        QCOMPARE(messages.size(), 0);
    } else {
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("NO"));
        QCOMPARE(messages[0].text, QDir::toNativeSeparators(m_dir->file("SysCfg.cfg")) + " is incomplete:\n" + problems
                                       + "\nOK stays disabled until a drive series and a port are chosen.");
    }
    QComboBox *series = child<QComboBox>(dialog, "cBSerias");
    QComboBox *ports = child<QComboBox>(dialog, "cBPortName");
    // No box may hold an empty item.
    for (QComboBox *box : {series, ports, child<QComboBox>(dialog, "cBBandRate"), child<QComboBox>(dialog, "cBComFormat")})
        for (int i = 0; i < box->count(); ++i)
            QVERIFY2(!box->itemText(i).isEmpty(), qPrintable(box->objectName()));
    QCOMPARE(ports->currentText(), port);
    QPushButton *ok = child<QPushButton>(dialog, "pBOK");
    QCOMPARE(ok->isEnabled(), okEnabled);

    // Pressing a disabled OK opens nothing; CAN needs no port.
    dialog.show();
    if (!okEnabled) {
        // A disabled button ignores the click, so the message count must not grow.
        ok->click();
        QCOMPARE(m_notices->messages().size(), messages.size());
    }
    child<QComboBox>(dialog, "cBProtocal")->setCurrentIndex(SysCfg::AutoCanItem);
    // On AutoCAN no serial port is needed, so only a series decides OK.
    QCOMPARE(ok->isEnabled(), series->count() > 0);
    child<QComboBox>(dialog, "cBProtocal")->setCurrentIndex(SysCfg::ModbusRtuItem);
    // Back on Modbus-RTU, OK returns to what the row expects.
    QCOMPARE(ok->isEnabled(), okEnabled);
    if (ports->count() > 0 && series->count() > 0) {
        // Choosing the last listed port enables OK whenever there is a series; rows with no port
        // or no series skip this step.
        ports->setCurrentIndex(ports->count() - 1);
        QVERIFY(ok->isEnabled());
    }
}

// OK used to succeed whatever the adapter did: the user is told why it did
// not open, and the dialog stays.
void TstSysCfg::okWithCanButNoAdapterLibrary()
{
    // Skipped where the vendor library loads, since the failure cannot be reached there.
    if (QLibrary(QStringLiteral("ControlCAN")).load())
        QSKIP("an adapter library is on this machine's library path");
    writeSettings("CAN", "COM1,COM2");
    SysCfg dialog(m_dis, *m_series);
    dialog.show();
    // Messages from building the dialog are dropped, so the count covers only the OK press.
    m_notices->clear();
    QVERIFY(!pressOk(dialog));
    QVERIFY(dialog.isVisible());
    const auto messages = m_notices->messages();
    // One box, naming the library and where it was looked for.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QStringLiteral("Connection failed"));
    QVERIFY2(messages[0].text.startsWith("Could not open the CAN adapter!\nno CAN adapter library: "
                                         "libControlCAN.so not found in " + QCoreApplication::applicationDirPath() +
                                         " and the system's library path"),
             qPrintable(messages[0].text));
    // The link is left in the port-error state.
    QCOMPARE(m_dis.linkState(), ComDis::LinkPortError);
}

void TstSysCfg::okWithMissingCatalogue()
{
    writeSettings("RS485", "COM1,COM2");
    SysCfg dialog(m_dis, *m_series);
    dialog.show();
    // NOSUCH has no catalogue file in the test directory.
    child<QComboBox>(dialog, "cBSerias")->setCurrentIndex(1); // NOSUCH
    m_notices->clear();
    QVERIFY(!pressOk(dialog));
    // One box, saying what is wrong.
    const auto messages = m_notices->messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].kind, Notice::Kind::Critical);
    QCOMPARE(messages[0].title, QStringLiteral("ERROR"));
    QCOMPARE(messages[0].text, QStringLiteral("Can not find file NOSUCH.cfg"));
    QVERIFY(dialog.isVisible());
    // The log holds no protocol line, so the failed load stopped OK before the link.
    QVERIFY(!TestDir::logTexts().contains("Set Protocal is 2"));
}

// A catalogue that cannot be loaded after OK, with real message boxes: one
// box per failure, never one over another, over a dialog that is usable
// again beneath it.
void TstSysCfg::catalogueFailureShowsOneBox_data()
{
    QTest::addColumn<QByteArray>("catalogue"); // NOSUCH.cfg; empty: none
    QTest::addColumn<QString>("text");         // the box's text starts so
    QTest::addColumn<QString>("line");         // and holds this line
    QTest::newRow("missing") << QByteArray() << "Can not find file NOSUCH.cfg" << QString();
    QTest::newRow("refused") << QByteArray("; a broken series\n[NumGroup]\n{0,1}\n[NumFunc]\n{2,5,5,5}\n")
                             << "NOSUCH.cfg file is error!\n[DisGroup]{ Item is not find!\n"
                             << "\nline 2: [NumGroup] has 2 items, but [NumFunc] announces 3 groups\n";
}

void TstSysCfg::catalogueFailureShowsOneBox()
{
    QFETCH(QByteArray, catalogue);
    QFETCH(QString, text);
    QFETCH(QString, line);
    writeSettings("RS485", "COM1,COM2");
    // With no bytes given NOSUCH.cfg is not created, which is the 'missing' row.
    if (!catalogue.isEmpty()) {
        QFile f("NOSUCH.cfg");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(catalogue);
    }
    SysCfg dialog(m_dis, *m_series);
    dialog.show();
    child<QComboBox>(dialog, "cBSerias")->setCurrentIndex(1); // NOSUCH
    // The recorder is dropped and real message boxes are installed as presenter, so the boxes are
    // top-level windows the timer can find.
    m_notices.reset();
    Notice::installMessageBoxPresenter();

    // Every box that comes up is noted with how many are up at once and
    // whether the dialog beneath takes input, then answered.
    QStringList shown;
    int mostAtOnce = 0;
    bool dialogUsable = true;
    QTimer watch;
    // The timer also fires inside the boxes' modal loops and the spy's wait, as these run in this
    // thread's event loop.
    connect(&watch, &QTimer::timeout, [&] {
        QList<QMessageBox *> boxes;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                boxes << box;
        }
        mostAtOnce = qMax(mostAtOnce, int(boxes.size()));
        for (QMessageBox *box : boxes) {
            shown << box->text();
            dialogUsable = dialogUsable && child<QGroupBox>(dialog, "groupBox")->isEnabled() &&
                           child<QPushButton>(dialog, "pBCancel")->isEnabled();
            // done closes the box with Ok, which ends its modal loop so that the code that showed
            // it goes on.
            box->done(QMessageBox::Ok);
        }
    });
    // Each box stays up until the timer answers it, so no box is missed.
    watch.start(20);
    QVERIFY(!pressOk(dialog));
    // Boxes queued from elsewhere would come up now.
    QTest::qWait(200);
    watch.stop();
    // The presenter is cleared before the test ends.
    Notice::setPresenter(nullptr);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(mostAtOnce, 1);
    QVERIFY2(shown.at(0).startsWith(text) && shown.at(0).contains(line), qPrintable(shown.at(0)));
    QVERIFY(dialogUsable);
    QVERIFY(dialog.isVisible());
}

void TstSysCfg::okConnectsAndHides()
{
    PtyPair line;
    // The pty's slave is the second port, the one chosen by default.
    writeSettings("RS485", "COM1," + line.slaveName());
    SysCfg dialog(m_dis, *m_series);
    dialog.show();
    // With 8E1 chosen, the logged link line must show parity E.
    child<QComboBox>(dialog, "cBComFormat")->setCurrentIndex(1); // 8E1-8-1-E
    QVERIFY(pressOk(dialog));
    QVERIFY(m_notices->messages().isEmpty());
    QVERIFY(!dialog.isVisible());
    // The catalogue now holds SIMTEST's 14 parameters, and its table address has reached m_dis.
    QCOMPARE(cat().GetTotalFunc(), 14);
    QCOMPARE(cat().GetParaName(0, 0), QStringLiteral("Max frequency"));
    QCOMPARE(m_dis.tableAddress(), 0x9000);
    QVERIFY(TestDir::logTexts().contains(QStringLiteral("ComThread: InitModbus %1 Baud is 19200 parity is E data_bit is "
                                                        "8 stop_bit is 1 slaveId is 5")
                                             .arg(line.slaveName())));
}

// With CAN, the port box lists the buses of Qt's CAN plugins after the
// vendor's adapter; SysCfg.cfg may name one, and OK opens it.
void TstSysCfg::canBusesOfferedAndOpened()
{
    writeSettings("CAN", "COM1,COM2");
    {
        QFile f("SysCfg.cfg");
        QVERIFY(f.open(QIODevice::Append | QIODevice::Text));
        // A [CanBus] section is appended after the six written, naming the plugin and interface to
        // choose.
        f.write("[CanBus]\n{CanPlugin=virtualcan, CanInterface=can0}\n");
    }
    // A simulated drive is started on the same virtual interface so that the read below has an
    // answer.
    DriveSimProcess drive({"--can", "virtualcan:can0"});
    QVERIFY2(drive.start(QStringLiteral("on CAN bus")), qPrintable(drive.errors()));
    SysCfg dialog(m_dis, *m_series);
    QComboBox *port = child<QComboBox>(dialog, "cBPortName");
    QComboBox *rates = child<QComboBox>(dialog, "cBBandRate");
    QCOMPARE(port->itemText(0), QStringLiteral("USB-CAN (ControlCAN)"));
    // The plugin's buses follow the vendor adapter, which stays first.
    QVERIFY(port->findText("virtualcan can1") > 0);
    QCOMPARE(port->currentText(), QStringLiteral("virtualcan can0"));
    // The virtual bus has no bit rate to set.
    QCOMPARE(rates->currentText(), QStringLiteral("interface's rate"));
    QVERIFY(!rates->isEnabled());
    port->setCurrentIndex(0);
    // Picking the vendor adapter brings back the two CAN rates from the file.
    QVERIFY(rates->isEnabled());
    QCOMPARE(rates->count(), 2);
    QCOMPARE(dialog.ChosenDrive(), QStringLiteral("AutoCAN"));
    port->setCurrentIndex(port->findText("virtualcan can0"));
    QCOMPARE(dialog.ChosenDrive(), QStringLiteral("CAN virtualcan can0"));

    dialog.show();
    QVERIFY(pressOk(dialog));
    QVERIFY(m_notices->messages().isEmpty());
    QCOMPARE(m_dis.linkState(), ComDis::LinkConnected);
    QCOMPARE(m_dis.LinkName(), QStringLiteral("CAN virtualcan can0"));
    quint32 value = 0;
    // The read is queued on the CAN worker; the value is checked only once the worker is idle and
    // reports a good exchange.
    QVERIFY(m_dis.canWorker().ReadPara(0, 0, &value, 1));
    QTRY_VERIFY(m_dis.canWorker().IsIdle());
    QVERIFY2(m_dis.canWorker().IsCommOk(), qPrintable(m_dis.canWorker().LastFailure()));
    QCOMPARE(value, 5000u); // SIMTEST's maximum frequency
}

// The link's timing: SysCfg.cfg may give it (older files do without, and
// the defaults serve), "Advanced" may change it, OK hands it to the link; a
// bad item is named.
void TstSysCfg::linkTimingFromFileAndAdvanced()
{
    PtyPair line;
    writeSettings("RS485", "COM1," + line.slaveName());
    {
        // A first dialog, on the file without [LinkTiming], shows the defaults; it is gone before
        // the file is extended.
        SysCfg dialog(m_dis, *m_series);
        QCOMPARE(child<QSpinBox>(dialog, "sBTimeout")->value(), LinkTiming::DefaultTimeoutMs);
        QCOMPARE(child<QSpinBox>(dialog, "sBRetries")->value(), LinkTiming::DefaultRetries);
        QCOMPARE(child<QSpinBox>(dialog, "sBGap")->value(), 0);
    }
    QFile f("SysCfg.cfg");
    QVERIFY(f.open(QIODevice::Append | QIODevice::Text));
    // All three items are given; retries is then changed in the dialog to show that the dialog's
    // value, not the file's, reaches the link.
    f.write("[LinkTiming]\n{timeout=800, retries=4, gap=5}\n");
    f.close();
    SysCfg dialog(m_dis, *m_series);
    QVERIFY(m_notices->messages().isEmpty());
    QCOMPARE(child<QSpinBox>(dialog, "sBTimeout")->value(), 800);
    QCOMPARE(child<QSpinBox>(dialog, "sBRetries")->value(), 4);
    QCOMPARE(child<QSpinBox>(dialog, "sBGap")->value(), 5);
    child<QSpinBox>(dialog, "sBRetries")->setValue(6);
    dialog.show();
    QVERIFY(pressOk(dialog));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(m_dis.linkTiming().timeoutMs, 800);
    QCOMPARE(m_dis.linkTiming().retries, 6);
    QCOMPARE(m_dis.linkTiming().gapMs, 5);
    {
        // What OK applied comes back the next time, the file's choices kept.
        m_dis.Shutdown();
        SysCfg again(m_dis, *m_series);
        QVERIFY(m_notices->messages().isEmpty());
        QCOMPARE(child<QSpinBox>(again, "sBRetries")->value(), 6);
        QCOMPARE(child<QSpinBox>(again, "sBTimeout")->value(), 800);
        QCOMPARE(child<QComboBox>(again, "cBPortName")->currentText(), line.slaveName());
        QCOMPARE(child<QComboBox>(again, "cBComFormat")->count(), 3);
    }

    writeSettings("RS485", "COM1");
    QVERIFY(f.open(QIODevice::Append | QIODevice::Text));
    f.write("[LinkTiming]\n{timeout=soon}\n");
    f.close();
    SysCfg refused(m_dis, *m_series);
    // The bad item is reported once, with its line, while the dialog is built.
    QCOMPARE(m_notices->messages().size(), 1);
    QVERIFY2(m_notices->messages().at(0).text.contains("line 14: [LinkTiming] item \"timeout=soon\": give timeout=MS"),
             qPrintable(m_notices->messages().at(0).text));
    // m_dis outlives this test, so its timing goes back to the defaults for the tests after it.
    m_dis.SetLinkTiming(LinkTiming());
}

// The catalogue is read on a thread of its own while the dialog handles its
// events: meanwhile its controls are disabled, a press of OK that gets
// through anyway starts nothing, and the tables in use answer unchanged until
// the new ones replace them; OK goes on to open the link afterwards.
void TstSysCfg::dialogStaysAliveButLockedWhileLoading()
{
    PtyPair line;
    writeSettings("RS485", "COM1," + line.slaveName());
    SysCfg dialog(m_dis, *m_series);
    dialog.show();
    // Both spies start before the click so that the single changed and applied emissions are
    // caught.
    QSignalSpy changed(m_series.data(), &SeriesCatalogue::changed);
    QSignalSpy applied(&dialog, &SysCfg::applied);
    child<QPushButton>(dialog, "pBOK")->click();
    // Right after the click the load is still running: the controls are locked and the title names
    // the file.
    QVERIFY(m_series->isLoading());
    QVERIFY(!child<QPushButton>(dialog, "pBOK")->isEnabled());
    QVERIFY(!child<QPushButton>(dialog, "pBCancel")->isEnabled());
    QVERIFY(!child<QComboBox>(dialog, "cBSerias")->isEnabled());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Setting - loading SIMTEST.cfg"));
    // The tables in use are still empty while the new ones load.
    QCOMPARE(cat().GetTotalFunc(), 0);
    if (!qEnvironmentVariableIsEmpty("KT_SCREENSHOT_DIR"))
        dialog.grab().save(qEnvironmentVariable("KT_SCREENSHOT_DIR") + "/syscfg-loading.png");
    // invokeMethod calls the slot although the button is disabled, like a press that gets through;
    // it must start no second load or link.
    QVERIFY(QMetaObject::invokeMethod(&dialog, "on_pBOK_clicked"));
    QVERIFY(applied.wait(10000));
    QCOMPARE(applied.size(), 1);
    QCOMPARE(applied.first().first().toBool(), true);
    QCOMPARE(changed.size(), 1);
    QVERIFY(m_notices->messages().isEmpty());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Setting"));
    QVERIFY(child<QPushButton>(dialog, "pBOK")->isEnabled());
    QVERIFY(child<QPushButton>(dialog, "pBCancel")->isEnabled());
    QVERIFY(child<QComboBox>(dialog, "cBSerias")->isEnabled());
    // One link opened despite the two presses.
    QCOMPARE(TestDir::logTexts().filter("ComThread: InitModbus ").size(), 1);
    QCOMPARE(cat().GetTotalFunc(), 14);
    if (!qEnvironmentVariableIsEmpty("KT_SCREENSHOT_DIR"))
        dialog.grab().save(qEnvironmentVariable("KT_SCREENSHOT_DIR") + "/syscfg-loaded.png");
}

void TstSysCfg::busyPortIsReported()
{
    PtyPair line;
    PosixSerialPort other;
    // Another port object holds the pty's slave open, so the dialog's open must fail with a
    // message saying the port is in use.
    QVERIFY(other.open(line.slaveName()));
    writeSettings("RS485", "COM1," + line.slaveName());
    SysCfg dialog(m_dis, *m_series);
    dialog.show();
    QVERIFY(!pressOk(dialog));
    const auto messages = m_notices->messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QStringLiteral("Connection failed"));
    QVERIFY2(messages[0].text.contains("in use"), qPrintable(messages[0].text));
    QVERIFY(dialog.isVisible());
}

void TstSysCfg::form()
{
    writeSettings("RS485", "COM1,COM2");
    SysCfg dialog(m_dis, *m_series);
    QCOMPARE(dialog.objectName(), QStringLiteral("SysCfg"));
    // Size, base size, geometries and font size are those of the dialog's form.
    QCOMPARE(dialog.size(), QSize(709, 480));
    QCOMPARE(dialog.baseSize(), QSize(800, 600));
    QCOMPARE(child<QPushButton>(dialog, "pBOK")->geometry(), QRect(80, 380, 171, 71));
    QCOMPARE(child<QPushButton>(dialog, "pBCancel")->text(), QStringLiteral("Cancel"));
    QCOMPARE(child<QSpinBox>(dialog, "sBNodeId")->font().pointSize(), 20);
    QCOMPARE(child<QWidget>(dialog, "lbDis_2")->geometry(), QRect(13, 13, 191, 38));
    QStringList protocols;
    // Only the first three protocol items are compared.
    for (int i = 0; i < 3; ++i)
        protocols << child<QComboBox>(dialog, "cBProtocal")->itemText(i);
    QCOMPARE(protocols, (QStringList{"Modbus-RTU", "AutoCAN", "KeyBus"}));
    dialog.show();
    child<QPushButton>(dialog, "pBCancel")->click();
    // Cancel hides the dialog.
    QVERIFY(!dialog.isVisible());
}

// The demo working directory as shipped: OK with the dialog's defaults talks
// to the simulated drive, and a read brings the series' defaults.
void TstSysCfg::demoDirectoryConnects()
{
    copyDemo();
    // The demo settings choose ttySIM0, the line this simulated drive serves with the KT100
    // catalogue.
    DriveSimProcess drive({"--link", "ttySIM0"}, QStringLiteral("KT100.cfg"));
    QVERIFY2(drive.start(), qPrintable(drive.errors()));
    SysCfg dialog(m_dis, *m_series);
    dialog.show();
    QVERIFY(pressOk(dialog));
    QVERIFY(m_notices->messages().isEmpty());
    QVERIFY(!dialog.isVisible());

    // The row of (1, 0) locates the group in VOrgValue; the five values read from (1, 0) on must
    // equal the five rows from there.
    const int row = cat().GetParaRow(1, 0);
    const auto values = waitReply(m_dis.read(1, 0, 5), 10000);
    QVERIFY2(values->ok(), qPrintable(values->errorText()));
    const QVector<quint32> &defaults = dialog.catalogue().VOrgValue;
    QCOMPARE(values->values(), defaults.mid(row, 5));
}

// A drive at 38400 on a line that carries only that rate: the sweep lists
// it alone, and choosing it sets station, rate and format.  A pseudo-terminal
// keeps no parity, so the sweep skips 8E1 and 8O1 there and says so.
void TstSysCfg::findDrivesFillsStationRateFormat()
{
    copyDemo();
    // The drive answers at station 17 and 38400 only, on a line that carries just that rate.
    DriveSimProcess drive({"--link", "ttySIM0", "--slave", "17", "--baud", "38400", "--strict-line"},
                          QStringLiteral("KT100.cfg"));
    QVERIFY2(drive.start(), qPrintable(drive.errors()));
    SysCfg dialog(m_dis, *m_series);
    dialog.show();
    QCOMPARE(child<QComboBox>(dialog, "cBPortName")->currentText(), QStringLiteral("ttySIM0"));
    // The dialog shows 19200 before the sweep, so 38400 afterwards shows that the sweep chose it.
    QCOMPARE(child<QComboBox>(dialog, "cBBandRate")->currentText(), QStringLiteral("19200"));
    auto *find = child<QPushButton>(dialog, "pBFindDrives");
    QVERIFY(find->isVisible());
    bool checked = false;
    // The click below opens the sweep as a modal dialog, and this lambda runs in its event loop; a
    // QVERIFY in it returns only from the lambda, so checked shows it ran to the end.
    QTimer::singleShot(0, [&] {
        auto *scan = dialog.findChild<QDialog *>(QStringLiteral("FindDrives"));
        QVERIFY(scan);
        // Stations 10..20 keep the sweep short while including 17.
        scan->findChild<QLineEdit *>("leStations")->setText("10-20");
        auto *list = scan->findChild<QListWidget *>("lwDrives");
        QSignalSpy ended(scan, SIGNAL(finished()));
        scan->findChild<QPushButton *>("pBStart")->click();
        QVERIFY(ended.wait(60000));
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("station 17 at 38400 8N1"));
        const QString notes = scan->findChild<QLabel *>("lbNotes")->text();
        QVERIFY2(notes.contains("8E1 cannot be set on ttySIM0") && notes.contains("8O1"), qPrintable(notes));
        if (!qEnvironmentVariableIsEmpty("KT_SCREENSHOT_DIR"))
            scan->grab().save(qEnvironmentVariable("KT_SCREENSHOT_DIR") + "/finddrives.png");
        checked = true;
        // Use hands the found station, rate and format to the settings dialog, after which the
        // click below returns.
        scan->findChild<QPushButton *>("pBUse")->click();
    });
    find->click();
    QVERIFY(checked);
    QCOMPARE(child<QSpinBox>(dialog, "sBNodeId")->value(), 17);
    QCOMPARE(child<QComboBox>(dialog, "cBBandRate")->currentText(), QStringLiteral("38400"));
    QCOMPARE(child<QComboBox>(dialog, "cBComFormat")->currentText(), QStringLiteral("8N1-8-1-N"));
    if (!qEnvironmentVariableIsEmpty("KT_SCREENSHOT_DIR"))
        dialog.grab().save(qEnvironmentVariable("KT_SCREENSHOT_DIR") + "/syscfg-found.png");
    // The settings found connect.
    QVERIFY(pressOk(dialog));
    QVERIFY(!dialog.isVisible());
    // A read after OK shows that the found settings connect.
    QScopedPointer<ParamReply> reply(m_dis.read(0, 0, 1));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 5000);
    QVERIFY2(reply->ok(), qPrintable(reply->errorText()));
}

// Closed half-way, the sweep stops within a probe and nothing is chosen;
// the line is free for the link again.
void TstSysCfg::closingFindDrivesStopsTheSweep()
{
    copyDemo();
    DriveSimProcess drive({"--link", "ttySIM0"}, QStringLiteral("KT100.cfg"));
    QVERIFY2(drive.start(), qPrintable(drive.errors()));
    SysCfg dialog(m_dis, *m_series);
    dialog.show();
    QElapsedTimer closing;
    // As in the sweep test above, this lambda runs inside the modal sweep the click below opens.
    QTimer::singleShot(0, [&] {
        auto *scan = dialog.findChild<QDialog *>(QStringLiteral("FindDrives"));
        QVERIFY(scan);
        auto *progress = scan->findChild<QProgressBar *>("pbScan");
        scan->findChild<QPushButton *>("pBStart")->click();
        // Some probes in, far from the end of all stations at every rate.
        QTRY_VERIFY_WITH_TIMEOUT(progress->value() >= 3, 20000);
        // Some probes are done, but the sweep must not have reached its end.
        QVERIFY(progress->value() < progress->maximum());
        closing.start();
        scan->close();
    });
    child<QPushButton>(dialog, "pBFindDrives")->click();
    QVERIFY(closing.isValid());
    // The click must return within 3 s of the close.
    QVERIFY2(closing.elapsed() < 3000, qPrintable(QString::number(closing.elapsed())));
    // Nothing was chosen, the station is still the default 5, and OK still connects on the line
    // the sweep used.
    QCOMPARE(child<QSpinBox>(dialog, "sBNodeId")->value(), 5);
    QVERIFY(pressOk(dialog));
}

void TstSysCfg::modbusTcpConnects()
{
    copyDemo();
    // The port depends on the process id, 20000 to 39999: pid 12345 gives 32345, so runs with
    // different ids seldom take the same port.
    const int port = 20000 + int(QCoreApplication::applicationPid() % 20000);
    DriveSimProcess drive({"--tcp", QString::number(port)}, QStringLiteral("KT100.cfg"));
    QVERIFY2(drive.start(), qPrintable(drive.errors()));
    SysCfg dialog(m_dis, *m_series);
    dialog.show();
    auto *protocol = child<QComboBox>(dialog, "cBProtocal");
    // Modbus-TCP hides the serial port box and the sweep button and shows host and TCP port
    // fields.
    protocol->setCurrentIndex(SysCfg::ModbusTcpItem);
    QCOMPARE(protocol->currentText(), QStringLiteral("Modbus-TCP"));
    QVERIFY(!child<QComboBox>(dialog, "cBPortName")->isVisible());
    QVERIFY(!child<QPushButton>(dialog, "pBFindDrives")->isVisible());
    // The TCP port starts at 502, the standard Modbus-TCP port.
    QCOMPARE(child<QSpinBox>(dialog, "sBTcpPort")->value(), 502);
    // No host, no OK.
    QVERIFY(!child<QPushButton>(dialog, "pBOK")->isEnabled());
    child<QLineEdit>(dialog, "leHost")->setText("127.0.0.1");
    child<QSpinBox>(dialog, "sBTcpPort")->setValue(port);
    if (!qEnvironmentVariableIsEmpty("KT_SCREENSHOT_DIR"))
        dialog.grab().save(qEnvironmentVariable("KT_SCREENSHOT_DIR") + "/syscfg-tcp.png");
    QVERIFY(pressOk(dialog));
    QVERIFY(!dialog.isVisible());
    QVERIFY(m_dis.IsModbusTcp());
    QScopedPointer<ParamReply> reply(m_dis.read(1, 3, 1));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 5000);
    QVERIFY2(reply->ok(), qPrintable(reply->errorText()));
    // The simulated drive serves 1520 at (1, 3) from KT100.cfg.
    QCOMPARE(reply->values(), QVector<quint32>{1520});
    QVERIFY2(m_dis.LinkStatusText().startsWith(QStringLiteral("Modbus-TCP 127.0.0.1:%1, unit 5: connected").arg(port)),
             qPrintable(m_dis.LinkStatusText()));

    // The next start shows the TCP choices applied, and they connect again.
    m_dis.Shutdown();
    SysCfg again(m_dis, *m_series);
    again.show();
    QCOMPARE(child<QComboBox>(again, "cBProtocal")->currentText(), QStringLiteral("Modbus-TCP"));
    QVERIFY(child<QLineEdit>(again, "leHost")->isVisible());
    QVERIFY(!child<QComboBox>(again, "cBPortName")->isVisible());
    QCOMPARE(child<QLineEdit>(again, "leHost")->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(child<QSpinBox>(again, "sBTcpPort")->value(), port);
    if (!qEnvironmentVariableIsEmpty("KT_SCREENSHOT_DIR"))
        again.grab().save(qEnvironmentVariable("KT_SCREENSHOT_DIR") + "/syscfg-tcp-again.png");
    // OK with the restored choices opens a TCP link again.
    QVERIFY(pressOk(again));
    QVERIFY(m_dis.IsModbusTcp());
}

QTEST_MAIN(TstSysCfg)
#include "tst_syscfg.moc"
