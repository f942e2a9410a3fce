/*
 * Builds a table with sorting, filtering, footer and background loading on top of GridModel. Two
 * row numberings run through it: the view counts positions among the shown rows, while value(),
 * rowColours and rowActivated use the model's own row numbers; shownRow and shownPosition
 * translate between them. Columns are addressed by logical index but walked in visual order where
 * the screen order matters. New data passes through reload, which keeps the column layout when the
 * fields are unchanged and brings the filter back.
 */
#include "core/screens/DataGrid.h"

#include "core/logic/BackgroundQuery.h"
#include "core/logic/Guard.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/QueryProgress.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QVBoxLayout>

namespace core {

// Red sits in the low byte: 255 gives pure red, 65280 pure green and 16711680 pure blue. A
// negative value holds no such triple and yields the fallback.
QColor windowsColor(int value, const QColor& systemFallback)
{
    if (value < 0)
        return systemFallback;
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// ------------------------------------------------------------------ view

GridView::GridView(DataGrid* grid) : QTableView(grid), m_grid(grid) {}

// Sends Tab and Shift+Tab through the visible tab-stop columns only, crossing to the neighbouring
// row at either end. With stops at visual positions 0, 2 and 5, Tab goes from 2 to 5 and from 5 to
// 0 of the next row; Shift+Tab from 0 goes to 5 of the row above. Other moves, and a grid without
// a current cell or any stop, get Qt's own behaviour.
QModelIndex GridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (action != MoveNext && action != MovePrevious)
        return QTableView::moveCursor(action, modifiers);
    auto* m = model();
    const QModelIndex cur = currentIndex();
    if (!m || !cur.isValid())
        return QTableView::moveCursor(action, modifiers);
    QHeaderView* h = horizontalHeader();
    QList<int> stops;   // logical columns in visual order
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        if (!h->isSectionHidden(l) && m_grid->isTabStop(l))
            stops.append(l);
    }
    if (stops.isEmpty())
        return QTableView::moveCursor(action, modifiers);
    // Positions are compared visually because, once columns have been dragged, logical indexes no
    // longer tell what lies to the right. The current cell itself need not be a stop.
    const int visual = h->visualIndex(cur.column());
    int row = cur.row();
    if (action == MoveNext) {
        for (int l : stops)
            if (h->visualIndex(l) > visual)
                return m->index(row, l);
        // The model hands out its rows in portions, so at the last fetched row more are requested
        // before the end is taken as reached.
        if (row + 1 >= m->rowCount() && m->canFetchMore(QModelIndex()))
            m->fetchMore(QModelIndex());
        // On the last stop of the last row the cursor stays where it is instead of wrapping to the
        // top.
        return row + 1 < m->rowCount() ? m->index(row + 1, stops.first()) : cur;
    }
    for (int i = int(stops.size()) - 1; i >= 0; --i)
        if (h->visualIndex(stops[i]) < visual)
            return m->index(row, stops[i]);
    return row > 0 ? m->index(row - 1, stops.last()) : cur;
}

void GridView::keyPressEvent(QKeyEvent* e)
{
    if (e->matches(QKeySequence::Find) && m_grid->isFilterable()) {
        m_grid->showFilter();
        e->accept();
        return;
    }
    // While an editor is open Enter has to reach the base class; otherwise it is announced by a
    // signal and goes no further.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && state() != EditingState) {
        emit enterPressed();
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

// ------------------------------------------------------------------ footer

GridFooter::GridFooter(DataGrid* grid) : QWidget(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("gridFooter"));
}

