#pragma once

#include <QList>
#include <QUrl>

// Shows files in the desktop's file viewer, selected. Nothing is reported back.
class FileRevealing {
public:
    virtual ~FileRevealing() = default;
    virtual void revealInFileViewer(const QList<QUrl> &urls) = 0;
};
