/*
 * An About dialog built from a designer form, retranslated on a language change and hidden by its
 * button.
 */
#pragma once
#include <QDialog>

namespace Ui {
class AboutDialog;
}

class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void on_pushButton_clicked();

private:
    Ui::AboutDialog *ui;
};
