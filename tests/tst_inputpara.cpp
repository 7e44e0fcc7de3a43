// The edit dialog for each value form, on a catalogue of one group.

#include "catalogue.h"
#include "inputpara.h"
#include "notice.h"
#include "testdir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// One InputPara dialog, built once over a catalogue written at the start, is driven through every
// value form. Each test calls ShowPara and then reads or sets widgets by object name or through
// the dialog's accessors, so a renamed widget in the dialog breaks these tests.
class TstInputPara : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void hexDigitsRoundTrip_data();
    void hexDigitsRoundTrip();
    void decSelectsItemByItsOwnKey_data();
    void decSelectsItemByItsOwnKey();
    void bitRowsStayOpposite();
    void decValueScales_data();
    void decValueScales();
    void showsCodeDefaultAndUnit();
    void defaultShownWholeAboveTheForm_data();
    void defaultShownWholeAboveTheForm();
    void enumerationIsOneChoice();
    void unknownFormSendsZero();
    void closeEmitsNothing();

private:
    void pressOk();
    // Written only by pressOk, so a test reads the value sent by its own last OK.
    uint m_sent = 0;
    std::unique_ptr<TestDir> m_dir;
    std::unique_ptr<Notice::Recorder> m_notices;
    Catalogue m_catalogue;
    // Shared by every test, in declaration order, so a test sees the sizes and choices the
    // previous one left. defaultShownWholeAboveTheForm depends on that.
    std::unique_ptr<InputPara> m_dialog;
};

void TstInputPara::initTestCase()
{
    // Made before the catalogue file, which is written under a relative name and loaded by its
    // base name "EDIT" without the .cfg extension.
    m_dir.reset(new TestDir);
    m_notices.reset(new Notice::Recorder);
    QFile catalogue("EDIT.cfg");
    QVERIFY(catalogue.open(QIODevice::WriteOnly | QIODevice::Text));
    // Group 2: 0 HEX, 1 DEC, 2 BIT, 3 DEC_VALUE with 1 decimal, 4 with 2 (Hz),
    // 5 without decimals, 6 BIT of eight named bits (a long default).
    catalogue.write("[NumGroup]\n{2}\n[DisGroup]\n{1}\n[NumFunc]\n{0, 7}\n"
                    "[ParaAttribute]\n{0, 0, 0, 0x42, 0x44, 0, 0}\n[OrgValue]\n{0, 0, 0, 0, 5000, 1024, 0}\n"
                    "[FuncCodeName]\n{Mode<0:A0;1:A1;2:A2;3:A3;b:Ab;><0:B0;1:B1;2:B2;3:B3;><0:C0;1:C1;2:C2;3:C3;>"
                    "<0:D0;1:D1;2:D2;3:D3;>,\n"
                    "Choice</DEC/><13:Thirteen;1:One;3:Three;>,\n"
                    "Flags</BIT/><Off;On;><Clear;Set;>,\n"
                    "Speed,\nRamp,\nPulses,\n"
                    "Levels</BIT/><DI1 active high;DI1 active low;><DI2 active high;DI2 active low;>"
                    "<DI3 active high;DI3 active low;><DI4 active high;DI4 active low;>"
                    "<DI5 active high;DI5 active low;><DI6 active high;DI6 active low;>"
                    "<DI7 active high;DI7 active low;><DI8 active high;DI8 active low;>\n}\n[GroupName]\n{F02 Edit}\n");
    catalogue.close();
    QVERIFY(m_catalogue.LoadCfgFile(QStringLiteral("EDIT")));
    // These two form types are checked here, so a catalogue that fails to parse fails in set-up
    // rather than in every later test.
    QCOMPARE(m_catalogue.GetFormType(2, 0), QStringLiteral("HEX"));
    QCOMPARE(m_catalogue.GetFormType(2, 2), QStringLiteral("BIT"));
    // Needs the loaded catalogue.
    m_dialog.reset(new InputPara(m_catalogue));
}

void TstInputPara::cleanupTestCase()
{
    // The dialog goes before the recorder and the directory it was created under, the reverse of
    // set-up.
    m_dialog.reset();
    m_notices.reset();
    m_dir.reset();
}

