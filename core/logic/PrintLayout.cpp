/*
 * Lays a report template and its data out as pages of positioned items, without drawing anything.
 * Layouter sorts each page's bands, cuts the flowing ones into sections and walks the dataset
 * rows; place() expands and measures a band, breaks the page if needed, and emitBand() adds the
 * items. The scope, the cursor m_y and the page limits are shared by these methods, so the row and
 * aggregate range must be set before a band is placed. layoutReport runs the whole layout a second
 * time when the template asks for the page count.
 */
#include "core/logic/PrintLayout.h"

#include "core/logic/PrintExpr.h"

#include <zint.h>

#include <QHash>
#include <limits>

namespace core {

// Gives one entry per laid-out line rather than per template object, in the order emitted, barcode
// captions included.
QStringList DisplayPage::texts() const
{
    QStringList out;
    for (const DisplayItem& i : items)
        if (i.kind == DisplayItem::Kind::Text)
            out << i.text;
    return out;
}

// An estimate that needs no font files: characters from U+2E80 up, where the CJK blocks begin,
// take a full em and others 0.55 em. With an em of 4 mm, "AB台" measures 2.2 + 2.2 + 4 = 8.4 mm.
double TextMeasurer::width(const QString& text, const DisplayFont& font) const
{
    const double em = font.size * kMmPerPoint;
    double w = 0;
    for (const QChar c : text)
        w += c.unicode() >= 0x2E80 ? em : em * 0.55;
    return w;
}

double TextMeasurer::lineHeight(const DisplayFont& font) const
{
    return font.size * kMmPerPoint * 1.3;
}

// Fills each line greedily, character by character. Without wrap the text is still split at its
// own line breaks.
QStringList breakLines(const QString& text, double width, bool wrap, const DisplayFont& font,
                       const TextMeasurer& measurer)
{
    QString flat = text;
    // Must come before the lone '\r' is replaced, or each "\r\n" would turn into two breaks.
    flat.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    flat.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList hard = flat.split(QLatin1Char('\n'));
    if (!wrap)
        return hard;
    QStringList out;
    for (const QString& line : hard) {
        QString cur;
        // Index in `cur` of its latest space, or -1. If "ab cd" overflows at 'd', `cur` is "ab c"
        // and the index is 2: "ab" goes out and "cd" carries on.
        qsizetype lastSpace = -1;
        for (const QChar c : line) {
            const QString tryLine = cur + c;
            // The isEmpty() test lets a character wider than the box take a line of its own
            // instead of putting an empty line before it. The small tolerance keeps rounding from
            // wrapping text that fits exactly.
            if (!cur.isEmpty() && measurer.width(tryLine, font) > width + 1e-6) {
                // Going back to the space is for words; a character from U+2E80 up may start a
                // line itself. A space at index 0 is no use, as the part before it is empty.
                if (!c.isSpace() && lastSpace > 0 && c.unicode() < 0x2E80) {
                    out << cur.left(lastSpace);
                    cur = cur.mid(lastSpace + 1) + c;
                } else {
                    out << cur;
                    // A space that causes the break is dropped, so the next line does not start
                    // with it.
                    cur = c.isSpace() ? QString() : QString(c);
                }
                lastSpace = -1;
                continue;
            }
            if (c.isSpace())
                lastSpace = cur.size();
            cur = tryLine;
        }
        // Runs for each hard line, even an empty one, so blank lines keep their place in the text.
        out << cur;
    }
    return out;
}

namespace {

// An unrecognised name falls back to Code 128.
int symbologyOf(const QString& name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("ean13"))
        return BARCODE_EANX;
    if (n == QLatin1String("code39"))
        return BARCODE_CODE39;
    if (n == QLatin1String("qr"))
        return BARCODE_QRCODE;
    return BARCODE_CODE128;
}

} // namespace

