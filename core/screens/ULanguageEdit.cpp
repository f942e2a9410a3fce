/*
 * Shows one section of the caption file as a two-column table and lets the texts be changed. Data
 * passes from the file into the table when the dialog is shown, from the selected row into the
 * edit field, back into the row on an edit, and from the table to the file on saving. The table is
 * therefore the working copy, and a change not yet saved exists only there.
 */
#include "core/screens/ULanguageEdit.h"

#include "core/screens/ShowMessage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace core {

// The caption file is kept by value, so the temporary made by the default argument may end after
// construction.
TFrmLanguageEdit::TFrmLanguageEdit(const QString& section, const CaptionFile& file, QWidget* parent)
    : QDialog(parent), m_section(section), m_file(file)
{
    setObjectName(QStringLiteral("FrmLanguageEdit"));
    setWindowTitle(QStringLiteral("语言修改"));
    resize(520, 420);

    m_list = new QTableWidget(0, 2, this);
    m_list->setObjectName(QStringLiteral("lvLanguage"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("控件名字"), QStringLiteral("显示内容")});
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->verticalHeader()->hide();
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_list, &QTableWidget::itemSelectionChanged, this, &TFrmLanguageEdit::lvLanguageSelect);

    auto* caption = new QLabel(QStringLiteral("显示内容"), this);
    caption->setObjectName(QStringLiteral("lblCaption"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtCaption"));
    connect(m_edit, &QLineEdit::returnPressed, this, &TFrmLanguageEdit::btnEditClick);

    auto* edit = new QPushButton(QStringLiteral("修改"), this);
    edit->setObjectName(QStringLiteral("btnEdit"));
    auto* save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    auto* help = new QPushButton(QStringLiteral("帮助"), this);
    help->setObjectName(QStringLiteral("btnHelp"));
    for (QPushButton* b : {edit, save, close, help})
        b->setAutoDefault(false);
    connect(edit, &QPushButton::clicked, this, &TFrmLanguageEdit::btnEditClick);
    connect(save, &QPushButton::clicked, this, &TFrmLanguageEdit::btnSaveClick);
    connect(close, &QPushButton::clicked, this, &TFrmLanguageEdit::btnCloseClick);

    auto* editRow = new QHBoxLayout;
    editRow->addWidget(caption);
    editRow->addWidget(m_edit, 1);
    editRow->addWidget(edit);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto* root = new QVBoxLayout(this);
    root->addWidget(m_list, 1);
    root->addLayout(editRow);
    root->addLayout(buttons);
}

void TFrmLanguageEdit::showEvent(QShowEvent* event)
{
    // Each show reads the section again, so rows changed but not saved are replaced by the file's
    // texts.
    load();
    QDialog::showEvent(event);
}

void TFrmLanguageEdit::load()
{
    const auto entries = m_file.entries(m_section);
    // Going through 0 rows deletes the old items and drops the selection. Clearing the edit comes
    // last, so no text of an earlier row remains in it.
    m_list->setRowCount(0);
    m_list->setRowCount(int(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        m_list->setItem(row, 0, new QTableWidgetItem(entries[row].first));
        m_list->setItem(row, 1, new QTableWidgetItem(entries[row].second));
    }
    m_edit->clear();
}

void TFrmLanguageEdit::lvLanguageSelect()
{
    const int row = m_list->currentRow();
    // The current row can outlive the selection, for example after Ctrl+click deselects it, so
    // both are tested.
    if (row < 0 || !m_list->item(row, 1) || m_list->selectedItems().isEmpty())
        return;
    m_edit->setText(m_list->item(row, 1)->text());
}

void TFrmLanguageEdit::btnEditClick()
{
    if (m_list->selectedItems().isEmpty())
        return;
    const int row = m_list->currentRow();
    if (row < 0 || !m_list->item(row, 1))
        return;
    // Only the second column changes, since the key in the first identifies the entry in the file.
    // An empty edit field gives an empty text.
    m_list->item(row, 1)->setText(m_edit->text());
}

void TFrmLanguageEdit::btnSaveClick()
{
    // Rows are written whether changed or not: 3 rows with one edit still make 3 writes. The
    // dialog stays open afterwards.
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const QTableWidgetItem* key = m_list->item(row, 0);
        const QTableWidgetItem* value = m_list->item(row, 1);
        if (key && value)
            m_file.write(m_section, key->text(), value->text());
    }
    ShowMsg(QStringLiteral("1029"));
}

void TFrmLanguageEdit::btnCloseClick()
{
    reject();
}

} // namespace core