QSize GridFooter::sizeHint() const
{
    return {100, fontMetrics().height() + 8};
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor back = m_grid->footerColor().isValid() ? m_grid->footerColor() : palette().color(QPalette::Button);
    p.fillRect(rect(), back);
    GridView* v = m_grid->view();
    GridModel* m = m_grid->model();
    // Column positions are relative to the viewport, while the footer starts at the grid's edge.
    // With a frame of 1 and no row header, a column at viewport position 120 is drawn from 121.
    const int offset = v->frameWidth() + (v->verticalHeader()->isVisible() ? v->verticalHeader()->width() : 0);
    p.setPen(palette().color(QPalette::Mid));
    for (int c = 0; c < m->columnCount(); ++c) {
        if (v->isColumnHidden(c))
            continue;
        const QRect cell(offset + v->columnViewportPosition(c), 0, v->columnWidth(c), height() - 1);
        // After scrolling, positions can be negative or lie beyond the width; such cells are
        // skipped before any text is asked for.
        if (cell.right() < 0 || cell.left() > width())
            continue;
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(cell.adjusted(0, 0, -1, 0));
        const QString text = m->footerText(c);
        if (text.isEmpty())
            continue;
        p.setPen(palette().color(QPalette::ButtonText));
        // Figures line up with the right-aligned numbers of their column, but a label stays on the
        // left even under a number column.
        const Qt::Alignment align = isNumberFormat(m->column(c).format) && m->column(c).footer != FooterKind::Label
            ? Qt::AlignRight | Qt::AlignVCenter
            : Qt::AlignLeft | Qt::AlignVCenter;
        p.drawText(cell.adjusted(4, 0, -4, 0), int(align), text);
    }
}

// ------------------------------------------------------------------ delegate

GridDelegate::GridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    const GridModel::Column& col = m_grid->model()->column(index.column());
    // A pick list wins over the column's format. Its box is editable, so values outside the list
    // can be typed as well.
    const QStringList picks = m_grid->pickList(index.column());
    if (!picks.isEmpty()) {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        box->addItems(picks);
        return box;
    }
    if (isNumberFormat(col.format)) {
        auto* e = new QLineEdit(parent);
        e->setAlignment(Qt::AlignRight);
        // Allows a sign, digits with commas and up to four decimals: "-1,234.5" passes, "1.23456"
        // does not. An empty text matches too. Being static, the pattern is compiled once for all
        // editors.
        static const QRegularExpression number(QStringLiteral(R"(^[-+]?[0-9,]*\.?[0-9]{0,4}$)"));
        e->setValidator(new QRegularExpressionValidator(number, e));
        return e;
    }
    if (col.format == ColumnFormat::Time) {
        auto* e = new QTimeEdit(parent);
        e->setDisplayFormat(QStringLiteral("HH:mm"));
        return e;
    }
    if (col.format == ColumnFormat::Date || col.format == ColumnFormat::DateTime) {
        auto* e = new QDateTimeEdit(parent);
        e->setCalendarPopup(true);
        e->setDisplayFormat(col.format == ColumnFormat::Date ? QStringLiteral("yyyy-MM-dd")
                                                             : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return e;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QVariant v = index.data(Qt::EditRole);
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        box->setCurrentText(v.toString());
        return;
    }
    // QTimeEdit derives from QDateTimeEdit, so it has to be tested first; the other way round a
    // time would be parsed as a full date. setModelData keeps the same order.
    if (auto* t = qobject_cast<QTimeEdit*>(editor)) {
        const QTime time = timeOfDay(v);
        t->setTime(time.isValid() ? time : QTime(0, 0));
        return;
    }
    if (auto* dt = qobject_cast<QDateTimeEdit*>(editor)) {
        const QDateTime d = parseDbDateTime(v);
        // An empty or unreadable date opens at the current moment, and committing without a change
        // hands that moment to the model.
        dt->setDateTime(d.isValid() ? d : QDateTime::currentDateTime());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The index counts shown rows, whereas the colour function expects the model's row number, so
    // the row is translated first. An invalid colour leaves the style's own in place.
    const RowColours c = m_grid->rowColours(m_grid->model()->shownRow(index.row()));
    if (c.background.isValid())
        option->backgroundBrush = c.background;
    if (c.text.isValid())
        option->palette.setColor(QPalette::Text, c.text);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, box->currentText(), Qt::EditRole);
        return;
    }
    if (auto* t = qobject_cast<QTimeEdit*>(editor)) {
        model->setData(index, t->time(), Qt::EditRole);
        return;
    }
    if (auto* dt = qobject_cast<QDateTimeEdit*>(editor)) {
        model->setData(index, dt->dateTime(), Qt::EditRole);
        return;
    }
    if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        // The text goes on as typed, commas included, so turning it into a number is left to the
        // model.
        model->setData(index, e->text(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

// ------------------------------------------------------------------ grid

DataGrid::DataGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DataGrid"));
    m_model = new GridModel(this);
    m_view = new GridView(this);
    m_view->setObjectName(QStringLiteral("gridView"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new GridDelegate(this));
    m_view->setAlternatingRowColors(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    // This makes the view turn Tab into a cursor move and so reach GridView::moveCursor; without
    // it Tab would take the focus out of the table.
    m_view->setTabKeyNavigation(true);
    m_view->setWordWrap(false);
    m_view->horizontalHeader()->setSectionsMovable(true);
    m_view->horizontalHeader()->setHighlightSections(false);
    // A header label per row costs more than the rows themselves in a long list.
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setSortIndicatorShown(false);
    m_footer = new GridFooter(this);
    m_footer->hide();

    m_filterBar = new QWidget(this);
    m_filterBar->setObjectName(QStringLiteral("gridFilterBar"));
    auto* filterLabel = new QLabel(QStringLiteral("筛选:"), m_filterBar);
    m_filterEdit = new QLineEdit(m_filterBar);
    m_filterEdit->setObjectName(QStringLiteral("gridFilter"));
    m_filterEdit->setClearButtonEnabled(true);
    m_filterEdit->setPlaceholderText(QStringLiteral("输入要找的文字，多个词用空格分开"));
    // Lets eventFilter take Escape, Down and Enter from the filter box.
    m_filterEdit->installEventFilter(this);
    auto* filterLayout = new QHBoxLayout(m_filterBar);
    filterLayout->setContentsMargins(2, 2, 2, 2);
    filterLayout->addWidget(filterLabel);
    filterLayout->addWidget(m_filterEdit, 1);
    m_filterBar->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_filterBar);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_footer);

    connect(m_filterEdit, &QLineEdit::textChanged, this, &DataGrid::applyFilter);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::titleClicked);
    // The header keeps its own copy of the sort state, so it is read again from the model after a
    // reset.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::syncSortMarker);

    // The footer paints from the header's live geometry and is not told of changes to it. Without
    // these repaints the totals would stand under the wrong columns after a resize, a move or a
    // scroll.
    auto repaint = [this] { m_footer->update(); };
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, m_footer, repaint);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionMoved, m_footer, repaint);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, repaint);
    connect(m_model, &GridModel::footerChanged, this, &DataGrid::refreshFooter);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::refreshFooter);
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        // A double click on an editable cell opens its editor, so only cells that cannot be edited
        // activate the row.
        if (!(m_model->flags(i) & Qt::ItemIsEditable))
            emit rowActivated(m_model->shownRow(i.row()));
    });
    // Enter activates the row from any cell, editable or not. In an empty list the signal carries
    // -1, which receivers have to expect.
    connect(m_view, &GridView::enterPressed, this, [this] { emit rowActivated(currentRow()); });
}

