#pragma once
// The object the plants serve on a D-Bus connection, through an adaptor
// generated as the terminal's are: its method misuses a mutex of its own.
#include <QObject>

#include <mutex>

class CPlantedService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    // Unlocks a mutex nothing locked; 1.
    int UnlockUnlocked();

private:
    std::mutex m_lock;
};
