/*
 * Composes the note of a bill in one text field, which is also the only copy of the text while the
 * dialog is open. Remark keys, typing and the erase key all work on that field, and remark() reads
 * it live, so the caller must look at confirmed() to tell an accepted note from one left by the
 * exit key.
 */
#include "frontdesk/screens/UBasePosBillRemark.h"

#include "core/logic/Guard.h"
#include "frontdesk/logic/LinePickers.h"
#include "frontdesk/screens/PickerKit.h"
#include "tableservice/logic/TableRoutines.h"
#include "ui_UBasePosBillRemark.h"

#include <QLineEdit>

namespace frontdesk {

TFrmBasePosBillRemark::TFrmBasePosBillRemark(core::Db& db, const QString& remark, QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBasePosBillRemark>())
{
    ui->setupUi(this);
    m_panel = ui->pnlRemark;
    m_edit = ui->edtRemark;
    m_edit->setText(remark);
    // Only Mesaro's table bills carry a note; the keys take its station's colours.
    setUpPickerPanel(m_panel, QSize(80, 50), core::ProgramKind::Mesaro, true, ui->sbtUp, ui->sbtDown);
    connect(ui->sbtOK, &QPushButton::clicked, this, &TFrmBasePosBillRemark::sbtOKClick);
    connect(ui->sbtExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->sbtErase, &QPushButton::clicked, this, &TFrmBasePosBillRemark::sbtEraseClick);
    // The key's value, its JPrice, is ignored: a remark adds text and no charge. Appending to the
    // field's present text keeps what was typed by hand.
    connect(m_panel, &TButtonPanel::clicked, this, [this](const QVariant&, const QString& caption) {
        m_edit->setText(tableservice::appendPhrase(m_edit->text(), caption));
        m_edit->setCursorPosition(int(m_edit->text().size()));
    });

    colourPickerKeys(this);
    core::guarded([&] {
        QList<TButtonPanel::Item> items;
        for (const core::Row& r : tableservice::loadBillRemarks(db))
            items.append({r.text(QStringLiteral("BRWay")), r.money(QStringLiteral("JPrice")).toVariant()});
        m_panel->setItems(items);
    });
}

TFrmBasePosBillRemark::~TFrmBasePosBillRemark() = default;

QString TFrmBasePosBillRemark::remark() const
{
    return m_edit->text();
}

void TFrmBasePosBillRemark::sbtEraseClick()
{
    m_edit->setText(eraseLastCharacter(m_edit->text()));
    m_edit->setCursorPosition(int(m_edit->text().size()));
}

void TFrmBasePosBillRemark::sbtOKClick()
{
    m_confirmed = true;
    accept();
}

} // namespace frontdesk
