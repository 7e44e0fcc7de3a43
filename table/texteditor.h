#pragma once
// Opens a text file in the user's editor and tells when the editor ends.
//
// The editor is a program run with the file name as an argument of its own,
// never a command line handed to a shell, so nothing in the file name or the
// environment can turn into a second command.  Which program: the one named
// by VISUAL, else by EDITOR (both may carry arguments, split like a command
// line: EDITOR="kate --block"), else the first of a few graphical editors
// found on PATH, each with the option that keeps it running until the file is
// closed.  Openers that hand the file to another process and return at once
// (xdg-open and the like) are not used: the caller relies on the end.

#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

class TextEditor
{
public:
    struct Command {
        QString program;     // empty: no editor found
        QStringList arguments; // before the file name
        QString origin;      // "VISUAL", "EDITOR" or "PATH"
    };

    enum class Outcome {
        Finished,      // the editor ended with exit code 0
        NoEditor,      // nothing configured and no known editor on PATH
        FailedToStart, // the program could not be run
        Failed,        // it ended with another exit code, or crashed
        Abandoned,     // the application quit while the editor still ran
    };

    struct Result {
        Outcome outcome = Outcome::NoEditor;
        Command command;
        int exitCode = 0;
        QString error; // the system's reason when it could not be run
    };

    // Editors looked for on PATH when neither variable is set, in this order.
    static const QStringList &DefaultEditors();

    // The editor the user asked for, or the first default one on PATH.
    static Command Find();

    // A sentence for the user: what went wrong and how to choose an editor.
    static QString Describe(const Result &result);
};

// One run of the editor on one file.  finished() comes once: when the
// editor has ended, or at once (before start() returns) when none could be
// started.  An editor still running when the run is deleted is ended.
class EditorRun : public QObject
{
    Q_OBJECT

public:
    explicit EditorRun(QObject *parent = nullptr);
    ~EditorRun() override;

    void start(const QString &filePath);
    bool running() const;
    const TextEditor::Command &command() const { return m_result.command; }

signals:
    void finished(const TextEditor::Result &result);

private:
    void ended();

    QProcess *m_editor = nullptr;
    TextEditor::Result m_result;
};