DataGrid::~DataGrid()
{
    // An editor still open commits as the view goes, after this part of the grid is gone.
    m_model->disconnect(this);
    m_view->disconnect(this);
    // A read still running is stopped before the grid it would fill goes.
    delete m_progress;
    delete m_query;
}

void DataGrid::setQuery(Db& db, const QString& sql, const Params& params)
{
    // The read is finished when this returns, unlike with loadInBackground, and loaded() is not
    // emitted.
    setReadRows(readGridRows(db, sql, params));
}

void DataGrid::setReadRows(GridRows rows)
{
    // Copied because the lambda moves the rows away, and with them the list that reload would
    // still refer to.
    const QStringList fields = rows.fields;
    reload(fields, [&] { m_model->setReadRows(std::move(rows)); });
}

void DataGrid::loadInBackground(Db& db, const QString& sql, const Params& params)
{
    // A query is tied to the connection it was made with, so another database needs a new pair.
    // The pointers are cleared so that the block below builds it.
    if (m_query && m_queryDb != &db) {
        delete m_progress;
        delete m_query;
        m_progress = nullptr;
        m_query = nullptr;
    }
    if (!m_query) {
        m_query = new BackgroundQuery(db, this);
        m_queryDb = &db;
        m_progress = new QueryProgress(m_query, this);
        // Connected once, when the query is made. Connecting at each call would fill the grid
        // several times for one result.
        connect(m_query, &BackgroundQuery::finished, this, [this] {
            switch (m_query->state()) {
            case BackgroundQuery::Done:
                setReadRows(m_query->takeResult());
                emit loaded();
                break;
            case BackgroundQuery::Failed:
                reportError(m_query->errorText());
                break;
            // Any other state leaves the present rows alone and emits nothing.
            default:
                break;
            }
        });
    }
    m_query->start(sql, params);
}

