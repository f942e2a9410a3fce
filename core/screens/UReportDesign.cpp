/*
 * Edits a print template on a millimetre canvas, with a property panel, an undo history and a live
 * preview. Once the form is built, edits of m_report go through change(), which compares the
 * report before and after, records an undo step and calls rebuild(). That replaces the canvas
 * items with new ones made from the report, then refreshes the panel and the preview. The
 * selection is held as two indexes, m_band and m_object, with -1 for none, and canvas items, panel
 * and edit methods all go by it.
 */
#include "core/screens/UReportDesign.h"

#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Prompter.h"
#include "core/screens/PrintRender.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>

namespace core {

namespace {

constexpr double kCaption = 4.5;     // mm above each band for its name
// Empty millimetres below a band, before the caption of the next one.
constexpr double kGap = 1.5;
constexpr double kGrip = 1.5;        // mm of the corner or edge that resizes
constexpr double kViewScale = 4;     // pixels per millimetre on the canvas
// In bytes. The warning in btnImageClick tells the user 2MB, so the two must be changed together.
constexpr qint64 kMaxImage = 2 * 1024 * 1024;

// This is the order of the add-band menu and of the cbBandKind list. Both carry the enum value
// with each entry, so reordering the array changes only what the user sees.
const BandKind kBandKinds[] = {BandKind::Title,       BandKind::PageHeader,  BandKind::MasterData,
                               BandKind::DetailData,  BandKind::GroupHeader, BandKind::GroupFooter,
                               BandKind::Summary,     BandKind::PageFooter};
const PaperKind kPapers[] = {PaperKind::A4, PaperKind::A5, PaperKind::Roll58, PaperKind::Roll80};

// A kind outside the switch gives an empty caption.
QString bandCaption(BandKind k)
{
    switch (k) {
    case BandKind::Title: return QStringLiteral("报表标题");
    case BandKind::PageHeader: return QStringLiteral("页眉");
    case BandKind::MasterData: return QStringLiteral("主数据");
    case BandKind::DetailData: return QStringLiteral("明细数据");
    case BandKind::GroupHeader: return QStringLiteral("分组头");
    case BandKind::GroupFooter: return QStringLiteral("分组尾");
    case BandKind::Summary: return QStringLiteral("报表合计");
    case BandKind::PageFooter: return QStringLiteral("页脚");
    }
    return {};
}

QString paperCaption(PaperKind p)
{
    switch (p) {
    case PaperKind::A4: return QStringLiteral("A4");
    case PaperKind::A5: return QStringLiteral("A5");
    case PaperKind::Roll58: return QStringLiteral("58毫米小票");
    case PaperKind::Roll80: return QStringLiteral("80毫米小票");
    case PaperKind::Custom: return QStringLiteral("自定义");
    }
    return {};
}

// One step of the undo history: the whole report before and after, since templates are small.
class SnapshotCommand : public QUndoCommand
{
public:
    // The command keeps a bare pointer to the report, so the report must exist for as long as undo
    // or redo can be called. The refresh function runs after the report has been swapped and has
    // to redraw what was built from it.
    SnapshotCommand(PrintReport* target, PrintReport before, PrintReport after, std::function<void()> refresh)
        : m_target(target), m_before(std::move(before)), m_after(std::move(after)), m_refresh(std::move(refresh))
    {
    }
    void undo() override
    {
        *m_target = m_before;
        m_refresh();
    }
    void redo() override
    {
        // QUndoStack::push() calls redo() at once, so the first call only clears the flag. Later
        // calls are real redos and put m_after back.
        if (m_first) {       // the edit is already in place
            m_first = false;
            return;
        }
        *m_target = m_after;
        m_refresh();
    }

private:
    PrintReport* m_target;
    PrintReport m_before, m_after;
    std::function<void()> m_refresh;
    bool m_first = true;
};

// One decimal matches the 0.1 mm steps to which moveObject and setBandHeight round. The range also
// binds setValue(): -3 would show as 0.
QDoubleSpinBox* mmBox(QWidget* parent, const char* name, double max = 1000)
{
    auto* s = new QDoubleSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, max);
    s->setDecimals(1);
    s->setSingleStep(0.5);
    s->setSuffix(QStringLiteral(" mm"));
    return s;
}

} // namespace

