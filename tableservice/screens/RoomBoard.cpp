/*
 * Paints a floor of table cells into one scrolling viewport and turns presses and keys into cell
 * indexes. New data comes in through setCells, which empties the per-index pictures of changed
 * cells; paintEvent then asks pictureAt, which falls back on the keyed cache and, on a miss, on
 * renderCell. m_pictures must keep the length of m_cells, and a change of style empties both
 * picture stores. Painting and hit testing share one geometry, worked out from the viewport width,
 * the cell size and the scroll bar's value.
 */
#include "tableservice/screens/RoomBoard.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace tableservice {

namespace {

// The glyph of each state picture, one character on a round badge.
const char* const kStateGlyphs[kBoardStates] = {"空", "开", "订", "点", "齐", "结", "席", "买"};

// Size and weight are both set on each call because the font stays on the painter for the next
// one. The box is as high as the font needs, so a long text is cut at `width`.
void drawAt(QPainter& p, int x, int y, int point, bool bold, const QString& text, int width)
{
    QFont f = p.font();
    f.setPointSize(point);
    f.setBold(bold);
    p.setFont(f);
    p.drawText(QRect(x, y, width, QFontMetrics(f).height() + 2), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
               text);
}

} // namespace

TRoomBoard::TRoomBoard(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With this attribute Qt does not erase the viewport first, so paintEvent has to cover the
    // whole exposed rectangle itself, blank places included.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // A default-made QColor is invalid; white stands in until setCellStyle brings the real
    // colours.
    for (int s = 0; s < kBoardStates; ++s)
        m_style.colors[s] = QColor(Qt::white);
}

void TRoomBoard::setCellStyle(const RoomCellStyle& style)
{
    if (style == m_style)
        return;
    m_style = style;
    // The cache keys do not contain the style, so pictures drawn in the old style would be found
    // again under the same keys.
    m_cache.clear();
    // Filling keeps the list's length: one null picture per cell, drawn again when next painted.
    m_pictures.fill(QPixmap());
    updateScrollBar();
    viewport()->update();
}

// Cells are compared by position, so a reordering at the same count counts as changed cells. The
// cache limit follows the board: with 100 cells it is emptied once it holds more than 264
// pictures, while pictures already held in m_pictures stay usable.
bool TRoomBoard::setCells(const QList<TRoomStatus>& cells)
{
    // A timer refresh usually changes a table or two: only their places are painted again.
    // One pass over the cells finds them (and finds none on a quiet tick).
    QList<int> changed;
    const bool sameLayout = cells.size() == m_cells.size();
    if (sameLayout) {
        for (int i = 0; i < cells.size(); ++i)
            if (!(cells.at(i) == m_cells.at(i)))
                changed.append(i);
        if (changed.isEmpty())
            return false;
    }
    m_cells = cells;
    if (sameLayout) {
        for (int i : std::as_const(changed))
            m_pictures[i] = QPixmap();
    } else {
        // With another count an index may now mean another table, so no picture is kept by index;
        // cells that look the same can still be found in the cache by key.
        m_pictures = QList<QPixmap>(m_cells.size());
    }
    // Keep the cache to about what the board shows: pictures of cells that changed are not
    // needed again.
    if (m_cache.size() > 2 * m_cells.size() + 64)
        m_cache.clear();
    // The selection is dropped without a signal, so a caller that keeps its own copy has to read
    // selectedIndex again.
    if (m_selected >= count())
        m_selected = -1;
    // An equal count leaves the rows and the scroll range as they were, so repainting the changed
    // places is enough.
    if (sameLayout) {
        for (int i : std::as_const(changed))
            viewport()->update(cellRect(i));
        return true;
    }
    updateScrollBar();
    viewport()->update();
    return true;
}

// The pointer leads into m_cells and must not be kept across a setCells.
const TRoomStatus* TRoomBoard::cell(int index) const
{
    return index >= 0 && index < count() ? &m_cells.at(index) : nullptr;
}

// Only whole columns count: 500 pixels at a cell width of 70 give 7 columns and a blank strip of
// 10. A viewport narrower than one cell gives 0, which callers must handle before dividing.
int TRoomBoard::columnCount() const
{
    return qMax(0, viewport()->width() / qMax(1, m_style.cellWidth));
}

int TRoomBoard::rowCount() const
{
    const int cols = columnCount();
    if (cols < 1)
        return 0;
    // A started row counts as a whole one: 15 cells in 7 columns make 2 + 1 = 3 rows.
    return count() / cols + (count() % cols ? 1 : 0);
}

