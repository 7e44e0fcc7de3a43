/*
 * Tests WorkDir, which settles the working directory at start-up, with both the directory chooser
 * and the answer to its question scripted. init copies the demo files into a read-only example
 * directory and gives each case a fresh target directory and TestDir. useChooser swaps in a
 * chooser that records where it opened and returns a fixed path. A Notice::Recorder built with Yes
 * or No supplies the answer to the question. Each case then checks the notices raised, the current
 * directory, the files found there and the log text.
 */
#include "notice.h"
#include "testdir.h"
#include "workdir.h"

#include <QtTest>

// Settling the working directory at start-up: the one named on the command
// line, and a new one made from the installed example where the current one
// has no SysCfg.cfg.
class TstWorkDir : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void madeFromExample();
    void existingFilesAreKept();
    void noOfferWhenNothingToOffer();
    void declinedOrCancelledChangesNothing();
    void targetThatCannotHoldFiles();
    void enterRefusesWhatIsNoDirectory();

private:
    // Gives <missing> when the file cannot be opened, so a comparison fails visibly instead of
    // matching two empty reads.
    static QByteArray content(const QString &path);
    QString useChooser(const QString &answer);
    QTemporaryDir &targets() { return *m_targetDir; }

    QScopedPointer<TestDir> m_dir;
    // Lives for the whole run, unlike the target directory and TestDir that init makes anew, so
    // init must clear its files before copying.
    QTemporaryDir m_example;
    QScopedPointer<QTemporaryDir> m_targetDir;
    QStringList m_asked;
};