// Presses OK; the value sent lands in m_sent (all bits set when none was).
void TstInputPara::pressOk()
{
    m_sent = 0xFFFFFFFF;
    // The spy exists before the click, so it sees an info signal emitted during the click itself.
    QSignalSpy spy(m_dialog.get(), &InputPara::info);
    m_dialog->findChild<QPushButton *>("PbOK")->click();
    QCOMPARE(spy.count(), 1);
    const QList<QVariant> args = spy.takeFirst();
    // The signal carries group, index and value, in that order. The first two must match what
    // ShowPara was given.
    QCOMPARE(args.at(0).toUInt(), m_dialog->group());
    QCOMPARE(args.at(1).toUInt(), m_dialog->index());
    QVERIFY2(!m_dialog->isVisible(), "OK hides the dialog");
    // Only reached when exactly one signal came. Otherwise the 0xFFFFFFFF set above stays.
    m_sent = args.at(2).toUInt();
}

void TstInputPara::hexDigitsRoundTrip_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<QStringList>("shown");

    // Box 0 holds the lowest hex digit. For 0x1203 that gives 3 in box 0, 0 in box 1, 2 in box 2
    // and 1 in box 3, each shown with its own digit's item text.
    QTest::newRow("0x1203") << 0x1203u << QStringList{"3:A3", "0:B0", "2:C2", "1:D1"};
    // Digit b exists only in the first digit's list, so this checks that a key that is a letter is
    // selected by key too.
    QTest::newRow("digit b") << 0x000bu << QStringList{"b:Ab", "0:B0", "0:C0", "0:D0"};
}

void TstInputPara::hexDigitsRoundTrip()
{
    QFETCH(uint, value);
    QFETCH(QStringList, shown);
    m_dialog->ShowPara(2, 0, value);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(m_dialog->findChild<QLineEdit *>("lEFuncName")->text(), QStringLiteral("Mode"));
    for (int d = 0; d < InputPara::HexDigits; ++d)
        QCOMPARE(m_dialog->digitBox(d)->currentText(), shown.at(d));
    pressOk();
    QCOMPARE(m_sent, value);
}

void TstInputPara::decSelectsItemByItsOwnKey_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<uint>("sent");

    // The items are listed 13, 1, 3. Value 3 must pick the item keyed 3, not the first item whose
    // text merely contains a 3.
    QTest::newRow("3 is not 13") << 3.0 << "3:Three" << 3u;
    QTest::newRow("13") << 13.0 << "13:Thirteen" << 13u;
    // 7 has no item, so the first item, 13, stays selected and OK sends 13 rather than 7.
    QTest::newRow("no item: first stays") << 7.0 << "13:Thirteen" << 13u;
}

void TstInputPara::decSelectsItemByItsOwnKey()
{
    QFETCH(double, value);
    QFETCH(QString, shown);
    QFETCH(uint, sent);
    m_dialog->ShowPara(2, 1, value);
    QCOMPARE(m_dialog->digitBox(0)->currentText(), shown);
    // A DEC value uses only the first box; the others are disabled.
    for (int d = 1; d < InputPara::HexDigits; ++d)
        QVERIFY(!m_dialog->digitBox(d)->isEnabled());
    pressOk();
    QCOMPARE(m_sent, sent);
}

void TstInputPara::bitRowsStayOpposite()
{
    // Value 1 sets bit 0 only. The yes row carries each pair's first text (Off, Clear) and stands
    // for a clear bit. The no row carries the second text (On, Set) and stands for a set bit.
    m_dialog->ShowPara(2, 2, 1);
    QVERIFY(!m_dialog->bitPanel()->isHidden());
    QCOMPARE(m_dialog->bitYes(0)->text(), QStringLiteral("Off"));
    QCOMPARE(m_dialog->bitNo(1)->text(), QStringLiteral("Set"));
    QVERIFY(m_dialog->bitNo(0)->isChecked() && !m_dialog->bitYes(0)->isChecked());
    QVERIFY(m_dialog->bitYes(1)->isChecked() && !m_dialog->bitNo(1)->isChecked());
    // Bit 2 has no pair of texts in the catalogue, so both its buttons are disabled and neither is
    // checked.
    QVERIFY(!m_dialog->bitYes(2)->isEnabled() && !m_dialog->bitYes(2)->isChecked() && !m_dialog->bitNo(2)->isChecked());

    // Checking one button of a row unchecks only its opposite in that row. After this step and the
    // one two lines down, bit 0 is clear and bit 1 is set, so OK sends 2.
    m_dialog->bitYes(0)->setChecked(true);
    QVERIFY(!m_dialog->bitNo(0)->isChecked());
    QVERIFY(m_dialog->bitYes(1)->isChecked());
    m_dialog->bitNo(1)->setChecked(true);
    QVERIFY(!m_dialog->bitYes(1)->isChecked());
    pressOk();
    QCOMPARE(m_sent, 2u);
}