// With 7 columns of 70 by 60 cells and the bar at 30, index 9 is column 2 of row 1 and lies at x
// 140, y 60 - 30 = 30. At least one column is assumed, so the division holds in a very narrow
// viewport too.
QRect TRoomBoard::cellRect(int index) const
{
    const int cols = qMax(1, columnCount());
    const int top = (index / cols) * m_style.cellHeight - verticalScrollBar()->value();
    return QRect((index % cols) * m_style.cellWidth, top, m_style.cellWidth, m_style.cellHeight);
}

int TRoomBoard::indexAt(const QPoint& pos) const
{
    const int cols = columnCount();
    // Without the right-hand limit a press in the blank strip would hit the next row's first cell:
    // with 7 columns, x 495 gives column 7, which indexOf turns into column 0 one row down.
    if (cols < 1 || pos.x() < 0 || pos.x() >= cols * m_style.cellWidth)
        return -1;
    const int y = pos.y() + verticalScrollBar()->value();
    // Integer division rounds towards zero, so a point just above the content would otherwise
    // count as row 0.
    if (y < 0)
        return -1;
    const int index = indexOf(pos.x() / m_style.cellWidth, y / m_style.cellHeight);
    return index < count() ? index : -1;
}

// Emits nothing itself; pressAt and keyPressEvent send cellPressed after calling it, so a
// selection set by code stays silent.
void TRoomBoard::setSelectedIndex(int index)
{
    if (index < -1 || index >= count())
        index = -1;
    if (index == m_selected)
        return;
    m_selected = index;
    if (index >= 0) {
        // Scrolls no further than needed to show the cell. In a viewport 300 high, a cell whose
        // bottom is at 329 moves the bar by 329 - 300 + 1 = 30, which puts its last pixel line at
        // 299.
        const QRect r = cellRect(index);
        QScrollBar* bar = verticalScrollBar();
        if (r.top() < 0)
            bar->setValue(bar->value() + r.top());
        else if (r.bottom() > viewport()->height())
            bar->setValue(bar->value() + r.bottom() - viewport()->height() + 1);
    }
    viewport()->update();
}

// The scroll bar keeps the value within its range, so asking for too many rows stops at the first
// or last one.
void TRoomBoard::scrollRows(int rows)
{
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + rows * m_style.cellHeight);
}

// The pictures are kept for the whole program and shared by all boards, one per state asked for. A
// state outside the known ones gets a transparent picture, so callers can draw the result
// unchecked.
QPixmap TRoomBoard::statePicture(int state)
{
    static QHash<int, QPixmap> pictures;
    const auto it = pictures.constFind(state);
    if (it != pictures.constEnd())
        return *it;
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    if (state >= 1 && state <= kBoardStates) {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(40, 40, 40, 200));
        p.setPen(Qt::NoPen);
        p.drawEllipse(0, 0, 16, 16);
        QFont f = p.font();
        f.setPixelSize(11);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromUtf8(kStateGlyphs[state - 1]));
    }
    pictures.insert(state, pm);
    return pm;
}

QColor TRoomBoard::colorOf(int state) const
{
    return state >= 1 && state <= kBoardStates ? m_style.colors[state - 1] : m_style.otherState;
}

