#pragma once

#include "model/CandidateCategory.h"
#include "model/Confidence.h"
#include "model/Evidence.h"

#include <QDateTime>
#include <QUrl>
#include <QVariant>

#include <optional>

// One file or folder proposed for removal. Its identity is the standardized path of its URL.
class FileCandidate {
    Q_GADGET
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QUrl url READ url)
    Q_PROPERTY(QString path READ displayPath)
    Q_PROPERTY(QString category READ categoryText)
    Q_PROPERTY(QString confidence READ confidenceText)
    Q_PROPERTY(Evidence evidence READ evidence)
    Q_PROPERTY(qint64 sizeBytes READ sizeBytes)
    Q_PROPERTY(QVariant lastModified READ lastModifiedValue)
    Q_PROPERTY(bool isBlocked READ isBlocked)
    Q_PROPERTY(bool requiresReview READ requiresReview)
    Q_PROPERTY(bool isSelectedByDefault READ isSelectedByDefault)

public:
    FileCandidate(QUrl url, CandidateCategory category, Confidence confidence, Evidence evidence,
                  qint64 sizeBytes, std::optional<QDateTime> lastModified, bool isBlocked,
                  bool requiresReview);

    // Takes the identity as given (reading stored JSON).
    static FileCandidate withStoredId(QString id, QUrl url, CandidateCategory category,
                                      Confidence confidence, Evidence evidence, qint64 sizeBytes,
                                      std::optional<QDateTime> lastModified, bool isBlocked,
                                      bool requiresReview);

    // The path of a URL after resolving "." and ".." and dropping a trailing "/".
    static QString standardizedPath(const QUrl &url);

    const QString &id() const { return m_id; }
    const QUrl &url() const { return m_url; }
    CandidateCategory category() const { return m_category; }
    Confidence confidence() const { return m_confidence; }
    const Evidence &evidence() const { return m_evidence; }
    qint64 sizeBytes() const { return m_sizeBytes; }
    const std::optional<QDateTime> &lastModified() const { return m_lastModified; }
    bool isBlocked() const { return m_isBlocked; }
    bool requiresReview() const { return m_requiresReview; }

    bool isSelectedByDefault() const;
    // The URL's path as written, not standardized.
    QString displayPath() const { return m_url.path(); }

    // The forms the views read: raw texts, and null for no date.
    QString categoryText() const;
    QString confidenceText() const;
    QVariant lastModifiedValue() const;

    // The same candidate with another size (a container measured by its contents).
    FileCandidate withSizeBytes(qint64 sizeBytes) const;

    friend bool operator==(const FileCandidate &a, const FileCandidate &b);

private:
    FileCandidate(QString id, QUrl url, CandidateCategory category, Confidence confidence,
                  Evidence evidence, qint64 sizeBytes, std::optional<QDateTime> lastModified,
                  bool isBlocked, bool requiresReview);

    QString m_id;
    QUrl m_url;
    CandidateCategory m_category;
    Confidence m_confidence;
    Evidence m_evidence;
    qint64 m_sizeBytes;
    std::optional<QDateTime> m_lastModified;
    bool m_isBlocked;
    bool m_requiresReview;
};

size_t qHash(const FileCandidate &candidate, size_t seed = 0);