// Scales the encoder's rectangles into `box`. `error` must not be null; it is written on failure
// alone, and the result is then empty. The symbol has to be deleted on each way out once it
// exists.
QList<QRectF> barcodeBars(const QString& symbology, const QString& text, const QRectF& box, QString* error)
{
    QList<QRectF> out;
    zint_symbol* s = ZBarcode_Create();
    if (!s) {
        *error = QStringLiteral("条码库不可用");
        return out;
    }
    s->symbology = symbologyOf(symbology);
    s->input_mode = UNICODE_MODE;
    // Zint's own caption is switched off because emitBand() sets the readable text as an item of
    // its own.
    s->show_hrt = 0;
    const QByteArray utf8 = text.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(s, reinterpret_cast<const unsigned char*>(utf8.constData()),
                                                     int(utf8.size()), 0);
    // Zint's warnings lie below ZINT_ERROR, so a symbol encoded with a warning is still used.
    if (rc >= ZINT_ERROR || !s->vector) {
        *error = QString::fromUtf8(s->errtxt);
        // The error text lives inside the symbol, so it is copied before this call.
        ZBarcode_Delete(s);
        return out;
    }
    const double vw = s->vector->width, vh = s->vector->height;
    // Linear codes stretch separately in each direction to fill the box.
    double sx = box.width() / vw, sy = box.height() / vh;
    double ox = box.left(), oy = box.top();
    if (s->symbology == BARCODE_QRCODE) {
        // Matrix codes keep square modules.
        sx = sy = qMin(sx, sy);
        // Centres the square in the spare space: a 100 x 100 vector in a 30 x 20 box scales by 0.2
        // to 20 x 20 and moves right by (30 - 20) / 2 = 5.
        ox += (box.width() - vw * sx) / 2;
        oy += (box.height() - vh * sy) / 2;
    }
    for (const zint_vector_rect* r = s->vector->rectangles; r; r = r->next)
        out.append(QRectF(ox + r->x * sx, oy + r->y * sy, r->width * sx, r->height * sy));
    ZBarcode_Delete(s);
    return out;
}

namespace {

// Bands printed together for one run of rows. The pointers lead into the report's own band lists,
// so the report must stay alive and unchanged during the layout.
struct Section
{
    QList<const PrintBand*> groupHeaders;
    const PrintBand* master = nullptr;
    QList<const PrintBand*> details;
    QList<const PrintBand*> groupFooters;
    const PrintBand* summary = nullptr;   // a summary stands alone as its own section
};

class Layouter
{
public:
    // Keeps references to its first three arguments, which must outlive it. `now` is fixed for the
    // whole run, so pages cannot show different times. `pages` comes from the caller, as the total
    // is unknown while laying out.
    Layouter(const PrintReport& r, const PrintData& d, const TextMeasurer& m, const QDateTime& now, int pages)
        : m_report(r), m_data(d), m_measure(m)
    {
        m_scope.data = &d;
        m_scope.now = now;
        m_scope.pages = pages;
    }

    DisplayDocument run()
    {
        m_doc.title = m_report.title;
        for (const PrintPage& p : m_report.pages)
            layPage(p);
        return m_doc;
    }

private:
    // Titles come before the page headers, and on the first sheet only; sheets opened by a break
    // begin with the headers. The footers must be collected before startPage(), which reserves
    // their height.
    void layPage(const PrintPage& page)
    {
        m_page = &page;
        // These lists are members and would otherwise still hold the previous template page's
        // bands.
        m_headers.clear();
        m_footers.clear();
        QList<const PrintBand*> titles;
        QList<const PrintBand*> flow;
        for (const PrintBand& b : page.bands) {
            switch (b.kind) {
            case BandKind::Title:
                titles << &b;
                break;
            case BandKind::PageHeader:
                m_headers << &b;
                break;
            case BandKind::PageFooter:
                m_footers << &b;
                break;
            default:
                flow << &b;
            }
        }
        const QList<Section> sections = sectionsOf(flow);
        // The first master with a dataset supplies the rows for SUM and COUNT in titles, page
        // headers and page footers.
        m_firstDataset.clear();
        for (const Section& s : sections)
            if (s.master && !s.master->dataset.isEmpty()) {
                m_firstDataset = s.master->dataset;
                break;
            }
        m_lastDataset = m_firstDataset;

        setAggregate(m_firstDataset, 0, -1);
        startPage();
        for (const PrintBand* t : titles)
            place(*t);
        placeHeaders();
        for (const Section& s : sections)
            laySection(s);
        finishPage();
    }