void DataGrid::setRows(const QStringList& fields, const QList<QVariantList>& rows)
{
    reload(fields, [&] { m_model->setRows(fields, rows); });
}

// Runs the load and puts the layout back if the same fields come in the same order. Loading id,
// name over id, name keeps widths, order and titles; loading id, name, price starts with the
// model's own columns. An empty field list never counts as the same.
void DataGrid::reload(const QStringList& fields, const std::function<void()>& load)
{
    // Taken before the load, which replaces the columns these states describe.
    const QList<GridColumnState> before = columnStates();
    const bool same = !fields.isEmpty() && fields == m_model->fields();
    load();
    if (same)
        setColumnStates(before);
    else
        m_tabStops.clear();
    // setColumnStates may have filtered already, so this runs only when the model's filter differs
    // from the text in the box.
    if (m_model->rowFilter() != filterText())
        applyFilter();
}

QList<GridColumnState> DataGrid::columnStates() const
{
    QList<GridColumnState> out;
    QHeaderView* h = m_view->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        const GridModel::Column& c = m_model->column(l);
        GridColumnState s;
        s.field = c.field;
        s.title = c.title;
        s.visible = !h->isSectionHidden(l);
        // The header reports size 0 for a hidden column, so the width remembered from before is
        // given, or the default when there is none.
        s.width = s.visible ? h->sectionSize(l) : m_widths.value(l, h->defaultSectionSize());
        s.format = c.format;
        s.baseFormat = c.baseFormat;
        s.footer = c.footer;
        s.tabStop = isTabStop(l);
        s.readOnly = c.readOnly;
        s.dataType = c.dataType;
        out.append(s);
    }
    return out;
}

// Arranges the columns in the order of the list. The target position advances only for fields
// found, so an unknown field leaves no gap, and columns not listed end up behind. With columns a,
// b, c and states c, x, a: c moves to 0, x is skipped, a takes 1 and b is left at 2.
void DataGrid::setColumnStates(const QList<GridColumnState>& states)
{
    QHeaderView* h = m_view->horizontalHeader();
    int visual = 0;
    for (const GridColumnState& s : states) {
        const int l = m_model->fieldIndex(s.field);
        if (l < 0)
            continue;
        // Starts from the existing column, so that properties the state does not carry survive.
        GridModel::Column c = m_model->column(l);
        c.title = s.title;
        c.format = s.format;
        c.baseFormat = s.baseFormat;
        c.footer = s.footer;
        c.readOnly = s.readOnly;
        c.dataType = s.dataType;
        m_model->setColumn(l, c);
        m_tabStops.insert(l, s.tabStop);
        const int from = h->visualIndex(l);
        if (from != visual)
            h->moveSection(from, visual);
        ++visual;
        if (s.width > 0) {
            m_widths.insert(l, s.width);
            if (s.visible)
                h->resizeSection(l, s.width);
        }
        // Has to happen before the column is hidden, while the header can still tell its size.
        if (!s.visible && !h->isSectionHidden(l))
            m_widths.insert(l, s.width > 0 ? s.width : h->sectionSize(l));
        h->setSectionHidden(l, !s.visible);
        // A column shown again without a width of its own gets back the one it had before it was
        // hidden.
        if (s.visible && s.width <= 0 && m_widths.contains(l))
            h->resizeSection(l, m_widths.value(l));
    }
    if (!filterText().isEmpty())
        applyFilter();          // over the columns now shown
    refreshFooter();
}

bool DataGrid::isColumnVisible(const QString& field) const
{
    const int l = logicalColumn(field);
    return l >= 0 && !m_view->isColumnHidden(l);
}

int DataGrid::columnWidth(const QString& field) const
{
    const int l = logicalColumn(field);
    if (l < 0)
        return 0;
    // A hidden column gives its remembered width, or 0 when none was kept; an unknown field gives
    // 0 as well.
    return m_view->isColumnHidden(l) ? m_widths.value(l, 0) : m_view->columnWidth(l);
}

bool DataGrid::isTabStop(int logical) const
{
    // A column without an entry counts as a tab stop.
    return m_tabStops.value(logical, true);
}

void DataGrid::setTabStop(const QString& field, bool on)
{
    const int l = logicalColumn(field);
    if (l >= 0)
        m_tabStops.insert(l, on);
}

