// Feeds arbitrary text as a parameter report read back by the
// parameter window (offscreen), over a small catalogue.  Built with ASan and
// UBSan (scripts/fuzz.sh).  A report is taken whole or not at all: a refused
// one leaves every stored value as it was, and an accepted one never sets
// more values than it has lines.

#include "comdis.h"
#include "mdipara.h"
#include "notice.h"
#include "seriescatalogue.h"

#include <QApplication>
#include <sanitizer/lsan_interface.h>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

MDIPara *g_window = nullptr;

void writeFile(const char *name, const QByteArray &content)
{
    QFile file(QString::fromLatin1(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    file.write(content);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The toolkit's offscreen platform and its font cache live for the whole
    // process and are never freed; they are not what is fuzzed here.
    __lsan::ScopedDisabler toolkitSetUp;
    static QApplication app(*argc, *argv);
    Notice::setPresenter([](QWidget *, const Notice::Message &) { return int(Notice::Ok); });
    basefun::SetSysRecordRotation(256 * 1024, 1);
    writeFile("REP.cfg", "[NumGroup]\n{3,5,7}\n[DisGroup]\n{1,0,1}\n[NumFunc]\n{2,3,1,2}\n"
                         "[ParaAttribute]\n{0x44,0,0,0,0,0}\n[OrgValue]\n{5000,1,2,1,0,0}\n"
                         "[FuncCodeName]\n{Max frequency,Run mode</DEC/><0:Stop;1:Run;>,"
                         "Fault mask</BIT/><Off;On;><Clear;Trip;>,Comm address,Big 0,Big 1}\n"
                         "[GroupName]\n{F03 Settings,F05 Hidden,F07 Large}\n");
    // The dispatcher and the catalogue are made before the window, as in
    // the program, and given to it.
    static ComDis dispatcher;
    static SeriesCatalogue series;
    if (!series.loadNow(QStringLiteral("REP")))
        abort();
    static MDIPara window(dispatcher, series);
    window.InitUI();
    g_window = &window;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte chooses whether the report's two header lines are put in
    // front, so the fuzzer need not find them before reaching the data lines.
    QByteArray content;
    if (size > 0 && (data[0] & 1))
        content = "2026-01-01 12:00:00\nMDI Data as below \n";
    if (size > 0)
        content.append(reinterpret_cast<const char *>(data + 1), int(size - 1));
    writeFile("InvData.txt", content);

    ParaStore &store = g_window->store();
    for (int i = 0; i < store.size(); ++i)
        store.set(i, 0x5A5A5A5A, ParaStore::Origin::Drive);
    const int taken = g_window->LoadReport(QStringLiteral("InvData.txt"));
    int changed = 0;
    for (int i = 0; i < store.size(); ++i)
        changed += store.value(i) != 0x5A5A5A5A || store.origin(i) != ParaStore::Origin::Drive;
    if (taken < 0 ? changed != 0 : changed > taken || taken > content.count('\n') + 1)
        abort();
    return 0;
}
