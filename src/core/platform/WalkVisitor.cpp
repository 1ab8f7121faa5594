/*
 * Makes a visitor whose every entry goes to FileTally::add().
 */
#include "platform/WalkVisitor.h"

#include "platform/FileTally.h"

WalkVisitor::WalkVisitor(FileTally &tally)
    : m_visit([&tally](const Entry &entry) { return tally.add(entry); }), m_tally(&tally)
{
}
