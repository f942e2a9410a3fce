/*
 * Lets the operator put together a note text for a dish, or choose a single note. showNotes loads
 * either the dish's own notes or the general ones of the current tab into m_notes, and shows them
 * in the grid in the same order. pickCurrent adds the current note to m_choice, whose text the
 * read-only field mirrors, and btnOKClick fixes the result and closes. setSingleNote switches to
 * the mode in which one row is the whole answer.
 */
#include "tableservice/screens/UBaseMMemo.h"

#include "core/logic/Guard.h"
#include "core/screens/DataGrid.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace tableservice {

TFrmBaseMMemo::TFrmBaseMMemo(core::Db& db, qint64 dishKey, const QString& lineType, QWidget* parent)
    : QDialog(parent), m_db(db), m_dish(dishKey), m_type(lineType)
{
    setObjectName(QStringLiteral("FrmBaseMMemo"));
    setWindowTitle(QStringLiteral("品注"));
    m_default = new QCheckBox(QStringLiteral("出品默认"), this);
    m_default->setObjectName(QStringLiteral("chkDefault"));
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("tabType"));
    m_grid = new core::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grdNote"));
    m_memoBox = new QGroupBox(QStringLiteral("选择品注"), this);
    m_memoBox->setObjectName(QStringLiteral("gbMemo"));
    m_edit = new QLineEdit(m_memoBox);
    m_edit->setObjectName(QStringLiteral("edtMemo"));
    m_edit->setReadOnly(true);
    (new QVBoxLayout(m_memoBox))->addWidget(m_edit);
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // In a dialog push buttons are auto-default, so Enter could press one of them;
        // keyPressEvent swallows Enter for the same effect.
        b->setAutoDefault(false);
        return b;
    };
    m_order = button("btnOrder", "点单");
    m_gift = button("btnGift", "赠单");
    for (QPushButton* b : {m_order, m_gift})
        b->setCheckable(true);
    auto* types = new QButtonGroup(this);
    // Exclusive, so exactly one of the two types is checked and btnOKClick need only ask the gift
    // button.
    types->setExclusive(true);
    types->addButton(m_order);
    types->addButton(m_gift);
    (lineType == QStringLiteral("赠单") ? m_gift : m_order)->setChecked(true);
    QPushButton* ok = button("btnOK", "确定(F4)");
    QPushButton* cancel = button("btnCancel", "取消(F5)");
    QPushButton* close = button("btnClose", "关闭");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_order);
    buttons->addWidget(m_gift);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(close);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_default);
    lay->addWidget(m_tabs);
    lay->addWidget(m_grid, 1);
    lay->addWidget(m_memoBox);
    lay->addLayout(buttons);
    resize(520, 480);

    core::guarded([&] {
        // The first tab has no entry in m_groups, which shifts the others by one: tab 3 belongs to
        // m_groups[2].
        m_tabs->addTab(QStringLiteral("全部"));
        for (const core::Row& g : loadNoteGroups(m_db)) {
            m_tabs->addTab(g.text(QStringLiteral("JGTYPE")));
            m_groups.append(g.integer(QStringLiteral("Aut_ID")));
        }
        // The box for the dish's own notes appears, already checked, only if a dish is given and
        // has such notes; otherwise the general notes are shown.
        const bool own = m_dish != 0 && !loadDishNotes(m_db, m_dish).isEmpty();
        m_default->setVisible(own);
        m_default->setChecked(own);
    });
    showNotes();

    // Connected only after the tabs and the box are filled, since adding the first tab and
    // checking the box emit signals that would load the notes too early. The one call above does
    // the first load.
    connect(m_default, &QCheckBox::toggled, this, &TFrmBaseMMemo::showNotes);
    connect(m_tabs, &QTabBar::currentChanged, this, &TFrmBaseMMemo::showNotes);
    connect(m_grid, &core::DataGrid::rowActivated, this, [this] {
        if (m_single)
            btnOKClick();
        else
            pickCurrent();
    });
    connect(ok, &QPushButton::clicked, this, &TFrmBaseMMemo::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &TFrmBaseMMemo::btnCancelClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// May be called after construction, because m_single is read only when a row is activated or OK is
// pressed. With the type buttons hidden, btnOKClick leaves m_type as the constructor received it.
void TFrmBaseMMemo::setSingleNote(bool on)
{
    m_single = on;
    m_memoBox->setVisible(!on);
    m_order->setVisible(!on);
    m_gift->setVisible(!on);
}

void TFrmBaseMMemo::showNotes()
{
    core::guarded([&] {
        // The constructor calls this before the dialog is on screen, when isVisible would be false
        // for every child. isVisibleTo tells whether the box would show along with the dialog.
        const bool own = m_default->isChecked() && m_default->isVisibleTo(this);
        m_tabs->setVisible(!own);
        const int tab = m_tabs->currentIndex();
        // Tab 0 and "no tab" (-1) both ask for group 0; a tab without a matching entry also falls
        // back to 0.
        m_notes = own ? loadDishNotes(m_db, m_dish) : loadAllNotes(m_db, tab > 0 ? m_groups.value(tab - 1) : 0);
        const QStringList fields{QStringLiteral("J_ID"), QStringLiteral("JGWay"), QStringLiteral("JPrice")};
        QList<QVariantList> values;
        for (const core::Row& r : std::as_const(m_notes))
            values.append({r.value(fields[0]), r.value(fields[1]), r.value(fields[2])});
        // The grid has no columns until its first rows are set, so the titles are given once and
        // later reloads leave the column states alone.
        const bool first = m_grid->model()->columnCount() == 0;
        m_grid->setRows(fields, values);
        if (first) {
            QList<core::GridColumnState> cols = m_grid->columnStates();
            const QStringList titles{QStringLiteral("编号"), QStringLiteral("品注"), QStringLiteral("加价")};
            for (int i = 0; i < cols.size() && i < titles.size(); ++i)
                cols[i].title = titles[i];
            m_grid->setColumnStates(cols);
        }
        // Makes the first note current, so OK has a row to take without a click.
        if (!values.isEmpty())
            m_grid->view()->setCurrentIndex(m_grid->model()->index(0, 0));
    });
}

// Grid rows and m_notes run in parallel; a row outside the list, such as -1 when nothing is
// current, gives no note.
std::optional<core::Row> TFrmBaseMMemo::current() const
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= m_notes.size())
        return std::nullopt;
    return m_notes[row];
}

