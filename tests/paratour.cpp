// Not a test: walks the parameter window through its uses against the
// simulated drive and saves a picture of each window, for people to look at
// in either language.
//   paratour OUTDIR [en|zh_CN]
// Runs offscreen (QT_QPA_PLATFORM=offscreen) or on a display.

#include "demodrive.h"
#include "inputpara.h"
#include "language.h"
#include "mdipara.h"
#include "notice.h"
#include "paracompare.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <cstdio>

namespace {

QString g_out;

void save(QWidget *widget, const QString &name)
{
    QCoreApplication::processEvents();
    const QString file = g_out + QLatin1Char('/') + name + QStringLiteral(".png");
    if (widget->grab().save(file))
        std::printf("saved %s\n", qPrintable(file));
    else
        std::fprintf(stderr, "could not save %s\n", qPrintable(file));
}

bool waitIdle(MDIPara &window)
{
    QElapsedTimer timer;
    timer.start();
    while (window.commState() != MDIPara::CommIdle && timer.elapsed() < 60000)
        QTest::qWait(20);
    return window.commState() == MDIPara::CommIdle;
}

// The first parameter of the displayed groups edited in `form`.
bool firstOfForm(const Catalogue &cat, const QString &form, int *group, int *index)
{
    for (int g = 0; g <= 7; ++g) {
        for (int i = 0; i < cat.GetGroupFuncNum(g); ++i) {
            if (cat.GetFormType(g, i) == form) {
                *group = g;
                *index = i;
                return true;
            }
        }
    }
    return false;
}

// A box as Notice would show the last message recorded.
void saveNotice(const Notice::Recorder &notices, const QString &name)
{
    if (notices.messages().isEmpty())
        return;
    const Notice::Message m = notices.messages().last();
    QMessageBox box(QMessageBox::Information, m.title, m.text);
    box.show();
    save(&box, name);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: paratour OUTDIR [en|zh_CN]\n");
        return 2;
    }
    g_out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(g_out);
    const QString language = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("en");
    Language::Install(language, Language::TranslationsDir());

    // Everything the tour writes goes into the demo's own directory.
    ComDis dispatcher;
    SeriesCatalogue series;
    DemoDrive demo(dispatcher, series);
    const Catalogue &cat = series.catalogue();
    if (!demo.connect()) {
        std::fprintf(stderr, "the demo directory does not connect to drivesim\n");
        return 1;
    }
    Notice::Recorder notices;
    MDIPara window(dispatcher, series);
    window.resize(1100, 640);
    window.InitUI();
    window.show();
    window.toolButton(QStringLiteral("pbReadAll"))->click();
    if (!waitIdle(window))
        return 1;
    save(&window, QStringLiteral("parameters"));

    int group = 0;
    int index = 0;
    const struct {
        const char *form;
        const char *name;
    } forms[] = {{"BIT", "edit-bits"}, {"DEC", "edit-choice"}, {"HEX", "edit-digits"}, {"DEC_VALUE", "edit-number"}};
    for (const auto &f : forms) {
        if (!firstOfForm(cat, QLatin1String(f.form), &group, &index))
            continue;
        window.inputDialog()->ShowPara(uint(group), uint(index), double(qint32(cat.VOrgValue.value(cat.GetParaRow(group, index)))));
        save(window.inputDialog(), QLatin1String(f.name));
        window.inputDialog()->hide();
    }

    // A saved report compared after two edits, then the edits downloaded.
    const QString report = QDir::current().filePath(QStringLiteral("tour_data.txt"));
    window.setFileNameAsker([&report](bool, const QString &) { return report; });
    window.toolButton(QStringLiteral("PbSavetoData"))->click();
    window.getInputData(0, 3, 500);
    if (firstOfForm(cat, QStringLiteral("BIT"), &group, &index))
        window.getInputData(uint(group), uint(index), 5);
    save(&window, QStringLiteral("parameters-unwritten"));
    window.toolButton(QStringLiteral("PbCompare"))->click();
    window.compareWindow()->resize(1000, 420);
    save(window.compareWindow(), QStringLiteral("compare"));
    window.compareWindow()->hide();

    notices.clear();
    window.toolButton(QStringLiteral("PbDownLoadAll"))->click();
    if (!waitIdle(window))
        return 1;
    save(&window, QStringLiteral("parameters-downloaded"));
    saveNotice(notices, QStringLiteral("verify-report"));
    return 0;
}
