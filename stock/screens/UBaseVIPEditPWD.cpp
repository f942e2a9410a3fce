/*
 * Asks for a member's old PIN and a new PIN typed twice, then writes the change. Enter moves the
 * focus from box to box, and in the last box it runs checkPinEntry; an Accepted result closes the
 * dialog, the other results clear boxes and set the heading. changeMemberPinWithDialog runs the
 * whole sequence: it reads the stored PIN, shows the dialog, and writes only after the dialog was
 * accepted.
 */
#include "stock/screens/UBaseVIPEditPWD.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/screens/ShowMessage.h"
#include "stock/logic/MemberPin.h"
#include "ui_UBaseVIPEditPWD.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace stock {

TFrmBaseVIPEditPWD::TFrmBaseVIPEditPWD(core::Db& db, qint64 member, const QString& stored, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmBaseVIPEditPWD>()), m_db(db), m_member(member), m_stored(stored)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseVIPEditPWD"));
    lblHeading = ui->lblHeading;
    edtOld = ui->edtOld;
    edtNew = ui->edtNew;
    edtAgain = ui->edtAgain;
    btnExit = ui->btnExit;
    for (QLineEdit* box : {edtOld, edtNew, edtAgain})
        box->installEventFilter(this);
    connect(edtOld, &QLineEdit::returnPressed, this, [this] {
        // Enter in an empty box does nothing, so the focus moves on only once something is typed.
        if (!edtOld->text().isEmpty())
            edtNew->setFocus();
    });
    connect(edtNew, &QLineEdit::returnPressed, this, [this] {
        if (!edtNew->text().isEmpty())
            edtAgain->setFocus();
    });
    connect(edtAgain, &QLineEdit::returnPressed, this, &TFrmBaseVIPEditPWD::againEnter);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmBaseVIPEditPWD::~TFrmBaseVIPEditPWD() = default;

QString TFrmBaseVIPEditPWD::oldPin() const
{
    return edtOld->text();
}

QString TFrmBaseVIPEditPWD::newPin() const
{
    return edtNew->text();
}

// Esc in a box empties that box rather than closing the dialog.
bool TFrmBaseVIPEditPWD::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true stops the key here; passed on, Esc would reach QDialog, which rejects itself
    // on that key.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (auto* box = qobject_cast<QLineEdit*>(watched)) {
            box->clear();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmBaseVIPEditPWD::againEnter()
{
    if (edtAgain->text().isEmpty())
        return;
    core::guarded([&] {
        switch (checkPinEntry(m_db, m_member, m_stored, edtOld->text(), edtNew->text(), edtAgain->text())) {
        case PinEntry::WrongOld:
            lblHeading->setText(QString::fromUtf8(kWrongOldPin));
            // A wrong old PIN empties all three boxes, while differing new PINs keep the old one,
            // so only the new pair is typed again.
            edtOld->clear();
            edtNew->clear();
            edtAgain->clear();
            edtOld->setFocus();
            return;
        case PinEntry::NewDiffers:
            lblHeading->setText(QString::fromUtf8(kNewPinsDiffer));
            edtNew->clear();
            edtAgain->clear();
            edtNew->setFocus();
            return;
        case PinEntry::Accepted:
            accept();
            return;
        }
    });
}

bool changeMemberPinWithDialog(core::Db& db, qint64 member, QWidget* parent)
{
    bool changed = false;
    core::guarded([&] {
        // One read serves both the dialog's check and the later write, so a PIN changed while the
        // dialog was open meets the write with the older value.
        const QString stored = storedMemberPin(db, member);
        TFrmBaseVIPEditPWD dialog(db, member, stored, parent);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Other exceptions pass this catch and leave the lambda, so changed is still false on
        // return.
        try {
            changeMemberPin(db, member, stored, dialog.oldPin(), dialog.newPin());
        } catch (const core::DbError&) {
            core::ShowMsg(1187);
            return;
        }
        changed = true;
        core::ShowMsg(1186);
    });
    return changed;
}

} // namespace stock
