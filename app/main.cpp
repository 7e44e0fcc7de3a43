#include "basefun.h"
#include "cdowntable.h"
#include "comdis.h"
#include "globals.h"
#include "mainwindow.h"
#include "noticebox.h"
#include "plotwin.h"
#include "syscfg.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Notice::installMessageBoxPresenter();
    // Image-format and other toolkit plug-ins may sit beside the working directory.
    QApplication::addLibraryPath(QStringLiteral("./plugins"));
    // Sources are UTF-8 and Qt 5 reads tr() texts as UTF-8, so no codec is set
    // for translatable texts.

    // Marks where this run begins in a log that spans many.
    basefun().WriteStartRecord();

    // The order is fixed: later objects find the earlier ones through the globals.
    pComDis = new ComDis;
    pMainWindow = new MainWindow;
    pSysCfg = new SysCfg(pMainWindow);
    pPlotWin = new PlotWin(pMainWindow);
    pDownTable = new CDownTable(pMainWindow);

    pMainWindow->show();
    // At every start the user first sees the settings dialog over the main window.
    pSysCfg->show();
    return app.exec();
}
