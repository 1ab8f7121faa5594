#pragma once

#include "controller/CandidateRows.h"
#include "controller/RecordListModel.h"

#include <QSet>

struct FileCandidateIdentity {
    QString operator()(const FileCandidate &candidate) const { return candidate.id(); }
};

// The scan result's candidates in the result's order, each with its selection state.
// moc is shown the QObject base the template passes on, so that the QML tools see the count
// and the model's signals.
#ifdef Q_MOC_RUN
class CandidateListModel : public CountedListModel {
#else
class CandidateListModel : public RecordListModel<FileCandidate, FileCandidateIdentity> {
#endif
    Q_OBJECT

public:
    // Paths under `homePath` are abbreviated with "~".
    CandidateListModel(QString homePath, QObject *parent = nullptr);

    // Reports the rows whose selection state changed.
    void setSelectedIDs(const QSet<QString> &ids);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    const QString m_homePath;
    QSet<QString> m_selectedIDs;
};