    // Reads the bands as repeated sequences: group headers, one data band, details, group footers.
    // A second master therefore opens a new section, and a summary always forms its own.
    static QList<Section> sectionsOf(const QList<const PrintBand*>& flow)
    {
        QList<Section> out;
        qsizetype i = 0;
        while (i < flow.size()) {
            Section s;
            if (flow.at(i)->kind == BandKind::Summary) {
                s.summary = flow.at(i++);
                out << s;
                continue;
            }
            while (i < flow.size() && flow.at(i)->kind == BandKind::GroupHeader)
                s.groupHeaders << flow.at(i++);
            // A detail band with no master before it takes the master's role and drives the rows.
            if (i < flow.size()
                && (flow.at(i)->kind == BandKind::MasterData || flow.at(i)->kind == BandKind::DetailData))
                s.master = flow.at(i++);
            while (i < flow.size() && flow.at(i)->kind == BandKind::DetailData)
                s.details << flow.at(i++);
            while (i < flow.size() && flow.at(i)->kind == BandKind::GroupFooter)
                s.groupFooters << flow.at(i++);
            if (!s.master && s.groupHeaders.isEmpty() && s.groupFooters.isEmpty() && s.details.isEmpty())
                ++i;   // cannot happen with the kinds above; never loop forever
            out << s;
        }
        return out;
    }

    // Half-open: `to` is the row after the last.
    struct Range
    {
        int from = 0, to = 0;
    };

    // A band naming a dataset that is not there gets no rows. With currentRowOnly, current row 2
    // of 5 gives {2, 3}, and a position outside the rows gives none.
    Range rowsOf(const PrintBand& b, const PrintDataSource* ds) const
    {
        if (!ds)
            return {0, b.dataset.isEmpty() ? 1 : 0};   // a data band without dataset prints once
        const int n = ds->rowCount();
        if (b.currentRowOnly) {
            const int c = ds->currentRow();
            return c >= 0 && c < n ? Range{c, c + 1} : Range{0, 0};
        }
        return {0, n};
    }

    void setAggregate(const QString& ds, int from, int to)
    {
        m_scope.aggregateDataset = ds;
        m_scope.aggregateFrom = from;
        m_scope.aggregateTo = to;
    }

    // The lower-case key is the one the expression lookup uses. Bands without a dataset leave the
    // rows untouched.
    void setRow(const QString& ds, int row)
    {
        if (!ds.isEmpty())
            m_scope.rows.insert(ds.toLower(), row);
    }

