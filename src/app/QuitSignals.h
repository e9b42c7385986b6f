#pragma once

#include <QObject>

class QSocketNotifier;

namespace vantrel {

// Turns SIGTERM and SIGINT into a Qt signal on the event loop, so that an ordinary end of the
// session or a Ctrl+C in a terminal saves like closing the control panel does.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

signals:
    void quitRequested();

private:
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace vantrel
