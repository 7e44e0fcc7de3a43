#pragma once
// The parameter window's working copy of the drive's parameters: one raw
// 32-bit value per catalogue row, and beside it where that value came from.
// Only values that the drive, a person or a file gave may ever be written to
// a drive; a slot that was never read holds nothing worth writing.

#include <QVector>
#include <QtGlobal>

class ParaStore
{
public:
    enum class Origin : quint8 {
        NeverRead, // nothing known: shown empty, never written
        Drive,     // read from the drive (or confirmed by reading back)
        Edited,    // changed in the edit dialog, not yet written
        File,      // taken from a parameters file, not yet written
    };

    // What one slot costs: value, origin, and the drive's last value.
    static constexpr int BytesPerSlot = int(2 * sizeof(qint32) + sizeof(Origin) + sizeof(bool));

    // Sized to the catalogue: one slot per row.  Everything is forgotten.
    // Never called while a transaction may still fill slots.
    void reset(int slots);
    int size() const { return m_values.size(); }
    bool has(int slot) const { return slot >= 0 && slot < m_values.size(); }

    qint32 value(int slot) const { return has(slot) ? m_values.at(slot) : 0; }
    Origin origin(int slot) const { return has(slot) ? m_origins.at(slot) : Origin::NeverRead; }
    bool known(int slot) const { return origin(slot) != Origin::NeverRead; }
    // Edited or loaded, and not yet on the drive.
    bool unwritten(int slot) const
    {
        const Origin o = origin(slot);
        return o == Origin::Edited || o == Origin::File;
    }
    int unwrittenCount() const { return m_unwritten; }
    // The value the drive last gave or took for the slot, whatever has been
    // edited or loaded since.
    bool driveKnown(int slot) const { return has(slot) && m_driveKnown.at(slot); }
    qint32 driveValue(int slot) const { return driveKnown(slot) ? m_driveValues.at(slot) : 0; }

    void set(int slot, qint32 value, Origin origin);
    // Every edited or loaded value is dropped: the slot shows what the drive
    // last gave, or nothing when it never gave anything.  Answers how many.
    int dropUnwritten();
    // The drive answered for `count` slots from `slot`; their values are
    // already in place (a read writes them through data()).
    void markRead(int slot, int count);
    // The drive holds `value` for the slot (a watched row read again): it
    // becomes the slot's value, read from the drive, unless an edited or
    // loaded value waits, which keeps its place; the drive's value is noted
    // beside it.
    void takeDriveValue(int slot, qint32 value);

    // Where a read transaction puts its values.  Stable while the store is
    // not reset.
    quint32 *data(int slot) { return reinterpret_cast<quint32 *>(m_values.data()) + slot; }
    const qint32 *values() const { return m_values.constData(); }

private:
    void setOrigin(int slot, Origin origin);

    QVector<qint32> m_values;
    QVector<Origin> m_origins;
    QVector<qint32> m_driveValues;
    QVector<bool> m_driveKnown;
    int m_unwritten = 0;
};
