// Backup and restore against the simulated drive: a report of either layout,
// saved from what the drive held, restores every value into a drive that has
// since been changed (read back with libmodbus, past the program's link);
// "Download all changed" writes the rows of every group and reports what it
// verified; a download the drive stops answering says how far it got.

#include "demodrive.h"
#include "comdis.h"
#include "seriescatalogue.h"
#include "mdipara.h"
#include "modbuspeer.h"
#include "notice.h"

#include <QFile>
#include <QRegularExpression>
#include <QTableWidget>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <modbus.h>

class TstBackup : public QObject
{
    Q_OBJECT

private slots:
    void reportRestoresEveryValue_data();
    void reportRestoresEveryValue();
    void interruptedDownloadSaysHowFar();
    void fileEditedWithoutDrive_data();
    void fileEditedWithoutDrive();

private:
    static int address(int group, int index) { return parameterAddress(group, index); }
    // Every stored value of the displayed groups as the drive holds it,
    // read with libmodbus; empty when a read failed.
    QMap<QString, qint32> driveHolds() const;
    static bool writeDrive(int group, int index, qint32 value);
    // The monitoring group is read-only in the demo catalogue: saved, never
    // written back (its first five rows are live on the simulated drive).
    static bool readOnly(int group) { return group == 7; }

    ComDis m_dis;
    SeriesCatalogue m_series;
};

QMap<QString, qint32> TstBackup::driveHolds() const
{
    QMap<QString, qint32> held;
    for (int group = 0; group <= 7; ++group) {
        const int n = m_series.catalogue().GetGroupFuncNum(group);
        const QVector<qint32> values = readDriveValues("ttySIM0", address(group, 0), n);
        if (values.size() != n)
            return {};
        for (int index = 0; index < n; ++index) {
            if (!readOnly(group))
                held.insert(QStringLiteral("%1:%2").arg(group, 2, 10, QLatin1Char('0')).arg(index, 2, 10, QLatin1Char('0')),
                            values.at(index));
        }
    }
    return held;
}

bool TstBackup::writeDrive(int group, int index, qint32 value)
{
    return writeDriveValue("ttySIM0", address(group, index), value);
}

void TstBackup::reportRestoresEveryValue_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("parameters report") << "PbSavetoFile";
    QTest::newRow("data report") << "PbSavetoData";
}

