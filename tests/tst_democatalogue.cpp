/*
 * Loads the shipped demo settings and every series they list, and checks each against what the
 * windows built on them rely on. initTestCase reads the [INV_Series] list from SysCfg.cfg once.
 * Before every test, init copies each series' .cfg into a fresh TestDir, and tableAddress reads
 * those copies, while section always reads straight from KT_DEMO_DIR. The data-driven tests get
 * one row per series from addSeriesColumn, so m_series must be filled before any _data function
 * runs.
 */
#include "catalogue.h"
#include "notice.h"
#include "testdir.h"

#include <QRegularExpression>
#include <QtTest>

// The demo working directory: its SysCfg.cfg and every series it offers must
// load without a notice, and every parameter must show in its form.  Guards
// against a hand edit of the demo files breaking the demo.
class TstDemoCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void settingsFile();
    void seriesLoadsQuietly_data();
    void seriesLoadsQuietly();
    void groupsAreShownAsTheChooserExpects_data();
    void groupsAreShownAsTheChooserExpects();
    void everyParameterFormats_data();
    void everyParameterFormats();
    void tableAddress();
    void monitoringIsReadOnly();

private:
    static QStringList section(const QString &file, const QString &name);
    void addSeriesColumn();
    QStringList m_series;
    TestDir *m_dir = nullptr;
};

// Reads the items of one bracketed section from the demo file itself, not from the test copy. The
// stream must be bound to the open file before LoadStringList reads it. A file that cannot be
// opened gives an empty list, and the callers' isEmpty checks catch that.
QStringList TstDemoCatalogue::section(const QString &file, const QString &name)
{
    QFile f(QStringLiteral(KT_DEMO_DIR "/") + file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in;
    basefun::BindConfigStream(f, in);
    basefun reader;
    QStringList items;
    reader.LoadStringList(in, name, items);
    return items;
}

void TstDemoCatalogue::initTestCase()
{
    // Every later test walks this list, and the _data functions build their rows from it. An empty
    // list would leave them with nothing to check.
    m_series = section(QStringLiteral("SysCfg.cfg"), QStringLiteral("[INV_Series]"));
    QVERIFY(!m_series.isEmpty());
}

void TstDemoCatalogue::init()
{
    // m_dir is a raw pointer that cleanup deletes. Each copy is checked on its own and names its
    // file when it fails.
    m_dir = new TestDir;
    for (const QString &series : qAsConst(m_series)) {
        const QString name = series + QStringLiteral(".cfg");
        QVERIFY2(QFile::copy(QStringLiteral(KT_DEMO_DIR "/") + name, m_dir->file(name)), qPrintable(name));
    }
}

void TstDemoCatalogue::cleanup()
{
    delete m_dir;
}

void TstDemoCatalogue::addSeriesColumn()
{
    QTest::addColumn<QString>("series");
    // Rows are named after their series, so a failure names the series.
    for (const QString &series : qAsConst(m_series))
        QTest::newRow(qPrintable(series)) << series;
}

void TstDemoCatalogue::settingsFile()
{
    Notice::Recorder notices;
    const QString cfg = QStringLiteral("SysCfg.cfg");
    // A trailing comma before "}" would add an empty choice to a box.
    for (const char *name : {"[ComMode]", "[INV_Series]", "[Rs485BandRate]", "[CanBandRate]", "[Rs485DataFormate]",
                             "[Rs485Port]"}) {
        const QStringList items = section(cfg, QLatin1String(name));
        QVERIFY2(!items.isEmpty(), name);
        QVERIFY2(!items.contains(QString()), name);
    }
    QVERIFY(notices.messages().isEmpty());

    QCOMPARE(section(cfg, "[ComMode]").first(), QStringLiteral("RS485"));

    // The dialog selects the fourth rate and the second port for a serial link.
    const QStringList rates = section(cfg, "[Rs485BandRate]");
    QVERIFY(rates.size() >= 4);
    // at(3) is the fourth rate, and only 19200 or 9600 is accepted there.
    QVERIFY(rates.at(3) == "19200" || rates.at(3) == "9600");
    for (const QString &rate : rates) {
        bool ok = false;
        QVERIFY2(rate.toInt(&ok) > 0 && ok, qPrintable(rate));
    }
    const QStringList ports = section(cfg, "[Rs485Port]");
    QVERIFY(ports.size() >= 2);
    QCOMPARE(ports.at(0), QStringLiteral("COM1"));
    QCOMPARE(ports.at(1), QStringLiteral("ttySIM0"));

    for (const QString &format : section(cfg, "[Rs485DataFormate]")) {
        // A data format has four fields separated by '-'. Fields 1 to 3 must be data bits 5 to 8,
        // stop bits 1 or 2, and a parity starting with N, E or O. Field 0 is not checked:
        // "a-8-1-N" passes.
        const QStringList fields = format.split(QLatin1Char('-'));
        QCOMPARE(fields.size(), 4);
        QVERIFY2(fields.at(1).toInt() >= 5 && fields.at(1).toInt() <= 8, qPrintable(format));
        QVERIFY2(fields.at(2) == "1" || fields.at(2) == "2", qPrintable(format));
        QVERIFY2(QStringLiteral("NEO").contains(fields.at(3).left(1)), qPrintable(format));
    }
    QVERIFY(section(cfg, "[CanBandRate]").contains(QStringLiteral("250K")));
}

void TstDemoCatalogue::seriesLoadsQuietly_data()
{
    addSeriesColumn();
}

void TstDemoCatalogue::seriesLoadsQuietly()
{
    QFETCH(QString, series);
    Notice::Recorder notices;
    Catalogue cat;
    QVERIFY(cat.LoadCfgFile(series));
    // Loading quietly means both no notice box and no parser line in the run log.
    QVERIFY(notices.messages().isEmpty());
    for (const QString &line : TestDir::logTexts())
        QVERIFY2(!line.startsWith(QLatin1String("ParseCfgFile:")), qPrintable(line));

    // The parameter window keeps 1000 values, one per row.
    QVERIFY(cat.GetTotalFunc() >= 80);
    QVERIFY(cat.GetTotalFunc() < 1000);
    // The name, attribute and original-value lists run in parallel, one entry per function row, so
    // a row index means the same parameter in each.
    QCOMPARE(cat.LFuncCodeName.size(), cat.GetTotalFunc());
    QCOMPARE(cat.VParaAttribute.size(), cat.GetTotalFunc());
    QCOMPARE(cat.VOrgValue.size(), cat.GetTotalFunc());
}

void TstDemoCatalogue::groupsAreShownAsTheChooserExpects_data()
{
    addSeriesColumn();
}

// The scope's chooser reads the group number from characters 1 and 2 of the
// name and lists indexes 0 to 98; the register map holds groups 0 to 99.
void TstDemoCatalogue::groupsAreShownAsTheChooserExpects()
{
    QFETCH(QString, series);
    Catalogue cat;
    QVERIFY(cat.LoadCfgFile(series));

    // A group name is a letter, two digits, a space and more text, and the digits must equal the
    // group number: group 7 needs a name such as "U07 ...".
    const QRegularExpression namePattern(QStringLiteral("^[A-Za-z](\\d\\d) \\S"));
    QStringList expected;
    int hidden = 0;
    // The loop takes VNumFunc.first() as the highest group position and visits every position up
    // to it, inclusive.
    for (int p = 0; p <= int(cat.VNumFunc.first()); ++p) {
        const int group = int(cat.VNumGroup.at(p));
        QVERIFY(group < 100);
        QCOMPARE(cat.GetGroupOffset(group), p);   // no group number twice
        QVERIFY(cat.GetGroupFuncNum(group) <= 99);
        const QString name = cat.LGroupName.at(p);
        const auto match = namePattern.match(name);
        QVERIFY2(match.hasMatch(), qPrintable(name));
        QCOMPARE(match.captured(1).toInt(), group);
        // Every parameter index of the group needs a non-blank name.
        for (int index = 0; index < cat.GetGroupFuncNum(group); ++index)
            QVERIFY2(!cat.GetParaName(group, index).trimmed().isEmpty(), qPrintable(name));
        if (cat.IsGroupDisplayed(group))
            expected << name;
        else
            ++hidden;
    }
    // Displayed names are expected in order of the number at characters 1 and 2, whatever their
    // order in the file, with hidden groups left out.
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        return a.mid(1, 2).toInt() < b.mid(1, 2).toInt();
    });
    QVERIFY(expected.size() >= 6);
    // At least one group must be hidden, so the filter in GetDisGroupNames is really tried.
    QVERIFY(hidden >= 1);
    QCOMPARE(cat.GetDisGroupNames(), expected);
}