// The fields drawn here have to agree with the key built in cachedCell: a field drawn but not in
// the key would leave an outdated picture on the board.
QPixmap TRoomBoard::renderCell(const TRoomStatus& c) const
{
    const int w = m_style.cellWidth;
    const int h = m_style.cellHeight;
    const qreal dpr = devicePixelRatioF();
    // The pixmap is sized in device pixels but drawn on in logical ones: a 70 by 60 cell at a
    // ratio of 1.5 becomes 105 by 90 pixels and stays sharp.
    QPixmap pm(QSize(w, h) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(colorOf(c.iType));
    QPainter p(&pm);
    p.setPen(QColor(Qt::gray));
    // A one-pixel outline reaches one pixel past the given width and height, so the minus one
    // keeps the right and bottom edges inside the picture.
    p.drawRect(0, 0, w - 1, h - 1);
    p.setPen(Qt::black);
    if (m_style.kind == RoomCellStyle::Kind::Shared) {
        p.drawPixmap(2, 40, statePicture(c.iType));
        drawAt(p, 4, 20, m_style.markPoint, false, QLatin1Char('[') + c.TName + QLatin1Char(']'), w - 4);
        drawAt(p, 10, 0, m_style.titlePoint, true, c.GR_ID, w - 10);
        return pm;
    }
    if (m_style.kind == RoomCellStyle::Kind::Touch) {
        // Drawn lower and with more of the table than the back office's cell: the touch
        // cells are bigger and the guests and the name are read from across the room.
        if (m_style.showIcon)
            p.drawPixmap(2, 50, statePicture(c.iType));
        if (c.isGroup) {
            if (c.GR_ID.isEmpty())
                drawAt(p, 30, 50, m_style.markPoint, false, QStringLiteral("[主席台]"), w - 30);
            else
                drawAt(p, 20, 50, m_style.markPoint, false, QStringLiteral("[开席]") + c.GR_ID, w - 20);
        }
        drawAt(p, 4, 30, m_style.typePoint, false, c.TName + QLatin1Char('(') + c.MNum + QLatin1Char(')'), w - 4);
        drawAt(p, 2, 8, m_style.titlePoint, true,
               c.TZContent.isEmpty() ? c.R_ID : c.R_ID + QLatin1Char('(') + c.TZContent + QLatin1Char(')'), w - 2);
        return pm;
    }
    if (m_style.showIcon)
        p.drawPixmap(2, 40, statePicture(c.iType));
    // This kind returns before the banquet mark, which is why cachedCell leaves isGroup out of its
    // key.
    if (m_style.kind == RoomCellStyle::Kind::Reception) {
        drawAt(p, 10, 20, m_style.typePoint, false, c.TName, w - 10);
        drawAt(p, 40, 40, m_style.typePoint, false, QLatin1Char('(') + c.MNum + QLatin1Char(')'), w - 40);
        drawAt(p, 10, 0, m_style.titlePoint, true, c.R_ID, w - 10);
        return pm;
    }
    if (c.isGroup)
        drawAt(p, 20, 42, m_style.markPoint, false,
               c.GR_ID.isEmpty() ? QStringLiteral("[主席]") : QStringLiteral("[席]") + c.GR_ID, w - 20);
    drawAt(p, 4, 20, m_style.typePoint, false, c.TName, w - 4);
    if (m_style.codeAndName)
        drawAt(p, 3, 0, m_style.titlePoint, true, c.R_ID + QLatin1Char(' ') + c.TZContent, w - 3);
    else
        drawAt(p, 10, 0, m_style.titlePoint, true, c.R_ID, w - 10);
    return pm;
}

const QPixmap& TRoomBoard::cachedCell(const TRoomStatus& c)
{
    // Only what a cell shows enters the key: a change of a field it does not draw keeps
    // its picture.
    QString key = QString::number(c.iType);
    // The separator keeps neighbouring fields apart: code "1" with type "23" must not give the
    // same key as "12" with "3".
    key += QChar(1) + c.R_ID + QChar(1) + c.TName + QChar(1) + c.GR_ID;
    if (m_style.kind == RoomCellStyle::Kind::Reception)
        key += QChar(1) + c.MNum;
    if (m_style.kind == RoomCellStyle::Kind::Table) {
        key += QChar(1) + QString::number(c.isGroup ? 1 : 0);
        if (m_style.codeAndName)
            key += QChar(1) + c.TZContent;
    } else if (m_style.kind == RoomCellStyle::Kind::Touch) {
        key += QChar(1) + QString::number(c.isGroup ? 1 : 0) + QChar(1) + c.TZContent + QChar(1) + c.MNum;
    }
    auto it = m_cache.find(key);
    if (it == m_cache.end())
        it = m_cache.insert(key, renderCell(c));
    // The reference is good only until the cache next changes; pictureAt copies the pixmap at
    // once, which shares its pixels.
    return *it;
}

const QPixmap& TRoomBoard::pictureAt(int index)
{
    QPixmap& pm = m_pictures[index];
    if (pm.isNull())
        pm = cachedCell(m_cells.at(index));
    return pm;
}

// Draws only the rows that meet the exposed rectangle, so an update of one cell's place costs
// little more than that cell.
void TRoomBoard::paintEvent(QPaintEvent* e)
{
    QPainter p(viewport());
    const int cols = columnCount();
    if (cols < 1 || m_cells.isEmpty()) {
        p.fillRect(e->rect(), palette().color(QPalette::Base));
        return;
    }
    const int offset = verticalScrollBar()->value();
    // Opaque cells cover their places: only the blank rest of the board is filled, which on
    // a full floor spares painting most of the board twice.
    bool opaque = m_style.otherState.alpha() == 255;
    for (const QColor& c : m_style.colors)
        opaque = opaque && c.alpha() == 255;
    if (opaque) {
        // The cells cover a block of full rows plus one started row: 17 cells in 7 columns are 2
        // full rows and 3 cells. Both rectangles are taken out of the area to fill.
        const int fullRows = count() / cols;
        QRegion blank(e->rect());
        blank -= QRect(0, -offset, cols * m_style.cellWidth, fullRows * m_style.cellHeight);
        blank -= QRect(0, fullRows * m_style.cellHeight - offset, (count() % cols) * m_style.cellWidth,
                       m_style.cellHeight);
        for (const QRect& r : blank)
            p.fillRect(r, palette().color(QPalette::Base));
    } else {
        // A translucent cell colour lets the background through, so here the base colour must lie
        // under the cells as well.
        p.fillRect(e->rect(), palette().color(QPalette::Base));
    }
    const int firstRow = qMax(0, (e->rect().top() + offset) / m_style.cellHeight);
    const int lastRow = (e->rect().bottom() + offset) / m_style.cellHeight;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int col = 0; col < cols; ++col) {
            const int index = indexOf(col, row);
            // Indexes grow along the row, so the rest of this row is blank too.
            if (index >= count())
                break;
            const QRect r = cellRect(index);
            if (!r.intersects(e->rect()))
                continue;
            p.drawPixmap(r.topLeft(), pictureAt(index));
        }
    }
    if (m_selected >= 0) {
        // The frame is drawn over the finished cells, so moving the selection needs no new
        // pictures. In a 70 by 60 cell the rectangle is 67 by 57 at 1, 1, and the 3-pixel pen then
        // ends exactly at the cell's edges.
        const QRect r = cellRect(m_selected).adjusted(1, 1, -2, -2);
        QPen pen(hasFocus() ? QColor(0, 0, 160) : QColor(90, 90, 90), 3);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
}

