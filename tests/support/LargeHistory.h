#pragma once

#include <QByteArray>

// The text of a history file of at least `minimumBytes`: sessions of 200 items each, in the
// form the history store writes, every item with its evidence, dates and a Trash location.
// Made by repeating one encoded session under fresh identities, so even 50 MB take a moment.
QByteArray largeHistoryDocument(qsizetype minimumBytes);
