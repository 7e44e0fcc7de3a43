#include "application.h"
#include "basefun.h"
#include "iconfile.h"
#include "language.h"
#include "mainwindow.h"
#include "mdipara.h"
#include "noticebox.h"
#include "plotwin.h"
#include "syscfg.h"
#include "workdir.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace {

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("ktsmart"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KT_VERSION));
}

QCommandLineOption languageOption()
{
    return QCommandLineOption(QStringLiteral("lang"),
        QCoreApplication::translate("main", "The language of the texts: en or zh_CN (without it, the system's)."),
        QStringLiteral("LANG"));
}

// For the idle benchmark (scripts/bench-idle.sh) and the tests only, not in
// --help: the program presses OK in the settings dialog itself and walks to
// the state named (main, parameters, scope, recording), then prints
// "ready STATE" and idles there.
QCommandLineOption idleStateOption()
{
    QCommandLineOption option(QStringLiteral("bench-idle"), QString(), QStringLiteral("STATE"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

void describeOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QCoreApplication::translate("main", "Commissioning and diagnostics of variable-frequency motor drives."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(languageOption());
    parser.addOption(idleStateOption());
    parser.addPositionalArgument(QStringLiteral("WORKDIR"),
        QCoreApplication::translate("main",
            "The working directory: SysCfg.cfg, the series catalogues, TableData.txt and the run log "
            "SysRecord.txt. Without one, the current directory."),
        QStringLiteral("[WORKDIR]"));
}

// Installs the translation before anything shows a text, the command line's
// own help included.  Answers the run log's line on it, or an empty text when
// --lang names no language the program has.
QString chooseLanguage(const QStringList &arguments)
{
    QCommandLineParser early;
    describeOptions(early);
    early.parse(arguments);
    const QString forced = early.value(languageOption().names().first());
    const QString language = forced.isEmpty() ? Language::ForLocale(QLocale::system()) : Language::ForName(forced);
    if (language.isEmpty()) {
        std::fprintf(stderr, "%s\n",
            qPrintable(QCoreApplication::translate("main", "Unknown language %1: en or zh_CN.").arg(forced)));
        return QString();
    }
    const QString dir = Language::TranslationsDir();
    if (Language::Install(language, dir))
        return QStringLiteral("Texts in %1 from %2").arg(language, dir);
    return QStringLiteral("Texts as written: no %1 translation in %2").arg(language, dir);
}

// SIGTERM, SIGHUP and SIGINT end the event loop, so the program leaves as
// when its main window is closed.  The handler only writes a byte; the
// notifier quits on the GUI thread.
class QuitOnSignals
{
public:
    QuitOnSignals()
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_fds) != 0)
            return;
        m_notifier.reset(new QSocketNotifier(s_fds[1], QSocketNotifier::Read));
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [] {
            char byte = 0;
            if (::read(s_fds[1], &byte, 1) == 1)
                QCoreApplication::quit();
        });
        struct sigaction sa {};
        sa.sa_handler = [](int) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t n = ::write(s_fds[0], &byte, 1);
        };
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (int signal : {SIGTERM, SIGHUP, SIGINT})
            sigaction(signal, &sa, nullptr);
    }

private:
    static int s_fds[2];
    std::unique_ptr<QSocketNotifier> m_notifier;
};
int QuitOnSignals::s_fds[2] = {-1, -1};

// --help and --version answer on the terminal and need no display.
bool asksForTextOnly(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all" || arg == "-v" || arg == "--version")
            return true;
    }
    return false;
}

void announce(const QString &state)
{
    std::printf("ready %s\n", qPrintable(state));
    std::fflush(stdout);
}