void TstDemoCatalogue::everyParameterFormats_data()
{
    addSeriesColumn();
}

// Every default shows without a "No define" text; every option of a list
// is found by its own key (keys are looked up by first occurrence); the edit
// dialog offers 16 bit rows and 4 digit boxes.
void TstDemoCatalogue::everyParameterFormats()
{
    QFETCH(QString, series);
    Notice::Recorder notices;
    Catalogue cat;
    QVERIFY(cat.LoadCfgFile(series));

    QSet<QString> forms, units;
    QSet<int> places;
    for (int p = 0; p <= int(cat.VNumFunc.first()); ++p) {
        const int group = int(cat.VNumGroup.at(p));
        for (int index = 0; index < cat.GetGroupFuncNum(group); ++index) {
            // row is the flat index that LFuncCodeName and the Format*List calls use. group and
            // index address the same parameter within its group.
            const int row = cat.GetParaRow(group, index);
            const QString form = cat.GetFormType(group, index);
            const QString what = QStringLiteral("%1:%2 %3").arg(group).arg(index).arg(cat.LFuncCodeName.at(row));
            const QString shown = cat.GetOrgValueText(group, index);
            forms << form;
            QVERIFY2(!shown.contains(QLatin1String("No define")), qPrintable(what));

            if (form == QLatin1String("DEC_VALUE")) {
                // All of 0 to 3 decimals and the units Hz, A, V and % must occur somewhere in the
                // series; both are checked once the loop has ended.
                const int decimals = cat.GetParaDecimals(group, index);
                QVERIFY2(decimals >= 0 && decimals <= 3, qPrintable(what));
                places << decimals;
                units << cat.GetParaUnit(group, index);
                QVERIFY2(!shown.isEmpty(), qPrintable(what));
                // The edit dialog's spin box spans -9999 to 9999 displayed units.
                QVERIFY2(std::abs(shown.toDouble()) <= 9999, qPrintable(what));
            } else if (form == QLatin1String("DEC")) {
                // A DEC list's options, asked for with 1, read "key:text" with a decimal key. Each
                // key must format back to its own option: an option "2:Text" must come back from
                // FormatDecList(row, 2) as "2:Text", with whitespace simplified.
                const QStringList options = cat.GetOptionList(group, index, 1);
                QVERIFY2(!options.isEmpty(), qPrintable(what));
                for (const QString &option : options) {
                    const quint32 key = option.section(QLatin1Char(':'), 0, 0).toUInt();
                    QCOMPARE(cat.FormatDecList(row, key), option.simplified());
                }
            } else if (form == QLatin1String("BIT")) {
                // The count of ";>" markers in the row's name is taken as its number of bits.
                const int bits = cat.LFuncCodeName.at(row).count(QLatin1String(";>"));
                QVERIFY2(bits >= 1 && bits <= 16, qPrintable(what));
                for (int bit = 0; bit < bits; ++bit) {
                    // Bits are asked for by a 1-based index. Each bit gives exactly two options,
                    // and a value with only that bit set (bit 3 gives 8) must show the second
                    // option's text.
                    const QStringList options = cat.GetOptionList(group, index, bit + 1);
                    QCOMPARE(options.size(), 2);
                    QVERIFY2(!options.at(1).isEmpty(), qPrintable(what));
                    QVERIFY(cat.FormatBitList(row, 1u << bit).contains(options.at(1).simplified()));
                }
            } else if (form == QLatin1String("HEX")) {
                const int digits = cat.LFuncCodeName.at(row).count(QLatin1String(";>"));
                QVERIFY2(digits >= 1 && digits <= 4, qPrintable(what));
                for (int digit = 0; digit < digits; ++digit) {
                    for (const QString &option : cat.GetOptionList(group, index, digit)) {
                        const quint32 key = option.section(QLatin1Char(':'), 0, 0).toUInt(nullptr, 16);
                        const QStringList lines = cat.FormatHexList(row, key << (4 * digit)).split('\n');
                        QCOMPARE(lines.at(digit), option.simplified());
                    }
                }
            } else {
                // Any other form type fails the test and names the parameter.
                QFAIL(qPrintable(what));
            }
        }
    }
    // All four form types must occur in the series, so every branch above runs.
    QCOMPARE(forms, (QSet<QString>{"DEC_VALUE", "DEC", "BIT", "HEX"}));
    QVERIFY(units.contains("Hz") && units.contains("A") && units.contains("V") && units.contains("%"));
    QCOMPARE(places, (QSet<int>{0, 1, 2, 3}));
    QVERIFY(notices.messages().isEmpty());
}