void TstInputPara::decValueScales_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("entered");
    QTest::addColumn<uint>("sent");

    // Index 3 has one decimal, so 50.0 becomes 500 in the register.
    QTest::newRow("1 decimal") << 3 << 0.0 << 50.0 << 500u;
    QTest::newRow("2 decimals") << 4 << 0.0 << 12.34 << 1234u;
    // With two decimals, -1.5 is -150. That is sent as 2^32 - 150 = 4294967146.
    QTest::newRow("negative, two's complement") << 4 << 0.0 << -1.5 << 4294967146u;
    // A NaN in the entered column means the spin box is left alone. The stored -250 is shown as
    // -2.50 and sent back unchanged.
    QTest::newRow("unchanged stored value") << 4 << -250.0 << qQNaN() << uint(-250);
    // The whole signed 32-bit register, in the parameter's units.
    QTest::newRow("past 9999") << 5 << 0.0 << 10000.0 << 10000u;
    QTest::newRow("largest register value") << 5 << 0.0 << 2147483647.0 << 2147483647u;
    QTest::newRow("2 decimals, largest") << 4 << 0.0 << 21474836.47 << 2147483647u;
    // 3e7 * 100 is past 2147483647, so the entry is held at the largest register value rather than
    // wrapping.
    QTest::newRow("2 decimals, beyond is held at the end") << 4 << 0.0 << 3e7 << 2147483647u;
    QTest::newRow("2 decimals, most negative") << 4 << 0.0 << -21474836.48 << 0x80000000u;
}

void TstInputPara::decValueScales()
{
    QFETCH(int, index);
    QFETCH(double, stored);
    QFETCH(double, entered);
    QFETCH(uint, sent);
    m_dialog->ShowPara(2, uint(index), stored);
    auto *spin = m_dialog->findChild<QDoubleSpinBox *>("dSBDecValue");
    // The spin box shows the stored value divided by 10 or 100 for the one- and two-decimal
    // parameters, and unchanged for index 5.
    QCOMPARE(spin->value(), stored / (index == 3 ? 10 : index == 4 ? 100 : 1));
    if (!qIsNaN(entered))
        spin->setValue(entered);
    pressOk();
    QCOMPARE(m_sent, sent);
}

void TstInputPara::showsCodeDefaultAndUnit()
{
    m_dialog->ShowPara(2, 4, 0);
    // The code label is the group and the index, two digits each.
    QCOMPARE(m_dialog->findChild<QLabel *>("lbCode")->text(), QStringLiteral("02:04"));
    QCOMPARE(m_dialog->findChild<QLineEdit *>("lEFuncName")->text(), QStringLiteral("Ramp"));
    // The catalogue's default for index 4 is 5000. With two decimals that reads 50.00, followed by
    // the unit.
    QCOMPARE(m_dialog->findChild<QLabel *>("lbDefault")->text(), QStringLiteral("Default: 50.00 Hz"));
    QCOMPARE(m_dialog->findChild<QLabel *>("lbUnit")->text(), QStringLiteral("Hz"));
    m_dialog->ShowPara(2, 0, 0);
    // A HEX default lists the item of each digit, lowest first, separated by commas.
    QCOMPARE(m_dialog->findChild<QLabel *>("lbDefault")->text(), QStringLiteral("Default: 0:A0, 0:B0, 0:C0, 0:D0"));
    m_dialog->hide();
}

void TstInputPara::defaultShownWholeAboveTheForm_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("panel");
    // The bit field first: a wide form must not leave the others wide.
    QTest::newRow("bit field, long default") << 6 << "BitPanel";
    QTest::newRow("digits") << 0 << "widgetHex";
    QTest::newRow("enumeration") << 1 << "widgetHex";
    QTest::newRow("number") << 4 << "widgetDec";
    QTest::newRow("bit field again") << 6 << "BitPanel";
}