bool DataGrid::hasFooter() const
{
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (!m_view->isColumnHidden(c) && m_model->column(c).footer != FooterKind::None)
            return true;
    return false;
}

QString DataGrid::footerText(const QString& field) const
{
    const int l = logicalColumn(field);
    return l < 0 ? QString() : m_model->footerText(l);
}

void DataGrid::setPickList(const QString& field, const QStringList& values)
{
    // The list is stored by logical index, so the field has to exist already; an unknown one is
    // ignored.
    const int l = logicalColumn(field);
    if (l >= 0)
        m_pickLists.insert(l, values);
}

// A setting of 0 leaves the present look alone. It does not undo an earlier call, and a stored
// colour of 0, black, has no effect.
void DataGrid::applyGridOptions(const SysOption& option)
{
    QPalette pal = m_view->palette();
    if (option.DoubleColor != 0)
        pal.setColor(QPalette::AlternateBase, windowsColor(option.DoubleColor, pal.color(QPalette::AlternateBase)));
    m_view->setPalette(pal);
    if (option.RowHeight > 0)
        m_view->verticalHeader()->setDefaultSectionSize(option.RowHeight);
    if (option.FixColor != 0) {
        const QColor fix = windowsColor(option.FixColor, palette().color(QPalette::Button));
        m_view->horizontalHeader()->setStyleSheet(
            QStringLiteral("QHeaderView::section { background-color: %1; }").arg(fix.name()));
    }
    if (option.FooterColor != 0)
        m_footerColor = windowsColor(option.FooterColor, palette().color(QPalette::Button));
    m_footer->update();
}

void DataGrid::setRowColours(RowColourFunction colours)
{
    m_rowColours = std::move(colours);
    // The model has not changed and sends no signal, so the repaint is requested here.
    m_view->viewport()->update();
}

RowColours DataGrid::rowColours(int row) const
{
    // The caller's function is run only for rows the model holds, so it needs no range check of
    // its own; -1 gets the empty colours.
    return m_rowColours && row >= 0 && row < m_model->totalRows() ? m_rowColours(row) : RowColours{};
}

// Gives the model's row number, not the position on screen. Without a current cell the first shown
// row stands in, and -1 means that no rows are shown.
int DataGrid::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    if (i.isValid())
        return m_model->shownRow(i.row());
    return m_model->rowCount() > 0 ? m_model->shownRow(0) : -1;
}

QVariant DataGrid::currentValue(const QString& field) const
{
    const int r = currentRow();
    return r < 0 ? QVariant() : m_model->value(r, field);
}

// Exports what the user has arranged: visible columns in visual order, and rows as filtered and
// sorted.
GridExportData DataGrid::exportData()
{
    GridExportData d;
    QList<int> cols;
    QHeaderView* h = m_view->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        if (h->isSectionHidden(l))
            continue;
        cols.append(l);
        d.columns.append({m_model->column(l).title, m_model->column(l).format});
    }
    // shownRows is used because rowCount covers only the rows fetched so far, and the export would
    // end there.
    const int shown = m_model->shownRows();
    d.rows.reserve(shown);
    for (int i = 0; i < shown; ++i) {
        const int r = m_model->shownRow(i);
        QVariantList values;
        values.reserve(cols.size());
        for (int l : cols)
            values.append(m_model->value(r, l));
        d.rows.append(values);
    }
    // The footer has one entry per exported column, in the same order, or stays empty when no
    // visible column has one.
    if (hasFooter())
        for (int l : cols)
            d.footer.append(m_model->footerText(l));
    return d;
}

void DataGrid::titleClicked(int logical)
{
    if (!isSortable())
        return;
    // Clicks on one title cycle through ascending, descending and unsorted, which is column -1. A
    // click on another title starts again at ascending.
    if (m_model->sortColumn() != logical)
        sortByColumn(logical, Qt::AscendingOrder);
    else if (m_model->sortOrder() == Qt::AscendingOrder)
        sortByColumn(logical, Qt::DescendingOrder);
    else
        sortByColumn(-1, Qt::AscendingOrder);
}

void DataGrid::sortByColumn(int logical, Qt::SortOrder order)
{
    keepCurrentRow([&] { m_model->sort(logical, order); });
    // Called here as well as on a reset, so the arrow is right whether or not sorting resets the
    // model.
    syncSortMarker();
}

