#include "globals.h"
#include "mainwindow.h"
#include "noticebox.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Notice::installMessageBoxPresenter();
    // Image-format and other toolkit plug-ins may sit beside the working directory.
    QApplication::addLibraryPath(QStringLiteral("./plugins"));
    // Sources are UTF-8 and Qt 5 reads tr() texts as UTF-8, so no codec is set
    // for translatable texts.

    pMainWindow = new MainWindow;

    pMainWindow->show();
    return app.exec();
}
