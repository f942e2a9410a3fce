/*
 * Asks whether a banquet line counts for the whole banquet or goes to picked tables, and keeps the
 * answer for the caller to read once the dialog has closed. The constructor splits the line's note
 * into m_split, makes a key for each table loaded for the bill and shows the tables already in the
 * note. The table keys and the erase key change m_split and copy its picked text into the field,
 * so the field is a view and m_split the state.
 */
#include "frontdesk/screens/UBaseSelYXSet.h"

#include "core/logic/Guard.h"
#include "core/screens/ShowMessage.h"
#include "frontdesk/screens/PickerKit.h"
#include "tableservice/logic/TableRoutines.h"
#include "ui_UBaseSelYXSet.h"

#include <QLineEdit>
#include <QStackedWidget>

namespace frontdesk {

TFrmBaseSelYXSet::TFrmBaseSelYXSet(core::Db& db, const QString& BNo, const QString& lineNote, QWidget* parent)
    : core::TFrmBase(parent), ui(std::make_unique<Ui::TFrmBaseSelYXSet>()), m_split(BanquetSplit::fromNote(lineNote))
{
    ui->setupUi(this);
    m_pages = ui->pages;
    m_tables = ui->pnlTables;
    m_edit = ui->edtTables;
    m_pages->setCurrentIndex(0);
    setUpPickerPanel(m_tables, QSize(110, 60), core::ProgramKind::Mesaro, true, nullptr, nullptr);
    connect(ui->sbtWhole, &QPushButton::clicked, this, &TFrmBaseSelYXSet::sbtWholeClick);
    connect(ui->sbtSingle, &QPushButton::clicked, this, &TFrmBaseSelYXSet::sbtSingleClick);
    connect(ui->sbtExit, &QPushButton::clicked, this, &TFrmBaseSelYXSet::sbtExitClick);
    connect(ui->sbtErase, &QPushButton::clicked, this, &TFrmBaseSelYXSet::sbtEraseClick);
    connect(ui->sbtBack, &QPushButton::clicked, this, &TFrmBaseSelYXSet::sbtBackClick);
    connect(ui->sbtOK, &QPushButton::clicked, this, &TFrmBaseSelYXSet::sbtOKClick);
    connect(ui->sbtExitTables, &QPushButton::clicked, this, &TFrmBaseSelYXSet::sbtExitClick);
    connect(m_tables, &TButtonPanel::clicked, this, [this](const QVariant&, const QString& caption) { tableClick(caption); });

    colourPickerKeys(this);
    core::guarded([&] {
        QList<TButtonPanel::Item> items;
        for (const core::Row& r : tableservice::loadBanquetTables(db, BNo))
            items.append({r.text(QStringLiteral("R_ID")), r.integer(QStringLiteral("Aut_ID"))});
        m_tables->setItems(items);
    });
    m_edit->setText(m_split.picked);
}

TFrmBaseSelYXSet::~TFrmBaseSelYXSet() = default;

QString TFrmBaseSelYXSet::pickedTables() const
{
    return m_split.picked;
}

int TFrmBaseSelYXSet::pickedCount() const
{
    return m_split.count();
}

void TFrmBaseSelYXSet::sbtWholeClick()
{
    m_whole = true;
    accept();
}

void TFrmBaseSelYXSet::sbtSingleClick()
{
    m_pages->setCurrentIndex(1);
}

void TFrmBaseSelYXSet::sbtBackClick()
{
    // The picks stay in m_split, so choosing the whole banquet afterwards closes with m_whole set
    // and tables still picked; pickedTables() means nothing then.
    m_pages->setCurrentIndex(0);
}

void TFrmBaseSelYXSet::sbtOKClick()
{
    accept();
}

void TFrmBaseSelYXSet::sbtExitClick()
{
    reject();
}

void TFrmBaseSelYXSet::reject()
{
    // Set here and not in sbtExitClick(), because QDialog sends Esc straight to reject().
    m_cancelled = true;
    core::TFrmBase::reject();
}

void TFrmBaseSelYXSet::tableClick(const QString& tableCode)
{
    // A table may be picked twice, but the second time asks first; a refusal leaves m_split and
    // the field as they were.
    if (m_split.holds(tableCode) &&
        !core::ShowDlg(QLatin1Char('[') + tableCode + QStringLiteral("] 已经选择，是否需要重复选择？"), true))
        return;
    m_split.add(tableCode);
    m_edit->setText(m_split.picked);
}

void TFrmBaseSelYXSet::sbtEraseClick()
{
    m_split.eraseLast();
    m_edit->setText(m_split.picked);
    m_edit->setCursorPosition(int(m_edit->text().size()));
}

} // namespace frontdesk
