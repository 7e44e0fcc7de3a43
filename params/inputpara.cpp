/*
 * Implements the dialog that edits one parameter in the form its catalogue entry names. ShowPara
 * stores the group and index, reads the form type, and fills one of four layouts: four per-digit
 * combo boxes, one enumeration box, a sixteen-row panel of paired check boxes, or a scaled spin
 * box. It then sizes the dialog around that layout. GetParaValue reads the form type again and
 * rebuilds a 32-bit value from the same widgets. on_PbOK_clicked emits that value through info
 * with the stored group and index, so ShowPara must have run first.
 */
#include "inputpara.h"
#include "catalogue.h"
#include "parafile.h"
#include "ui_inputpara.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QSignalBlocker>
#include <cmath>
#include <limits>

namespace {

// The key of an option item: the text before its first colon, blanks dropped.
QString itemKey(const QString &item)
{
    // For an item such as "3: Forward" this gives "3". An item with no colon gives its whole text,
    // trimmed.
    return item.section(QLatin1Char(':'), 0, 0).trimmed();
}

} // namespace

InputPara::InputPara(const Catalogue &catalogue, QWidget *parent)
    : QDialog(parent)
    , m_catalogue(catalogue)
    , ui(new Ui::InputPara)
{
    ui->setupUi(this);
    setWindowTitle(tr("Edit Parameter"));
    // A long choice text must not squeeze the box's label away: the boxes
    // keep their width and show long texts in their list.
    for (int d = 0; d < HexDigits; ++d) {
        digitBox(d)->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // The box width is reckoned from 16 characters, whatever items are loaded into it later.
        digitBox(d)->setMinimumContentsLength(16);
        // The drop-down list shows each option's full text instead of eliding it.
        digitBox(d)->view()->setTextElideMode(Qt::ElideNone);
    }

    // The bit panel is built in code rather than in the ui file, and it stays hidden until
    // ShowPara meets a BIT form. Row i holds its label in column 0, the first option box in column
    // 1 and the second in column 2.
    BitPanel = new QWidget(this);
    BitPanel->setObjectName(QStringLiteral("BitPanel"));
    auto *grid = new QGridLayout(BitPanel);
    for (int i = 0; i < Bits; ++i) {
        BitLabel[i] = new QLabel(tr("Bit ") + QString::number(i), BitPanel);
        // The dashes are only a placeholder. ShowPara replaces them with the option texts or with
        // an empty string.
        BitYes[i] = new QCheckBox(QStringLiteral("--------"), BitPanel);
        BitNo[i] = new QCheckBox(QStringLiteral("--------"), BitPanel);
        grid->addWidget(BitLabel[i], i, 0, Qt::AlignLeft);
        grid->addWidget(BitYes[i], i, 1, Qt::AlignLeft);
        grid->addWidget(BitNo[i], i, 2, Qt::AlignLeft);
        // Both boxes of each row feed MirrorBit, which keeps the pair opposite.
        connect(BitYes[i], &QCheckBox::toggled, this, &InputPara::bitYesToggled);
        connect(BitNo[i], &QCheckBox::toggled, this, &InputPara::bitNoToggled);
    }
    BitPanel->hide();
}

InputPara::~InputPara()
{
    // Only the ui holder is deleted here. The widgets it set up, and the bit panel, are children
    // of the dialog.
    delete ui;
}

QComboBox *InputPara::digitBox(int digit) const
{
    // Digit 0 is the least significant nibble, since ShowPara shifts by 4*d. Any index outside
    // 0..3 gives nullptr.
    QComboBox *const boxes[HexDigits] = {ui->comboBox_1, ui->comboBox_2, ui->comboBox_3, ui->comboBox_4};
    return digit >= 0 && digit < HexDigits ? boxes[digit] : nullptr;
}

QPoint InputPara::FormOrigin() const
{
    const QRect info = ui->lbDefault->geometry();
    // Forms start 20 px from the left and 10 px below the default label. Because ShowPara lets
    // that label wrap and grow, the form moves down with it.
    return QPoint(20, info.y() + info.height() + 10);
}