void TstBackup::reportRestoresEveryValue()
{
    QFETCH(QString, button);
    DemoDrive demo(m_dis, m_series);
    QVERIFY(demo.connect());
    Notice::Recorder notices;
    MDIPara window(m_dis, m_series);
    window.InitUI();
    const QString name = QDir::current().filePath("backup.txt");
    window.setFileNameAsker([&name](bool, const QString &) { return name; });

    // Bit fields at 0, which show as an empty text, and a negative value.
    QVERIFY(writeDrive(4, 11, 0));
    QVERIFY(writeDrive(7, 12, 0));
    QVERIFY(writeDrive(0, 6, -30));
    QCOMPARE(m_series.catalogue().FormatValue(m_series.catalogue().GetParaRow(4, 11), 0), QString());
    const QMap<QString, qint32> saved = driveHolds();
    QVERIFY(!saved.isEmpty());

    window.toolButton("pbReadAll")->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.commState(), int(MDIPara::CommIdle), 60000);
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Upload OK"));
    window.toolButton(button)->click();
    QCOMPARE(notices.messages().size(), 1);
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(file.readAll());
    // A bit field at 0 shows nothing; its raw value is saved instead.
    QVERIFY(text.contains(button == "PbSavetoFile" ? "F04:11.Masked faults       (raw 0),  \n" : "F04:11.Masked faults  0\n"));
    file.close();
    // Another drive's calibration in the factory group, which the window
    // does not show (the upload left it out of the file).
    const int calibration = address(8, 3);
    const QVector<qint32> factory = readDriveValues("ttySIM0", calibration, 1);
    QCOMPARE(factory.size(), 1);
    QString other = text;
    if (button == "PbSavetoFile")
        other.replace(QRegularExpression("(F08:03\\.Current calibration  \\S+     ),"),
                      QStringLiteral("\\1%1,").arg(factory.first() / 10.0 - 1, 0, 'f', 1));
    else
        other.replace("F08:03.Current calibration  \n", QStringLiteral("F08:03.Current calibration  %1\n").arg(factory.first() - 10));
    QVERIFY(other != text);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate));
    file.write(other.toUtf8());
    file.close();

    // The drive changes every value after the backup; the window learns them.
    for (auto it = saved.cbegin(); it != saved.cend(); ++it)
        QVERIFY(writeDrive(it.key().left(2).toInt(), it.key().mid(3).toInt(), it.key() == "04:11" ? 6 : it.value() + 1));
    QCOMPARE(driveHolds().value("04:11"), 6);
    window.toolButton("pbReadAll")->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.commState(), int(MDIPara::CommIdle), 60000);

    notices.clear();
    window.toolButton("PbOpenFile")->click();
    QCOMPARE(notices.messages().size(), 1);
    QVERIFY2(notices.messages().at(0).title == QStringLiteral("Yes"), qPrintable(notices.messages().at(0).text));
    // Every changed row waits, and every group holding one is marked; the
    // read-only group has none.
    QCOMPARE(window.store().unwrittenCount(), saved.size());
    QTreeWidget *tree = window.groupTree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        QVERIFY2(tree->topLevelItem(i)->icon(0).isNull() == tree->topLevelItem(i)->text(0).startsWith("U07"),
                 qPrintable(tree->topLevelItem(i)->text(0)));

    notices.clear();
    window.toolButton("PbDownLoadAll")->click();
    QCOMPARE(window.commState(), int(MDIPara::CommDownloadAll));
    QTRY_COMPARE_WITH_TIMEOUT(window.commState(), int(MDIPara::CommIdle), 120000);
    QCOMPARE(driveHolds(), saved);
    QCOMPARE(readDriveValues("ttySIM0", calibration, 1), factory);

    // Nothing was offered that the drive could refuse.
    QCOMPARE(notices.messages().size(), 1);
    const QString report = notices.messages().at(0).text;
    QCOMPARE(report, QStringLiteral("Download of all changed rows: %1 of %1 written and read back").arg(saved.size()));
    for (auto it = saved.cbegin(); it != saved.cend(); ++it)
        QVERIFY(!window.store().unwritten(m_series.catalogue().GetParaRow(it.key().left(2).toInt(), it.key().mid(3).toInt())));
    for (int i = 0; i + 1 < tree->topLevelItemCount(); ++i)
        QVERIFY2(tree->topLevelItem(i)->icon(0).isNull(), qPrintable(tree->topLevelItem(i)->text(0)));
}

