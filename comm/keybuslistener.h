#pragma once
// The keypad bus as a source of the scope: the bus context, the silence
// counting that opens the port again when no display frame comes, and the
// number the keypad shows, read off each frame.  It never transmits.  The
// serial worker owns its lifetime and calls it under its link lock.

#include "ckeybus.h"

#include <QString>
#include <QStringList>

class KeyBusListener
{
public:
    // Turns without a frame before the port is opened again.
    static constexpr int SilentCycles = 100;

    KeyBusListener() = default;
    ~KeyBusListener();
    KeyBusListener(const KeyBusListener &) = delete;
    KeyBusListener &operator=(const KeyBusListener &) = delete;

    // Replaces the context with one for `device` and opens it.  False when
    // the settings are not supported (then no context is held: hasBus() is
    // false) or the port would not open (the system's reason in
    // `portReason`; the context is kept, and listening tries the port again
    // after SilentCycles turns).
    bool open(const QString &device, int baud, char parity, int dataBits, int stopBits, int reserved,
              QString *portReason);
    // Closes and frees the context; the name of its port, or empty when
    // there was none.
    QString close();
    bool hasBus() const { return m_ctx != nullptr; }

    enum Heard { NoFrame, Number, NotANumber };
    // One turn of listening: the newest display frame that came since the
    // last turn, its number in `value`.  After SilentCycles turns without a
    // frame the port is opened again, and what is worth a line in the run log
    // goes to `log`.
    Heard listen(double *value, QStringList &log);
    // Forgets what came before: only frames that come from now on are heard.
    void discardPending() { m_link.discardPending(m_ctx); }

private:
    KeyBusCtx *m_ctx = nullptr;
    CKeyBus m_link;
    int m_silence = 0;
};