QString TFrmBaseMMemo::notes() const
{
    return m_choice.text;
}

void TFrmBaseMMemo::pickCurrent()
{
    if (const auto note = current()) {
        m_choice.add(note->text(QStringLiteral("JGWay")), note->money(QStringLiteral("JPrice")));
        m_edit->setText(m_choice.text);
    }
}

void TFrmBaseMMemo::btnOKClick()
{
    m_note = current();
    if (m_single) {
        // In single mode OK without a current note leaves the dialog open and unconfirmed.
        if (!m_note)
            return;
        m_confirmed = true;
        accept();
        return;
    }
    // If nothing was picked, the current note is taken. With an empty list the dialog still
    // confirms, with an empty text.
    if (m_choice.text.isEmpty())
        pickCurrent();
    m_type = m_gift->isChecked() ? QStringLiteral("赠单") : QStringLiteral("点单");
    m_confirmed = true;
    accept();
}

// Empties the collected choice but keeps the dialog open; leaving without a result is the close
// button's part.
void TFrmBaseMMemo::btnCancelClick()
{
    m_choice.clear();
    m_edit->clear();
}

void TFrmBaseMMemo::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F4: btnOKClick(); return;
    case Qt::Key_F5: btnCancelClick(); return;
    // Enter is swallowed so that it cannot trigger a default button. Esc still reaches QDialog and
    // rejects.
    case Qt::Key_Return:
    case Qt::Key_Enter: return;
    default: QDialog::keyPressEvent(e);
    }
}

} // namespace tableservice
