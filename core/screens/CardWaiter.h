// What the card and approval dialogs share: the one-second Mifare poll with its blinking prompt, the finger reader, the staff-card dialog base, and their lists.
#pragma once
#include "core/logic/MifareCard.h"
#include "platform/logic/Fingerprint.h"

#include "core/logic/Db.h"
#include "core/logic/Options.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <utility>

class QLabel;
class QLineEdit;
class QTableWidget;
class QWidget;

namespace core {

class TLoginPicture;
class TZuzOvoPublic;

// Polls the workstation's Mifare reader once a second while started: each tick blinks the
// prompt and, when a reader is attached, reads the card with the key text (no tick starts
// while one runs). A text read is handed on by cardRead. The finger reader, when its engine
// starts, shows each placed finger in the picture and hands the template on by
// fingerCaptured. Everything stops when the waiter is stopped or destroyed.
class CardWaiter : public QObject
{
    Q_OBJECT
public:
    CardWaiter(CardNotices notices, QObject* parent = nullptr);
    ~CardWaiter() override;

    void setKeyText(const QString& keyText) { m_key = keyText; }
    // The label that blinks with every tick.
    void setPrompt(QWidget* prompt) { m_prompt = prompt; }

    void start();
    void stop();
    bool polling() const { return m_polling; }
    QTimer& timer() { return m_timer; }

    // Starts the finger engine; true when it is ready. The picture is shown then.
    bool startFinger(TLoginPicture* picture);
    void stopFinger();
    bool fingerReady() const { return m_fingerReady; }
    platform::FingerprintReader& finger() const { return m_finger; }
    platform::CardReader& reader() const { return m_poll.reader(); }

public slots:
    void tick();

signals:
    void cardRead(const QString& text);
    void fingerCaptured(const QString& capturedTemplate);

private:
    mutable CardPoll m_poll;
    platform::FingerprintReader& m_finger;
    QTimer m_timer;
    QPointer<QWidget> m_prompt;
    QString m_key;
    bool m_polling = false;
    bool m_fingerReady = false;
};

// The base of the dialogs that wait for a staff card or a finger (the card check and the two
// approval dialogs): it holds the waiter, made with the program's card notices and the
// options' staff-card key, which hands each card read and each finger placed to the handlers
// below. Once the form is set up, setUpCardEntry names its card box (Enter in it reaches
// edtCardEnter), the prompt that blinks while the poll runs and the finger picture. FormShow
// runs at the first show; closing the dialog stops the poll and the finger engine.
class StaffCardDialog : public QDialog
{
    Q_OBJECT
public:
    StaffCardDialog(TZuzOvoPublic& pub, QWidget* parent);

    CardWaiter* waiter() const { return m_waiter; }

    QLineEdit* edtCard = nullptr;
    QLabel* lblCard = nullptr;
    TLoginPicture* imgFinger = nullptr;

public slots:
    virtual void FormShow() = 0;
    virtual void edtCardEnter() = 0;
    virtual void cardRead(const QString& text) = 0;
    virtual void fingerCaptured(const QString& capturedTemplate) = 0;

protected:
    void setUpCardEntry(QLineEdit* card, QLabel* prompt, TLoginPicture* finger);
    // Starts the poll and the finger engine (its picture shows when a reader is ready).
    void startWaiting();
    void showEvent(QShowEvent* event) override;
    void done(int r) override;

    TZuzOvoPublic& m_pub;

private:
    CardWaiter* m_waiter = nullptr;
    bool m_shown = false;
};

// A colour as the settings keep it (a number: red in the low byte, then green and blue);
// invalid when the text is no number.
QColor storedColor(const QString& text);

// Fills a read-only list with rows: one column per (field, caption); flags show as "√".
// The row key of each row (its first column) is kept in the first cell's user data. The
// alternating row colour is the options' DoubleColor when one is set.
void fillCardGrid(QTableWidget* grid, const Rows& rows,
                  const QList<std::pair<QString, QString>>& columns, const SysOption& option);

} // namespace core
