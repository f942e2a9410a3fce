#include "frontdesk/screens/UBasePosBillYWY.h"

#include "core/logic/Guard.h"
#include "frontdesk/logic/LinePickers.h"
#include "frontdesk/screens/PickerKit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace frontdesk {

TFrmBasePosBillYWY::TFrmBasePosBillYWY(core::Db& db, core::ProgramKind program, QWidget* parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBasePosBillYWY"));
    setWindowTitle(QStringLiteral("责任人"));
    resize(900, 600);

    m_panel = pickerPanel(QStringLiteral("pnlEmployee"), QSize(100, 60), program,
                          program != core::ProgramKind::Quillet, this);
    auto* ok = pickerKey(QStringLiteral("确定"), QStringLiteral("sbtOK"), this);
    auto* exit = pickerKey(QStringLiteral("退出"), QStringLiteral("sbtExit"), this);
    connect(ok, &QPushButton::clicked, this, &TFrmBasePosBillYWY::sbtOKClick);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_panel, &TButtonPanel::clicked, this, [this](const QVariant& value, const QString& caption) {
        m_key = value.toList().value(0).toLongLong();
        m_name = value.toList().value(1).toString();
        m_caption = caption;
        m_confirmed = true;
        accept();
    });

    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(ok);
    top->addWidget(exit);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("edtSearch"));
    m_search->setReadOnly(true);
    auto* erase = pickerKey(QStringLiteral("←"), QStringLiteral("sbtErase"), this);
    connect(erase, &QPushButton::clicked, this, &TFrmBasePosBillYWY::sbtEraseClick);
    connect(m_search, &QLineEdit::textChanged, this, &TFrmBasePosBillYWY::showEmployees);

    auto* pad = new QGridLayout;
    pad->addWidget(m_search, 0, 0, 1, 2);
    pad->addWidget(erase, 0, 2);
    const QStringList keys{QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("4"),
                           QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("2"),
                           QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("00"), QStringLiteral(".")};
    for (int i = 0; i < keys.size(); ++i) {
        const QString& k = keys[i];
        const QString name = k == QStringLiteral(".") ? QStringLiteral("btnKeyDot") : QStringLiteral("btnKey") + k;
        auto* b = pickerKey(k, name, this);
        connect(b, &QPushButton::clicked, this, [this, k] { keyClick(k); });
        pad->addWidget(b, 1 + i / 3, i % 3);
    }
    auto* right = new QVBoxLayout;
    right->addLayout(pad);
    right->addStretch();

    auto* body = new QHBoxLayout;
    body->addWidget(m_panel, 1);
    body->addLayout(right);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addLayout(body, 1);

    colourPickerKeys(this);
    showEmployees();
}

void TFrmBasePosBillYWY::showEmployees()
{
    core::guarded([&] {
        QList<TButtonPanel::Item> items;
        for (const core::Row& e : loadSalespeople(m_db, m_search->text()))
            items.append({salespersonCaption(e),
                          QVariantList{e.integer(QStringLiteral("Aut_ID")), e.text(QStringLiteral("E_Name"))}});
        m_panel->setItems(items);
    });
}

void TFrmBasePosBillYWY::keyClick(const QString& keyText)
{
    m_search->setText(m_search->text() + keyText);
    m_search->setCursorPosition(int(m_search->text().size()));
}

void TFrmBasePosBillYWY::sbtEraseClick()
{
    m_search->setText(eraseLastCharacter(m_search->text()));
    m_search->setCursorPosition(int(m_search->text().size()));
}

void TFrmBasePosBillYWY::sbtOKClick()
{
    m_confirmed = true;
    m_key = kClearSalesperson;
    m_name.clear();
    m_caption.clear();
    accept();
}

void TFrmBasePosBillYWY::keyPressEvent(QKeyEvent* e)
{
    const QString t = e->text();
    if (t.size() == 1 && (t.at(0).isDigit() || t == QStringLiteral("."))) {
        keyClick(t);
        return;
    }
    if (e->key() == Qt::Key_Backspace) {
        sbtEraseClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace frontdesk