    void laySection(const Section& s)
    {
        if (s.summary) {
            // A summary counts over the whole of the dataset laid out last, which is a detail's
            // dataset if the section before it had one.
            setAggregate(m_lastDataset, 0, -1);
            place(*s.summary);
            return;
        }
        const PrintBand* master = s.master;
        const PrintDataSource* ds = master ? m_data.dataset(master->dataset) : nullptr;
        const QString dsName = master ? master->dataset : QString();
        // Without a master the section runs once, so its headers, details and footers still print.
        const Range range = master ? rowsOf(*master, ds) : Range{0, 1};
        if (ds)
            m_lastDataset = dsName;

        // Groups: runs of rows with the same value of the first header's expression.
        QList<Range> groups;
        const QString groupBy = s.groupHeaders.isEmpty() ? QString() : s.groupHeaders.first()->groupBy;
        // Ungrouped rows form a single group even when there are none, so headers and footers
        // print around an empty table. With a grouping expression, no rows means no groups and
        // neither is printed.
        if (groupBy.isEmpty() || !ds) {
            groups << range;
        } else {
            QString last;
            // Compares neighbouring rows, so the data must arrive sorted by the key: A, A, B, A
            // gives {0,2}, {2,3}, {3,4}, with A twice.
            for (int r = range.from; r < range.to; ++r) {
                setRow(dsName, r);
                const QString key = expandText(QLatin1Char('[') + groupBy + QLatin1Char(']'), m_scope, {}, &m_cache);
                // The first row must open a group by itself: an empty first key would equal the
                // initial `last`, and groups.last() would be called on an empty list.
                if (r == range.from || key != last)
                    groups << Range{r, r + 1};
                else
                    groups.last().to = r + 1;
                last = key;
            }
        }
        for (const Range& g : groups) {
            // Group headers stand on the group's first row but total over the entire group, so a
            // header can show a sum before its rows are printed.
            setAggregate(dsName, g.from, g.to);
            setRow(dsName, g.from);
            for (const PrintBand* h : s.groupHeaders)
                place(*h);
            for (int r = g.from; r < g.to; ++r) {
                setRow(dsName, r);
                if (master) {
                    // Inside data rows SUM and COUNT cover the whole dataset, not the group.
                    setAggregate(dsName, 0, -1);
                    place(*master);
                }
                for (const PrintBand* d : s.details) {
                    const PrintDataSource* dds = m_data.dataset(d->dataset);
                    // Worked out again for each master row, so the detail rows are run through
                    // once per master row.
                    const Range dr = rowsOf(*d, dds);
                    for (int rr = dr.from; rr < dr.to; ++rr) {
                        setRow(d->dataset, rr);
                        setAggregate(d->dataset, 0, -1);
                        place(*d);
                    }
                    if (dds)
                        m_lastDataset = d->dataset;
                }
            }
            // Master and detail bands have changed the range and possibly the dataset, so the
            // group's range is set again. Fields in the footer read the group's last row; an empty
            // group has none, hence the test.
            setAggregate(dsName, g.from, g.to);
            if (g.to > g.from)
                setRow(dsName, g.to - 1);
            for (const PrintBand* f : s.groupFooters)
                place(*f);
        }
    }

    DisplayFont fontOf(const PrintObject& o) const
    {
        return {o.fontFamily.isEmpty() ? m_report.fontFamily : o.fontFamily, o.fontSize, o.bold, o.italic};
    }

    // The laid-out lines of each text object, worked out once per placing.
    struct Prepared
    {
        QStringList lines;
        double height = 0;
    };

    double contentHeight() const { return m_page->isRoll() ? std::numeric_limits<double>::max() : m_bottom; }

    // Works in three steps: expand and measure, break the page if the band does not fit, then
    // emit. Measuring comes first because a stretching text can make the band taller than its
    // template height.
    void place(const PrintBand& band)
    {
        QList<Prepared> prepared;
        prepared.reserve(band.objects.size());
        double height = band.height;
        for (const PrintObject& o : band.objects) {
            Prepared p;
            if (o.kind == ObjectKind::Text || o.kind == ObjectKind::Barcode) {
                const QString text = expandText(o.text, m_scope, o.format, &m_cache);
                if (o.kind == ObjectKind::Text) {
                    const DisplayFont f = fontOf(o);
                    p.lines = breakLines(text, o.w, o.wrap, f, m_measure);
                    p.height = o.h;
                    if (o.stretch) {
                        p.height = qMax(o.h, p.lines.size() * m_measure.lineHeight(f));
                        // With a band height of 5, a text at y = 1 with three lines of 4.5 needs 1
                        // + 13.5 = 14.5, which becomes the band's height.
                        if (band.stretch)
                            height = qMax(height, o.y + p.height);
                    }
                } else {
                    p.lines = QStringList{text};
                    p.height = o.h;
                }
            }
            // Added for every object, lines and images too, because emitBand() finds an object's
            // entry by its index.
            prepared << p;
        }
        // A band that does not fit goes to the next page, unless the page is still empty
        // (a band taller than the page is cut rather than looping forever).
        if (!m_page->isRoll() && m_y + height > m_bottom + 1e-6 && m_y > m_bodyTop + 1e-6) {
            // The old sheet gets its footers before startPage() makes the new one the last page,
            // which is where emitBand() writes.
            finishPage();
            startPage();
            placeHeaders();
        }
        emitBand(band, prepared, m_page->marginLeft, m_y);
        m_y += height;
    }

