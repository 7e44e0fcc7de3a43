#pragma once
// The dialog in which one parameter's value is edited in the form its
// catalogue entry gives it: a scaled number (DEC_VALUE), a choice from a list
// (DEC), a choice per hexadecimal digit (HEX) or a choice per bit (BIT).  The
// edited value leaves through `info`; the dialog never talks to the drive.

#include "basefun.h"

#include <QDialog>

class Catalogue;
class QCheckBox;
class QComboBox;
class QLabel;
class QWidget;

namespace Ui {
class InputPara;
}

class InputPara : public QDialog, public basefun
{
    Q_OBJECT

public:
    static constexpr int Bits = 16;
    static constexpr int HexDigits = 4;
    // Where the OK and Close buttons stand unless a wide form pushes them.
    static constexpr int ButtonsX = 450;

    // `catalogue`: the entries the forms come from; it outlives the dialog.
    explicit InputPara(const Catalogue &catalogue, QWidget *parent = nullptr);
    ~InputPara() override;

    void ShowPara(uint group, uint index, double value);
    uint GetParaValue();

    uint group() const { return m_group; }
    uint index() const { return m_index; }
    QComboBox *digitBox(int digit) const;
    QCheckBox *bitYes(int bit) const { return BitYes[bit]; }
    QCheckBox *bitNo(int bit) const { return BitNo[bit]; }
    QWidget *bitPanel() const { return BitPanel; }

signals:
    void info(uint group, uint index, uint data);

public slots:
    void on_PbOK_clicked();
    void on_pBClose_clicked();
    void bitYesToggled(bool checked);
    void bitNoToggled(bool checked);

protected:
    void changeEvent(QEvent *event) override;

private:
    QPoint FormOrigin() const;
    // Decimal places the value is scaled by; codes the display shows unscaled
    // are not scaled here either.
    int Decimals() const;
    void FillDigitBox(QComboBox *box, const QStringList &items, const QString &key);
    // One box (an enumeration) or one per hexadecimal digit.
    void ShowChoicePanel(bool oneChoice);
    // The OK and Close buttons at `x`; the dialog's width follows.
    void PlaceButtons(int x);
    // Keeps a bit row's two boxes opposite when `changed` was toggled.
    void MirrorBit(QCheckBox *const *changed, QCheckBox *const *other, bool checked);

    const Catalogue &m_catalogue;
    Ui::InputPara *ui;
    uint m_group = 0;
    uint m_index = 0;
    QWidget *BitPanel = nullptr;
    QLabel *BitLabel[Bits] = {};
    QCheckBox *BitYes[Bits] = {};
    QCheckBox *BitNo[Bits] = {};
};
