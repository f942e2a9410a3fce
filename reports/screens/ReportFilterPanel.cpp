/*
 * Lays out one labelled control per filter row and later reads them back into a condition. build()
 * picks the control type from the row's DataType, and where() recognises that type again by
 * casting, so the two must change together. m_filters and m_controls run in parallel: index i in
 * both means the same filter. BuildFilterWhere gets one input per filter, including those left
 * blank.
 */
#include "reports/screens/ReportFilterPanel.h"

#include "core/logic/Errors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace reports {

ReportFilterPanel::ReportFilterPanel(QWidget* host) : m_host(host) {}

void ReportFilterPanel::build(core::Db& db, const QList<ReportFilterDef>& filters)
{
    // The old widgets are deleted before their lists are cleared, so a second build() leaves
    // nothing of the previous report on the host.
    qDeleteAll(m_controls);
    m_controls.clear();
    qDeleteAll(m_labels);
    m_labels.clear();
    m_filters = filters;
    int k = 0;
    int bottom = 0;
    for (const ReportFilterDef& f : m_filters) {
        auto* label = new QLabel(f.FieldTitle, m_host);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->adjustSize();
        // The label's right edge lands on 60: a width of 45 puts it at x = 15. Rows are 28 apart,
        // so row 2 has its label at y = 91 and its control at y = 86.
        label->move(60 - label->width(), 35 + 28 * k);
        QWidget* control = nullptr;
        switch (f.DataType) {
        case ReportFilterDef::Number: {
            auto* e = new QLineEdit(m_host);
            e->setValidator(new QDoubleValidator(e));
            control = e;
            break;
        }
        case ReportFilterDef::Date: {
            auto* e = new QLineEdit(m_host);
            e->setInputMask(QStringLiteral("9999-99-99;_"));
            control = e;
            break;
        }
        case ReportFilterDef::Lookup: {
            auto* c = new QComboBox(m_host);
            // The leading blank item carries a null value, which lets the user leave the lookup
            // unset.
            c->addItem(QString(), QVariant());
            for (const auto& [key, shown] : filterSourceItems(db, f))
                c->addItem(shown, key);
            control = c;
            break;
        }
        case ReportFilterDef::Choice: {
            auto* c = new QComboBox(m_host);
            c->setEditable(true);
            // Each text is listed once, and the box then starts with no item chosen and an empty
            // edit field, so no value is preset.
            for (const auto& item : filterSourceItems(db, f))
                if (c->findText(item.second) < 0)
                    c->addItem(item.second);
            c->setCurrentIndex(-1);
            c->setEditText(QString());
            control = c;
            break;
        }
        case ReportFilterDef::Check:
            control = new QCheckBox(m_host);
            break;
        default:
            control = new QLineEdit(m_host);
            break;
        }
        control->setObjectName(QStringLiteral("filter%1").arg(k));
        control->setToolTip(f.FieldName);
        control->setGeometry(70, 30 + 28 * k, f.iWidth > 0 ? f.iWidth : 120, 24);
        label->show();
        control->show();
        m_controls.append(control);
        m_labels.append(label);
        bottom = 30 + 28 * k + 24;
        ++k;
    }
    // Makes room for the last row plus a margin of 5: three rows end at 30 + 56 + 24 = 110, giving
    // 115. Without filters it is just 5.
    m_host->setMinimumHeight(bottom + 5);
}

FilterWhere ReportFilterPanel::where() const
{
    QList<FilterInput> inputs;
    for (int i = 0; i < m_filters.size(); ++i) {
        QWidget* w = m_controls.value(i);
        FilterInput in;
        in.def = m_filters.at(i);
        if (auto* c = qobject_cast<QCheckBox*>(w)) {
            in.value = c->isChecked();
            in.shown = c->isChecked() ? QStringLiteral("是") : QStringLiteral("否");
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // Editability tells the two box kinds apart: a choice box yields the text as typed, a
            // lookup yields the key behind the chosen item.
            if (c->isEditable()) {
                in.value = c->currentText();
            } else {
                in.value = c->currentData();
            }
            in.shown = c->currentText();
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (in.def.DataType == ReportFilterDef::Date) {
                // An untouched mask reads as "--", so nothing is left once the dashes are removed
                // and the value stays null. Anything else that isn't a real date, such as
                // 2024-02-30 or a half-typed one, throws and no condition is built.
                const QDate d = QDate::fromString(e->text(), QStringLiteral("yyyy-MM-dd"));
                if (d.isValid())
                    in.value = d;
                else if (e->text().remove(QLatin1Char('-')).trimmed().size() > 0)
                    throw core::UserError(in.def.FieldTitle + QStringLiteral("不是有效的日期"));
            } else {
                in.value = e->text();
            }
            in.shown = e->text();
        }
        inputs.append(in);
    }
    return BuildFilterWhere(inputs);
}

} // namespace reports
