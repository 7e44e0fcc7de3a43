#pragma once
// Owns the USB-CAN adapter: loads its library, opens one channel at
// 250 kbit/s and receives on a thread of its own.  The drive's protocol on
// top of it is AutoCan's.

#include "basefun.h"
#include "canlibrary.h"
#include "runend.h"

#include <QThread>
#include <atomic>

class canthread : public QThread, public basefun
{
    Q_OBJECT

public:
    explicit canthread(QObject *parent = nullptr);
    ~canthread() override;

    // Opens, initialises and starts the channel and the receive thread.  On an
    // adapter that is already open it closes it instead and answers false.
    bool Open();
    // False unless the channel is open; true when the library queued the frame.
    bool Transmit(const VCI_CAN_OBJ &frame);
    void StartThread();
    void StopThread();

    bool IsLibraryLoaded() const { return m_api.isLoaded(); }

    static constexpr int ReceiveBufferFrames = 50;
    static constexpr int ReceiveWaitMs = 200;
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
    // Stops the receive thread and closes an open adapter; a derived class
    // calls it first thing in its destructor, before its part is gone.
    void Shutdown();

private:
    ControlCanApi m_api;   // set when made, read-only after
    std::atomic<bool> m_stop{true};   // written by the GUI thread, read by the receive thread
    RunEnd m_runEnd;                  // the receive thread marks it on leaving run
    // Used on the GUI thread only.
    int m_devType = 3;
    int m_canIndex = 0;
    int m_devIndex = 0;
    int m_openDevIndex = 0;
    int m_openFlag = 0;
};