    void emitBand(const PrintBand& band, const QList<Prepared>& prepared, double left, double top)
    {
        // Fetched after any page break, as the band belongs to the page that is last now.
        DisplayPage& page = m_doc.pages.last();
        for (qsizetype i = 0; i < band.objects.size(); ++i) {
            const PrintObject& o = band.objects.at(i);
            const QRectF box(left + o.x, top + o.y, o.w, o.h);
            switch (o.kind) {
            case ObjectKind::Text: {
                const DisplayFont f = fontOf(o);
                const double lh = m_measure.lineHeight(f);
                const Prepared& p = prepared.at(i);
                // Without stretch, whole lines alone are shown: height 10 with lines of 4.5 keeps
                // 2. The first line is kept even in a box too low for it.
                const int fit = o.stretch ? int(p.lines.size()) : qMax(1, int((o.h + 1e-6) / lh));
                for (int l = 0; l < p.lines.size() && l < fit; ++l) {
                    // A blank line adds no item but still takes its space, since positions are
                    // counted from l.
                    if (p.lines.at(l).isEmpty())
                        continue;
                    DisplayItem it;
                    it.kind = DisplayItem::Kind::Text;
                    it.rect = QRectF(box.left(), box.top() + l * lh, o.w, lh);
                    it.text = p.lines.at(l);
                    it.font = f;
                    it.align = o.align;
                    page.items << it;
                }
                if (o.frame) {
                    DisplayItem fr;
                    fr.kind = DisplayItem::Kind::Frame;
                    // Uses the prepared height, so the frame grows with a stretched text.
                    fr.rect = QRectF(box.left(), box.top(), o.w, p.height);
                    fr.penWidth = o.penWidth;
                    page.items << fr;
                }
                break;
            }
            case ObjectKind::Line:
            case ObjectKind::Rect: {
                DisplayItem it;
                it.kind = o.kind == ObjectKind::Line ? DisplayItem::Kind::Line : DisplayItem::Kind::Frame;
                it.rect = box;
                it.penWidth = o.penWidth;
                page.items << it;
                break;
            }
            case ObjectKind::Image: {
                DisplayItem it;
                it.kind = DisplayItem::Kind::Image;
                it.rect = box;
                it.image = o.image;
                page.items << it;
                break;
            }
            case ObjectKind::Barcode: {
                const QString text = prepared.at(i).lines.value(0);
                const bool matrix = o.symbology.compare(QLatin1String("qr"), Qt::CaseInsensitive) == 0;
                const DisplayFont f = fontOf(o);
                // Linear codes give up one text line at the bottom of the box for the caption; QR
                // codes have none and use the full box.
                const double textH = matrix ? 0 : m_measure.lineHeight(f);
                QString error;
                const QList<QRectF> bars =
                    text.isEmpty() ? QList<QRectF>()
                                   : barcodeBars(o.symbology, text, box.adjusted(0, 0, 0, -textH), &error);
                for (const QRectF& r : bars) {
                    DisplayItem it;
                    it.kind = DisplayItem::Kind::Fill;
                    it.rect = r;
                    page.items << it;
                }
                if (!matrix || !error.isEmpty()) {
                    // The readable text goes under the bars; an unencodable text shows
                    // the reason in their place, so the rest of the print still comes out.
                    DisplayItem it;
                    it.kind = DisplayItem::Kind::Text;
                    it.rect = error.isEmpty() ? QRectF(box.left(), box.bottom() - textH, o.w, textH) : box;
                    it.text = error.isEmpty() ? text : QStringLiteral("条码错误：") + error;
                    it.font = f;
                    it.align = HAlign::Center;
                    page.items << it;
                }
                break;
            }
            }
        }
    }

    // Adds up template heights, as startPage() needs the figure before the footer texts are
    // expanded.
    double bandsHeight(const QList<const PrintBand*>& bands) const
    {
        double h = 0;
        for (const PrintBand* b : bands)
            h += b->height;
        return h;
    }