// Connected to the drive through the settings dialog's OK, as a user would:
// the main window alone; then the parameter window after an upload of every
// group; then the scope window as well, stopped; or recording the
// simulation model's waves.
bool walkToIdleState(Application &program, const QString &state)
{
    const bool recording = state == QLatin1String("recording");
    if (state != QLatin1String("main") && state != QLatin1String("parameters") && state != QLatin1String("scope")
        && !recording) {
        std::fprintf(stderr, "--bench-idle: main, parameters, scope or recording\n");
        return false;
    }
    SysCfg &settings = program.settings();
    MainWindow &window = program.mainWindow();
    MDIPara *para = window.paraWindow();
    // OK reads the catalogue in the background and opens the link after it:
    // the walk goes on once OK's work has ended.
    auto once = std::make_shared<QMetaObject::Connection>();
    PlotWin &scope = program.scopeWindow();
    *once = QObject::connect(&settings, &SysCfg::applied, para, [state, recording, &window, &scope, para, once](bool open) {
        QObject::disconnect(*once);
        if (!open) {
            std::fprintf(stderr, "--bench-idle: the link did not open\n");
            QCoreApplication::exit(1);
            return;
        }
        if (state == QLatin1String("main")) {
            announce(state);
            return;
        }
        if (recording) {
            window.ShowWave();
            scope.timePanel().ckSimulation->setChecked(true);
            scope.toolButton(QStringLiteral("START"))->click();
            if (!scope.isRunning()) {
                std::fprintf(stderr, "--bench-idle: the scope run did not start\n");
                QCoreApplication::exit(1);
                return;
            }
            announce(state);
            return;
        }
        QObject::connect(para->transfer(), &ParaTransfer::finished, para,
                         [state, &window](const ParaTransfer::Outcome &outcome) {
                             if (!outcome.completed || !outcome.unread.isEmpty()) {
                                 std::fprintf(stderr, "--bench-idle: the upload did not complete\n");
                                 QCoreApplication::exit(1);
                                 return;
                             }
                             if (state == QLatin1String("scope"))
                                 window.ShowWave();
                             announce(state);
                         });
        window.ShowMdiPara();
        para->toolButton(QStringLiteral("pbReadAll"))->click();
    });
    QTimer::singleShot(0, &settings, [&settings] { settings.findChild<QPushButton *>(QStringLiteral("pBOK"))->click(); });
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (asksForTextOnly(argc, argv)) {
        QCoreApplication app(argc, argv);
        nameApplication();
        if (chooseLanguage(app.arguments()).isEmpty())
            return 2;
        QCommandLineParser parser;
        describeOptions(parser);
        parser.process(app);
        return 0;
    }

    QApplication app(argc, argv);
    nameApplication();
    const QString languageLine = chooseLanguage(app.arguments());
    if (languageLine.isEmpty())
        return 2;
    Notice::installMessageBoxPresenter();

    QCommandLineParser parser;
    describeOptions(parser);
    parser.process(app);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        parser.showHelp(2);
    if (!positional.isEmpty() && !WorkDir::Enter(positional.first()))
        return 2;
    // Started from a desktop menu the working directory is the home directory.
    WorkDir::OfferExample(WorkDir::ExampleDir());

    // Marks where this run begins in a log that spans many.
    basefun().WriteStartRecord();
    const QString icons = QFileInfo(IconFile(QStringLiteral("qrc/myappico.ico"))).absolutePath();
    basefun().WriteSysRecord(QStringLiteral("Icons from ") + QDir::toNativeSeparators(icons));
    basefun().WriteSysRecord(languageLine);

    // Image-format and other toolkit plug-ins may sit beside the working directory.
    QApplication::addLibraryPath(QStringLiteral("./plugins"));
    // Sources are UTF-8 and Qt 5 reads tr() texts as UTF-8, so no codec is set
    // for translatable texts.

    Application program;
    // The desktop ending the session, or a kill: the same orderly exit as
    // closing the main window.
    QuitOnSignals quitOnSignals;
    program.show();
    // Runs once the event loop has taken the show: the end of start-up, for
    // the log and the start-up benchmark.
    QTimer::singleShot(0, [] { basefun().WriteSysRecord(QStringLiteral("Start-up done, settings dialog shown")); });
    const QString idleState = parser.value(idleStateOption());
    if (!idleState.isEmpty() && !walkToIdleState(program, idleState))
        return 2;
    const int code = app.exec();
    basefun().WriteSysRecord(QStringLiteral("Exit, code %1").arg(code));
    return code;
}
