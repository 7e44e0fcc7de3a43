// Feeds arbitrary bytes as a numbers-in-columns data file (the scope's
// recordings) and reads every column back.  Built with ASan and UBSan
// (scripts/fuzz.sh).  A column never holds more values than the file has
// lines, and a later column never more than an earlier one.

#include "basefun.h"

#include <QFile>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString name = QStringLiteral("fuzz-data.txt");
    {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    int lines = 1;
    for (size_t i = 0; i < size; ++i)
        lines += data[i] == '\n' || data[i] == '\r';

    basefun file;
    if (!file.OpenDataFileRead(name))
        abort();
    int previous = lines;
    for (int column = -1; column < 8; ++column) {
        const QVector<double> values = file.ReadDataColumn(column);
        if (column < 0 ? !values.isEmpty() : values.size() > previous)
            abort();
        if (column >= 0)
            previous = values.size();
    }
    file.CloseDataFile();
    return 0;
}
