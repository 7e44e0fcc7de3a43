#include "aboutdialog.h"
#include "ui_aboutdialog.h"

#include "iconfile.h"

#include <QPixmap>

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::AboutDialog)
{
    ui->setupUi(this);
    // The form points at the build tree's copy; at run time the icon sits in
    // qrc/ beside the working directory, or among the installed icons.
    ui->label_3->setPixmap(QPixmap(IconFile(QStringLiteral("qrc/myappico.ico"))));
}

AboutDialog::~AboutDialog()
{
    delete ui;
}

void AboutDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}

void AboutDialog::on_pushButton_clicked()
{
    hide();
}
