#pragma once
// Owns the USB-CAN adapter: loads its library, opens one channel at
// 250 kbit/s and receives on a thread of its own.  The drive's protocol on
// top of it is AutoCan's.

#include "basefun.h"
#include "canlibrary.h"
#include "qcanbackend.h"
#include "runend.h"
#include "threadtext.h"

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

class canthread : public QThread, public basefun
{
    Q_OBJECT

public:
    explicit canthread(QObject *parent = nullptr);
    ~canthread() override;

    // Opens, initialises and starts the channel and the receive thread; an
    // adapter that is open already is closed and opened again, so a second
    // OK in the settings applies them anew.  False with the cause in
    // LinkFailure() when any step fails; the adapter is then closed.
    bool Open();
    // Stops the receive thread and closes the adapter, if open.
    virtual void Close();
    bool IsOpen() const { return m_openFlag.load() == 1; }
    // False unless the channel is open; true when the library queued the
    // frame.  A refused frame leaves the cause in LinkFailure().  Called from
    // the GUI thread and, for the follow-on requests of a read, from the
    // receive thread.
    bool Transmit(const VCI_CAN_OBJ &frame);
    void StartThread();
    void StopThread();

    // The adapter Open uses from now on: a bus of Qt's CAN plugins
    // ("socketcan" "can0"), or the vendor library for an empty name.  An
    // open adapter is closed first.
    void UseBus(const canbus::BusName &bus);
    canbus::BusName Bus() const { return m_bus ? m_bus->bus() : canbus::BusName(); }
    // Null with the vendor library.
    QCanBackend *BusDevice() const { return m_bus.get(); }

    bool IsLibraryLoaded() const { return m_api.isLoaded(); }
    // Why the adapter could not be opened or refused a frame, with its own
    // error information; empty while all is well.
    QString LinkFailure() const;
    // The adapter's error information in words ("adapter error 0x0100, ...");
    // empty when it reports none.
    QString AdapterError();

    static constexpr int ReceiveBufferFrames = 50;
    static constexpr int ReceiveWaitMs = 200;
    // How often a quiet link with no reply due is looked at.
    static constexpr int IdleLookMs = 1000;
    // How long StopThread waits for the loop to end: longer than one receive wait.
    static constexpr int StopWaitMs = 500;

signals:
    void info(VCI_CAN_OBJ *tvco, int len);

protected:
    void run() override;
    // Both run on the receive thread: every frame of the drive in arrival
    // order, then the hook once per turn of the loop, frames or not.
    virtual void DealFrame(const VCI_CAN_OBJ &frame);
    virtual void AfterReceive();
    // True while a reply is due; without one, and with no capture for the
    // monitor, the receive thread sleeps between its looks at the adapter
    // until a frame is sent or it stops.
    virtual bool AwaitsFrames() const { return true; }
    // Stops the receive thread and closes an open adapter; a derived class
    // calls it first thing in its destructor, before its part is gone.
    void Shutdown();
    void setLinkFailure(const QString &text);

private:
    bool openFailed(const QString &step);
    bool openBus();
    // Logs a fault of the bus once, not at every look that still finds it.
    void noteBusFault(const QString &fault);
    // Hands a received frame and what it counts as to the monitor.
    void captureReceived(const VCI_CAN_OBJ &frame);

    ControlCanApi m_api;   // set when made, read-only after
    // Set while closed (UseBus); null for the vendor library.
    std::unique_ptr<QCanBackend> m_bus;
    ThreadText m_busFaultLogged;
    QString m_loadError;   // set when made, read-only after
    std::atomic<bool> m_stop{true};   // written by the GUI thread, read by the receive thread
    // Wakes the receive thread from its sleep: a frame sent, or the stop.
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_sent = false; // under m_wakeLock
    RunEnd m_runEnd;                  // the receive thread marks it on leaving run
    // Fixed when made.
    const int m_devType = 3;
    const int m_canIndex = 0;
    const int m_devIndex = 0;
    const int m_openDevIndex = 0;
    std::atomic<int> m_openFlag{0};   // GUI thread writes; Transmit reads it on either thread
    ThreadText m_linkFailure;         // either thread writes
    quint32 m_lastErrorCode = 0;      // receive thread
};
