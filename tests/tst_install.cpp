/*
 * Installs the built program with cmake into a temporary prefix once, then checks it the way a
 * user would get it. The first test checks the installed layout file by file and runs the
 * command-line program and the simulator with --help. The second starts the GUI program offscreen
 * from an unrelated directory, points it at a fresh copy of the installed example, and reads its
 * SysRecord.txt log. The third runs --help under different locales and --lang options with no
 * display at all. Every test needs initTestCase to have filled m_prefix, and reads it only through
 * installed().
 */
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The program as a user gets it: installed into a prefix of its own, started
// from elsewhere on a fresh working directory made from the installed
// example.  Its run log says where it works and where its icons come from.
class TstInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installedLayout();
    void startsOnWorkingDirectory_data();
    void startsOnWorkingDirectory();
    void speaksTheUsersLanguage_data();
    void speaksTheUsersLanguage();

private:
    // Resolves a path relative to the install prefix made in initTestCase.
    QString installed(const QString &path) const { return m_prefix.filePath(path); }
    static QByteArray content(const QString &path);
    static QStringList logTexts(const QString &workDir);

    QTemporaryDir m_prefix;
};

QByteArray TstInstall::content(const QString &path)
{
    QFile f(path);
    // A missing file reads as "<missing>" rather than empty, so a comparison failure shows which
    // file was absent.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Reads the run log in the given working directory. It drops the first 14 characters of each line,
// so the tests compare only the message text.
QStringList TstInstall::logTexts(const QString &workDir)
{
    QStringList texts;
    const QString log = QString::fromUtf8(content(workDir + "/SysRecord.txt"));
    for (const QString &line : log.split('\n', Qt::SkipEmptyParts))
        texts << line.mid(14);
    return texts;
}

void TstInstall::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    // KT_CMAKE and KT_BUILD_DIR come from the build as macros. This installs the very build under
    // test.
    install.start(QStringLiteral(KT_CMAKE), {"--install", KT_BUILD_DIR, "--prefix", m_prefix.path()});
    QVERIFY(install.waitForFinished(120000));
    // On failure, cmake's merged output becomes the failure message.
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0, install.readAll().constData());
}

void TstInstall::installedLayout()
{
    QVERIFY(QFileInfo(installed("bin/ktsmart")).isExecutable());
    // The command-line program beside it answers without a display.
    QProcess cli;
    cli.start(installed("bin/ktsmart-cli"), {"--help"});
    QVERIFY(cli.waitForFinished(10000));
    QCOMPARE(cli.exitCode(), 0);
    QVERIFY(cli.readAllStandardOutput().contains("backup [--layout data|parameters] FILE"));

    const QString desktop = QString::fromUtf8(content(installed("share/applications/ktsmart.desktop")));
    const QStringList entry = desktop.split('\n');
    // Each line is compared whole, so extra spaces or another Exec argument fail.
    for (const char *line : {"[Desktop Entry]", "Type=Application", "Exec=ktsmart %f", "Icon=ktsmart"})
        QVERIFY2(entry.contains(line), line);
    QVERIFY(QFileInfo(installed("share/icons/hicolor/scalable/apps/ktsmart.svg")).size() > 0);
    QVERIFY(!QImage(installed("share/icons/hicolor/32x32/apps/ktsmart.png")).isNull());

    // Every icon the program loads, as rendered for the demo.
    const QStringList icons = QDir(KT_ICON_DIR).entryList(QDir::Files, QDir::Name);
    QVERIFY(icons.contains("myappico.ico"));
    // The installed icon directory must hold exactly the files of the source icon directory,
    // compared as name-sorted lists.
    QCOMPARE(QDir(installed("share/ktsmart/qrc")).entryList(QDir::Files, QDir::Name), icons);

    const QStringList example{"KT100.cfg", "SysCfg.cfg", "TableData.txt"};
    QCOMPARE(QDir(installed("share/ktsmart/example")).entryList(QDir::Files, QDir::Name), example);
    for (const QString &name : example)
        QCOMPARE(content(installed("share/ktsmart/example/" + name)), content(KT_DEMO_DIR "/" + name));

    QCOMPARE(QDir(installed("share/ktsmart/translations")).entryList(QDir::Files, QDir::Name),
        (QStringList{"ktsmart_en.qm", "ktsmart_zh_CN.qm"}));

    // The tools, off PATH.
    QProcess sim;
    sim.start(installed("lib/ktsmart/drivesim"), {"--help"});
    QVERIFY(sim.waitForFinished(20000));
    QCOMPARE(sim.exitCode(), 0);
    QVERIFY(sim.readAllStandardOutput().contains("--catalogue"));
    QVERIFY(QFileInfo(installed("lib/ktsmart/simcan/libControlCAN.so")).size() > 0);
    // The simulator is installed under lib/ktsmart and must not appear in bin.
    QVERIFY(!QFileInfo::exists(installed("bin/drivesim")));
}

