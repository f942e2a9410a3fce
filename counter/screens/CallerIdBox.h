// The counter bill's caller-id box: the box's events on the status bar, the caller's number in the phone box and the name of the number's last delivery beside it.
#pragma once
#include "platform/logic/CallerId.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;

namespace core {
class Db;
}

namespace counter {

// Works the status panels `events` (panel 3) and `lastName` (panel 4) and the phone box of
// the counter bill. The box is opened once per opening of the bill and stopped and closed
// with it, by the handle of the last event received.
class CallerIdBox : public QObject
{
    Q_OBJECT
public:
    CallerIdBox(QLabel* events, QLabel* lastName, QLineEdit* phoneBox, std::function<core::Db&()> db,
                QObject* parent = nullptr);
    ~CallerIdBox() override;

    // Takes the box and opens it; none, or one that does not open: the bill has no box.
    void open(std::unique_ptr<platform::CallerIdSource> source);
    void close();
    bool isOpen() const { return m_open; }
    quint16 lastHandle() const { return m_handle; }

    // The box's event, on the interface thread: the table's text, for a number the number
    // into the phone box and its last delivery's name, then the raw event line.
    void CallerIdEvent(quint16 handle, int code, const std::array<qint64, 4>& params, const QStringList& texts = {});
    // The phone box changed (typed, or set by a call).
    void phoneChanged(const QString& number);

signals:
    // After an event was shown (tests follow the box by it).
    void eventShown(int code);

private:
    QLabel* m_events;
    QLabel* m_lastName;
    QLineEdit* m_phone;
    std::function<core::Db&()> m_db;
    std::unique_ptr<platform::CallerIdSource> m_source;   // kept until the next opening
    bool m_open = false;
    quint16 m_handle = 0;
};

} // namespace counter