int InputPara::Decimals() const
{
    const int code = m_catalogue.GetParaDecimals(int(m_group), int(m_index));
    // Only codes 1 to 3 scale the value. Any other code, for example 0 or 5, gives 0 decimals, so
    // the value is shown unscaled.
    return code >= 1 && code <= 3 ? code : 0;
}

void InputPara::FillDigitBox(QComboBox *box, const QStringList &items, const QString &key)
{
    box->clear();
    // An empty list leaves the box empty and disabled. When no item's key matches, the box keeps
    // the first item, which QComboBox selects as items are added to an empty box.
    box->setEnabled(!items.isEmpty());
    box->addItems(items);
    // An item is chosen by its own key, not by a key that merely occurs in
    // its text (3 must not pick 13).
    for (int i = 0; i < items.size(); ++i) {
        if (itemKey(items.at(i)) == key) {
            box->setCurrentIndex(i);
            break;
        }
    }
}

void InputPara::ShowChoicePanel(bool oneChoice)
{
    // An enumeration is one choice; a choice per hexadecimal digit names
    // each digit.
    ui->label_3->setText(oneChoice ? tr("Choice:") : tr("个位："));
    // A single choice hides the labels and boxes for digits 2 to 4, leaving only the first row.
    for (QWidget *w : {static_cast<QWidget *>(ui->label_4), static_cast<QWidget *>(ui->label_5),
                       static_cast<QWidget *>(ui->label_6), static_cast<QWidget *>(ui->comboBox_2),
                       static_cast<QWidget *>(ui->comboBox_3), static_cast<QWidget *>(ui->comboBox_4)})
        w->setVisible(!oneChoice);
    const int rows = oneChoice ? 1 : HexDigits;
    // A row is one box's height plus the form's vertical spacing. For example, a 24 px box with 6
    // px spacing gives 30 px per row: 30 px below the layout's top for one row, 120 px for four,
    // plus a 10 px margin.
    const int rowHeight = ui->comboBox_1->sizeHint().height() + ui->formLayout->verticalSpacing();
    ui->widgetHex->resize(ui->widgetHex->width(), ui->layoutWidget->y() + rows * rowHeight + 10);
    ui->widgetHex->move(FormOrigin());
    ui->widgetHex->show();
    ui->widgetDec->hide();
    BitPanel->hide();
    PlaceButtons(ButtonsX);
    // The dialog is as tall as the lower of the form and the button block, plus 20 px.
    setFixedHeight(qMax(ui->widgetHex->y() + ui->widgetHex->height(), ui->widgetCtrl->y() + ui->widgetCtrl->height()) + 20);
}

void InputPara::PlaceButtons(int x)
{
    ui->widgetCtrl->move(x, ui->widgetCtrl->y());
    // The dialog width follows the button block: its x plus its width plus a 20 px margin.
    setFixedWidth(x + ui->widgetCtrl->width() + 20);
}