void TstInstall::startsOnWorkingDirectory_data()
{
    QTest::addColumn<bool>("ownIcons");
    // The first row uses the installed icons. The second puts a qrc directory in the working
    // directory, and the log must then name that one instead.
    QTest::newRow("icons installed") << false;
    QTest::newRow("icons in the working directory") << true;
}

void TstInstall::startsOnWorkingDirectory()
{
    QFETCH(bool, ownIcons);
    QTemporaryDir work;
    for (const QFileInfo &file : QDir(installed("share/ktsmart/example")).entryInfoList(QDir::Files))
        QVERIFY(QFile::copy(file.filePath(), work.filePath(file.fileName())));
    if (ownIcons) {
        QVERIFY(QDir(work.path()).mkdir("qrc"));
        QVERIFY(QFile::copy(KT_ICON_DIR "/myappico.ico", work.filePath("qrc/myappico.ico")));
    }
    const QString iconDir = ownIcons ? work.filePath("qrc") : installed("share/ktsmart/qrc");
    QTemporaryDir elsewhere;

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the GUI program run with no display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Points the program at the simulated libControlCAN, whose full path must then appear in the
    // log.
    env.insert("LD_LIBRARY_PATH", installed("lib/ktsmart/simcan"));
    // The C locale makes the program choose English texts, as the third log line expects.
    env.insert("LC_ALL", "C");
    program.setProcessEnvironment(env);
    // The program starts in another directory and gets the working directory only as its argument.
    // The last check shows it writes no log there.
    program.setWorkingDirectory(elsewhere.path());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(installed("bin/ktsmart"), {work.path()});
    QVERIFY(program.waitForStarted(20000));
    // The settings dialog's line comes once every window is made.
    QTRY_VERIFY_WITH_TIMEOUT(logTexts(work.path()).contains("SysCfg LoadSysCfg File Ok"), 30000);
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(program.waitForFinished(10000));

    const QStringList log = logTexts(work.path());
    // The first line names the program and the working directory it was given, not the directory
    // it started in.
    QVERIFY2(log.first().startsWith("Kt Smart ") && log.first().endsWith(" in " + work.path()), qPrintable(log.first()));
    QCOMPARE(log.at(1), "Icons from " + iconDir);
    QCOMPARE(log.at(2), "Texts in en from " + installed("share/ktsmart/translations"));
    QVERIFY2(log.contains("Load ControlCAN OK! " + installed("lib/ktsmart/simcan/libControlCAN.so")),
        qPrintable(log.join('\n')));
    // Construction of the main windows must be logged, and not as the first line, before the
    // status bar's line.
    const int construct = log.indexOf("Start construct comdis,syscfg,midipara,invmon");
    QVERIFY(construct > 0);
    QVERIFY(log.indexOf("Start QStatusBar") > construct);
    QVERIFY(!QFileInfo::exists(elsewhere.filePath("SysRecord.txt")));
}

// The help text is the first text a user meets, and needs no display.
void TstInstall::speaksTheUsersLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    QTest::addColumn<int>("exitCode");
    const QString english = "Commissioning and diagnostics of variable-frequency motor drives.";
    const QString chinese = "变频器调试与诊断工具。";
    QTest::newRow("Chinese system") << "zh_CN.UTF-8" << QStringList{"--help"} << chinese << 0;
    QTest::newRow("English system") << "en_US.UTF-8" << QStringList{"--help"} << english << 0;
    // --lang overrides the locale, in both the split and the = form.
    QTest::newRow("forced Chinese") << "en_US.UTF-8" << QStringList{"--lang", "zh_CN", "--help"} << chinese << 0;
    QTest::newRow("forced English") << "zh_CN.UTF-8" << QStringList{"--lang=en", "--help"} << english << 0;
    // An unknown language prints what it accepts and exits with 2, even though --help was also
    // given.
    QTest::newRow("unknown language") << "en_US.UTF-8" << QStringList{"--lang", "de", "--help"}
                                      << "Unknown language de: en or zh_CN." << 2;
}

void TstInstall::speaksTheUsersLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    QFETCH(int, exitCode);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", locale);
    // With no display and no platform set, --help must be answered before any GUI is needed.
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(env);
    // Merged, so the text is found whichever stream it went to.
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(installed("bin/ktsmart"), arguments);
    QVERIFY(program.waitForFinished(20000));
    const QString output = QString::fromUtf8(program.readAll());
    QCOMPARE(program.exitCode(), exitCode);
    QVERIFY2(output.contains(says), qPrintable(output));
}

QTEST_GUILESS_MAIN(TstInstall)
#include "tst_install.moc"