// The table window downloads the X/Y table to this register address.
void TstDemoCatalogue::tableAddress()
{
    for (const QString &series : qAsConst(m_series)) {
        QFile f(m_dir->file(series + QStringLiteral(".cfg")));
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        QTextStream in;
        basefun::BindConfigStream(f, in);
        basefun reader;
        QVector<quint32> address;
        QVERIFY(reader.LoadVectorData(in, QStringLiteral("[TableAddr]"), address));
        QCOMPARE(address.size(), 1);
        // [TableAddr] must hold exactly one value within the 16-bit register range, zero excluded.
        QVERIFY(address.first() > 0 && address.first() <= 0xFFFF);
    }
}

// The monitored values (U07) are only shown by the drive: never written.
void TstDemoCatalogue::monitoringIsReadOnly()
{
    Notice::Recorder notices;
    for (const QString &series : qAsConst(m_series)) {
        Catalogue cat;
        QVERIFY2(cat.LoadCfgFile(series), qPrintable(series));
        // The monitoring group is found among the displayed groups by its name; below it is
        // addressed by its number, 7.
        const int monitoring = cat.GetDisGroupNames().indexOf(QRegularExpression("U07 .*"));
        QVERIFY2(monitoring >= 0, qPrintable(cat.GetDisGroupNames().join(", ")));
        int readOnly = 0;
        // The count of read-only rows over the whole catalogue must equal group 7's size, and the
        // next loop checks that each of group 7's parameters is read-only. Together these mean
        // group 7 holds every read-only row and no other group holds any.
        for (int row = 0; row < cat.GetTotalFunc(); ++row)
            readOnly += cat.IsRowReadOnly(row) ? 1 : 0;
        QCOMPARE(readOnly, cat.GetGroupFuncNum(7));
        for (int index = 0; index < cat.GetGroupFuncNum(7); ++index)
            QVERIFY(cat.IsParaReadOnly(7, index));
    }
    QVERIFY(notices.messages().isEmpty());
}

QTEST_GUILESS_MAIN(TstDemoCatalogue)
#include "tst_democatalogue.moc"
