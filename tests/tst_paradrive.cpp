// The parameter window's values belong to one series and one drive.  Two
// simulated drives answer on two links, as stations 1 and 2, each holding a
// Max frequency of its own; the settings dialog moves the window between
// them.  What reached a drive is read back past the program with libmodbus.

#include "comdis.h"
#include "drivesimprocess.h"
#include "mdipara.h"
#include "modbuspeer.h"
#include "notice.h"
#include "paracompare.h"
#include "seriescatalogue.h"
#include "syscfg.h"
#include "testdir.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Raw values: 43.21 Hz and 45.67 Hz.
constexpr qint32 MaxFrequency1 = 4321;
constexpr qint32 MaxFrequency2 = 4567;
// Accel time 1 (00:09) holds 10.0 s on both drives; the edit is 33.3 s.
constexpr qint32 AccelDefault = 100;
constexpr qint32 AccelEdited = 333;

modbus_t *peer(const char *link)
{
    return modbus_new_rtu(link, 19200, 'N', 8, 1);
}

} // namespace

class TstParaDrive : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void anotherStationShowsNoValueOfTheFirst();
    void discardedEditNeverReachesTheDrive();

private:
    // Chooses port, station and series in the dialog and presses OK; true
    // once the dialog has applied them.
    bool apply(const QString &port, int station, const QString &series = QStringLiteral("KT100"));
    bool upload();
    int rowOf(int group, int index) const { return m_series->catalogue().FindParaRow(group, index); }
    QString memoryText(int tableRow) const { return m_para->table()->item(tableRow, MDIPara::ColMemory)->text(); }
    int knownRows() const;

    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<DriveSimProcess> m_drive1;
    std::unique_ptr<DriveSimProcess> m_drive2;
    std::unique_ptr<ComDis> m_dis;
    std::unique_ptr<SeriesCatalogue> m_series;
    std::unique_ptr<SysCfg> m_cfg;
    std::unique_ptr<MDIPara> m_para;
};

void TstParaDrive::init()
{
    m_dir.reset(new TestDir);
    // KT200 is read with a catalogue of its own (here a copy of KT100's).
    QFile settings(QStringLiteral(KT_DEMO_DIR "/SysCfg.cfg"));
    QVERIFY(settings.open(QIODevice::ReadOnly | QIODevice::Text));
    QByteArray text = settings.readAll();
    text.replace("{KT100}", "{KT100,KT200}").replace("ttySIM0\n", "ttySIM0,\nttyDRV1,\nttyDRV2\n");
    QFile out("SysCfg.cfg");
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Text));
    QVERIFY(out.write(text) == text.size());
    out.close();
    QVERIFY(QFile::copy(QStringLiteral(KT_DEMO_DIR "/KT100.cfg"), "KT100.cfg"));
    QVERIFY(QFile::copy(QStringLiteral(KT_DEMO_DIR "/KT100.cfg"), "KT200.cfg"));

    m_drive1.reset(new DriveSimProcess({"--link", "ttyDRV1", "--slave", "1"}, "KT100.cfg"));
    m_drive2.reset(new DriveSimProcess({"--link", "ttyDRV2", "--slave", "2"}, "KT100.cfg"));
    QVERIFY2(m_drive1->start(), qPrintable(m_drive1->errors()));
    QVERIFY2(m_drive2->start(), qPrintable(m_drive2->errors()));
    QVERIFY(writePeerValue(peer("ttyDRV1"), 1, parameterAddress(0, 3), MaxFrequency1));
    QVERIFY(writePeerValue(peer("ttyDRV2"), 2, parameterAddress(0, 3), MaxFrequency2));

    m_dis.reset(new ComDis);
    QVERIFY(m_dis->serialWorker().SetSamplingTime(10));
    m_series.reset(new SeriesCatalogue);
    m_cfg.reset(new SysCfg(*m_dis, *m_series));
    m_para.reset(new MDIPara(*m_dis, *m_series));
    // As the main window wires them.
    MDIPara *para = m_para.get();
    m_cfg->beforeDriveChange = [para](const QString &series, const QString &drive) {
        return para->confirmDriveChange(series, drive);
    };
}

void TstParaDrive::cleanup()
{
    m_para.reset();
    m_cfg.reset();
    m_series.reset();
    m_dis.reset();
    m_drive1.reset();
    m_drive2.reset();
    m_dir.reset();
}

bool TstParaDrive::apply(const QString &port, int station, const QString &series)
{
    auto *ports = m_cfg->findChild<QComboBox *>("cBPortName");
    auto *serias = m_cfg->findChild<QComboBox *>("cBSerias");
    if (ports->findText(port) < 0 || serias->findText(series) < 0)
        return false;
    ports->setCurrentIndex(ports->findText(port));
    serias->setCurrentIndex(serias->findText(series));
    m_cfg->findChild<QSpinBox *>("sBNodeId")->setValue(station);
    m_cfg->show();
    QSignalSpy applied(m_cfg.get(), &SysCfg::applied);
    m_cfg->findChild<QPushButton *>("pBOK")->click();
    if (applied.isEmpty() && !applied.wait(10000))
        return false;
    return applied.first().first().toBool();
}

bool TstParaDrive::upload()
{
    m_para->toolButton("pbReadAll")->click();
    QElapsedTimer clock;
    clock.start();
    while (m_para->commState() != MDIPara::CommIdle && clock.elapsed() < 60000)
        QTest::qWait(20);
    return m_para->statusBar()->currentMessage() == QStringLiteral("Upload OK");
}