void TstBackup::interruptedDownloadSaysHowFar()
{
    DemoDrive demo(m_dis, m_series);
    // A slow drive, so that the download is under way when it goes.
    QVERIFY(demo.connect({"--fault", "delay:40"}));
    Notice::Recorder notices;
    MDIPara window(m_dis, m_series);
    window.InitUI();
    const int n = m_series.catalogue().GetGroupFuncNum(0);
    for (int index = 0; index < n; ++index)
        window.getInputData(0, uint(index), uint(index + 1));
    QCOMPARE(window.store().unwrittenCount(), n);

    window.toolButton("PbDownLoadAll")->click();
    QTRY_VERIFY_WITH_TIMEOUT(window.progressBar()->value() >= 4, 20000);
    QCOMPARE(demo.drive->stop(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(window.commState(), int(MDIPara::CommIdle), 60000);

    // The rows written are no longer marked; those not written are named
    // and stay marked.
    const int written = n - window.store().unwrittenCount();
    QVERIFY2(written >= 3 && written < n, qPrintable(QString::number(written)));
    QStringList notWritten;
    for (int index = 0; index < n; ++index) {
        if (window.store().unwritten(m_series.catalogue().GetParaRow(0, index)))
            notWritten << QStringLiteral("00:%1").arg(index, 2, 10, QLatin1Char('0'));
    }
    QCOMPARE(notWritten.size(), n - written);
    QCOMPARE(notWritten.last(), QStringLiteral("00:%1").arg(n - 1));
    const QString status = window.statusBar()->currentMessage();
    QVERIFY2(status.startsWith(QStringLiteral("Download interrupted: %1 of %2 row(s) written; not written: %3 (")
                                   .arg(written)
                                   .arg(n)
                                   .arg(notWritten.join(", "))),
             qPrintable(status));
    QCOMPARE(notices.messages().size(), 1);
    QCOMPARE(notices.messages().at(0).text, status);
    QVERIFY(TestDir::logTexts().contains(QStringLiteral("Download: ") + status));
}

void TstBackup::fileEditedWithoutDrive_data()
{
    QTest::addColumn<bool>("linkFails");
    QTest::newRow("no link") << false;
    QTest::newRow("link failing") << true;
}

// A parameter set prepared at the desk: a report opened with no drive is
// shown, compared with the defaults, edited and saved in either layout.
void TstBackup::fileEditedWithoutDrive()
{
    QFETCH(bool, linkFails);
    DemoDrive demo(m_dis, m_series);
    if (linkFails) {
        QVERIFY(demo.connect());
        QCOMPARE(demo.drive->stop(), 0);
    } else {
        QVERIFY(demo.loadCatalogue());
    }
    const Catalogue &cat = m_series.catalogue();
    // The prepared file: the defaults, with a frequency and a bit field
    // changed.
    ParaStore prepared;
    prepared.reset(cat.GetTotalFunc());
    for (int row = 0; row < cat.GetTotalFunc(); ++row)
        prepared.set(row, qint32(cat.VOrgValue.at(row)), ParaStore::Origin::File);
    const int f0003 = cat.FindParaRow(0, 3);
    const int f0411 = cat.FindParaRow(4, 11);
    QVERIFY(cat.VOrgValue.at(f0003) != 4500);
    prepared.set(f0003, 4500, ParaStore::Origin::File);
    prepared.set(f0411, cat.VOrgValue.at(f0411) == 0 ? 6 : 0, ParaStore::Origin::File);
    QString writeError;
    QVERIFY2(ParaFile::Write(ParaFile::DataLayout, cat, prepared, "prepared.txt", &writeError) == ParaFile::WriteResult::Written,
             qPrintable(writeError));

    Notice::Recorder notices;
    MDIPara window(m_dis, m_series);
    window.InitUI();
    QString answer = QDir::current().filePath("prepared.txt");
    window.setFileNameAsker([&answer](bool, const QString &) { return answer; });
    window.toolButton("PbOpenFile")->click();
    QCOMPARE(notices.messages().size(), 1);
    QCOMPARE(notices.messages().at(0).title, QStringLiteral("Yes"));
    // All but the monitoring (read-only) and factory (not shown) groups.
    const int writable = cat.GetTotalFunc() - cat.GetGroupFuncNum(7) - cat.GetGroupFuncNum(8);
    QCOMPARE(notices.messages().at(0).text,
             QStringLiteral("Load %1 para from %2\n\n%3 value(s) of groups not shown were not taken\n"
                            "%4 value(s) of read-only rows were not taken")
                 .arg(writable)
                 .arg(answer)
                 .arg(cat.GetGroupFuncNum(8))
                 .arg(cat.GetGroupFuncNum(7)));
    QCOMPARE(window.store().unwrittenCount(), writable);

    // Shown, and told apart from the defaults.
    QVERIFY(window.ShowGroupPara(0));
    QTableWidget *table = window.table();
    QCOMPARE(table->item(3, MDIPara::ColMemory)->text(), cat.FormatValue(f0003, 4500));
    QCOMPARE(table->item(3, MDIPara::ColMemory)->background().color(), QColor(Qt::lightGray));
    QCOMPARE(table->item(2, MDIPara::ColMemory)->text(), table->item(2, MDIPara::ColDefault)->text());
    QCOMPARE(table->item(2, MDIPara::ColMemory)->background().color(), QColor(Qt::white));

    // Edited at the desk, then saved in both layouts; each reads back whole.
    window.getInputData(0, 3, 4000);
    QCOMPARE(window.store().value(f0003), 4000);
    for (const char *button : {"PbSavetoFile", "PbSavetoData"}) {
        answer = QDir::current().filePath(QStringLiteral("desk_%1.txt").arg(button));
        notices.clear();
        window.toolButton(button)->click();
        QCOMPARE(notices.messages().size(), 1);
        QVERIFY2(notices.messages().at(0).title == QStringLiteral("Yes"), qPrintable(notices.messages().at(0).text));
        QVector<ParaFile::Value> values;
        QString error;
        QVERIFY2(ParaFile::Read(cat, answer, &values, &error), qPrintable(error));
        // The rows not taken were never known here: saved without a value.
        QCOMPARE(values.size(), writable);
        for (const ParaFile::Value &v : values) {
            const qint32 expected = v.row == f0003 ? 4000 : prepared.value(v.row);
            QVERIFY2(v.value == expected, qPrintable(QStringLiteral("%1 in %2: %3, not %4").arg(v.row).arg(button).arg(v.value).arg(expected)));
        }
    }
    // Nothing was sent: the rows still wait for a drive.
    QCOMPARE(window.store().unwrittenCount(), writable);
    QCOMPARE(window.commState(), int(MDIPara::CommIdle));
}

QTEST_MAIN(TstBackup)
#include "tst_backup.moc"
