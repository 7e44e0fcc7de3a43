#include "texteditor.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

struct DefaultEditor {
    const char *program;
    const char *waitOption; // keeps the editor in the foreground until closed
};

// Without these options both editors pass the file to an instance that is
// already running and return at once.
const DefaultEditor Defaults[] = {
    {"gedit", "--wait"},
    {"kate", "--block"},
};

// Starting an existing program takes milliseconds; this only bounds a hung
// exec, not the editing.
constexpr int StartLimitMs = 10000;

TextEditor::Command fromVariable(const QProcessEnvironment &env, const char *name)
{
    TextEditor::Command command;
    QStringList parts = QProcess::splitCommand(env.value(QLatin1String(name)));
    if (parts.isEmpty())
        return command;
    command.program = parts.takeFirst();
    command.arguments = parts;
    command.origin = QLatin1String(name);
    return command;
}

} // namespace

const QStringList &TextEditor::DefaultEditors()
{
    static const QStringList names = [] {
        QStringList list;
        for (const DefaultEditor &e : Defaults)
            list.append(QLatin1String(e.program));
        return list;
    }();
    return names;
}

TextEditor::Command TextEditor::Find()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"VISUAL", "EDITOR"}) {
        const Command command = fromVariable(env, name);
        if (!command.program.isEmpty())
            return command;
    }
    for (const DefaultEditor &e : Defaults) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(e.program));
        if (!path.isEmpty())
            return Command{path, QStringList{QLatin1String(e.waitOption)}, QStringLiteral("PATH")};
    }
    return Command{};
}

TextEditor::Result TextEditor::EditAndWait(const QString &filePath)
{
    Result result;
    result.command = Find();
    if (result.command.program.isEmpty()) {
        result.outcome = Outcome::NoEditor;
        return result;
    }

    QProcess editor;
    editor.setProgram(result.command.program);
    // "--" is not added: not every editor knows it.  The absolute path never
    // starts with "-", so it cannot be taken for an option, and an editor
    // instance that already runs elsewhere finds the same file.
    editor.setArguments(result.command.arguments + QStringList{QFileInfo(filePath).absoluteFilePath()});
    // A terminal editor chosen through EDITOR shares the terminal the program
    // was started from.
    editor.setProcessChannelMode(QProcess::ForwardedChannels);
    editor.setInputChannelMode(QProcess::ForwardedInputChannel);

    QEventLoop loop;
    QObject::connect(&editor, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    editor.start();
    if (!editor.waitForStarted(StartLimitMs)) {
        result.outcome = Outcome::FailedToStart;
        result.error = editor.errorString();
        return result;
    }
    if (editor.state() != QProcess::NotRunning)
        loop.exec();
    if (editor.state() != QProcess::NotRunning) {
        // The application is quitting: the loop was told to leave while the
        // editor still ran.  The QProcess destructor ends it.
        result.outcome = Outcome::Abandoned;
        return result;
    }
    result.exitCode = editor.exitCode();
    result.outcome = editor.exitStatus() == QProcess::NormalExit && editor.exitCode() == 0 ? Outcome::Finished
                                                                                           : Outcome::Failed;
    if (editor.exitStatus() != QProcess::NormalExit)
        result.error = editor.errorString();
    return result;
}

QString TextEditor::Describe(const Result &result)
{
    static const QString howTo = QStringLiteral(
        "Set the environment variable VISUAL or EDITOR to an editor that stays open until the file is closed "
        "(for example EDITOR=\"kate --block\" or EDITOR=\"gedit --wait\").");
    const QString name = result.command.program;
    const QString from = result.command.origin == QLatin1String("PATH")
                             ? QString()
                             : QStringLiteral(" (from %1)").arg(result.command.origin);
    switch (result.outcome) {
    case Outcome::Finished:
        return QString();
    case Outcome::NoEditor:
        return QStringLiteral("No text editor found: VISUAL and EDITOR are not set and none of %1 is on PATH. ")
                   .arg(DefaultEditors().join(QStringLiteral(", ")))
               + howTo;
    case Outcome::FailedToStart:
        return QStringLiteral("Can not start the editor \"%1\"%2: %3. ").arg(name, from, result.error) + howTo;
    case Outcome::Abandoned:
        return QStringLiteral("The editor \"%1\"%2 was closed with the program.").arg(name, from);
    case Outcome::Failed:
        if (!result.error.isEmpty())
            return QStringLiteral("The editor \"%1\"%2 ended abnormally: %3.").arg(name, from, result.error);
        return QStringLiteral("The editor \"%1\"%2 ended with exit code %3.").arg(name, from).arg(result.exitCode);
    }
    return QString();
}
