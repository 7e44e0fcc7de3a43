#pragma once
// The two parameter reports ("Save parameters file", "Save data file") and
// the reader that takes either back.  No widgets: the window hands in the
// catalogue and its value store.
//
// Parameters report: per parameter "F" code "." name "  " default "     "
// current ","  unit " ", the texts as the table shows them (BIT and HEX texts
// span several lines; a current value whose text would not read back, such
// as a bit field that shows nothing, as "(raw N)").  Data report: "F" code "." name "  " raw value as a
// signed decimal.  A value never read leaves its field empty.

#include "parastore.h"

#include <QString>
#include <QStringList>
#include <QVector>

class Catalogue;
class QDateTime;

namespace ParaFile {

enum Layout { ParaLayout, DataLayout };

// A group is shown, saved and compared when its codes fit two digits.
constexpr int MaxGroupSize = 100;
constexpr int MaxGroup = 99;

// The groups every report covers: 0 to 99 in order, those the catalogue has
// and whose parameters fit the two-digit code.
QVector<int> ReportGroups(const Catalogue &cat);

QString Code(int group, int index);
// Group and index from a code as the windows show it, the whole text:
// "01:03", "1:3", "F01:03" (reports) or "P1:3" (the scope's chooser); false
// for anything else, a code followed by more text included.
bool ParseCode(const QString &code, int *group, int *index);

// The five texts of a parameter's table row.
struct RowTexts {
    QString code, name, deflt, memory, unit;
};
RowTexts Texts(const Catalogue &cat, const ParaStore &store, int group, int index);
// "" when the slot holds nothing known.
QString MemoryText(const Catalogue &cat, const ParaStore &store, int row);

// A display text on one line: the lines of BIT and HEX texts joined by ", ".
QString OneLine(const QString &text);

QString Header(Layout layout);

// Where a report's values came from.  Written after the date on its first
// line, which every reader of these reports passes over:
//   Mon Dec 14 15:30:00 2026; series KT100; station 5; link Modbus-RTU ttyUSB0 19200 8N1
// followed by the groups not shown and the read-only rows the file keeps.
struct Source {
    QString series;
    int station = -1; // unknown
    QString link;
};
QString FirstLine(const Catalogue &cat, const Source &source, const QDateTime &when);
// The report's last line: how many parameters it lists.
QString CountLine(int rows);

// Why a parameter of a file is not written to the drive: its group is not
// shown (factory settings and the like), or the drive only shows it.
enum class Skip { None, NotShown, ReadOnly };
Skip WhyNotWritten(const Catalogue &cat, int group, int index);

// The group and index of a catalogue row of the report groups.
bool Locate(const Catalogue &cat, int row, int *group, int *index);

// The current value's field of a parameters report line: the display text,
// or "(raw N)" when that text would not read back as the same value (a bit
// field showing nothing, say); empty when the value is not known.
QString ValueField(const Catalogue &cat, const ParaStore &store, int group, int index);
QString Line(Layout layout, const Catalogue &cat, const ParaStore &store, int group, int index);

enum class WriteResult { Written, OpenFailed, WriteFailed };
// Replaces `fileName` only once the whole report is written.
WriteResult Write(Layout layout, const Catalogue &cat, const ParaStore &store, const QString &fileName,
                  QString *error, const Source &source = Source());

struct Value {
    int row;
    qint32 value;
};
// A line for a parameter this series does not have.
struct Foreign {
    int line;
    QString code;
    QString name;
    QString value; // as written
};
// Whether a raw value is one the parameter's form can take: a defined
// choice, only the bits or digits it has, each digit a defined item.
// Otherwise *why says what is wrong.
bool CheckValue(const Catalogue &cat, int group, int index, qint32 raw, QString *why);

// What a report says of itself, and what a reader should tell the user.
struct ReadInfo {
    Layout layout = DataLayout;
    // From the first line; empty (station -1) when the file does not say.
    QString written; // the date and time of the save, as written
    Source source;
    // Parameters listed (a value or not), and those saved without a value.
    int rows = 0;
    int withoutValue = 0;
    // Parameters of the shown groups that the file does not list.
    int missingShown = 0;
    // For the user: an older file whose series and completeness cannot be
    // checked, shown parameters it lacks.
    QStringList notes;
};

// Reads a report of either layout.  The whole file is refused (false, with
// *error naming every line that cannot be taken and why, one per line) when
// a line holds a value that cannot be read back or that its parameter's
// form does not take, when a parameter is listed twice, and when a line
// names a parameter the catalogue does not have, unless `foreign` is given
// to collect such lines; also when the file names another series than the
// catalogue's, and when it is cut short (its last line, which counts its
// parameters, missing or not matching).  A file without those lines (an
// older one) is read with a note that they cannot be checked.  Parameters
// saved without a value are passed over.
bool Read(const Catalogue &cat, const QString &fileName, QVector<Value> *values, QString *error,
          QVector<Foreign> *foreign = nullptr, ReadInfo *info = nullptr);

// Splits a file's values into those that may be written and those that may
// not (groups not shown, read-only rows), counted in *notShown and
// *readOnly.
QVector<Value> Writable(const Catalogue &cat, const QVector<Value> &values, int *notShown, int *readOnly);

// The raw value whose display text (as the table shows it) is `text`; false
// when no raw value gives exactly that text.
bool ParseDisplay(const Catalogue &cat, int group, int index, const QString &text, qint32 *raw);

} // namespace ParaFile