void DataGrid::syncSortMarker()
{
    QHeaderView* h = m_view->horizontalHeader();
    const int c = m_model->sortColumn();
    h->setSortIndicatorShown(c >= 0);
    h->setSortIndicator(c, m_model->sortOrder());
}

void DataGrid::setFilterText(const QString& text)
{
    // A line edit sends no textChanged for an equal text, so in that case the filter is run
    // directly.
    if (text != m_filterEdit->text())
        m_filterEdit->setText(text);      // filters through textChanged
    else
        applyFilter();
    if (!text.isEmpty())
        m_filterBar->show();
}

QString DataGrid::filterText() const
{
    // Trimmed, so a box holding only spaces counts as no filter.
    return m_filterEdit->text().trimmed();
}

void DataGrid::showFilter()
{
    m_filterBar->show();
    m_filterEdit->setFocus();
    m_filterEdit->selectAll();
}

void DataGrid::applyFilter()
{
    // Only visible columns are searched, so a row is not kept for a match the user cannot see.
    // This is why setColumnStates filters again after changing visibility.
    QList<int> shown;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (!m_view->isColumnHidden(c))
            shown.append(c);
    keepCurrentRow([&] { m_model->setRowFilter(filterText(), shown); });
}

// Keeps the selection on the same record while the change moves rows about. It remembers the
// model's row number, since a view position would point at another record afterwards. If row 7
// stood at position 2 and a sort puts it at 40, position 40 becomes current, in the same column.
void DataGrid::keepCurrentRow(const std::function<void()>& change)
{
    const QModelIndex before = m_view->currentIndex();
    const int row = before.isValid() ? m_model->shownRow(before.row()) : -1;
    change();
    if (row < 0 || row >= m_model->totalRows())
        return;
    const int at = m_model->shownPosition(row);
    // The filter has hidden the row, so the current cell stays as the change left it.
    if (at < 0)
        return;
    // An index beyond the fetched rows would be invalid. With 25 rows fetched and a target of 40,
    // portions are fetched until row 40 exists or the model has no more.
    while (at >= m_model->rowCount() && m_model->canFetchMore({}))
        m_model->fetchMore({});
    m_view->setCurrentIndex(m_model->index(at, before.column()));
}

void DataGrid::commitEdit()
{
    QWidget* editor = m_view->indexWidget(m_view->currentIndex());
    if (!editor)
        return;
    // Both slots are protected in the view and are therefore called by name. The direct connection
    // puts the value in the model before the next line, and the commit comes first because closing
    // without a hint discards the editor's content.
    QMetaObject::invokeMethod(m_view, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
    QMetaObject::invokeMethod(m_view, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

// Takes a model row number, fetches as far as needed and makes that row current. A row hidden by
// the filter leaves the selection unchanged.
void DataGrid::setCurrentRow(int row)
{
    const int at = m_model->shownPosition(row);
    if (at < 0)
        return;
    while (at >= m_model->rowCount() && m_model->canFetchMore({}))
        m_model->fetchMore({});
    const QModelIndex cur = m_view->currentIndex();
    // Keeps the current column if there is one; otherwise the first visible column from the left
    // is used. With all columns hidden, column 0 stands in below.
    int col = cur.isValid() ? cur.column() : -1;
    QHeaderView* h = m_view->horizontalHeader();
    for (int v = 0; col < 0 && v < h->count(); ++v)
        if (!h->isSectionHidden(h->logicalIndex(v)))
            col = h->logicalIndex(v);
    m_view->setCurrentIndex(m_model->index(at, qMax(col, 0)));
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_filterEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            // Clearing sends textChanged, which removes the filter, so Escape brings the hidden
            // rows back as well as closing the bar.
            m_filterEdit->clear();
            m_filterBar->hide();
            m_view->setFocus();
            return true;
        }
        if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_view->setFocus();
            if (!m_view->currentIndex().isValid() && m_model->rowCount() > 0)
                m_view->setCurrentIndex(m_model->index(0, 0));
            // Swallowing the key keeps Enter from also pressing the default button of a
            // surrounding dialog.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DataGrid::refreshFooter()
{
    // Visibility is decided anew each time, since both the columns shown and their footer kinds
    // can change.
    m_footer->setVisible(hasFooter());
    m_footer->update();
}

} // namespace core
