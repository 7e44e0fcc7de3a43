/*
 * Keeps the store's four per-slot vectors the same length and keeps a running count of unwritten
 * slots. setOrigin adjusts that count around each origin change, so unwrittenCount needs no scan.
 * Giving a slot the Drive origin also records its current value as the drive's value, which
 * dropUnwritten later restores.
 */
#include "parastore.h"

void ParaStore::reset(int slots)
{
    slots = qMax(0, slots);
    m_values.fill(0, slots);
    m_origins.fill(Origin::NeverRead, slots);
    m_driveValues.fill(0, slots);
    m_driveKnown.fill(false, slots);
    m_unwritten = 0;
}

void ParaStore::setOrigin(int slot, Origin origin)
{
    // The old origin's share is taken off before the change and the new one's added after, so
    // Edited to File, or the same origin set twice, leaves the count exact.
    m_unwritten -= unwritten(slot) ? 1 : 0;
    m_origins[slot] = origin;
    m_unwritten += unwritten(slot) ? 1 : 0;
    if (origin == Origin::Drive) {
        m_driveValues[slot] = m_values.at(slot);
        m_driveKnown[slot] = true;
    }
}

void ParaStore::set(int slot, qint32 value, Origin origin)
{
    if (!has(slot))
        return;
    m_values[slot] = value;
    setOrigin(slot, origin);
}

void ParaStore::markRead(int slot, int count)
{
    for (int s = qMax(0, slot); s < slot + count && s < m_values.size(); ++s)
        setOrigin(s, Origin::Drive);
}

void ParaStore::takeDriveValue(int slot, qint32 value)
{
    if (!has(slot))
        return;
    if (!unwritten(slot)) {
        set(slot, value, Origin::Drive);
        return;
    }
    m_driveValues[slot] = value;
    m_driveKnown[slot] = true;
}

int ParaStore::dropUnwritten()
{
    const int dropped = m_unwritten;
    // The loop stops early once every unwritten slot has been reset, since each set to Drive or
    // NeverRead lowers m_unwritten by one.
    for (int slot = 0; slot < m_values.size() && m_unwritten > 0; ++slot) {
        if (!unwritten(slot))
            continue;
        if (m_driveKnown.at(slot))
            set(slot, m_driveValues.at(slot), Origin::Drive);
        else
            set(slot, 0, Origin::NeverRead);
    }
    return dropped;
}
