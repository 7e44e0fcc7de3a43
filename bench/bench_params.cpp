// The parameter window on the largest series the codes allow: 100 groups of
// 99 parameters, generated here.  Prints the time to load the catalogue, to
// open the window, to switch groups, and a full upload against the simulated
// drive on a paced line beside what the wire alone needs; and the process's
// resident memory at each step.  Checks nothing.

#include "bigcatalogue.h"
#include "comdis.h"
#include "drivesimprocess.h"
#include "mdipara.h"
#include "notice.h"
#include "seriescatalogue.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>

#include <algorithm>
#include <cstdio>

namespace {

// The same name serves as drivesim's --link and as the port the dispatcher opens, which ties the
// two ends together.
constexpr char DriveLink[] = "ttyBENCH1";
constexpr int SlaveAddress = 5;

// The figure comes from the "VmRSS:" line of /proc/self/status: the text after the tag is trimmed,
// and its first word is the number of KiB. The result is -1 when the file cannot be opened or the
// line is missing.
long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Bytes on the line for one read of `count` parameters: request (station,
// function, address, quantity, CRC) and reply (station, function, byte
// count, 4 bytes per parameter, CRC), each after a 3.5-character gap.
double wireCharacters(int count)
{
    // The request takes 8 bytes: station 1, function 1, address 2, quantity 2 and CRC 2. The reply
    // takes 5 fixed bytes plus 4 per value. For 10 values that is 8 + 3.5 + 45 + 3.5 = 60
    // characters.
    return 8 + 3.5 + (5 + 4 * count) + 3.5;
}

void print(const char *what, const QString &figure)
{
    std::printf("%-34s %s\n", what, qPrintable(figure));
}

} // namespace

int main(int argc, char **argv)
{
    // An offscreen platform is only set when the caller has not chosen one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Parameter window on a catalogue of 100 groups of 99 parameters."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("baud"), QStringLiteral("Line speed of the paced drive (default 115200)."),
                      QStringLiteral("N"), QStringLiteral("115200")});
    parser.addOption({QStringLiteral("groups"), QStringLiteral("Groups (default 100)."), QStringLiteral("N"),
                      QStringLiteral("100")});
    parser.addOption({QStringLiteral("per-group"), QStringLiteral("Parameters per group (default 99)."),
                      QStringLiteral("N"), QStringLiteral("99")});
    parser.process(app);
    const int baud = parser.value(QStringLiteral("baud")).toInt();
    // Both counts are clamped to 1..100, so text that does not parse (toInt gives 0) becomes 1;
    // baud is used as given.
    const int groups = qBound(1, parser.value(QStringLiteral("groups")).toInt(), 100);
    const int perGroup = qBound(1, parser.value(QStringLiteral("per-group")).toInt(), 100);
    // With the defaults this is 100 * 99 = 9900 rows.
    const int rows = groups * perGroup;

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    // The run log would otherwise measure the disk, not the window.
    Notice::Recorder notices;
    if (!WriteBigCatalogue(QStringLiteral("BIG.cfg"), groups, perGroup)) {
        std::fprintf(stderr, "cannot write the catalogue in %s\n", qPrintable(dir.path()));
        return 1;
    }
    std::printf("catalogue: %d groups x %d parameters = %d rows; line %d 8N1, paced drive\n", groups, perGroup, rows,
                baud);

    // The dispatcher and catalogue objects already exist when rssStart is read, so their empty
    // size is left out of the catalogue's growth.
    ComDis dispatcher;
    SeriesCatalogue series;
    // From here on what grows is the catalogue's and the window's.
    const long rssStart = residentKiB();
    QElapsedTimer timer;
    timer.start();
    if (!series.loadNow(QStringLiteral("BIG"))) {
        std::fprintf(stderr, "the catalogue was refused\n");
        return 1;
    }
    const double loadMs = timer.nsecsElapsed() / 1e6;
    const long rssCatalogue = residentKiB();

    timer.restart();
    // This timing covers construction, InitUI, show and one round of events, which is when the
    // first paint happens.
    MDIPara window(dispatcher, series);
    window.resize(1000, 700);
    window.InitUI();
    window.show();
    app.processEvents();
    const double openMs = timer.nsecsElapsed() / 1e6;
    const long rssWindow = residentKiB();

    QVector<double> switchMs;
    // Every group is shown once, in order; each sample includes the event pass that repaints it.
    for (int group = 0; group < groups; ++group) {
        timer.restart();
        window.ShowGroupPara(group);
        app.processEvents(); // the repaint is part of what the user waits for
        switchMs.append(timer.nsecsElapsed() / 1e6);
    }
    // After sorting, the median is the element at size / 2 and the maximum is the last element.
    std::sort(switchMs.begin(), switchMs.end());

    // The simulated drive serves the same BIG.cfg the window loaded, at the same baud and slave
    // address the dispatcher uses.
    DriveSimProcess drive({QStringLiteral("--link"), QLatin1String(DriveLink), QStringLiteral("--pace"),
                           QStringLiteral("--baud"), QString::number(baud), QStringLiteral("--slave"),
                           QString::number(SlaveAddress)},
                          QStringLiteral("BIG.cfg"));
    if (!drive.start()) {
        std::fprintf(stderr, "drivesim did not start: %s\n", qPrintable(drive.errors()));
        return 1;
    }
    // The dispatcher opens the drive's link at that baud with 8N1 framing and slave 5, over Modbus
    // RTU.
    if (!dispatcher.SetProtocal(DriveLink, baud, 'N', 8, 1, SlaveAddress, ComDis::ModbusRtuProtocol, 5)) {
        std::fprintf(stderr, "cannot open %s\n", DriveLink);
        return 1;
    }
    // The scope window sets this period at start-up in the program.
    dispatcher.serialWorker().SetSamplingTime(ComThread::MinSamplingTime);

    // Each group is read in chunks of MDIPara::ChunkSize, the last chunk taking what is left. This
    // mirrors how many requests an upload sends and how many characters they put on the wire.
    double modelChars = 0;
    int requests = 0;
    for (int group = 0; group < groups; ++group) {
        for (int first = 0; first < perGroup; first += MDIPara::ChunkSize) {
            modelChars += wireCharacters(qMin(MDIPara::ChunkSize, perGroup - first));
            ++requests;
        }
    }
    // At 8N1 a character is 10 bits, so 60 characters at 115200 baud take 60 * 10 * 1000 / 115200
    // = 5.21 ms.
    const double modelMs = modelChars * 10 * 1000.0 / baud;

    timer.restart();
    // The upload is started the way a user would start it, by clicking the window's read-all
    // button, which is found by its object name.
    window.findChild<QToolButton *>(QStringLiteral("pbReadAll"))->click();
    // There is no time limit: the loop ends only when the window reports CommIdle, and each wait
    // lasts at most 50 ms.
    while (window.commState() != MDIPara::CommIdle)
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double uploadMs = timer.nsecsElapsed() / 1e6;
    const long rssUpload = residentKiB();
    int known = 0;
    // Counts the rows for which the store holds a value, to show how many of the values the upload
    // actually read.
    for (int row = 0; row < window.store().size(); ++row)
        known += window.store().known(row) ? 1 : 0;

    print("catalogue load", QStringLiteral("%1 ms").arg(loadMs, 0, 'f', 1));
    print("window open (InitUI + show)", QStringLiteral("%1 ms").arg(openMs, 0, 'f', 1));
    print("group switch (median / max)", QStringLiteral("%1 ms / %2 ms over %3 groups")
                                             .arg(switchMs.at(switchMs.size() / 2), 0, 'f', 2)
                                             .arg(switchMs.last(), 0, 'f', 2)
                                             .arg(groups));
    print("full upload", QStringLiteral("%1 s, %2 requests, %3 of %4 values read, status \"%5\"")
                             .arg(uploadMs / 1000, 0, 'f', 2)
                             .arg(requests)
                             .arg(known)
                             .arg(rows)
                             .arg(window.statusBar()->currentMessage()));
    print("wire-time model", QStringLiteral("%1 s (%2 per request); upload / model = %3")
                                 .arg(modelMs / 1000, 0, 'f', 2)
                                 .arg(QStringLiteral("%1 ms").arg(modelMs / requests, 0, 'f', 2))
                                 .arg(uploadMs / modelMs, 0, 'f', 2));
    print("upload per request", QStringLiteral("%1 ms").arg(uploadMs / requests, 0, 'f', 2));
    print("RSS before the catalogue", QStringLiteral("%1 KiB").arg(rssStart));
    // The growth in KiB times 1024, divided by the row count, gives the catalogue's resident bytes
    // per row.
    print("RSS after catalogue load", QStringLiteral("%1 KiB (+%2, %3 bytes/row)")
                                          .arg(rssCatalogue)
                                          .arg(rssCatalogue - rssStart)
                                          .arg(double(rssCatalogue - rssStart) * 1024 / rows, 0, 'f', 1));
    print("RSS after window open", QStringLiteral("%1 KiB (+%2, widgets and the value store)")
                                       .arg(rssWindow)
                                       .arg(rssWindow - rssCatalogue));
    print("RSS after upload", QStringLiteral("%1 KiB (+%2)").arg(rssUpload).arg(rssUpload - rssWindow));
    // This figure is computed from the slot size, not measured like the RSS lines.
    print("value store", QStringLiteral("%1 bytes (%2 bytes/row)")
                             .arg(window.store().size() * ParaStore::BytesPerSlot)
                             .arg(ParaStore::BytesPerSlot));
    window.close();
    return 0;
}
