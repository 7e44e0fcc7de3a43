// Feeds arbitrary bytes as a configuration file: decoded as the program
// decodes them (UTF-8 or GBK), read as a series catalogue and as the
// settings file, then every catalogue query over the rows and groups it
// announces.  Built with ASan and UBSan (scripts/fuzz.sh).  A catalogue that
// is accepted must agree with itself; one that is refused must leave the
// catalogue loaded before it untouched.

#include "basefun.h"
#include "catalogue.h"
#include "notice.h"

#include <QByteArray>
#include <QTextCodec>
#include <QTextStream>
#include <cstdint>
#include <cstdlib>

namespace {

const char *const SettingsSections[] = {"[ComMode]",        "[INV_Series]", "[Rs485BandRate]",
                                        "[Rs485DataFormate]", "[Rs485Port]", "[CanBandRate]"};

const char Previous[] = "[NumGroup]{4}\n[DisGroup]{1}\n[NumFunc]{0,2}\n[ParaAttribute]{0x44,2}\n"
                        "[OrgValue]{500,1}\n[FuncCodeName]{Speed,Mode</DEC/><0:A;1:B;>}\n[GroupName]{F04}\n";

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The readers' boxes would go to the console, once per input.
    Notice::setPresenter([](QWidget *, const Notice::Message &) { return int(Notice::Ok); });
    // The catalogue logs to the working directory; keep that small.
    basefun::SetSysRecordRotation(256 * 1024, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QString text = basefun::ConfigCodecFor(bytes)->toUnicode(bytes);

    QTextStream in(&text, QIODevice::ReadOnly);
    for (const char *section : SettingsSections) {
        QStringList items;
        QString problem;
        const int count = basefun::ReadStringList(in, QLatin1String(section), items, &problem);
        if (count >= 0 ? (count != items.size() || count < 1 || !problem.isEmpty())
                       : (!items.isEmpty() || problem.isEmpty()))
            abort();
        if (basefun::HasSection(in, QLatin1String(section)) != (count >= 0 || !problem.contains("Item is not find")))
            abort();
    }

    QString previous = QString::fromLatin1(Previous);
    QTextStream previousIn(&previous, QIODevice::ReadOnly);
    Catalogue cat;
    if (!cat.ParseCfgFile(previousIn))
        abort();

    if (!cat.ParseCfgFile(in)) {
        if (cat.GetTotalFunc() != 2 || cat.GetParaName(4, 1) != QLatin1String("Mode") || cat.FormatValue(1, 1) != "1:B")
            abort();
        return 0;
    }

    const int rows = cat.GetTotalFunc();
    if (rows < 0 || cat.VGroupBaseIndex.size() != int(cat.VNumFunc.first()) + 1)
        abort();
    // Rows and groups beyond the first few add nothing new and make every
    // input slow.
    const int shownRows = rows < 500 ? rows : 500;
    for (int row = -1; row <= shownRows; ++row) {
        const double raw = row < cat.VOrgValue.size() && row >= 0 ? double(cat.VOrgValue.at(row)) : -1.5e300;
        cat.FormatValue(row, raw);
        cat.FormatValue(row, -raw);
        cat.GetFormTypeByRow(row);
        if (cat.IsRowReadOnly(row) && (row < 0 || row >= rows))
            abort();
    }
    for (int p = 0; p < cat.VNumGroup.size() && p < 16; ++p) {
        const int group = int(cat.VNumGroup.at(p));
        const int count = cat.GetGroupFuncNum(group);
        for (int index = -1; index <= count && index < 40; ++index) {
            const int row = cat.GetParaRow(group, index);
            if (row >= rows && row >= cat.LFuncCodeName.size())
                abort();
            cat.GetParaName(group, index);
            cat.GetParaUnit(group, index);
            cat.GetParaDecimals(group, index);
            cat.GetOrgValueText(group, index);
            // A read-only mark only ever stands on a row of the catalogue.
            if (cat.IsParaReadOnly(group, index) && cat.FindParaRow(group, index) < 0)
                abort();
            for (int k = 0; k < 4; ++k)
                cat.GetOptionList(group, index, k);
        }
    }
    cat.GetDisGroupNames();
    return 0;
}
