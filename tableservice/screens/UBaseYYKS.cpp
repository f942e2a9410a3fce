/*
 * Starts a business day after a rights check and a confirmation, showing its progress in a bar.
 * The work runs inside core::guarded on the GUI thread, and the screen closes only when it was
 * both confirmed and finished.
 */
#include "tableservice/screens/UBaseYYKS.h"

#include "core/logic/Guard.h"
#include "core/logic/Rights.h"
#include "core/screens/GolPub.h"
#include "core/screens/ShowMessage.h"
#include "tableservice/logic/KitchenFlow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace tableservice {

TFrmBaseYYKS::TFrmBaseYYKS(QWidget* parent) : core::TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseYYKS"));
    setWindowTitle(QStringLiteral("营业开市"));
    auto* text = new QLabel(QStringLiteral("说明：\n开市会首先对以前开的单据进行检查是否有未结账的单！\n"
                                           "接着会对必须初始化的数据进行初始化：\n例如：限量销售出品进行销售清零等..."),
                            this);
    text->setObjectName(QStringLiteral("lblNote"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbDay"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_start = new QPushButton(QStringLiteral("开市"), this);
    m_start->setObjectName(QStringLiteral("btnStart"));
    m_start->setAutoDefault(false);
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("btnClose"));
    m_close->setAutoDefault(false);
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(m_start);
    bar->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_progress);
    layout->addLayout(bar);
    connect(m_start, &QPushButton::clicked, this, [this] { startDay(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmBaseYYKS::startDay()
{
    // Declining returns normally from the handler, which guarded() alone can't tell from a
    // finished start; this flag separates the two.
    bool confirmed = false;
    const bool done = core::guarded([&] {
        core::CheckRight(2048, rightsMask(), true);
        // After a start that failed halfway, the next attempt begins with an empty bar.
        m_progress->setValue(0);
        if (!core::ShowMsg(1111, true))
            return;
        confirmed = true;
        startBusinessDay(core::golPub().db(), [this](int percent) {
            m_progress->setValue(percent);
            // The event loop is blocked while startBusinessDay runs, so without this call the bar
            // would not repaint until the end.
            QApplication::processEvents();
        });
    });
    if (!done || !confirmed)
        return;
    // The last reported percentage stays visible for half a second before the bar jumps to 100 and
    // the message appears.
    QThread::msleep(500);
    m_progress->setValue(100);
    core::ShowMsg(1115);
    accept();
}

} // namespace tableservice