void TRoomBoard::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // A new width can change the number of columns, and with it the rows and the scroll range.
    updateScrollBar();
}

// Nothing is shifted by the distances: cellRect reads the bar's value, so a repaint puts the cells
// in their new places.
void TRoomBoard::scrollContentsBy(int, int)
{
    viewport()->update();
}

void TRoomBoard::updateScrollBar()
{
    const int content = rowCount() * m_style.cellHeight;
    QScrollBar* bar = verticalScrollBar();
    // Ten rows of 60 in a viewport 400 high give the range 0 to 200; content that fits gives 0 to
    // 0.
    bar->setRange(0, qMax(0, content - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(m_style.cellHeight);
}

// The selection is set before the signal, so a receiver that reads selectedIndex already sees the
// pressed cell, or -1 for a blank place.
void TRoomBoard::pressAt(const QPoint& pos)
{
    const int index = indexAt(pos);
    setSelectedIndex(index);
    emit cellPressed(index);
}

void TRoomBoard::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    pressAt(e->position().toPoint());
}

void TRoomBoard::mouseDoubleClickEvent(QMouseEvent* e)
{
    const int index = indexAt(e->position().toPoint());
    if (index >= 0)
        emit cellActivated(index);
}

void TRoomBoard::contextMenuEvent(QContextMenuEvent* e)
{
    // A right press selects the cell under the pointer first, as a left one does.
    const int index = indexAt(e->pos());
    // When the mouse press has already selected this cell, the comparison keeps cellPressed from
    // being sent a second time.
    if (index != m_selected)
        pressAt(e->pos());
    if (index >= 0)
        emit cellMenuRequested(index, e->globalPos());
}

void TRoomBoard::keyPressEvent(QKeyEvent* e)
{
    const int cols = qMax(1, columnCount());
    // With nothing selected this is -1, so Right leads to cell 0 while Left and Up give negative
    // numbers that the range check below refuses.
    int next = m_selected;
    switch (e->key()) {
    case Qt::Key_Left: next = m_selected - 1; break;
    case Qt::Key_Right: next = m_selected + 1; break;
    case Qt::Key_Up: next = m_selected - cols; break;
    case Qt::Key_Down: next = m_selected < 0 ? 0 : m_selected + cols; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_selected >= 0)
            emit cellActivated(m_selected);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    // A step off the board leaves the selection alone: with 15 cells in 7 columns, Down from 10
    // would be 17 and is ignored. Left and Right run on across row ends.
    if (next >= 0 && next < count() && next != m_selected) {
        setSelectedIndex(next);
        emit cellPressed(next);
    }
}

} // namespace tableservice