void TstInputPara::defaultShownWholeAboveTheForm()
{
    QFETCH(int, index);
    QFETCH(QString, panel);
    m_dialog->ShowPara(2, uint(index), 0);
    const QLabel *label = m_dialog->findChild<QLabel *>("lbDefault");
    // With a default of 0, every bit shows its first text, so the default ends with the eighth
    // bit's "DI8 active high".
    if (index == 6)
        QVERIFY(label->text().endsWith("DI8 active high"));
    // Wrapped onto as many lines as it needs, none of them cut.
    QVERIFY(label->wordWrap());
    // The label must be at least as tall as wrapping its text at its width needs.
    QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
    const QWidget *form = m_dialog->findChild<QWidget *>(panel);
    QVERIFY(!form->isHidden());
    QVERIFY(form->y() >= label->geometry().bottom());
    const QWidget *buttons = m_dialog->findChild<QWidget *>("widgetCtrl");
    // The label and the form stay left of the button column, and everything stays inside the
    // dialog.
    QVERIFY(label->geometry().right() < buttons->x());
    QVERIFY(form->geometry().right() < buttons->x());
    QVERIFY(buttons->geometry().right() < m_dialog->width());
    QVERIFY(form->geometry().bottom() < m_dialog->height());
    // Only the bit form may set its own width. Every other form gives the fixed width of ButtonsX
    // plus the button column plus 20.
    QCOMPARE(m_dialog->width(), index == 6 ? m_dialog->width() : InputPara::ButtonsX + buttons->width() + 20);
    m_dialog->hide();
}

void TstInputPara::enumerationIsOneChoice()
{
    // The first digit's label doubles as the caption of an enumeration.
    QLabel *first = m_dialog->findChild<QLabel *>("label_3");
    m_dialog->ShowPara(2, 1, 3);
    // One box, named for what it holds; no empty digit boxes beside it.
    QCOMPARE(first->text(), QStringLiteral("Choice:"));
    QVERIFY(first->width() >= first->sizeHint().width());
    QVERIFY(!m_dialog->digitBox(0)->isHidden());
    for (int d = 1; d < InputPara::HexDigits; ++d)
        QVERIFY(m_dialog->digitBox(d)->isHidden());
    // The height of the form with one row, kept to compare with the four-row digit form below.
    const int oneRowHeight = m_dialog->findChild<QWidget *>("widgetHex")->height();
    // A value of digits names each digit again.
    m_dialog->ShowPara(2, 0, 0x21);
    // Showing a HEX value puts the per-digit caption back.
    QCOMPARE(first->text(), QString::fromUtf8("个位："));
    for (int d = 0; d < InputPara::HexDigits; ++d)
        QVERIFY(!m_dialog->digitBox(d)->isHidden());
    // GetParaValue reads the digits back without pressing OK.
    QCOMPARE(m_dialog->GetParaValue(), 0x21u);
    // Four rows must be taller than one row plus two more box heights.
    QVERIFY(m_dialog->findChild<QWidget *>("widgetHex")->height() > oneRowHeight + 2 * m_dialog->digitBox(0)->height());
    m_dialog->hide();
}

void TstInputPara::unknownFormSendsZero()
{
    // Group 42 is not in the catalogue. The dialog still shows, with an error as the name, and OK
    // sends 0.
    m_dialog->ShowPara(42, 0, 5);
    QCOMPARE(m_dialog->findChild<QLineEdit *>("lEFuncName")->text(), QStringLiteral("Data define error!!!"));
    pressOk();
    QCOMPARE(m_sent, 0u);
}

void TstInputPara::closeEmitsNothing()
{
    m_dialog->ShowPara(2, 0, 0x1203);
    // A digit is changed before Close, so the test shows that a change made before closing still
    // emits nothing.
    m_dialog->digitBox(0)->setCurrentIndex(0);
    QSignalSpy spy(m_dialog.get(), &InputPara::info);
    m_dialog->findChild<QPushButton *>("pBClose")->click();
    QCOMPARE(spy.count(), 0);
    QVERIFY(!m_dialog->isVisible());
}

QTEST_MAIN(TstInputPara)
#include "tst_inputpara.moc"
