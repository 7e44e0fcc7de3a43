// The communication monitor's memory: the process's resident memory and the
// capture ring's before the window opens, while it shows a full ring of
// frames, and after it closes, twice over.  Prints figures; checks nothing.

#include "resident.h"
#include "commonitor.h"
#include "framelog.h"
#include "notice.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void print(const char *when, const ComMonitor &monitor)
{
    std::printf("%-36s %9.2f %9.2f %9.2f %7d\n", when, double(residentBytes()) / 1e6,
                double(FrameLog::instance().bytes()) / 1e6, double(monitor.takingBytes()) / 1e6,
                monitor.model()->rowCount());
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir; // the run log goes here
    QDir::setCurrent(dir.path());
    Notice::setPresenter([](QWidget *, const Notice::Message &) { return int(Notice::Ok); });

    ComMonitor monitor;
    std::printf("communication monitor, %d frames kept, %zu bytes a frame\n", FrameLog::Capacity,
                sizeof(CapturedFrame));
    std::printf("%-36s %9s %9s %9s %7s\n", "", "resident", "ring", "taking", "frames");
    std::printf("%-36s %9s %9s %9s\n", "", "MB", "MB", "MB");
    print("before it opens", monitor);
    quint32 n = 0;
    for (int round = 1; round <= 2; ++round) {
        monitor.show();
        QCoreApplication::processEvents();
        // A Modbus read request and its reply, 8 and 25 bytes, as an upload sends them.
        for (int k = 0; k < FrameLog::Capacity; ++k) {
            quint8 frame[25] = {5, 3, quint8(++n >> 8), quint8(n)};
            FrameLog::instance().record(CapturedFrame::Modbus, k % 2 ? CapturedFrame::Received : CapturedFrame::Sent,
                                        frame, k % 2 ? 25 : 8);
            if (k % 500 == 0)
                monitor.Refresh();
        }
        monitor.Refresh();
        QCoreApplication::processEvents();
        print(round == 1 ? "open, full ring taken" : "open again, full ring taken", monitor);
        monitor.close();
        QCoreApplication::processEvents();
        print(round == 1 ? "closed" : "closed again", monitor);
    }
    return 0;
}