// A band on the canvas; dragging its lower edge changes its height.
class DesignBandItem : public QGraphicsRectItem
{
public:
    DesignBandItem(TFrmReportDesign* d, int band, double width, double height)
        : QGraphicsRectItem(0, 0, width, height), m_d(d), m_band(band)
    {
        // A pen of width 0 is cosmetic: it stays one pixel wide however far the view is scaled.
        setPen(QPen(QColor(0x60, 0x80, 0xc0), 0));
        setBrush(d->m_band == band && d->m_object < 0 ? QColor(0xe8, 0xf0, 0xff) : QColor(0xfa, 0xfa, 0xfa));
        setAcceptHoverEvents(true);
    }

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override
    {
        // The last kGrip of the height is the resize zone; in a band 10 mm high that is y above
        // 8.5.
        setCursor(e->pos().y() > rect().height() - kGrip ? Qt::SizeVerCursor : Qt::ArrowCursor);
    }
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override
    {
        // The zone is judged once, at the press, so the drag goes on when the pointer leaves the
        // strip. Accepting the event makes this item the mouse grabber; without that the move and
        // release events would not arrive.
        m_resizing = e->pos().y() > rect().height() - kGrip;
        m_d->select(m_band);
        e->accept();
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override
    {
        // Only the drawn rectangle follows the mouse, with at least 2 mm of height. The report
        // itself changes after the release.
        if (m_resizing)
            setRect(0, 0, rect().width(), qMax(2.0, e->pos().y()));
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent*) override
    {
        if (!m_resizing)
            return;
        m_resizing = false;
        const double h = rect().height();
        TFrmReportDesign* d = m_d;
        const int band = m_band;
        // The lambda holds copies and not this item, which may be deleted before the timer fires.
        // With d as the context object, the call is dropped if the form is gone by then.
        QTimer::singleShot(0, d, [d, band, h] { d->setBandHeight(band, h); });
    }

private:
    TFrmReportDesign* m_d;
    int m_band;
    bool m_resizing = false;
};

// An object on the canvas: dragged to move, dragged by its lower right corner to resize.
class DesignObjectItem : public QGraphicsRectItem
{
public:
    // The rectangle is at least 0.5 mm each way so that a line with h = 0 still has an area to
    // click. The true size stays in m_o. The position is relative to the band, which rebuild()
    // makes the parent item.
    DesignObjectItem(TFrmReportDesign* d, int band, int object, const PrintObject& o, const QString& font)
        : QGraphicsRectItem(0, 0, qMax(0.5, o.w), qMax(0.5, o.h)), m_d(d), m_band(band), m_object(object), m_o(o),
          m_font(font)
    {
        setFlags(ItemIsMovable | ItemIsSelectable);
        setAcceptHoverEvents(true);
        setPos(o.x, o.y);
    }

protected:
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QRectF r = rect();
        // The selection is read from the form at each paint, so select() only has to ask the items
        // to repaint.
        const bool sel = m_d->m_band == m_band && m_d->m_object == m_object;
        p->setPen(QPen(sel ? Qt::blue : QColor(0xb0, 0xb0, 0xb0), 0, sel ? Qt::SolidLine : Qt::DotLine));
        p->drawRect(r);
        p->setPen(QPen(Qt::black, 0));
        switch (m_o.kind) {
        case ObjectKind::Text:
        case ObjectKind::Barcode: {
            p->save();
            // Pixel sizes of fonts are whole numbers, too coarse when a unit is a millimetre.
            // Drawing at a tenth of the scale makes the unit 0.1 mm: a 10-point font, about 3.53
            // mm, gets pixel size 35. The text rectangle is multiplied by 10 to match, and
            // restore() ends the scaling before the grip is drawn.
            p->scale(0.1, 0.1);
            QFont f(m_o.fontFamily.isEmpty() ? m_font : m_o.fontFamily);
            f.setPixelSize(qMax(1, int(m_o.fontSize * kMmPerPoint * 10)));
            f.setBold(m_o.bold);
            p->setFont(f);
            const int align = (m_o.align == HAlign::Center ? Qt::AlignHCenter
                               : m_o.align == HAlign::Right ? Qt::AlignRight
                                                            : Qt::AlignLeft)
                | Qt::AlignTop | (m_o.wrap ? Qt::TextWordWrap : 0);
            // The canvas shows a barcode as bars in text form followed by its content; nothing is
            // encoded here.
            const QString shown = m_o.kind == ObjectKind::Barcode ? QStringLiteral("||| ") + m_o.text : m_o.text;
            p->drawText(QRectF(r.left() * 10, r.top() * 10, r.width() * 10, r.height() * 10), align, shown);
            p->restore();
            break;
        }
        case ObjectKind::Line:
            p->setPen(QPen(Qt::black, m_o.penWidth));
            // Uses m_o.w and m_o.h because rect() is widened to at least 0.5 mm; a line with h = 0
            // would look slanted if drawn from corner to corner.
            p->drawLine(r.topLeft(), QPointF(r.left() + m_o.w, r.top() + m_o.h));
            break;
        case ObjectKind::Rect:
            p->setPen(QPen(Qt::black, m_o.penWidth));
            p->drawRect(r);
            break;
        case ObjectKind::Image: {
            QImage img;
            // An image object without bytes, or with bytes Qt cannot decode, shows a word in place
            // of the picture.
            if (img.loadFromData(m_o.image))
                p->drawImage(r, img);
            else
                p->drawText(r, Qt::AlignCenter, QStringLiteral("图片"));
            break;
        }
        }
        // The mark is 0.75 mm square, half of kGrip, while the corner that reacts to the mouse is
        // the full 1.5 mm.
        if (sel)
            p->fillRect(QRectF(r.right() - kGrip / 2, r.bottom() - kGrip / 2, kGrip / 2, kGrip / 2), Qt::blue);
    }
    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override
    {
        setCursor(inGrip(e->pos()) ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
    }
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override
    {
        // In the grip the base handler is skipped, since it would start Qt's own move of the item;
        // accepting the event still makes the item the mouse grabber.
        m_resizing = inGrip(e->pos());
        m_d->select(m_band, m_object);
        update();
        if (!m_resizing)
            QGraphicsRectItem::mousePressEvent(e);
        else
            e->accept();
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override
    {
        // The width stops at 0.5 mm, but the height may go down to 0, which a horizontal line
        // needs.
        if (m_resizing)
            setRect(0, 0, qMax(0.5, e->pos().x()), qMax(0.0, e->pos().y()));
        else
            QGraphicsRectItem::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override
    {
        if (!m_resizing)
            QGraphicsRectItem::mouseReleaseEvent(e);
        m_resizing = false;
        // A move changes pos() and a resize changes rect(), so this one rectangle describes the
        // outcome of either drag.
        const QRectF r(pos().x(), pos().y(), rect().width(), rect().height());
        TFrmReportDesign* d = m_d;
        const int band = m_band, object = m_object;
        // The canvas is rebuilt by the change, so it must not happen inside this item's event.
        QTimer::singleShot(0, d, [d, band, object, r] { d->moveObject(band, object, r); });
    }

private:
    bool inGrip(const QPointF& p) const
    {
        // Both tests must hold, so only the corner counts: in an object of 30 x 5 mm, x above 28.5
        // and y above 3.5. When the height is less than 1.5 mm the second test holds over the
        // whole height, and the right end alone decides.
        return p.x() > rect().right() - kGrip && p.y() > rect().bottom() - kGrip;
    }

    TFrmReportDesign* m_d;
    int m_band, m_object;
    // A copy made when the item was built. It need not be updated, since a change to the report
    // replaces the items.
    PrintObject m_o;
    QString m_font;
    bool m_resizing = false;
};

// Blocks until the form is closed. Nothing is returned; what the user saved is found in the file
// at path.
void designReport(QWidget* parent, const QString& path, const PrintData& data)
{
    TFrmReportDesign d(path, data, parent);
    d.exec();
}

TFrmReportDesign::TFrmReportDesign(const QString& path, const PrintData& data, QWidget* parent)
    : TFrmBase(parent), m_path(path), m_data(data), m_undo(new QUndoStack(this))
{
    setObjectName(QStringLiteral("FrmReportDesign"));
    setWindowTitle(QStringLiteral("打印格式设计 - ") + QFileInfo(path).fileName());
    resize(1200, 760);
    bool notOurs = false;
    QString problem;
    loadTemplateFile(path, m_report, &notOurs, &problem);
    if (notOurs)
        showWarning(problem);
    // page() takes the first page without a check, so there must be at least one from here on. The
    // page is added outside change(), so it makes no undo step and does not count as a
    // modification.
    if (m_report.pages.isEmpty())
        m_report.pages << pageFor(PaperKind::A4);

    // Tools.
    auto mk = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    cbPaper = new QComboBox(this);
    cbPaper->setObjectName(QStringLiteral("cbPaper"));
    for (PaperKind p : kPapers)
        cbPaper->addItem(paperCaption(p), int(p));
    edtPrinter = new QLineEdit(this);
    edtPrinter->setObjectName(QStringLiteral("edtPrinter"));
    edtPrinter->setPlaceholderText(QStringLiteral("默认打印机"));
    edtPrinter->setToolTip(QStringLiteral("直接打印时使用的打印机名称，空为默认打印机"));
    btnAddBand = new QToolButton(this);
    btnAddBand->setObjectName(QStringLiteral("btnAddBand"));
    btnAddBand->setText(QStringLiteral("加数据带"));
    btnAddBand->setPopupMode(QToolButton::InstantPopup);
    auto* bandMenu = new QMenu(btnAddBand);
    for (BandKind k : kBandKinds)
        bandMenu->addAction(bandCaption(k), this, [this, k] { select(addBand(k)); });
    btnAddBand->setMenu(bandMenu);
    btnText = mk("btnText", QStringLiteral("文字"));
    btnLine = mk("btnLine", QStringLiteral("直线"));
    btnRect = mk("btnRect", QStringLiteral("方框"));
    btnBarcode = mk("btnBarcode", QStringLiteral("条码"));
    btnImage = mk("btnImage", QStringLiteral("图片"));
    btnDelete = mk("btnDelete", QStringLiteral("删除"));
    btnUndo = mk("btnUndo", QStringLiteral("撤销"));
    btnRedo = mk("btnRedo", QStringLiteral("重做"));
    btnSave = mk("btnSave", QStringLiteral("保存"));
    btnPreview = mk("btnPreview", QStringLiteral("预览"));
    btnClose = mk("btnClose", QStringLiteral("关闭"));
    btnUndo->setShortcut(QKeySequence::Undo);
    btnRedo->setShortcut(QKeySequence::Redo);
    btnSave->setShortcut(QKeySequence::Save);
    btnDelete->setShortcut(QKeySequence::Delete);
    auto* tools = new QHBoxLayout;
    tools->addWidget(cbPaper);
    tools->addWidget(edtPrinter);
    tools->addWidget(btnAddBand);
    for (QPushButton* b : {btnText, btnLine, btnRect, btnBarcode, btnImage, btnDelete, btnUndo, btnRedo})
        tools->addWidget(b);
    tools->addStretch();
    for (QPushButton* b : {btnPreview, btnSave, btnClose})
        tools->addWidget(b);

    // Field tree, canvas, properties.
    tvFields = new QTreeWidget(this);
    tvFields->setObjectName(QStringLiteral("tvFields"));
    tvFields->setHeaderLabel(QStringLiteral("数据字段（双击插入）"));
    scene = new QGraphicsScene(this);
    gvCanvas = new QGraphicsView(scene, this);
    gvCanvas->setObjectName(QStringLiteral("gvCanvas"));
    // Scene units are the report's millimetres, so sizes pass between report and items
    // unconverted; only the view turns them into pixels.
    gvCanvas->scale(kViewScale, kViewScale);
    gvCanvas->setBackgroundBrush(QColor(0x90, 0x90, 0x90));
    gvCanvas->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    auto* props = new QWidget(this);
    auto* objBox = new QGroupBox(QStringLiteral("对象"), props);
    auto* of = new QFormLayout(objBox);
    edtText = new QLineEdit(objBox);
    edtText->setObjectName(QStringLiteral("edtText"));
    spX = mmBox(objBox, "spX");
    spY = mmBox(objBox, "spY");
    spW = mmBox(objBox, "spW");
    spH = mmBox(objBox, "spH");
    cbFont = new QFontComboBox(objBox);
    cbFont->setObjectName(QStringLiteral("cbFont"));
    spFontSize = new QDoubleSpinBox(objBox);
    spFontSize->setObjectName(QStringLiteral("spFontSize"));
    spFontSize->setRange(4, 72);
    spFontSize->setDecimals(1);
    cbBold = new QCheckBox(QStringLiteral("粗体"), objBox);
    cbBold->setObjectName(QStringLiteral("cbBold"));
    cbAlign = new QComboBox(objBox);
    cbAlign->setObjectName(QStringLiteral("cbAlign"));
    // The order must follow HAlign, because showProperties and applyProperties convert between
    // list index and enum value directly.
    cbAlign->addItems({QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")});
    cbWrap = new QCheckBox(QStringLiteral("自动换行"), objBox);
    cbWrap->setObjectName(QStringLiteral("cbWrap"));
    cbStretch = new QCheckBox(QStringLiteral("自动伸展"), objBox);
    cbStretch->setObjectName(QStringLiteral("cbStretch"));
    edtFormat = new QLineEdit(objBox);
    edtFormat->setObjectName(QStringLiteral("edtFormat"));
    edtFormat->setPlaceholderText(QStringLiteral("0.00 / yyyy-MM-dd / 大写"));
    cbSymbology = new QComboBox(objBox);
    cbSymbology->setObjectName(QStringLiteral("cbSymbology"));
    // These texts are themselves stored in the object's symbology. After renaming one, templates
    // holding the old text would no longer match an entry.
    cbSymbology->addItems({QStringLiteral("code128"), QStringLiteral("ean13"), QStringLiteral("code39"),
                           QStringLiteral("qr")});
    of->addRow(QStringLiteral("内容"), edtText);
    of->addRow(QStringLiteral("左"), spX);
    of->addRow(QStringLiteral("上"), spY);
    of->addRow(QStringLiteral("宽"), spW);
    of->addRow(QStringLiteral("高"), spH);
    of->addRow(QStringLiteral("字体"), cbFont);
    of->addRow(QStringLiteral("字号"), spFontSize);
    of->addRow(QString(), cbBold);
    of->addRow(QStringLiteral("对齐"), cbAlign);
    of->addRow(QString(), cbWrap);
    of->addRow(QString(), cbStretch);
    of->addRow(QStringLiteral("显示格式"), edtFormat);
    of->addRow(QStringLiteral("条码类型"), cbSymbology);

    auto* bandBox = new QGroupBox(QStringLiteral("数据带"), props);
    auto* bf = new QFormLayout(bandBox);
    cbBandKind = new QComboBox(bandBox);
    cbBandKind->setObjectName(QStringLiteral("cbBandKind"));
    for (BandKind k : kBandKinds)
        cbBandKind->addItem(bandCaption(k), int(k));
    spBandHeight = mmBox(bandBox, "spBandHeight");
    cbDataset = new QComboBox(bandBox);
    cbDataset->setObjectName(QStringLiteral("cbDataset"));
    // The box is editable so that a dataset can be named that the present data lacks; the empty
    // first entry stands for a band without a dataset.
    cbDataset->setEditable(true);
    cbDataset->addItem(QString());
    cbDataset->addItems(m_data.datasetNames());
    cbCurrentRow = new QCheckBox(QStringLiteral("只打印当前行"), bandBox);
    cbCurrentRow->setObjectName(QStringLiteral("cbCurrentRow"));
    edtGroupBy = new QLineEdit(bandBox);
    edtGroupBy->setObjectName(QStringLiteral("edtGroupBy"));
    cbBandStretch = new QCheckBox(QStringLiteral("随内容伸展"), bandBox);
    cbBandStretch->setObjectName(QStringLiteral("cbBandStretch"));
    bf->addRow(QStringLiteral("类型"), cbBandKind);
    bf->addRow(QStringLiteral("高度"), spBandHeight);
    bf->addRow(QStringLiteral("数据集"), cbDataset);
    bf->addRow(QString(), cbCurrentRow);
    bf->addRow(QStringLiteral("分组条件"), edtGroupBy);
    bf->addRow(QString(), cbBandStretch);
    auto* pv = new QVBoxLayout(props);
    pv->addWidget(bandBox);
    pv->addWidget(objBox);
    pv->addStretch();

    auto* live = new QWidget(this);
    pvLive = new PrintPreviewPane(live);
    pvLive->setObjectName(QStringLiteral("pvLive"));
    lblPreviewError = new QLabel(live);
    lblPreviewError->setObjectName(QStringLiteral("lblPreviewError"));
    lblPreviewError->setWordWrap(true);
    lblPreviewError->setStyleSheet(QStringLiteral("color: #b00000;"));
    auto* lv = new QVBoxLayout(live);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(lblPreviewError);
    lv->addWidget(pvLive, 1);
    auto* right = new QSplitter(Qt::Vertical, this);
    right->addWidget(props);
    right->addWidget(live);
    auto* split = new QSplitter(this);
    split->addWidget(tvFields);
    split->addWidget(gvCanvas);
    split->addWidget(right);
    split->setStretchFactor(1, 4);
    auto* v = new QVBoxLayout(this);
    v->addLayout(tools);
    v->addWidget(split, 1);

    connect(btnText, &QPushButton::clicked, this, [this] { guarded([&] { addObject(ObjectKind::Text, QStringLiteral("文字")); }); });
    connect(btnLine, &QPushButton::clicked, this, [this] { guarded([&] { addObject(ObjectKind::Line); }); });
    connect(btnRect, &QPushButton::clicked, this, [this] { guarded([&] { addObject(ObjectKind::Rect); }); });
    connect(btnBarcode, &QPushButton::clicked, this,
            [this] { guarded([&] { addObject(ObjectKind::Barcode, QStringLiteral("123456")); }); });
    connect(btnImage, &QPushButton::clicked, this, &TFrmReportDesign::btnImageClick);
    connect(btnDelete, &QPushButton::clicked, this, [this] { deleteSelected(); });
    // The stack signals only changes of state, so the state at the start has to be set by hand.
    btnUndo->setEnabled(false);
    btnRedo->setEnabled(false);
    connect(m_undo, &QUndoStack::canUndoChanged, btnUndo, &QPushButton::setEnabled);
    connect(m_undo, &QUndoStack::canRedoChanged, btnRedo, &QPushButton::setEnabled);
    connect(btnUndo, &QPushButton::clicked, m_undo, &QUndoStack::undo);
    connect(btnRedo, &QPushButton::clicked, m_undo, &QUndoStack::redo);
    connect(btnSave, &QPushButton::clicked, this, &TFrmReportDesign::btnSaveClick);
    connect(btnPreview, &QPushButton::clicked, this, &TFrmReportDesign::btnPreviewClick);
    connect(btnClose, &QPushButton::clicked, this, &TFrmReportDesign::reject);
    connect(edtPrinter, &QLineEdit::editingFinished, this, [this] { setPrinter(edtPrinter->text()); });
    connect(cbPaper, &QComboBox::activated, this,
            [this](int i) { setPaper(PaperKind(cbPaper->itemData(i).toInt())); });
    // Only rows below a heading insert something; a double click on a dataset name or on the
    // variables heading has no parent item and is ignored.
    connect(tvFields, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item->parent())
            insertField(item->data(0, Qt::UserRole).toString(), item->text(0));
    });
    // editingFinished comes once per finished entry, so typing a word makes one undo step and not
    // one per letter.
    for (QLineEdit* e : {edtText, edtFormat, edtGroupBy})
        connect(e, &QLineEdit::editingFinished, this, &TFrmReportDesign::applyProperties);
    for (QDoubleSpinBox* s : {spX, spY, spW, spH, spFontSize, spBandHeight})
        connect(s, &QDoubleSpinBox::editingFinished, this, &TFrmReportDesign::applyProperties);
    // toggled also fires when showProperties sets a box from code; the m_showing test in
    // applyProperties holds that back.
    for (QCheckBox* c : {cbBold, cbWrap, cbStretch, cbCurrentRow, cbBandStretch})
        connect(c, &QCheckBox::toggled, this, &TFrmReportDesign::applyProperties);
    connect(cbFont, &QFontComboBox::activated, this, &TFrmReportDesign::applyProperties);
    for (QComboBox* c : {cbAlign, cbSymbology, cbBandKind})
        connect(c, &QComboBox::activated, this, &TFrmReportDesign::applyProperties);
    connect(cbDataset, &QComboBox::activated, this, &TFrmReportDesign::applyProperties);
    // Typed text needs this signal besides activated. If both come for one choice, the second
    // finds nothing changed and adds no undo step.
    connect(cbDataset->lineEdit(), &QLineEdit::editingFinished, this, &TFrmReportDesign::applyProperties);

    // The widgets have to exist by now, since rebuild() also fills the paper and printer boxes,
    // the property panel and the preview.
    fillFields();
    m_band = page().bands.isEmpty() ? -1 : 0;
    rebuild();
}

// The form edits the first page only; further pages of a loaded template stay in m_report as they
// are. The page list must not be empty.
PrintPage& TFrmReportDesign::page()
{
    return m_report.pages.first();
}

// Runs the edit on m_report in place and keeps a copy of the state before it. If the edit leaves
// the report equal to that copy, there is no undo step and no rebuild, so a caller that altered
// only the canvas must call rebuild() itself. Calls should not be nested: the inner one would
// record a step of its own in the middle of the outer edit.
void TFrmReportDesign::change(const std::function<void()>& edit)
{
    const PrintReport before = m_report;
    edit();
    if (m_report == before)
        return;
    m_modified = true;
    // This refresh runs on undo and on later redos, and both count as modifications. The restored
    // report may have fewer bands or objects than the selection assumes, so the indexes are
    // brought into range before rebuild() reads them: with m_band 2 and two bands left it becomes
    // 1, and with no bands both become -1.
    m_undo->push(new SnapshotCommand(&m_report, before, m_report, [this] {
        m_modified = true;
        if (m_band >= page().bands.size())
            m_band = int(page().bands.size()) - 1;
        if (m_band < 0 || m_object >= page().bands.at(m_band).objects.size())
            m_object = -1;
        rebuild();
    }));
    // push() has only cleared the command's first-time flag, so the canvas is redrawn here.
    rebuild();
}

// Indexes out of range become -1, and an object counts only inside a valid band, so a caller may
// pass the result of a search or an insertion unchecked. There is no rebuild here, because the
// items call this from their mouse handlers and a rebuild would delete them there.
void TFrmReportDesign::select(int band, int object)
{
    const int oldBand = m_band, oldObject = m_object;
    m_band = band >= 0 && band < page().bands.size() ? band : -1;
    m_object = m_band >= 0 && object >= 0 && object < page().bands.at(m_band).objects.size() ? object : -1;
    showProperties();
    if (oldBand != m_band || oldObject != m_object)
        for (QGraphicsItem* i : scene->items())
            i->update();
}

int TFrmReportDesign::addBand(BandKind kind)
{
    int index = -1;
    change([&] {
        PrintBand b;
        b.kind = kind;
        // Data bands repeat for rows and start at 6 mm, the others at 10 mm.
        b.height = kind == BandKind::MasterData || kind == BandKind::DetailData ? 6 : 10;
        if ((kind == BandKind::MasterData || kind == BandKind::DetailData) && !m_data.datasets.isEmpty())
            b.dataset = m_data.datasets.first().first;
        // Bands go where they print, so the canvas reads top to bottom like the paper.
        auto& bands = page().bands;
        int at = int(bands.size());
        // The new band goes before the first one with a higher enum value: among bands of values
        // 0, 2 and 7, another 2 lands at index 2, after its equal. Detail bands and group footers
        // skip the search and go to the end.
        for (int i = 0; i < bands.size(); ++i)
            if (int(bands.at(i).kind) > int(kind) && kind != BandKind::DetailData && kind != BandKind::GroupFooter) {
                at = i;
                break;
            }
        bands.insert(at, b);
        index = at;
    });
    // change() has already drawn the canvas, but with the old selection. The second rebuild shows
    // the new band as selected and loads it into the panel.
    m_band = index;
    m_object = -1;
    rebuild();
    return index;
}

int TFrmReportDesign::addObject(ObjectKind kind, const QString& text)
{
    // An object needs a band to sit in. On an empty page one is made first, as an undo step of its
    // own; with bands but no selection, the first band is taken.
    if (page().bands.isEmpty())
        addBand(BandKind::MasterData);
    if (m_band < 0)
        m_band = 0;
    int index = -1;
    const int band = m_band;
    change([&] {
        PrintObject o;
        o.kind = kind;
        o.text = text;
        PrintBand& b = page().bands[band];
        o.y = 0;
        o.x = 0;
        switch (kind) {
        case ObjectKind::Line:
            o.w = 40;
            o.h = 0;
            break;
        case ObjectKind::Barcode:
            o.w = 40;
            // Follows the band's height within 5 to 12 mm: a band of 6 gives 6, one of 3 gives 5
            // and one of 20 gives 12. Text is held within 3 to 5 in the same way, while images and
            // boxes have only the lower limit of 5.
            o.h = qMin(12.0, qMax(5.0, b.height));
            break;
        case ObjectKind::Image:
        case ObjectKind::Rect:
            o.w = 20;
            o.h = qMax(5.0, b.height);
            break;
        case ObjectKind::Text:
            o.w = 30;
            o.h = qMin(5.0, qMax(3.0, b.height));
            break;
        }
        if (kind == ObjectKind::Barcode)
            o.symbology = QStringLiteral("code128");
        // A new object goes to the right of the last one, so several added in a row stay apart.
        if (!b.objects.isEmpty()) {
            const PrintObject& last = b.objects.last();
            o.x = last.x + last.w + 1;
            o.y = last.y;
        }
        const double width = page().width - page().marginLeft - page().marginRight;
        // Past the right margin the object is moved back to end at it, even if it then covers its
        // neighbour. With 48 mm usable and the last object ending at 30, a text 30 wide would
        // reach from 31 to 61 and is put at 18. One wider than the page starts at 0.
        if (o.x + o.w > width)
            o.x = qMax(0.0, width - o.w);
        b.objects.append(o);
        index = int(b.objects.size()) - 1;
    });
    m_band = band;
    m_object = index;
    rebuild();
    return index;
}

void TFrmReportDesign::moveObject(int band, int object, const QRectF& r)
{
    // The call comes from a timer after the mouse event, so the indexes are tested against the
    // report as it is now.
    if (band < 0 || band >= page().bands.size() || object < 0 || object >= page().bands.at(band).objects.size())
        return;
    change([&] {
        PrintObject& o = page().bands[band].objects[object];
        // Negative positions become 0 and values are rounded to 0.1 mm: 12.34 becomes 12.3.
        o.x = qRound(qMax(0.0, r.x()) * 10) / 10.0;
        o.y = qRound(qMax(0.0, r.y()) * 10) / 10.0;
        o.w = qRound(r.width() * 10) / 10.0;
        o.h = qRound(r.height() * 10) / 10.0;
    });
    rebuild();   // a move refused by the clamp still puts the item back
}

void TFrmReportDesign::setBandHeight(int band, double height)
{
    if (band < 0 || band >= page().bands.size())
        return;
    // The height is kept to at least 1 mm and rounded to 0.1 mm, whatever the caller passes.
    change([&] { page().bands[band].height = qRound(qMax(1.0, height) * 10) / 10.0; });
}

// Removes the selected object or, when only a band is selected, the band with everything in it.
void TFrmReportDesign::deleteSelected()
{
    if (m_band < 0)
        return;
    const int band = m_band, object = m_object;
    change([&] {
        if (object >= 0)
            page().bands[band].objects.removeAt(object);
        else
            page().bands.removeAt(band);
    });
    m_object = -1;
    // The index stays, and so names the band that moved up; after the last band was removed it
    // steps back. Of three bands, removing index 1 leaves 1 selected, and removing index 2 selects
    // 1.
    if (object < 0)
        m_band = page().bands.isEmpty() ? -1 : qMin(band, int(page().bands.size()) - 1);
    rebuild();
}

void TFrmReportDesign::setPaper(PaperKind paper)
{
    // Only the paper kind, size and margins are copied. Assigning the whole fresh page would throw
    // away the bands. Margins from the template are replaced by those of the new paper.
    change([&] {
        const PrintPage fresh = pageFor(paper);
        PrintPage& p = page();
        p.paper = paper;
        p.width = fresh.width;
        p.height = fresh.height;
        p.marginLeft = fresh.marginLeft;
        p.marginRight = fresh.marginRight;
        p.marginTop = fresh.marginTop;
        p.marginBottom = fresh.marginBottom;
    });
}

void TFrmReportDesign::setPrinter(const QString& printer)
{
    // A name of spaces alone becomes empty, which the box's tool tip gives as the default printer.
    // Leaving the box without a change makes no undo step.
    change([&] { m_report.printer = printer.trimmed(); });
}

// Field "Name" of dataset "Orders" becomes [Orders.Name]; a variable comes with an empty dataset,
// so PAGE becomes [PAGE].
void TFrmReportDesign::insertField(const QString& dataset, const QString& field)
{
    const QString text = dataset.isEmpty() ? QStringLiteral("[%1]").arg(field)
                                           : QStringLiteral("[%1.%2]").arg(dataset, field);
    addObject(ObjectKind::Text, text);
}

// Adds up caption, height and gap of the bands above, then the band's own caption. With heights 10
// and 6, band 0 starts at 4.5 and band 1 at 10 + 6 + 4.5 = 20.5. The number of bands is also
// allowed as index; rebuild() uses it to find the lower end of the canvas.
double TFrmReportDesign::bandTop(int band) const
{
    double y = 0;
    for (int i = 0; i < band; ++i)
        y += kCaption + m_report.pages.first().bands.at(i).height + kGap;
    return y + kCaption;
}

void TFrmReportDesign::rebuild()
{
    m_rebuilding = true;
    // Deletes the items, so no pointer to one may be kept across a rebuild.
    scene->clear();
    const PrintPage& p = page();
    // Keeps the bands at least 10 mm wide even if the margins take up the whole page.
    const double width = qMax(10.0, p.width - p.marginLeft - p.marginRight);
    for (int i = 0; i < p.bands.size(); ++i) {
        const PrintBand& b = p.bands.at(i);
        const double top = bandTop(i);
        auto* cap = scene->addSimpleText(bandCaption(b.kind) + (b.dataset.isEmpty() ? QString() : QStringLiteral("：") + b.dataset));
        QFont f = cap->font();
        // A size of 30 scaled by 0.1 gives letters of about 3 mm, which fit the 4.5 mm strip above
        // the band.
        f.setPixelSize(30);
        cap->setFont(f);
        cap->setScale(0.1);
        cap->setPos(0, top - kCaption + 0.5);
        auto* item = new DesignBandItem(this, i, width, b.height);
        item->setPos(0, top);
        scene->addItem(item);
        for (int j = 0; j < b.objects.size(); ++j) {
            auto* o = new DesignObjectItem(this, i, j, b.objects.at(j), m_report.fontFamily);
            // As a child of the band, the object joins the scene with it and takes its position
            // from the band's upper left corner, as the report stores it.
            o->setParentItem(item);
        }
    }
    // Leaves a border of 2 mm on each side of the content.
    scene->setSceneRect(-2, -2, width + 4, bandTop(int(p.bands.size())) + 4);
    // A paper missing from kPapers, such as PaperKind::Custom, gives -1 and leaves the box with
    // nothing chosen.
    const int paperIndex = cbPaper->findData(int(p.paper));
    cbPaper->setCurrentIndex(paperIndex);
    // Setting the text moves the cursor to its end, so equal text is left alone.
    if (edtPrinter->text() != m_report.printer)
        edtPrinter->setText(m_report.printer);
    m_rebuilding = false;
    showProperties();
    refreshPreview();
}

void TFrmReportDesign::refreshPreview()
{
    // A half-typed expression must not bring up a message on every change: the reason
    // shows above the preview instead.
    try {
        pvLive->setDocument(layoutReport(m_report, m_data, qtMeasurer()));
        lblPreviewError->clear();
        lblPreviewError->hide();
    } catch (const Error& e) {
        // The old pages are removed so that they do not stand beside the message as if they
        // belonged to the present report.
        pvLive->clear();
        lblPreviewError->setText(e.text());
        lblPreviewError->show();
    }
}

void TFrmReportDesign::showProperties()
{
    // Filling the widgets fires signals such as toggled, which lead to applyProperties. Without
    // this flag, a panel filled only halfway would be written into the report.
    m_showing = true;
    const bool hasBand = m_band >= 0 && m_band < page().bands.size();
    const bool hasObject = hasBand && m_object >= 0;
    for (QWidget* w : std::initializer_list<QWidget*>{cbBandKind, spBandHeight, cbDataset, cbCurrentRow, edtGroupBy, cbBandStretch})
        w->setEnabled(hasBand);
    for (QWidget* w : std::initializer_list<QWidget*>{edtText, spX, spY, spW, spH, cbFont, spFontSize, cbBold, cbAlign, cbWrap,
                                                      cbStretch, edtFormat, cbSymbology})
        w->setEnabled(hasObject);
    if (hasBand) {
        const PrintBand& b = page().bands.at(m_band);
        cbBandKind->setCurrentIndex(cbBandKind->findData(int(b.kind)));
        spBandHeight->setValue(b.height);
        cbDataset->setCurrentText(b.dataset);
        cbCurrentRow->setChecked(b.currentRowOnly);
        edtGroupBy->setText(b.groupBy);
        cbBandStretch->setChecked(b.stretch);
    }
    if (hasObject) {
        const PrintObject& o = page().bands.at(m_band).objects.at(m_object);
        edtText->setText(o.text);
        spX->setValue(o.x);
        spY->setValue(o.y);
        spW->setValue(o.w);
        spH->setValue(o.h);
        cbFont->setCurrentFont(QFont(o.fontFamily.isEmpty() ? m_report.fontFamily : o.fontFamily));
        // The box may settle on another family than the one asked for. What it really shows is
        // remembered, so that applyProperties can tell a choice by the user from a substitute.
        m_shownFamily = cbFont->currentFont().family();
        spFontSize->setValue(o.fontSize);
        cbBold->setChecked(o.bold);
        cbAlign->setCurrentIndex(int(o.align));
        cbWrap->setChecked(o.wrap);
        cbStretch->setChecked(o.stretch);
        edtFormat->setText(o.format);
        // An empty symbology shows as code128, and a text not in the list shows the first entry.
        const int s = cbSymbology->findText(o.symbology.isEmpty() ? QStringLiteral("code128") : o.symbology);
        cbSymbology->setCurrentIndex(qMax(0, s));
    }
    m_showing = false;
}

// Writes the whole panel back, not just the widget that sent the signal, and leaves it to change()
// to find out whether anything differs.
void TFrmReportDesign::applyProperties()
{
    // Ignores signals caused by the form filling its own widgets, and those that come while no
    // band is selected.
    if (m_showing || m_rebuilding || m_band < 0 || m_band >= page().bands.size())
        return;
    const int band = m_band, object = m_object;
    change([&] {
        PrintBand& b = page().bands[band];
        b.kind = BandKind(cbBandKind->currentData().toInt());
        b.height = spBandHeight->value();
        b.dataset = cbDataset->currentText().trimmed();
        b.currentRowOnly = cbCurrentRow->isChecked();
        b.groupBy = edtGroupBy->text().trimmed();
        b.stretch = cbBandStretch->isChecked();
        if (object >= 0 && object < b.objects.size()) {
            PrintObject& o = b.objects[object];
            o.text = edtText->text();
            o.x = spX->value();
            o.y = spY->value();
            o.w = spW->value();
            o.h = spH->value();
            // Only a font the user picked changes the object: the list may show a stand-in
            // for a font this machine lacks. The report's own font stays implicit.
            const QString family = cbFont->currentFont().family();
            if (family != m_shownFamily)
                o.fontFamily = family == m_report.fontFamily ? QString() : family;
            o.fontSize = spFontSize->value();
            o.bold = cbBold->isChecked();
            o.align = HAlign(cbAlign->currentIndex());
            o.wrap = cbWrap->isChecked();
            o.stretch = cbStretch->isChecked();
            o.format = edtFormat->text().trimmed();
            // The box has an entry chosen for every kind of object, so without this test a text or
            // a line would be given a symbology too.
            if (o.kind == ObjectKind::Barcode)
                o.symbology = cbSymbology->currentText();
        }
    });
}

void TFrmReportDesign::fillFields()
{
    tvFields->clear();
    for (const auto& [name, ds] : m_data.datasets) {
        auto* top = new QTreeWidgetItem(tvFields, {name});
        for (const QString& f : ds->fieldNames()) {
            auto* item = new QTreeWidgetItem(top, {f});
            // The child row carries its dataset's name for the double click. Variable rows below
            // get none, and insertField takes the empty name as the sign for a variable.
            item->setData(0, Qt::UserRole, name);
        }
    }
    auto* vars = new QTreeWidgetItem(tvFields, {QStringLiteral("变量")});
    QStringList names = m_data.variables.keys();
    // These three are offered in addition to the variables that come with the data.
    names << QStringLiteral("PAGE") << QStringLiteral("PAGES") << QStringLiteral("NOW");
    names.sort();
    for (const QString& n : names)
        new QTreeWidgetItem(vars, {n});
    tvFields->expandAll();
}

void TFrmReportDesign::btnSaveClick()
{
    guarded([&] {
        saveTemplateFile(m_path, m_report);
        // Cleared only after the file was written; if saving throws, the flag stays set and
        // closing the form still asks.
        m_modified = false;
    });
}

void TFrmReportDesign::btnPreviewClick()
{
    // Prints the report as it stands in memory, saved or not. A layout error is handled by
    // guarded() here, not by the label above the live preview.
    guarded([&] { previewThroughServices(this, layoutReport(m_report, m_data, qtMeasurer())); });
}

void TFrmReportDesign::btnImageClick()
{
    const QString file = askFile(Prompter::FileMode::Open, QString(), QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp)"),
                                 QStringLiteral("选择图片"));
    if (file.isEmpty())
        return;
    QFile f(file);
    // A file of exactly 2 * 1024 * 1024 bytes still passes. A file that cannot be opened and one
    // that is too large get the same message.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxImage) {
        showWarning(QStringLiteral("图片不能读取或超过2MB：%1").arg(file));
        return;
    }
    const QByteArray bytes = f.readAll();
    const int object = addObject(ObjectKind::Image);
    // Read after addObject, which may have created or chosen the band. The bytes go in as a second
    // undo step: one undo empties the picture and the next removes the object.
    const int band = m_band;
    change([&] { page().bands[band].objects[object].image = bytes; });
}

// Besides the close button, the Escape key and the window's own close button come here through
// QDialog, so the question about unsaved changes covers them as well.
void TFrmReportDesign::reject()
{
    if (m_modified && askConfirm(QStringLiteral("打印格式已修改，是否保存？")))
        btnSaveClick();
    TFrmBase::reject();
}

} // namespace core