void InputPara::ShowPara(uint group, uint index, double value)
{
    // These are stored first, because GetParaValue, Decimals and changeEvent all read them later
    // to find the same catalogue entry.
    m_group = group;
    m_index = index;
    const int g = int(group);
    const int i = int(index);
    ui->lEFuncName->setText(m_catalogue.GetParaName(g, i));
    // Both numbers are zero-padded to two decimal digits, for example group 3 and index 7 give
    // "03:07".
    ui->lbCode->setText(QStringLiteral("%1:%2").arg(g, 2, 10, QLatin1Char('0')).arg(i, 2, 10, QLatin1Char('0')));
    const QString deflt = ParaFile::OneLine(m_catalogue.GetOrgValueText(g, i));
    // A long default (every bit of a bit field named) wraps onto more lines
    // instead of being cut; the form starts below it.
    ui->lbDefault->setWordWrap(true);
    ui->lbDefault->setText((tr("Default: ") + deflt + QLatin1Char(' ') + m_catalogue.GetParaUnit(g, i)).trimmed());
    // The wrapped default ends 10 px left of the button column, so it never runs under the
    // buttons.
    const int labelWidth = ButtonsX - 10 - ui->lbDefault->x();
    // The label is at least 18 px high, or taller if the wrapped text needs more at that width.
    ui->lbDefault->resize(labelWidth, qMax(18, ui->lbDefault->heightForWidth(labelWidth)));
    // The value is rounded to the nearest integer and passed through qint64, so a negative value
    // keeps its two's-complement pattern: -1.0 becomes 0xFFFFFFFF.
    const quint32 u = quint32(qint64(std::llround(value)));
    const QString form = m_catalogue.GetFormType(g, i);

    if (form == QLatin1String("HEX")) {
        // Each digit box is matched by its nibble written in base 16. For example, 0x213 selects
        // keys "3", "1", "2" and "0" for digits 0 to 3.
        for (int d = 0; d < HexDigits; ++d)
            FillDigitBox(digitBox(d), m_catalogue.GetOptionList(g, i, d), QString::number((u >> (4 * d)) & 0xF, 16));
        ShowChoicePanel(false);
    } else if (form == QLatin1String("DEC")) {
        // An enumeration is matched by the whole value in decimal. Its options come from list 1 of
        // the entry.
        FillDigitBox(ui->comboBox_1, m_catalogue.GetOptionList(g, i, 1), QString::number(u));
        // Boxes 2 to 4 are emptied and disabled, so nothing from an earlier HEX form stays in
        // them.
        for (int d = 1; d < HexDigits; ++d) {
            digitBox(d)->clear();
            digitBox(d)->setEnabled(false);
        }
        ShowChoicePanel(true);
    } else if (form == QLatin1String("BIT")) {
        for (int bit = 0; bit < Bits; ++bit) {
            const QStringList items = m_catalogue.GetOptionList(g, i, bit + 1);
            // Signals are blocked so that setting the check states below does not run MirrorBit.
            const QSignalBlocker blockYes(BitYes[bit]);
            const QSignalBlocker blockNo(BitNo[bit]);
            // A bit with fewer than two option texts gets both boxes disabled, blank and
            // unchecked.
            const bool usable = items.size() >= 2;
            BitYes[bit]->setEnabled(usable);
            BitNo[bit]->setEnabled(usable);
            BitYes[bit]->setText(usable ? items.at(0) : QString());
            BitNo[bit]->setText(usable ? items.at(1) : QString());
            // A clear bit checks the first box and a set bit the second. For u = 5, bits 0 and 2
            // check their second box and every other usable row checks its first. GetParaValue
            // reads the second boxes back as set bits.
            const bool set = (u >> bit) & 1;
            BitYes[bit]->setChecked(usable && !set);
            BitNo[bit]->setChecked(usable && set);
        }
        ui->widgetDec->hide();
        ui->widgetHex->hide();
        BitPanel->move(FormOrigin());
        // The panel is sized to its hint before its geometry is read, so the button placement
        // below sees all sixteen rows.
        BitPanel->resize(BitPanel->sizeHint());
        BitPanel->show();
        const QRect panel = BitPanel->geometry();
        // The buttons stay at ButtonsX unless the panel reaches past it. In that case they stand
        // 10 px right of the panel.
        PlaceButtons(qMax(ButtonsX, panel.x() + panel.width() + 10));
        setFixedHeight(panel.y() + panel.height() + 20);
    } else if (form == QLatin1String("DEC_VALUE")) {
        ui->lbUnit->setText(m_catalogue.GetParaUnit(g, i));
        // The spin box area takes the same size as the choice area, placed at the form origin.
        ui->widgetDec->setGeometry(QRect(FormOrigin(), ui->widgetHex->size()));
        ui->widgetDec->show();
        ui->widgetHex->hide();
        BitPanel->hide();
        PlaceButtons(ButtonsX);
        setFixedHeight(qMax(ui->widgetDec->y() + ui->widgetDec->height(), ui->widgetCtrl->y() + ui->widgetCtrl->height()) + 20);
        // Decimals are set before the range and the value, because the spin box rounds both to its
        // current number of decimals.
        const int decimals = Decimals();
        ui->dSBDecValue->setDecimals(decimals);
        // Every value the drive's signed 32-bit register can hold, in the
        // parameter's units.
        const double scale = std::pow(10.0, decimals);
        // With 2 decimals, for example, the range is -21474836.48 to 21474836.47.
        ui->dSBDecValue->setRange(double(std::numeric_limits<qint32>::min()) / scale,
                                  double(std::numeric_limits<qint32>::max()) / scale);
        // Starts from the stored value, so OK without a change keeps it.
        ui->dSBDecValue->setValue(double(qint32(u)) / std::pow(10.0, decimals));
    } else {
        // For an unknown form only the name changes. Whichever form was shown before stays on
        // screen.
        ui->lEFuncName->setText(tr("Data define error!!!"));
    }
    // The dialog is shown without blocking. Its result comes back only through the info signal
    // when OK is pressed.
    show();
}

