#include "notice.h"

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QThread>
#include <QtDebug>
#include <mutex>

namespace Notice {
namespace {

std::mutex g_presenterLock;
Presenter g_presenter;

Presenter currentPresenter()
{
    std::lock_guard<std::mutex> lock(g_presenterLock);
    return g_presenter;
}

int present(QWidget *parent, const Message &message)
{
    const Presenter presenter = currentPresenter();
    if (presenter)
        return presenter(parent, message);
    qWarning().noquote() << message.title << ":" << message.text;
    return message.buttons & Ok ? Ok : NoButton;
}

} // namespace

Presenter setPresenter(Presenter presenter)
{
    std::lock_guard<std::mutex> lock(g_presenterLock);
    std::swap(g_presenter, presenter);
    return presenter;
}

int show(QWidget *parent, Kind kind, const QString &title, const QString &text, int buttons)
{
    const Message message{kind, title, text, buttons};
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return present(parent, message);

    // The parent belongs to the GUI thread and may be gone by the time the
    // queued box is shown, so it is not handed on.
    QMetaObject::invokeMethod(app, [message] { present(nullptr, message); }, Qt::QueuedConnection);
    return NoButton;
}

struct Recorder::State {
    mutable std::mutex lock;
    QList<Message> messages;
    int parented = 0;
    int answer = Ok;
};

Recorder::Recorder(int answer)
    : m_state(new State)
{
    m_state->answer = answer;
    State *state = m_state;
    m_previous = setPresenter([state](QWidget *parent, const Message &message) {
        std::lock_guard<std::mutex> lock(state->lock);
        state->messages.append(message);
        if (parent)
            ++state->parented;
        return state->answer;
    });
}

Recorder::~Recorder()
{
    setPresenter(m_previous);
    delete m_state;
}

QList<Message> Recorder::messages() const
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    return m_state->messages;
}

int Recorder::parentedCount() const
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    return m_state->parented;
}

void Recorder::clear()
{
    std::lock_guard<std::mutex> lock(m_state->lock);
    m_state->messages.clear();
    m_state->parented = 0;
}

} // namespace Notice
