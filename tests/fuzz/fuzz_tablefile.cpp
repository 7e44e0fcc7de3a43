// Feeds arbitrary text as TableData.txt and converts every item it yields as
// the download would.  Built with ASan and UBSan (scripts/fuzz.sh): a
// float-to-integer conversion out of range is a finding.  A table is taken
// whole or not at all.

#include "basefun.h"
#include "cdowntable.h"

#include <QByteArray>
#include <QTextCodec>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QString text = basefun::ConfigCodecFor(bytes)->toUnicode(bytes);

    QStringList x, y, problems;
    const bool whole = CDownTable::ParseTableText(text, x, y, &problems);
    if (whole != (x.size() == CDownTable::Rows && y.size() == CDownTable::Rows))
        abort();
    if (whole != problems.isEmpty())
        abort();

    for (const QStringList *items : {&x, &y}) {
        for (const QString &item : *items) {
            qint32 value = 0x5A5A5A5A;
            const double scaled = CDownTable::ScaledValue(item);
            if (CDownTable::ToDriveValue(item, &value)) {
                if (double(value) > scaled + 1 || double(value) < scaled - 1)
                    abort();
            } else if (value != 0x5A5A5A5A) {
                abort();
            }
        }
    }
    return 0;
}