QByteArray TstWorkDir::content(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The chooser answers `answer` and remembers where it was asked to start.
QString TstWorkDir::useChooser(const QString &answer)
{
    // The chooser captures this; each call appends the start directory to m_asked.
    WorkDir::setDirectoryChooser([this, answer](const QString &start) {
        m_asked << start;
        return answer;
    });
    return answer;
}

void TstWorkDir::init()
{
    // The installed example is the demo working directory's three files,
    // installed read-only for the user.
    for (const char *name : {"SysCfg.cfg", "KT100.cfg", "TableData.txt"}) {
        const QString target = m_example.filePath(name);
        // QFile::copy does not overwrite, and the previous case's read-only copies are still here.
        QFile::remove(target);
        QVERIFY(QFile::copy(QStringLiteral(KT_DEMO_DIR "/") + name, target));
        // Read-only sources let madeFromExample check that the working copies are writable all the
        // same.
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    m_asked.clear();
    m_targetDir.reset(new QTemporaryDir);
    m_dir.reset(new TestDir);
}

void TstWorkDir::cleanup()
{
    // Cleared first, since the installed chooser captures this test object.
    WorkDir::setDirectoryChooser(nullptr);
    m_dir.reset();
    m_targetDir.reset();
}

void TstWorkDir::madeFromExample()
{
    Notice::Recorder recorder(Notice::Yes);
    const QString target = useChooser(targets().filePath("customer/KT100"));
    // The current directory has no SysCfg.cfg, so one question is raised and, on Yes, the chooser
    // opens there; its answer names a nested path that does not yet exist.
    QVERIFY(WorkDir::OfferExample(m_example.path()));

    QCOMPARE(recorder.messages().size(), 1);
    const Notice::Message question = recorder.messages().first();
    QCOMPARE(question.kind, Notice::Kind::Question);
    QVERIFY2(question.text.contains("SysCfg.cfg") && question.text.contains(m_dir->path()), qPrintable(question.text));
    QCOMPARE(m_asked, QStringList{m_dir->path()});

    QCOMPARE(QDir::currentPath(), target);
    for (const char *name : {"SysCfg.cfg", "KT100.cfg", "TableData.txt"}) {
        QCOMPARE(content(name), content(m_example.filePath(name)));
        // The example files are read-only, yet each copy must be writable.
        QVERIFY2(QFileInfo(name).isWritable(), name);
    }
    QCOMPARE(TestDir::logTexts(),
        QStringList{QStringLiteral("Working directory %1 made from the example %2").arg(target, m_example.path())});
    // Nothing is left behind in the directory that was given up.
    QVERIFY(!QFile::exists(m_dir->file("SysRecord.txt")));
    // Returning to the TestDir directory lets later steps start from it.
    QDir::setCurrent(m_dir->path());
}

// A directory the user already works in keeps what is there: a catalogue
// they changed is not replaced, and one that has a SysCfg.cfg gets nothing.
void TstWorkDir::existingFilesAreKept()
{
    Notice::Recorder recorder(Notice::Yes);
    QDir(targets().path()).mkpath("a");
    QDir(targets().path()).mkpath("b");
    const QByteArray mine("[INV_Series]\n{MINE}\n");
    for (const QString &file : {targets().filePath("a/KT100.cfg"), targets().filePath("b/SysCfg.cfg")}) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(mine);
    }

    useChooser(targets().filePath("a"));
    // a already holds a changed KT100.cfg: it stays, and only the missing SysCfg.cfg and
    // TableData.txt are copied.
    QVERIFY(WorkDir::OfferExample(m_example.path()));
    QCOMPARE(content("KT100.cfg"), mine);
    QCOMPARE(content("SysCfg.cfg"), content(m_example.filePath("SysCfg.cfg")));
    QCOMPARE(content("TableData.txt"), content(m_example.filePath("TableData.txt")));

    QDir::setCurrent(m_dir->path());
    useChooser(targets().filePath("b"));
    // b already has a SysCfg.cfg, so it is entered as it is and only SysRecord.txt appears beside
    // it.
    QVERIFY(WorkDir::OfferExample(m_example.path()));
    QCOMPARE(QDir::currentPath(), targets().filePath("b"));
    QCOMPARE(QDir().entryList(QDir::Files), (QStringList{"SysCfg.cfg", "SysRecord.txt"}));
    QCOMPARE(content("SysCfg.cfg"), mine);
    QCOMPARE(TestDir::logTexts(), QStringList{"Working directory " + targets().filePath("b") + " chosen"});
    QDir::setCurrent(m_dir->path());
}

void TstWorkDir::noOfferWhenNothingToOffer()
{
    Notice::Recorder recorder(Notice::Yes);
    useChooser(targets().path());
    // A program without an installed example keeps the settings dialog's own message.
    QVERIFY(!WorkDir::OfferExample(QString()));
    // A working directory with its SysCfg.cfg is simply used.
    QFile f("SysCfg.cfg");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QVERIFY(!WorkDir::OfferExample(m_example.path()));
    // Neither call raised a notice or opened the chooser, and the current directory is unchanged.
    QVERIFY(recorder.messages().isEmpty());
    QVERIFY(m_asked.isEmpty());
    QCOMPARE(QDir::currentPath(), m_dir->path());
}

void TstWorkDir::declinedOrCancelledChangesNothing()
{
    {
        Notice::Recorder recorder(Notice::No);
        useChooser(targets().path());
        // A No to the question ends the offer before the chooser is opened.
        QVERIFY(!WorkDir::OfferExample(m_example.path()));
        QCOMPARE(recorder.messages().size(), 1);
        QVERIFY(m_asked.isEmpty());
    }
    {
        Notice::Recorder recorder(Notice::Yes);
        useChooser(QString());
        // An empty answer from the chooser counts as cancelling.
        QVERIFY(!WorkDir::OfferExample(m_example.path()));
        QCOMPARE(recorder.messages().size(), 1);
        QCOMPARE(m_asked.size(), 1);
    }
    QCOMPARE(QDir::currentPath(), m_dir->path());
    // Neither attempt created anything in the target or the current directory.
    QVERIFY(QDir(targets().path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

void TstWorkDir::targetThatCannotHoldFiles()
{
    Notice::Recorder recorder(Notice::Yes);
    QFile plain(targets().filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    useChooser(plain.fileName());
    QVERIFY(!WorkDir::OfferExample(m_example.path()));
    // The question comes first, then a Critical notice titled ERROR that names the chosen path, a
    // plain file.
    QCOMPARE(recorder.messages().size(), 2);
    const Notice::Message error = recorder.messages().at(1);
    QCOMPARE(error.kind, Notice::Kind::Critical);
    QCOMPARE(error.title, QStringLiteral("ERROR"));
    QVERIFY2(error.text.contains(plain.fileName()), qPrintable(error.text));
    QCOMPARE(QDir::currentPath(), m_dir->path());
}

void TstWorkDir::enterRefusesWhatIsNoDirectory()
{
    Notice::Recorder recorder;
    const QString missing = targets().filePath("missing");
    // Enter refuses a missing path and a plain file, each with its own message, and leaves the
    // current directory alone.
    QVERIFY(!WorkDir::Enter(missing));
    QFile plain(targets().filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY(!WorkDir::Enter(plain.fileName()));
    QCOMPARE(QDir::currentPath(), m_dir->path());
    QCOMPARE(recorder.messages().size(), 2);
    QCOMPARE(recorder.messages().at(0).text, "Can not work in " + missing + ": it does not exist.");
    QCOMPARE(recorder.messages().at(1).text, "Can not work in " + plain.fileName() + ": it is not a directory.");

    // An existing directory is entered and becomes the current one.
    QVERIFY(WorkDir::Enter(targets().path()));
    QCOMPARE(QDir::currentPath(), targets().path());
    QDir::setCurrent(m_dir->path());
}

QTEST_MAIN(TstWorkDir)
#include "tst_workdir.moc"
