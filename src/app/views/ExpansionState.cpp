/*
 * Removes the id if it is there, otherwise appends it, and always notifies.
 */
#include "views/ExpansionState.h"

void ExpansionState::toggle(const QString &id)
{
    if (!m_expandedIDs.removeOne(id))
        m_expandedIDs.append(id);
    emit expandedIDsChanged();
}
