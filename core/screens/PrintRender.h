// Paints laid-out print pages: to a printer chosen by name, the preview, PDF and images.
#pragma once
#include "core/logic/PrintLayout.h"

#include <QFont>
#include <QImage>
#include <QScrollArea>
#include <QString>
#include <functional>

class QPainter;
class QPagedPaintDevice;
class QVBoxLayout;

namespace core {

// Widths measured with the real fonts, at a resolution fine enough for any printer.
class QtTextMeasurer : public TextMeasurer
{
public:
    double width(const QString& text, const DisplayFont& font) const override;
    double lineHeight(const DisplayFont& font) const override;
};
const QtTextMeasurer& qtMeasurer();

QFont qFontOf(const DisplayFont& font);

// One page onto a painter whose device has `dotsPerMm` dots per millimetre.
void paintPage(QPainter& painter, const DisplayPage& page, double dotsPerMm);
// Every page onto a paged device (a printer or a PDF writer), each in its own size.
void paintDocument(QPagedPaintDevice& device, const DisplayDocument& doc);

// Writes the pages as a PDF file; UserError when the file cannot be written.
void renderPdf(const DisplayDocument& doc, const QString& path);
QImage renderImage(const DisplayPage& page, double dpi = 203);

// Prints and previews through the outputs of the program's services; a program that
// installed none prints nothing.
void printThroughServices(const DisplayDocument& doc, const QString& printerName);
void previewThroughServices(QWidget* parent, const DisplayDocument& doc);

// The standard outputs, which the programs install in their services.
void printToPrinter(const DisplayDocument& doc, const QString& printerName);
void showPreviewDialog(QWidget* parent, const DisplayDocument& doc);

// The pages shown one under the other in a scroll area: the template screen's preview.
class PrintPreviewPane : public QScrollArea
{
    Q_OBJECT
public:
    explicit PrintPreviewPane(QWidget* parent = nullptr);
    void setDocument(const DisplayDocument& doc);
    const DisplayDocument& document() const { return m_doc; }
    void clear() { setDocument({}); }

private:
    DisplayDocument m_doc;
    QWidget* m_body;
    QVBoxLayout* m_layout;
};

} // namespace core
