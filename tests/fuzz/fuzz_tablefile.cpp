// Feeds arbitrary text as TableData.txt and converts every item it yields as
// the download would.  Built with ASan and UBSan (scripts/fuzz.sh).  A table
// is taken whole or not at all, and only with items the drive can take.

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
    if (whole != problems.isEmpty())
        abort();

    // A table is taken whole exactly when both sections hold twelve items
    // and the drive can take every one of them.
    bool allTaken = true;
    for (const QStringList *items : {&x, &y}) {
        for (const QString &item : *items) {
            qint32 value = 0x5A5A5A5A;
            QString why;
            const bool taken = CDownTable::ToDriveValue(item, &value, &why);
            // A refusal says why and leaves the value untouched.
            if (taken != why.isEmpty() || (!taken && value != 0x5A5A5A5A))
                abort();
            allTaken = allTaken && taken;
        }
    }
    if (whole != (x.size() == CDownTable::Rows && y.size() == CDownTable::Rows && allTaken))
        abort();
    return 0;
}
