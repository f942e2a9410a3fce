/*
 * Runs the wait for a card or a finger and fills the lists of the dialogs that use it. A timer
 * calls tick, which blinks the prompt, polls the reader and emits cardRead; callbacks set on the
 * finger reader lead to fingerCaptured. StaffCardDialog connects both signals to its virtual
 * handlers. setUpCardEntry has to come before startWaiting, which passes on the finger picture
 * stored there.
 */
#include "core/screens/CardWaiter.h"
#include "core/logic/Guard.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/ULogin.h"   // TLoginPicture

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QWidget>

namespace core {

CardWaiter::CardWaiter(CardNotices notices, QObject* parent)
    : QObject(parent), m_poll(platform::cardReader(), notices), m_finger(platform::fingerprintReader())
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CardWaiter::tick);
}

CardWaiter::~CardWaiter()
{
    stop();
    // The capture callback holds this pointer, so it has to be removed before the waiter is gone.
    stopFinger();
}

void CardWaiter::start()
{
    m_polling = true;
    m_timer.start();
}

void CardWaiter::stop()
{
    m_polling = false;
    m_timer.stop();
}

void CardWaiter::tick()
{
    // tick is a public slot and can be called while the timer is stopped, hence the test of the
    // flag.
    if (!m_polling || m_poll.busy())
        return;
    // The handler of a card may show a box or close the dialog: no tick in between.
    m_timer.stop();
    if (m_prompt)
        m_prompt->setVisible(!m_prompt->isVisible());
    guarded([&] {
        if (!m_poll.reader().devicePresent())
            return;
        const QString text = m_poll.tick(m_key);
        if (!text.isEmpty())
            emit cardRead(text);
    });
    // A handler that called stop() must not have the timer started again behind it. Restarting
    // here also counts the next second from the end of the handler.
    if (m_polling)
        m_timer.start();
}

bool CardWaiter::startFinger(TLoginPicture* picture)
{
    // While the engine is ready, a further call ignores its picture; stopFinger has to run before
    // another one can be set.
    if (m_fingerReady)
        return true;
    if (!m_finger.initialise())
        return false;
    m_fingerReady = true;
    QPointer<TLoginPicture> shown(picture);
    if (picture)
        picture->show();
    m_finger.onImage = [shown](const QByteArray& pixels, int w, int h) {
        // One byte per pixel is expected: an image of 256 by 288 needs at least 73728 bytes, and a
        // shorter buffer would be read past its end.
        if (!shown || w <= 0 || h <= 0 || pixels.size() < w * h)
            return;
        const QImage img(reinterpret_cast<const uchar*>(pixels.constData()), w, h, w,
                         QImage::Format_Grayscale8);
        // The QImage above only wraps the callback's bytes, so a deep copy is taken before they
        // go.
        shown->setImage(img.copy());
    };
    m_finger.onCapture = [this](const QString& t) { emit fingerCaptured(t); };
    return true;
}

void CardWaiter::stopFinger()
{
    if (!m_fingerReady)
        return;
    m_fingerReady = false;
    m_finger.onCapture = nullptr;
    m_finger.onImage = nullptr;
}

StaffCardDialog::StaffCardDialog(TZuzOvoPublic& pub, QWidget* parent) : QDialog(parent), m_pub(pub)
{
    m_waiter = new CardWaiter(cardNoticesOf(pub.programKind()), this);
    // The waiter keeps a copy, so a later change of the option does not reach this dialog.
    m_waiter->setKeyText(pub.option.empCardPWD);
    connect(m_waiter, &CardWaiter::cardRead, this, &StaffCardDialog::cardRead);
    connect(m_waiter, &CardWaiter::fingerCaptured, this, &StaffCardDialog::fingerCaptured);
}

void StaffCardDialog::setUpCardEntry(QLineEdit* card, QLabel* prompt, TLoginPicture* finger)
{
    edtCard = card;
    lblCard = prompt;
    imgFinger = finger;
    m_waiter->setPrompt(lblCard);
    connect(edtCard, &QLineEdit::returnPressed, this, &StaffCardDialog::edtCardEnter);
}

void StaffCardDialog::startWaiting()
{
    m_waiter->start();
    m_waiter->startFinger(imgFinger);
}

void StaffCardDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    // Set before FormShow, so a show event raised while it runs does not start it again.
    m_shown = true;
    FormShow();
}

void StaffCardDialog::done(int r)
{
    // accept() and reject() both end in done(), so one place stops the waiting for either.
    m_waiter->stop();
    m_waiter->stopFinger();
    QDialog::done(r);
}

QColor storedColor(const QString& text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok || v < 0 || v > 0xFFFFFF)
        return QColor();
    // 255 gives pure red, 65280 pure green and 16711680 pure blue; 0 is a valid black.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

void fillCardGrid(QTableWidget* grid, const Rows& rows,
                  const QList<std::pair<QString, QString>>& columns, const SysOption& option)
{
    grid->clear();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setAlternatingRowColors(true);
    if (option.DoubleColor != 0) {
        QPalette p = grid->palette();
        p.setColor(QPalette::AlternateBase, storedColor(QString::number(option.DoubleColor)));
        grid->setPalette(p);
    }
    grid->setColumnCount(int(columns.size()));
    grid->setRowCount(int(rows.size()));
    QStringList captions;
    for (const auto& c : columns)
        captions.append(c.second);
    grid->setHorizontalHeaderLabels(captions);
    grid->verticalHeader()->hide();
    for (int r = 0; r < rows.size(); ++r) {
        const Row& row = rows.at(r);
        for (int c = 0; c < columns.size(); ++c) {
            const QString& field = columns.at(c).first;
            // The field name picks the display: a name starting with lower-case "is" is read as a
            // flag, while one starting with "Is" is shown as text.
            const bool flag = field.startsWith(QLatin1String("is"), Qt::CaseSensitive);
            const QString text = flag ? (row.flag(field) ? QStringLiteral("√") : QString())
                                      : row.text(field);
            auto* item = new QTableWidgetItem(text);
            // The key comes from the query's first column, which need not be among the displayed
            // ones.
            if (c == 0)
                item->setData(Qt::UserRole, row.value(0));
            grid->setItem(r, c, item);
        }
    }
    if (!rows.isEmpty())
        grid->setCurrentCell(0, 0);
}

} // namespace core
