/*
 * Opens a table or changes its open bill by way of one draft. setVisit loads m_draft and shows it,
 * the fields and keys alter it, and save writes it, so the visit has to be handed over first. The
 * keypad, the backspace key and the switch key all work on m_field, which follows the focus. The
 * plain opening key saves directly, while the banquet key first lets TFrmBaseOpenRoomKX choose
 * tables into the same draft. Both ways end in save, which closes the form.
 */
#include "frontdesk/screens/UBaseOpenRoom.h"

#include "core/logic/Guard.h"
#include "core/screens/GolPub.h"
#include "core/screens/Keypad.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UBaseKeyBoard.h"
#include "frontdesk/logic/PosSettings.h"
#include "frontdesk/logic/TableOpening.h"
#include "frontdesk/screens/TouchKit.h"
#include "frontdesk/screens/UBaseOpenRoomKX.h"
#include "tableservice/screens/RowsGrid.h"
#include "tableservice/screens/USoftKeypad.h"
#include "ui_UBaseOpenRoom.h"

#include <QEvent>
#include <QHeaderView>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace frontdesk {

using tableservice::OpenBillDraft;

TFrmBaseOpenRoom::TFrmBaseOpenRoom(QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseOpenRoom>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmBaseOpenRoom"));
    applyTouchFont(this, 14);
    ui->grdOrder->view()->horizontalHeader()->setStretchLastSection(true);

    core::KeypadLayout pad;
    pad.columns = 3;
    pad.pages << core::KeypadPage(QString(), core::digitPadKeys());
    // The panel is the parent and deletes the keypad with itself, so m_pad is a plain pointer.
    m_pad = new core::TKeypad(pad, ui->pnlKeypad);
    m_pad->setObjectName(QStringLiteral("Keypad"));
    auto* padLayout = new QVBoxLayout(ui->pnlKeypad);
    padLayout->setContentsMargins(0, 0, 0, 0);
    padLayout->addWidget(m_pad);
    connect(m_pad, &core::TKeypad::typed, this, &TFrmBaseOpenRoom::typeKey);

    // Guests are a whole number; the card may hold any text the keyboard gives.
    ui->edtMNum->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0-9]{0,4}$")),
                                                              ui->edtMNum));
    // From here on m_field always points to one of the two fields; typeKey and sbtBackClick use it
    // without a check.
    m_field = ui->edtMNum;
    for (QLineEdit* e : {ui->edtX_ID, ui->edtMNum})
        e->installEventFilter(this);

    connect(ui->sbtOpen, &QPushButton::clicked, this, &TFrmBaseOpenRoom::sbtOpenClick);
    connect(ui->bsSkinSpeedButton1, &QPushButton::clicked, this, &TFrmBaseOpenRoom::bsSkinSpeedButton1Click);
    connect(ui->sbtExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->sbtSName, &QPushButton::clicked, this, &TFrmBaseOpenRoom::sbtSNameClick);
    connect(ui->sbtSwitch, &QPushButton::clicked, this, &TFrmBaseOpenRoom::sbtSwitchClick);
    connect(ui->sbtBack, &QPushButton::clicked, this, &TFrmBaseOpenRoom::sbtBackClick);
}

TFrmBaseOpenRoom::~TFrmBaseOpenRoom() = default;

// Worked out anew at each call, so loading and saving each go by the options and the operator of
// their own moment.
tableservice::OpenBillOptions TFrmBaseOpenRoom::options() const
{
    const core::TZuzOvoPublic& pub = core::golPub();
    return posOpenBillOptions(pub.option, pub.currentOperator);
}

