#include "texteditor.h"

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

EditorRun::EditorRun(QObject *parent)
    : QObject(parent)
{
}

EditorRun::~EditorRun()
{
    // Ended, not told: nobody is left to hear it.
    if (m_editor)
        m_editor->disconnect(this);
}

bool EditorRun::running() const
{
    return m_editor && m_editor->state() != QProcess::NotRunning;
}

void EditorRun::start(const QString &filePath)
{
    m_result = TextEditor::Result();
    m_result.command = TextEditor::Find();
    if (m_result.command.program.isEmpty()) {
        m_result.outcome = TextEditor::Outcome::NoEditor;
        emit finished(m_result);
        return;
    }

    // A child: deleting the run ends an editor that still runs.
    m_editor = new QProcess(this);
    m_editor->setProgram(m_result.command.program);
    // "--" is not added: not every editor knows it.  The absolute path never
    // starts with "-", so it cannot be taken for an option, and an editor
    // instance that already runs elsewhere finds the same file.
    m_editor->setArguments(m_result.command.arguments + QStringList{QFileInfo(filePath).absoluteFilePath()});
    // A terminal editor chosen through EDITOR shares the terminal the program
    // was started from.
    m_editor->setProcessChannelMode(QProcess::ForwardedChannels);
    m_editor->setInputChannelMode(QProcess::ForwardedInputChannel);
    connect(m_editor, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this, &EditorRun::ended);
    m_editor->start();
    if (!m_editor->waitForStarted(StartLimitMs)) {
        m_editor->disconnect(this);
        m_result.outcome = TextEditor::Outcome::FailedToStart;
        m_result.error = m_editor->errorString();
        emit finished(m_result);
    }
}

void EditorRun::ended()
{
    m_result.exitCode = m_editor->exitCode();
    const bool normal = m_editor->exitStatus() == QProcess::NormalExit;
    m_result.outcome = normal && m_editor->exitCode() == 0 ? TextEditor::Outcome::Finished : TextEditor::Outcome::Failed;
    if (!normal)
        m_result.error = m_editor->errorString();
    emit finished(m_result);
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