    void startPage()
    {
        DisplayPage p;
        p.width = m_page->width;
        // A roll has no fixed length; finishPage() fills the height in once the content has ended.
        p.height = m_page->isRoll() ? 0 : m_page->height;
        m_doc.pages << p;
        // Counts sheets over the whole document, so numbering runs on from one template page to
        // the next.
        m_scope.page = int(m_doc.pages.size());
        m_y = m_page->marginTop;
        m_bodyTop = m_y;
        // Lowest point the body may reach: height 297, bottom margin 10 and footers of 15 leave
        // 272. Rolls skip the test that uses it.
        m_bottom = m_page->height - m_page->marginBottom - bandsHeight(m_footers);
    }

    void placeHeaders()
    {
        // A break can fall in the middle of a group, so the running range is saved here and put
        // back after the headers have used the first dataset.
        const QString ds = m_scope.aggregateDataset;
        const int from = m_scope.aggregateFrom, to = m_scope.aggregateTo;
        setAggregate(m_firstDataset, 0, -1);
        for (const PrintBand* h : m_headers)
            emitFixed(*h);
        // From here on a sheet holding just its headers counts as empty, so an oversized band is
        // placed on it instead of leaving a headers-only sheet behind.
        m_bodyTop = m_y;
        setAggregate(ds, from, to);
    }

    // Page headers and footers never break a page.
    void emitFixed(const PrintBand& band)
    {
        const double keep = m_bottom;
        // With both limits at the maximum, the break test in place() fails. Otherwise a footer
        // could call finishPage() again from within finishPage().
        m_bottom = std::numeric_limits<double>::max();
        const double bodyTop = m_bodyTop;
        m_bodyTop = std::numeric_limits<double>::max();
        const PrintPage* page = m_page;
        place(band);
        m_page = page;
        m_bottom = keep;
        m_bodyTop = bodyTop;
    }

    void finishPage()
    {
        // On a sheet the footers start at a fixed height above the bottom margin, however short
        // the body is; on a roll they follow the content directly.
        if (!m_page->isRoll())
            m_y = m_page->height - m_page->marginBottom - bandsHeight(m_footers);
        const QString ds = m_scope.aggregateDataset;
        const int from = m_scope.aggregateFrom, to = m_scope.aggregateTo;
        setAggregate(m_firstDataset, 0, -1);
        for (const PrintBand* f : m_footers)
            emitFixed(*f);
        setAggregate(ds, from, to);
        // Comes after the footers, because they have moved m_y as well.
        if (m_page->isRoll())
            m_doc.pages.last().height = m_y + m_page->marginBottom;
    }

    const PrintReport& m_report;
    const PrintData& m_data;
    const TextMeasurer& m_measure;
    DisplayDocument m_doc;
    ExprScope m_scope;
    // Lives as long as the run, so an expression repeated over many rows and pages is parsed once.
    QHash<QString, Expr> m_cache;
    const PrintPage* m_page = nullptr;
    QList<const PrintBand*> m_headers, m_footers;
    QString m_firstDataset, m_lastDataset;
    // m_y is the top of the next band, m_bottom the limit of the body, and m_bodyTop the position
    // at which a sheet still counts as empty.
    double m_y = 0, m_bottom = 0, m_bodyTop = 0;
};

// A plain text search that ignores case, as the name lookup does. The word may also occur in
// literal text, which costs one more pass and changes nothing else.
bool asksPageCount(const PrintReport& r)
{
    for (const PrintPage& p : r.pages)
        for (const PrintBand& b : p.bands)
            for (const PrintObject& o : b.objects)
                if (o.text.contains(QLatin1String("PAGES"), Qt::CaseInsensitive))
                    return true;
    return false;
}

} // namespace

// The first pass assumes one page, so its result stands if that is what comes out or if no text
// asks for the total. If it yields 3 pages, a second pass runs with pages = 3. A fresh Layouter is
// needed because its document and scope carry the state of a finished run.
DisplayDocument layoutReport(const PrintReport& report, const PrintData& data, const TextMeasurer& measurer,
                             const QDateTime& now)
{
    DisplayDocument first = Layouter(report, data, measurer, now, 1).run();
    if (!asksPageCount(report) || first.pages.size() == 1)
        return first;
    return Layouter(report, data, measurer, now, int(first.pages.size())).run();
}

} // namespace core