void TFrmBaseOpenRoom::setVisit(const tableservice::TableVisit& visit)
{
    m_visit = visit;
    core::guarded([&] {
        core::Db& db = core::golPub().db();
        const tableservice::OpenBillOptions opts = options();
        m_draft = tableservice::loadOpenBill(db, visit.R_ID, visit.BNo, visit.shared, visit.mode, opts);
        if (visit.shared) {
            // A party that joins a shared table cannot choose banquet tables, which leaves sbtOpen
            // as its only way to save. The text is added to the title already there, so a second
            // shared visit on the same form would add it again.
            setWindowTitle(windowTitle() + QStringLiteral("--【搭台开卡】"));
            ui->bsSkinSpeedButton1->hide();
        }
        // An Aut_ID of 0 means the bill is not stored yet. Only then, and only for a table that
        // was found, is a number drawn, so none is used up for an existing bill. With RoomNo set
        // the number also serves as the card.
        if (m_draft.tableFound && m_draft.bill.Aut_ID == 0) {
            m_draft.bill.BNo = drawOpeningNumber(db, opts);
            if (readPosSettings().RoomNo)
                m_draft.bill.X_ID = m_draft.bill.BNo;
        }
        // Comes after the number is drawn, because the card field may show it.
        showDraft();
    });
}

void TFrmBaseOpenRoom::FormShow()
{
    core::TFrmBase::FormShow();
    SetButtonColor(this);
    ui->edtMNum->setFocus();
    m_field = ui->edtMNum;
    // Puts the cursor behind the text setVisit filled in and drops any selection, so the first key
    // adds to the card instead of replacing it.
    for (QLineEdit* e : {ui->edtX_ID, ui->edtMNum})
        e->setCursorPosition(int(e->text().size()));
}

void TFrmBaseOpenRoom::showDraft()
{
    const tableservice::BillHeader& b = m_draft.bill;
    ui->edtR_ID->setText(m_visit.R_ID);
    ui->edtX_ID->setText(b.X_ID);
    // A bill that is being edited shows its guests; a new one starts with an empty field.
    ui->edtMNum->setText(b.Aut_ID != 0 ? QString::number(b.MNum) : QString());
    ui->vlC_Name->setText(b.C_Name);
    QList<QVariantList> rows;
    // Each row holds eight values in the order of the field names and titles below; a column added
    // or moved must change in all three places.
    for (const core::Row& o : m_draft.reservations)
        rows << QVariantList{o.dateTime(QStringLiteral("DDate")).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                             o.text(QStringLiteral("CName")), o.text(QStringLiteral("Tel")),
                             o.integer(QStringLiteral("MNum")),
                             o.dateTime(QStringLiteral("ODate")).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                             o.money(QStringLiteral("DPay")).toString(2), o.text(QStringLiteral("E_Name")),
                             o.text(QStringLiteral("Remark"))};
    tableservice::showTitledRows(
        ui->grdOrder,
        {QStringLiteral("DDate"), QStringLiteral("CName"), QStringLiteral("Tel"), QStringLiteral("MNum"),
         QStringLiteral("ODate"), QStringLiteral("DPay"), QStringLiteral("E_Name"), QStringLiteral("Remark")},
        {QStringLiteral("到达时间"), QStringLiteral("客人"), QStringLiteral("电话"), QStringLiteral("人数"),
         QStringLiteral("预订时间"), QStringLiteral("订金"), QStringLiteral("员工"), QStringLiteral("备注")},
        rows);
}

// Card and guests reach the draft only here. The surname is missing on purpose of order:
// sbtSNameClick has already written it. Text that is no number gives 0 guests.
void TFrmBaseOpenRoom::readFields()
{
    m_draft.bill.X_ID = ui->edtX_ID->text().trimmed();
    m_draft.bill.MNum = ui->edtMNum->text().trimmed().toInt();
}

bool TFrmBaseOpenRoom::eventFilter(QObject* watched, QEvent* event)
{
    // Only noted, not consumed, so the field still takes the focus itself.
    if (event->type() == QEvent::FocusIn && (watched == ui->edtX_ID || watched == ui->edtMNum))
        m_field = static_cast<QLineEdit*>(watched);
    if (event->type() == QEvent::MouseButtonDblClick && watched == ui->edtX_ID) {
        edtX_IDDblClick();
        // Consumed, otherwise the field would go on to select a word in the text just set.
        return true;
    }
    return core::TFrmBase::eventFilter(watched, event);
}

