#pragma once
// What a recording was made with: each channel's parameter, unit, scale and
// offset, the sampling period and when it started.  It belongs to the
// recording, not to the panel: the panel may change after a run or before a
// file is loaded, and what describes the rows (CSV header, print title,
// legend) reads it from here.
//
// In a data file the set-up stands before the rows as comment lines
// "#key value", with blanks and '%' in the value written as %20 and %25, so
// each such line has two fields: readers of the plain five-column layout take
// it as a short line or a comment, never as a row.  No widgets.

#include <QDateTime>
#include <QString>
#include <QStringList>

struct ScopeChannelSetup {
    bool enabled = true;
    QString parameter; // "P7:0 - Output frequency"; empty when none was chosen
    QString unit;
    double scale = 1;
    double offset = 0;
};

struct ScopeSetup {
    static constexpr int Channels = 4;
    static constexpr char Marker[] = "#ktscope-setup";

    bool known = false; // false: a file without set-up lines
    int periodMs = 0;   // 0: not known (the keypad bus has none)
    QDateTime started;  // local time; invalid when not known
    ScopeChannelSetup channels[Channels];

    // "CH1 P7:0 - Output frequency", or "CH1" alone.
    QString name(int channel) const;
    // The name with " (unit)" when there is one.
    QString label(int channel) const;
    // The CSV column header: the label, then scale and offset when known, or
    // "off" for a channel that did not record.
    QString csvHeader(int channel) const;
    // The set-up as comment lines, each ending in '\n'.
    QByteArray fileLines() const;
    // Takes one comment line (without its line end); false when it is not
    // a set-up line.  The marker line makes the set-up known.
    bool readFileLine(const char *begin, const char *end);
    // A name for files made from the recording: "scope_YYYYMMDD_HHMMSS", or
    // "scope" when the start is not known.
    QString baseName() const;
};
