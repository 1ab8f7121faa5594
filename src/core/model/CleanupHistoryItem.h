/*
 * Declares the record of what happened to one candidate in one cleanup run: its original location,
 * its optional trashed location, its status and any error text. These are exposed to the views as
 * read-only gadget properties.
 */
#pragma once

#include "model/CleanupItemStatus.h"
#include "model/FileCandidate.h"

#include <QUuid>

// The outcome of one candidate in one cleanup run.
class CleanupHistoryItem {
    // The candidate is exposed as its own gadget; the id and status reach the views as text, and
    // the two optionals as QVariant.
    Q_GADGET
    Q_PROPERTY(QString id READ idText)
    Q_PROPERTY(FileCandidate candidate READ candidate)
    Q_PROPERTY(QUrl originalURL READ originalURL)
    Q_PROPERTY(QVariant trashedURL READ trashedURLValue)
    Q_PROPERTY(QString status READ statusText)
    Q_PROPERTY(QVariant errorMessage READ errorMessageValue)

public:
    // No check ties trashedURL or errorMessage to the status, so the caller decides which of them
    // are set.
    CleanupHistoryItem(QUuid id, FileCandidate candidate, QUrl originalURL,
                       std::optional<QUrl> trashedURL, CleanupItemStatus status,
                       std::optional<QString> errorMessage);

    const QUuid &id() const { return m_id; }
    const FileCandidate &candidate() const { return m_candidate; }
    const QUrl &originalURL() const { return m_originalURL; }
    const std::optional<QUrl> &trashedURL() const { return m_trashedURL; }
    CleanupItemStatus status() const { return m_status; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    // The forms the views read: the identity's text, null for none, the status's raw text.
    QString idText() const;
    QVariant trashedURLValue() const;
    QString statusText() const;
    QVariant errorMessageValue() const;

    friend bool operator==(const CleanupHistoryItem &a, const CleanupHistoryItem &b);

private:
    QUuid m_id;
    FileCandidate m_candidate;
    QUrl m_originalURL;
    std::optional<QUrl> m_trashedURL;
    CleanupItemStatus m_status;
    std::optional<QString> m_errorMessage;
};

// Uses the candidate's own qHash for the candidate field; the seed is 0 unless one is given.
size_t qHash(const CleanupHistoryItem &item, size_t seed = 0);