void TFrmBaseOpenRoom::typeKey(const QString& text)
{
    // Guests are counted in whole persons.
    if (m_field == ui->edtMNum && text == QStringLiteral("."))
        return;
    core::typeIntoField(m_field, text, false);
}

void TFrmBaseOpenRoom::sbtBackClick()
{
    if (!m_field->text().isEmpty())
        core::backspaceField(m_field);
}

void TFrmBaseOpenRoom::sbtSwitchClick()
{
    // Set directly and not left to the FocusIn event, which does not come when the field already
    // has the focus.
    m_field = m_field == ui->edtX_ID ? ui->edtMNum : ui->edtX_ID;
    m_field->setFocus();
}

void TFrmBaseOpenRoom::edtX_IDDblClick()
{
    core::guarded([&] {
        const QString typed = core::TouchKeyboard(0, nullptr, this);
        // An empty answer keeps the old card. The keypad is turned to the card field in either
        // case.
        if (!typed.isEmpty())
            ui->edtX_ID->setText(typed);
        m_field = ui->edtX_ID;
    });
}

void TFrmBaseOpenRoom::sbtSNameClick()
{
    core::guarded([&] {
        const QString name =
            tableservice::SelectSurname(core::golPub().db(), tableservice::SurnameVariant::FrontDesk, this);
        if (name.isEmpty())
            return;
        // The draft is what gets saved and the label only shows it, so both must be set together.
        m_draft.bill.C_Name = name;
        ui->vlC_Name->setText(name);
    });
}

// Only the guests are required here, and the card may stay empty; the banquet key below demands
// both.
void TFrmBaseOpenRoom::sbtOpenClick()
{
    if (ui->edtMNum->text().trimmed().isEmpty()) {
        core::ShowDlg(QStringLiteral("请输入人数！"), false);
        return;
    }
    save();
}

void TFrmBaseOpenRoom::bsSkinSpeedButton1Click()
{
    if (ui->edtX_ID->text().trimmed().isEmpty()) {
        core::ShowDlg(QStringLiteral("请输入台卡号！"), false);
        return;
    }
    if (ui->edtMNum->text().trimmed().isEmpty()) {
        core::ShowDlg(QStringLiteral("请输入人数！"), false);
        return;
    }
    // Stays false when the picker is left without confirming or when a step in the block fails,
    // and then the form remains open with nothing saved.
    bool chosen = false;
    core::guarded([&] {
        core::Db& db = core::golPub().db();
        // The picker takes the main table and any tables chosen earlier from the draft. Card and
        // guests are not in it yet; save reads them later.
        TFrmBaseOpenRoomKX picker(db, m_draft, this);
        picker.exec();
        if (!picker.confirmed())
            return;
        // The chosen tables are taken by the save, in its transaction.
        tableservice::chooseBanquetTables(db, m_draft, picker.chosenCodes());
        chosen = true;
    });
    // Outside the block above, because save brings its own guard, guardedSave, with its own
    // notices.
    if (chosen)
        save();
}

void TFrmBaseOpenRoom::save()
{
    readFields();
    core::guardedSave(
        [&] {
            const tableservice::OpenBillResult r = tableservice::saveOpenBill(core::golPub().db(), m_draft, options());
            // Only a new bill reports its number. After a change to an existing bill resultBillNo
            // stays empty.
            if (m_draft.bill.Aut_ID == 0)
                m_resultBNo = r.BNo;
        },
        core::ProgramKind::Mesaro, core::SaveNotice::FailedOnly);
    // Saved, refused (a table code no row carries: 1057) or failed (1030): nothing is left
    // half written, and the board shows the truth once the form is gone.
    accept();
}

} // namespace frontdesk
