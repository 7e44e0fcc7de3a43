// The parameter window's own upload and download, unchanged, over the CAN
// link: the simulated adapter's drive serves the demo catalogue.

#include "comdis.h"
#include "comdis.h"
#include "seriescatalogue.h"
#include "mdipara.h"
#include "notice.h"
#include "simcan.h"
#include "syscfg.h"
#include "testdir.h"

#include <QComboBox>
#include <QLibrary>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

// Each test slot gets its own settings dialog and parameter window on the shared dispatcher, while
// m_held reaches past them into the simulated adapter library to read the drive's own values.
class TstParaCan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void uploadThenDownloadAndReadBack();

private:
    ComDis m_dis;
    SeriesCatalogue m_series;
    TestDir m_dir;
    // Typed from SimCan_ParameterValue's declaration, so the address resolved in initTestCase is
    // called with that signature; it stays null if resolving fails.
    decltype(&SimCan_ParameterValue) m_held = nullptr;
};

void TstParaCan::initTestCase()
{
    // Both catalogues are copied into the working directory, and the environment variable names
    // the copy the simulated drive is to serve.
    for (const char *name : {"SysCfg.cfg", "KT100.cfg"})
        QVERIFY(QFile::copy(QStringLiteral(KT_DEMO_DIR "/") + name, QLatin1String(name)));
    qputenv("DRIVESIM_CATALOGUE", "KT100.cfg");
    QLibrary library(QStringLiteral("ControlCAN"));
    // QLibrary adds the platform's prefix and suffix to the base name; on failure its errorString
    // gives the reason for the test log.
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    m_held = reinterpret_cast<decltype(m_held)>(library.resolve("SimCan_ParameterValue"));
    QVERIFY(m_held);
}

void TstParaCan::uploadThenDownloadAndReadBack()
{
    Notice::Recorder notices;
    SysCfg cfg(m_dis, m_series);
    cfg.show();
    cfg.findChild<QComboBox *>(QStringLiteral("cBProtocal"))->setCurrentIndex(SysCfg::AutoCanItem);
    QSignalSpy applied(&cfg, &SysCfg::applied);
    cfg.findChild<QPushButton *>(QStringLiteral("pBOK"))->click();
    QVERIFY(!applied.isEmpty() || applied.wait(10000));
    QVERIFY2(!cfg.isVisible(), qPrintable(m_dis.LastFailure()));
    QCOMPARE(m_dis.protocol(), int(ComDis::CanProtocol));

    MDIPara window(m_dis, m_series);
    window.InitUI();
    window.toolButton("pbReadAll")->click();
    // QTRY keeps the event loop running while it polls, which lets the upload's replies arrive,
    // for up to 60 s.
    QTRY_COMPARE_WITH_TIMEOUT(window.commState(), int(MDIPara::CommIdle), 60000);
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Upload OK"));
    // Every parameter of every shown group, not only the first of each chunk.
    const QVector<quint32> &defaults = m_series.catalogue().VOrgValue;
    int compared = 0;
    for (int group = 0; group <= 7; ++group) {
        for (int index = 0; index < m_series.catalogue().GetGroupFuncNum(group); ++index, ++compared) {
            const int row = m_series.catalogue().GetParaRow(group, index);
            // The stored value is cast to quint32 to match VOrgValue, so a negative raw value is
            // compared by its bit pattern.
            QCOMPARE(quint32(window.store().value(row)), defaults.at(row));
        }
    }
    QVERIFY(compared > 20);

    window.ShowGroupPara(5);
    window.getInputData(5, 2, 4321);
    window.toolButton("PbDownLoad")->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.commState(), int(MDIPara::CommIdle), 60000);
    // The group was read by the upload: every row is written back.
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Download OK"));
    // What the drive holds now, asked of the drive itself.
    for (int index = 0; index < m_series.catalogue().GetGroupFuncNum(5); ++index) {
        quint32 held = 0;
        // The drive itself is asked for group 5, index i; false means it could not answer for that
        // parameter.
        QVERIFY(m_held(5, quint32(index), &held));
        const int row = m_series.catalogue().GetParaRow(5, index);
        // Only index 2 carries the edit (4321); every other row of the group must still hold its
        // catalogue default.
        QCOMPARE(held, index == 2 ? 4321u : defaults.at(row));
    }
    QVERIFY(notices.messages().isEmpty());
}

QTEST_MAIN(TstParaCan)
#include "tst_paracan.moc"
