/*
 * Paints display documents, whose measures are in millimetres, onto PDF files, printers, previews
 * and images. paintPage draws one page at a given scale; paintDocument runs it over the pages of a
 * paged device, while renderImage calls it for a single picture. QtTextMeasurer builds its fonts
 * with the same qFontOf as the painting, so measured and painted text agree. The two functions
 * going through the services hand the document to an installed function and do nothing without
 * one.
 */
#include "core/screens/PrintRender.h"

#include "core/logic/Errors.h"
#include "core/logic/Services.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QVBoxLayout>

namespace core {

namespace {

constexpr double kMeasureDpi = 1200;

// The device fonts are measured on: a tiny image with a fixed resolution, so widths never
// depend on the screen a workstation happens to have.
QImage& measureDevice()
{
    static QImage img = [] {
        QImage i(4, 4, QImage::Format_ARGB32);
        // QImage takes dots per metre, and an inch is 0.0254 m.
        i.setDotsPerMeterX(int(kMeasureDpi / 0.0254));
        i.setDotsPerMeterY(int(kMeasureDpi / 0.0254));
        return i;
    }();
    return img;
}

Qt::Alignment qAlign(HAlign a)
{
    switch (a) {
    case HAlign::Center:
        return Qt::AlignHCenter;
    case HAlign::Right:
        return Qt::AlignRight;
    case HAlign::Left:
        break;
    }
    return Qt::AlignLeft;
}

// The height is kept to at least 1 mm, as a page without height is no valid size. ExactMatch keeps
// the given measures instead of snapping to a similar standard size.
QPageSize pageSizeOf(const DisplayPage& p)
{
    return QPageSize(QSizeF(p.width, qMax(1.0, p.height)), QPageSize::Millimeter, QString(),
                     QPageSize::ExactMatch);
}


} // namespace

// The size is in points, so the resolution of the device painted on decides the pixels.
QFont qFontOf(const DisplayFont& f)
{
    QFont font(f.family);
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

double QtTextMeasurer::width(const QString& text, const DisplayFont& font) const
{
    const QFontMetricsF m(qFontOf(font), &measureDevice());
    return m.horizontalAdvance(text) * 25.4 / kMeasureDpi;
}

double QtTextMeasurer::lineHeight(const DisplayFont& font) const
{
    const QFontMetricsF m(qFontOf(font), &measureDevice());
    return m.height() * 25.4 / kMeasureDpi;
}

const QtTextMeasurer& qtMeasurer()
{
    static const QtTextMeasurer m;
    return m;
}

// `k` is device pixels per millimetre, for example 600 / 25.4 = 23.6 at 600 dpi. The caller's pen,
// font and brush are restored at the end.
void paintPage(QPainter& p, const DisplayPage& page, double k)
{
    // The rectangles are scaled rather than the painter, because the point-sized fonts already
    // follow the device's resolution and would be enlarged a second time.
    auto dev = [k](const QRectF& r) { return QRectF(r.left() * k, r.top() * k, r.width() * k, r.height() * k); };
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const DisplayItem& it : page.items) {
        switch (it.kind) {
        case DisplayItem::Kind::Text:
            p.setPen(Qt::black);
            p.setFont(qFontOf(it.font));
            p.drawText(dev(it.rect), int(qAlign(it.align) | Qt::AlignTop | Qt::TextSingleLine), it.text);
            break;
        case DisplayItem::Kind::Line: {
            // At least one pixel wide: 0.1 mm at 96 dpi would be 0.38 pixels.
            QPen pen(Qt::black, qMax(1.0, it.penWidth * k));
            p.setPen(pen);
            const QRectF r = dev(it.rect);
            // A line is the diagonal of its rectangle, so a height of 0 makes it horizontal and a
            // width of 0 vertical.
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case DisplayItem::Kind::Frame:
            p.setPen(QPen(Qt::black, qMax(1.0, it.penWidth * k)));
            p.setBrush(Qt::NoBrush);
            p.drawRect(dev(it.rect));
            break;
        case DisplayItem::Kind::Fill:
            p.fillRect(dev(it.rect), Qt::black);
            break;
        case DisplayItem::Kind::Image: {
            QImage img;
            // Image bytes that cannot be decoded leave their place blank, and the rest of the page
            // is still painted.
            if (img.loadFromData(it.image))
                p.drawImage(dev(it.rect), img);
            break;
        }
        }
    }
    p.restore();
}

// The first page's size must be set before the painter begins, since beginning opens that page.
// Each later size is set before newPage, which starts a page with it. Margins are zero because
// items are placed from the paper's edge.
void paintDocument(QPagedPaintDevice& device, const DisplayDocument& doc)
{
    if (doc.pages.isEmpty())
        return;
    device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    device.setPageSize(pageSizeOf(doc.pages.first()));
    QPainter painter;
    if (!painter.begin(&device))
        throw UserError(QStringLiteral("打印设备不可用"));
    for (qsizetype i = 0; i < doc.pages.size(); ++i) {
        if (i > 0) {
            device.setPageSize(pageSizeOf(doc.pages.at(i)));
            device.newPage();
        }
        paintPage(painter, doc.pages.at(i), device.logicalDpiX() / 25.4);
    }
    painter.end();
}

void renderPdf(const DisplayDocument& doc, const QString& path)
{
    QPdfWriter writer(path);
    // Set before painting, as paintDocument takes its scale from the device's resolution.
    writer.setResolution(600);
    writer.setTitle(doc.title);
    writer.setCreator(QStringLiteral("Corvane"));
    paintDocument(writer, doc);
}

QImage renderImage(const DisplayPage& page, double dpi)
{
    const double k = dpi / 25.4;
    // Rounded to the nearest pixel: 210 mm at 96 dpi is 793.7, so 794. At least one pixel each
    // way, because a null image cannot be painted on.
    QImage img(qMax(1, int(page.width * k + 0.5)), qMax(1, int(page.height * k + 0.5)), QImage::Format_RGB32);
    // Without the matching resolution the fonts would not be sized to the same scale as the
    // rectangles.
    img.setDotsPerMeterX(int(dpi / 0.0254));
    img.setDotsPerMeterY(int(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, page, k);
    return img;
}

void printThroughServices(const DisplayDocument& doc, const QString& printerName)
{
    if (const DocumentPrinter print = services().printDocument)
        print(doc, printerName);
}

void previewThroughServices(QWidget* parent, const DisplayDocument& doc)
{
    if (const DocumentPreviewer preview = services().previewDocument)
        preview(parent, doc);
}

// An empty document returns before the printer is looked up, so it raises no error even where none
// is installed. An empty name means the default printer.
void printToPrinter(const DisplayDocument& doc, const QString& printerName)
{
    if (doc.isEmpty())
        return;
    const QPrinterInfo info = printerName.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                    : QPrinterInfo::printerInfo(printerName);
    if (info.isNull())
        throw UserError(printerName.isEmpty() ? QStringLiteral("没有安装打印机，不能打印")
                                              : QStringLiteral("没有找到打印机：%1").arg(printerName));
    QPrinter printer(info, QPrinter::HighResolution);
    // Puts the origin at the paper's corner instead of the printable area's.
    printer.setFullPage(true);
    printer.setDocName(doc.title);
    paintDocument(printer, doc);
}

void showPreviewDialog(QWidget* parent, const DisplayDocument& doc)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setWindowTitle(doc.title.isEmpty() ? QStringLiteral("打印预览") : doc.title);
    // The dialog may ask for the pages repeatedly, for instance after a change of page setup.
    // Capturing `doc` by reference holds because exec returns only when the dialog is closed.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                     [&doc](QPrinter* p) { paintDocument(*p, doc); });
    dlg.exec();
}

PrintPreviewPane::PrintPreviewPane(QWidget* parent) : QScrollArea(parent), m_body(new QWidget), m_layout(new QVBoxLayout(m_body))
{
    setObjectName(QStringLiteral("PreviewPane"));
    setWidgetResizable(true);
    m_layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_body->setStyleSheet(QStringLiteral("background: #808080;"));
    setWidget(m_body);
}

void PrintPreviewPane::setDocument(const DisplayDocument& doc)
{
    m_doc = doc;
    // Deleting a layout item does not delete its widget, so the old page labels are deleted
    // separately.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const DisplayPage& page : doc.pages) {
        auto* label = new QLabel(m_body);
        label->setObjectName(QStringLiteral("PreviewPage"));
        // The labels show the pages at a fixed 96 dpi and do not zoom with the pane; longer
        // documents scroll.
        label->setPixmap(QPixmap::fromImage(renderImage(page, 96)));
        m_layout->addWidget(label);
    }
}

} // namespace core