uint InputPara::GetParaValue()
{
    const int g = int(m_group);
    const int i = int(m_index);
    // The form type is read from the catalogue again rather than remembered from ShowPara.
    const QString form = m_catalogue.GetFormType(g, i);
    if (form == QLatin1String("HEX")) {
        uint value = 0;
        for (int d = 0; d < HexDigits; ++d) {
            bool ok = false;
            // A box whose key is not hexadecimal contributes nothing, so that digit counts as 0.
            // The 0xF mask keeps only the low nibble of a longer key.
            const uint digit = itemKey(digitBox(d)->currentText()).toUInt(&ok, 16);
            if (ok)
                value += (digit & 0xF) << (4 * d);
        }
        return value;
    }
    if (form == QLatin1String("DEC")) {
        const QString text = ui->comboBox_1->currentText();
        const QString key = itemKey(text);
        bool ok = false;
        const uint value = key.toUInt(&ok, 10);
        // A choice whose key is not a decimal number gives 0.
        return ok ? value : 0;
    }
    if (form == QLatin1String("DEC_VALUE")) {
        // This undoes ShowPara's scaling. With 2 decimals, 12.34 becomes 1234.0, and floor(1234.5)
        // gives 1234. A negative value such as -1 returns through qint64 as 0xFFFFFFFF.
        const double x = ui->dSBDecValue->value() * std::pow(10.0, Decimals());
        return quint32(qint64(std::floor(x + 0.5)));
    }
    if (form == QLatin1String("BIT")) {
        uint value = 0;
        for (int bit = 0; bit < Bits; ++bit) {
            // Only the second box of each row sets a bit, so a disabled, unchecked row reads as 0.
            if (BitNo[bit]->isChecked())
                value |= 1u << bit;
        }
        return value;
    }
    // An unknown form type yields 0.
    return 0;
}

void InputPara::on_PbOK_clicked()
{
    // The value is read while the widgets still hold the user's choices, before the dialog hides.
    const uint value = GetParaValue();
    emit info(m_group, m_index, value);
    hide();
}

void InputPara::on_pBClose_clicked()
{
    // Closing hides the dialog without emitting, so the edit is dropped.
    hide();
}

void InputPara::MirrorBit(QCheckBox *const *changed, QCheckBox *const *other, bool checked)
{
    // The row is found by comparing sender() with each box of the changed column, so this works
    // only when called from the toggled slots.
    for (int bit = 0; bit < Bits; ++bit) {
        if (changed[bit] == sender()) {
            // The block stops the opposite box's own toggled signal from mirroring back into this
            // one.
            const QSignalBlocker block(other[bit]);
            // Checking one box unchecks the other, and unchecking one checks the other, so clicks
            // never leave a usable row with both boxes or neither box checked.
            other[bit]->setChecked(!checked);
            return;
        }
    }
}

void InputPara::bitYesToggled(bool checked)
{
    MirrorBit(BitYes, BitNo, checked);
}

void InputPara::bitNoToggled(bool checked)
{
    MirrorBit(BitNo, BitYes, checked);
}

void InputPara::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi resets label_3 to the ui file's text. A DEC form, which shows a single
        // choice, needs its own label set again.
        ui->retranslateUi(this);
        if (m_catalogue.GetFormType(int(m_group), int(m_index)) == QLatin1String("DEC"))
            ui->label_3->setText(tr("Choice:"));
    }
}
