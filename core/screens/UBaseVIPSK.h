// The member card swipe dialog "刷卡" and SwipeVIPCard, which shows it.
#pragma once
#include "core/logic/MemberCardCheck.h"
#include "core/logic/ZuzOvoPublic.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace core {

class CardWaiter;
class TDM;

// How the swipe dialog accepts a card. MustExist on: only a member's card; off (issuing a
// new card): only a card no member has. AskPin: the PIN is asked when the stored-value
// settings say so. LocalOnly: Quillet keeps the lookup local even in chain mode.
struct SwipeRules
{
    bool MustExist = true;
    bool LocalOnly = false;
    bool AskPin = false;
};

// Where the swipe dialog of this program looks cards up: the local catalog, or in chain
// mode the card server through the data module's link.
MemberCardPlace memberCardPlace(TZuzOvoPublic& pub, TDM* dm, bool LocalOnly);

// Accepts a member card from the Mifare reader (polled every second) or from a keyboard-wedge
// reader typing into edtCard, checks it against the members and, when asked, its PIN.
// objectNames: lblSK ("请刷卡...." and the check's answers), edtCard, btnClose.
class TFrmBaseVIPSK : public QDialog
{
    Q_OBJECT
public:
    TFrmBaseVIPSK(TZuzOvoPublic& pub, MemberCardPlace place, SwipeRules rules,
                  QWidget* parent = nullptr);
    ~TFrmBaseVIPSK() override;

    // The accepted card text; empty when nothing was accepted.
    QString result() const { return m_result; }
    CardWaiter* waiter() const { return m_waiter; }

    QLabel* lblSK;
    QLineEdit* edtCard;
    QPushButton* btnClose;

public slots:
    void edtCardEnter();
    void cardRead(const QString& text);
    void btnCloseClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int r) override;

private:
    void handle(const QString& text, bool typed);

    TZuzOvoPublic& m_pub;
    MemberCardPlace m_place;
    SwipeRules m_rules;
    VIPCardSettings m_settings;
    CardWaiter* m_waiter = nullptr;
    QString m_result;
    bool m_shown = false;
};

// Shows the swipe dialog; CardText := the accepted card text, empty when cancelled.
void SwipeVIPCard(TZuzOvoPublic& pub, TDM* dm, bool MustExist, bool LocalOnly, bool AskPin,
                  QString& CardText, QWidget* parent = nullptr);

} // namespace core
