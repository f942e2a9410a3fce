/*
 * Shows surnames in a grid six cells wide and returns the chosen one with a form of address.
 * reload() reads the surnames into m_all; fillGrid() filters that copy by the typed initials, so
 * typing does not query the database. Buttons, double click and Enter all end in confirmWith(),
 * which takes the grid's current cell and is the only place that sets m_confirmed. The variant
 * decides whether the line buttons show and whether the initials can be recomputed.
 */
#include "tableservice/screens/UBaseSelSName.h"
#include "core/logic/Guard.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tableservice {

TFrmBaseSelSName::TFrmBaseSelSName(core::Db& db, SurnameVariant variant, QWidget* parent)
    : QDialog(parent), m_db(db), m_variant(variant)
{
    setObjectName(QStringLiteral("FrmBaseSelSName"));
    setWindowTitle(QStringLiteral("选择姓氏"));

    m_top = new QFrame(this);
    m_top->setObjectName(QStringLiteral("pnlTop"));
    m_top->setFrameShape(QFrame::StyledPanel);
    auto* label = new QLabel(QStringLiteral(" 简拼"), m_top);
    label->setObjectName(QStringLiteral("lblPY"));
    m_py = new QLineEdit(m_top);
    m_py->setObjectName(QStringLiteral("edtPY"));
    auto* topRow = new QHBoxLayout(m_top);
    topRow->addWidget(label);
    topRow->addWidget(m_py, 1);
    // The frame has no double click signal of its own, so eventFilter() catches the event.
    m_top->installEventFilter(this);
    m_py->installEventFilter(this);
    connect(m_py, &QLineEdit::textChanged, this, &TFrmBaseSelSName::edtPYChanged);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("grdName"));
    m_grid->setColumnCount(CellsPerRow);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont f = m_grid->font();
    f.setPointSize(18);
    m_grid->setFont(f);
    m_grid->verticalHeader()->setDefaultSectionSize(48);
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        // Cells after the last surname have no item, and a double click there does nothing.
        if (m_grid->item(row, column))
            confirmWith(QStringLiteral("先生"));
    });

    auto* man = new QPushButton(QStringLiteral("确定（先生）"), this);
    man->setObjectName(QStringLiteral("btnMan"));
    auto* woman = new QPushButton(QStringLiteral("确定（女士）"), this);
    woman->setObjectName(QStringLiteral("btnWoman"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    auto* up = new QPushButton(QStringLiteral("▲"), this);
    up->setObjectName(QStringLiteral("btnUp"));
    auto* down = new QPushButton(QStringLiteral("▼"), this);
    down->setObjectName(QStringLiteral("btnDown"));
    for (QPushButton* b : {man, woman, close, up, down}) {
        b->setAutoDefault(false);
        // A click leaves the keyboard focus where it was, so the user can go on typing or moving
        // in the grid.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(96, 52);
    }
    const bool frontDesk = variant == SurnameVariant::FrontDesk;
    up->setVisible(frontDesk);
    down->setVisible(frontDesk);
    connect(man, &QPushButton::clicked, this, &TFrmBaseSelSName::btnManClick);
    connect(woman, &QPushButton::clicked, this, &TFrmBaseSelSName::btnWomanClick);
    connect(close, &QPushButton::clicked, this, &TFrmBaseSelSName::btnCloseClick);
    connect(up, &QPushButton::clicked, this, &TFrmBaseSelSName::btnUpClick);
    connect(down, &QPushButton::clicked, this, &TFrmBaseSelSName::btnDownClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(up);
    buttons->addWidget(down);
    buttons->addStretch(1);
    buttons->addWidget(man);
    buttons->addWidget(woman);
    buttons->addWidget(close);
    auto* all = new QVBoxLayout(this);
    all->addWidget(m_top);
    all->addWidget(m_grid, 1);
    all->addLayout(buttons);
    resize(560, 420);

    core::guarded([&] { reload(); });
}

// Also runs after the initials were recomputed. The typed filter survives, since fillGrid() reads
// it again from the box.
void TFrmBaseSelSName::reload()
{
    m_all = loadSurnames(m_db);
    fillGrid();
}

void TFrmBaseSelSName::fillGrid()
{
    const QList<Surname> shown = filterByInitials(m_all, m_py->text());
    m_grid->clearContents();
    // Rounds up to whole lines: 13 surnames give (13 + 5) / 6 = 3 lines, and no surnames give 0.
    // Each line therefore has at least its first cell filled, which moveLine() relies on.
    m_grid->setRowCount(int((shown.size() + CellsPerRow - 1) / CellsPerRow));
    for (int i = 0; i < shown.size(); ++i) {
        auto* item = new QTableWidgetItem(shown[i].x);
        item->setTextAlignment(Qt::AlignCenter);
        // Fills line by line: index 13, the fourteenth surname, goes to row 2, column 1. The grid
        // owns the item from here on.
        m_grid->setItem(i / CellsPerRow, i % CellsPerRow, item);
    }
    // Selects the first hit, so that after typing the initials it can be confirmed at once.
    if (!shown.isEmpty())
        m_grid->setCurrentCell(0, 0);
}

void TFrmBaseSelSName::edtPYChanged()
{
    fillGrid();
}

// Stores surname and title before accept(), so they are ready when the dialog returns. If there is
// nothing to confirm, the picker stays open.
void TFrmBaseSelSName::confirmWith(const QString& title)
{
    const QTableWidgetItem* item = m_grid->currentItem();
    // An empty list or an empty cell holds no surname to confirm.
    if (!item || item->text().isEmpty())
        return;
    m_surname = item->text();
    m_title = title;
    m_confirmed = true;
    accept();
}

void TFrmBaseSelSName::btnManClick()
{
    confirmWith(QStringLiteral("先生"));
}

void TFrmBaseSelSName::btnWomanClick()
{
    confirmWith(QStringLiteral("女士"));
}

void TFrmBaseSelSName::btnCloseClick()
{
    reject();
}

// Moves the current cell by delta lines and stops at the first and last line. With 13 surnames,
// going down from row 1, column 4 reaches row 2, where only column 0 is filled, so the column
// steps back from 4 to 0.
void TFrmBaseSelSName::moveLine(int delta)
{
    if (m_grid->rowCount() == 0)
        return;
    const int row = qBound(0, m_grid->currentRow() + delta, m_grid->rowCount() - 1);
    int column = qMax(0, m_grid->currentColumn());
    while (column > 0 && !m_grid->item(row, column))
        --column;  // the last line may be short
    m_grid->setCurrentCell(row, column);
    m_grid->scrollToItem(m_grid->item(row, column));
}

void TFrmBaseSelSName::btnUpClick()
{
    moveLine(-1);
}

void TFrmBaseSelSName::btnDownClick()
{
    moveLine(1);
}

// The front desk variant ignores the double click. The surnames are read again after the
// recomputation because the filter works on m_all and would still use the old initials.
void TFrmBaseSelSName::pnlTopDblClick()
{
    if (m_variant != SurnameVariant::BackOffice)
        return;
    core::guarded([&] {
        recomputeSurnameInitials(m_db);
        reload();
    });
}

bool TFrmBaseSelSName::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_top && event->type() == QEvent::MouseButtonDblClick) {
        pnlTopDblClick();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Enter and all four arrows leave the box for the grid. The key is used up by that, so the
        // current cell does not move yet, and a second Enter is needed to confirm.
        if (watched == m_py && (enter || key == Qt::Key_Up || key == Qt::Key_Down ||
                                key == Qt::Key_Left || key == Qt::Key_Right)) {
            m_grid->setFocus();
            return true;
        }
        // Enter in the grid means the same as btnMan; "女士" is reached only through its button.
        if (watched == m_grid && enter) {
            confirmWith(QStringLiteral("先生"));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tableservice
