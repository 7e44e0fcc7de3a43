#pragma once
// Every message box of the program goes through here.
//
// On the GUI thread the installed presenter shows the box at once and its
// answer is returned.  From any other thread the box is queued to the GUI
// thread and the call returns 0 immediately: a worker never waits on a user.
// Tests install a recorder instead of the presenter and look at what was
// asked for.

#include <QString>
#include <functional>

class QWidget;

namespace Notice {

enum class Kind { Information, Warning, Critical, Question };

// Same numeric values as QMessageBox::StandardButton, so the widget
// presenter can pass them straight through.
enum Button : int {
    NoButton = 0,
    Ok = 0x00000400,
    Save = 0x00000800,
    Yes = 0x00004000,
    No = 0x00010000,
    Cancel = 0x00400000,
    Discard = 0x00800000,
};

struct Message {
    Kind kind = Kind::Information;
    QString title;
    QString text;
    int buttons = Ok;
};

// Answers the button that closed the box.  A parent is only handed on when the
// box is shown on the thread that asked for it.
using Presenter = std::function<int(QWidget *parent, const Message &message)>;

// Installs the presenter that shows boxes; returns the one it replaces.
// Without one, messages go to the console (the tools without a GUI).
Presenter setPresenter(Presenter presenter);

int show(QWidget *parent, Kind kind, const QString &title, const QString &text, int buttons = Ok);

inline int information(QWidget *parent, const QString &title, const QString &text, int buttons = Ok)
{
    return show(parent, Kind::Information, title, text, buttons);
}
inline int warning(QWidget *parent, const QString &title, const QString &text, int buttons = Ok)
{
    return show(parent, Kind::Warning, title, text, buttons);
}
inline int critical(QWidget *parent, const QString &title, const QString &text, int buttons = Ok)
{
    return show(parent, Kind::Critical, title, text, buttons);
}
inline int question(QWidget *parent, const QString &title, const QString &text, int buttons = Yes | No)
{
    return show(parent, Kind::Question, title, text, buttons);
}

// Test support: records every message that reaches the GUI thread and answers
// with a fixed button.  Installed for the recorder's lifetime.
class Recorder
{
public:
    explicit Recorder(int answer = Ok);
    ~Recorder();
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    QList<Message> messages() const;
    // Messages that were asked for with a parent widget set.
    int parentedCount() const;
    void clear();

private:
    struct State;
    State *m_state;
    Presenter m_previous;
};

} // namespace Notice