int TstParaDrive::knownRows() const
{
    int known = 0;
    for (int row = 0; row < m_para->store().size(); ++row)
        known += m_para->store().known(row) ? 1 : 0;
    return known;
}

// Upload at station 1, then Settings -> station 2 -> OK: the window said
// "Upload OK" and showed station 1's values, and "Save data file" wrote them
// while the status bar said station 2.
void TstParaDrive::anotherStationShowsNoValueOfTheFirst()
{
    Notice::Recorder notices(Notice::Discard);
    QVERIFY(apply("ttyDRV1", 1));
    m_para->InitUI();
    QVERIFY(m_para->ShowGroupPara(0));
    QVERIFY(upload());
    QCOMPARE(m_para->store().value(rowOf(0, 3)), MaxFrequency1);
    QCOMPARE(memoryText(3), QStringLiteral("43.21"));
    QCOMPARE(m_para->sourceLabel()->text(), QStringLiteral("KT100 · Modbus-RTU ttyDRV1, station 1"));
    QVERIFY(m_para->windowTitle().endsWith("KT100 · Modbus-RTU ttyDRV1, station 1"));
    m_para->getInputData(0, 9, AccelEdited);
    QCOMPARE(m_para->store().unwrittenCount(), 1);

    // The station alone is another drive: asked about the edit first.
    QVERIFY(apply("ttyDRV1", 2));
    QCOMPARE(notices.messages().size(), 1);
    QVERIFY2(notices.messages().at(0).text.contains(
                 "1 row(s) are edited or loaded but not written to the drive. "
                 "Another drive (Modbus-RTU ttyDRV1, station 2) drops them."),
             qPrintable(notices.messages().at(0).text));
    QCOMPARE(knownRows(), 0);
    QCOMPARE(m_para->store().unwrittenCount(), 0);
    for (int row = 0; row < m_para->table()->rowCount(); ++row)
        QCOMPARE(memoryText(row), QString());
    QVERIFY(m_para->statusBar()->currentMessage() != QStringLiteral("Upload OK"));
    QCOMPARE(m_para->sourceLabel()->text(), QStringLiteral("KT100 · Modbus-RTU ttyDRV1, station 2"));
    QVERIFY(m_para->windowTitle().endsWith("KT100 · Modbus-RTU ttyDRV1, station 2"));
    QVERIFY(m_para->SaveReport(ParaFile::DataLayout, "station2.txt"));
    QFile saved("station2.txt");
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(!saved.readAll().contains(QByteArray::number(MaxFrequency1)));

    // Station 2 on its own link: its values, none of the first drive's.
    QVERIFY(apply("ttyDRV2", 2));
    QCOMPARE(notices.messages().size(), 1);
    QVERIFY(upload());
    QCOMPARE(m_para->store().value(rowOf(0, 3)), MaxFrequency2);
    QCOMPARE(memoryText(3), QStringLiteral("45.67"));
    QCOMPARE(m_para->store().value(rowOf(0, 9)), AccelDefault);

    // The discarded edit reached neither drive.
    m_dis->Shutdown();
    QCOMPARE(readPeerValues(peer("ttyDRV1"), 1, parameterAddress(0, 9), 1), QVector<qint32>{AccelDefault});
    QCOMPARE(readPeerValues(peer("ttyDRV2"), 2, parameterAddress(0, 9), 1), QVector<qint32>{AccelDefault});
}

// Edit 00:09 to 33.3, switch the series KT100 -> KT200, choose Discard: the
// row stayed marked, the values were shown under the new series, and
// "Download all changed" wrote the discarded 33.3.
void TstParaDrive::discardedEditNeverReachesTheDrive()
{
    QVERIFY(apply("ttyDRV1", 1));
    m_para->InitUI();
    QVERIFY(upload());
    m_para->getInputData(0, 9, AccelEdited);
    QVERIFY(m_para->ShowGroupPara(0));
    QCOMPARE(memoryText(9), QStringLiteral("33.3"));
    // A comparison made under KT100 is not left to be taken under KT200.
    m_para->compareWindow()->show();
    {
        Notice::Recorder discard(Notice::Discard);
        QVERIFY(apply("ttyDRV1", 1, "KT200"));
        QCOMPARE(discard.messages().size(), 1);
        QVERIFY(discard.messages().at(0).text.contains("Loading the series KT200 drops them."));
    }
    QCOMPARE(m_series->series(), QStringLiteral("KT200"));
    QCOMPARE(m_para->store().unwrittenCount(), 0);
    // Nothing read under KT100 is shown under KT200.
    QCOMPARE(knownRows(), 0);
    QVERIFY(m_para->compareWindow()->isHidden());
    QVERIFY(m_para->ShowGroupPara(0));
    QCOMPARE(memoryText(9), QString());
    QCOMPARE(m_para->sourceLabel()->text(), QStringLiteral("KT200 · Modbus-RTU ttyDRV1, station 1"));
    {
        Notice::Recorder none;
        m_para->toolButton("PbDownLoadAll")->click();
        QCOMPARE(none.messages().size(), 1);
        QCOMPARE(none.messages().at(0).text, QStringLiteral("No row waits for a download"));
    }
    QCOMPARE(m_para->commState(), int(MDIPara::CommIdle));
    m_dis->Shutdown();
    QCOMPARE(readPeerValues(peer("ttyDRV1"), 1, parameterAddress(0, 9), 1), QVector<qint32>{AccelDefault});
}

QTEST_MAIN(TstParaDrive)
#include "tst_paradrive.moc"
