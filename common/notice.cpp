#include "notice.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QThread>
#include <QtDebug>
#include <deque>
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

// Boxes asked for on other threads wait here for the GUI thread.  They travel
// through a std::mutex and a bare wake-up event rather than inside a queued
// functor: Qt frees a queued functor on whichever thread drops the last
// reference to it, counted inside Qt's own library where ThreadSanitizer
// cannot see the order.
std::mutex g_pendingLock;
std::deque<Message> g_pending;

class PendingBoxes : public QObject
{
public:
    static const QEvent::Type Wake = QEvent::User;

    bool event(QEvent *e) override
    {
        if (e->type() != Wake)
            return QObject::event(e);
        // A box runs an event loop of its own, which may come back here:
        // each message is taken out before it is shown.
        for (;;) {
            Message message;
            {
                std::lock_guard<std::mutex> lock(g_pendingLock);
                if (g_pending.empty())
                    break;
                message = g_pending.front();
                g_pending.pop_front();
            }
            present(nullptr, message);
        }
        return true;
    }
};

// Made on the first thread that needs it and handed to the GUI thread; kept
// for the life of the process.
QObject *pendingReceiver(QCoreApplication *app)
{
    static std::once_flag made;
    static PendingBoxes *receiver = nullptr;
    std::call_once(made, [app] {
        receiver = new PendingBoxes;
        receiver->moveToThread(app->thread());
    });
    return receiver;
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
    {
        std::lock_guard<std::mutex> lock(g_pendingLock);
        g_pending.push_back(message);
    }
    QCoreApplication::postEvent(pendingReceiver(app), new QEvent(PendingBoxes::Wake));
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
