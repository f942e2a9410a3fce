/*
 * Shows the caller-id box's events on the status bar and brings a caller's number into the phone
 * box. Events arrive queued at CallerIdEvent; a number set there triggers phoneChanged through the
 * box's textChanged signal, just as typing does, and that looks up the last delivery's name. The
 * flag m_open decides whether close has anything to stop.
 */
#include "counter/screens/CallerIdBox.h"

#include "core/logic/Guard.h"
#include "counter/logic/DeliveryOrder.h"

#include <QLabel>
#include <QLineEdit>

namespace counter {

CallerIdBox::CallerIdBox(QLabel* events, QLabel* lastName, QLineEdit* phoneBox, std::function<core::Db&()> db,
                         QObject* parent)
    : QObject(parent), m_events(events), m_lastName(lastName), m_phone(phoneBox), m_db(std::move(db))
{
    connect(m_phone, &QLineEdit::textChanged, this, &CallerIdBox::phoneChanged);
}

CallerIdBox::~CallerIdBox()
{
    close();
}

void CallerIdBox::open(std::unique_ptr<platform::CallerIdSource> source)
{
    close();
    m_source = std::move(source);
    if (!m_source)
        return;
    // The box may signal from a thread of its own: its events are queued to this one.
    connect(m_source.get(), &platform::CallerIdSource::boxEvent, this,
            [this](const platform::CallerIdBoxEvent& e) { CallerIdEvent(e.handle, e.code, e.params, e.texts); },
            Qt::QueuedConnection);
    m_open = m_source->open();
    if (!m_open)
        m_source->disconnect(this);
}

void CallerIdBox::close()
{
    if (!m_open)
        return;
    // Cleared first, so a further close, such as the destructor's, returns at once.
    m_open = false;
    m_source->disconnect(this);
    m_source->stopRecord(m_handle);
    m_source->close();
}

void CallerIdBox::CallerIdEvent(quint16 handle, int code, const std::array<qint64, 4>& params, const QStringList& texts)
{
    m_handle = handle;
    m_events->setText(QStringLiteral("eventID->%1").arg(code));
    m_events->setText(callerIdEventText(code, params[0]));
    if (code == platform::kCallerIdNumber) {
        m_lastName->clear();
        QStringList three = texts.mid(0, 3);
        while (three.size() < 3)
            three << QString();
        m_events->setText(three.join(QStringLiteral("===")));
        const QString number = three.first();
        // Setting a text the box already holds emits no textChanged, so a second call from the
        // same number has to start the lookup by hand.
        const bool same = m_phone->text() == number;
        m_phone->setText(number);
        if (same)
            phoneChanged(number);
    }
    m_events->setText(callerIdRawLine(handle, code, params));
    emit eventShown(code);
}

void CallerIdBox::phoneChanged(const QString& number)
{
    // Starts empty, so a failed lookup clears the previous caller's name.
    QString name;
    core::guarded([&] { name = lastDeliveryName(m_db(), number); });
    m_lastName->setText(name);
}

} // namespace counter
