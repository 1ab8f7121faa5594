#pragma once

#include <QObject>

class QSocketNotifier;

// Reports SIGTERM (what the system sends at log-out) on the main thread's event loop, so
// the program can end its work and exit cleanly. One instance per process.
class TerminationSignal : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignal(QObject *parent = nullptr);
    ~TerminationSignal() override;

signals:
    void received();

private:
    void drain();

    QSocketNotifier *m_notifier = nullptr;
};
