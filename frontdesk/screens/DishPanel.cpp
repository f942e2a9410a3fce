/*
 * Fills the button panel with dish keys and turns a click back into the key it stands for. setKeys
 * stores the list, has the base panel build the buttons, then styles them by position, so m_keys
 * and the buttons must stay in the same order.
 */
#include "frontdesk/screens/DishPanel.h"

#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QPixmapCache>

namespace frontdesk {

namespace {

// Pictures stay decoded between rebuilds of the area; a changed file is read again.
QPixmap pictureOf(const PictureFolder::Picture& p)
{
    const QString key = p.path + QLatin1Char('|') + QString::number(p.changed);
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        pm.load(p.path);
        QPixmapCache::insert(key, pm);
    }
    return pm;
}

} // namespace

TDishPanel::TDishPanel(QWidget* parent) : TButtonPanel(parent)
{
    connect(this, &TButtonPanel::clicked, this, [this](const QVariant& value, const QString&) {
        // The item's value is its index in m_keys, and one outside the list is dropped.
        const int i = value.toInt();
        if (i >= 0 && i < m_keys.size())
            emit keyChosen(m_keys[i]);
    });
}

void TDishPanel::setKeys(const QList<DishKey>& keys, const PictureFolder& pictures)
{
    m_keys = keys;
    QList<Item> items;
    items.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i)
        items.append({keys[i].caption, i});
    setItems(items);
    // Must follow setItems, which makes the buttons that are styled below.
    const QList<TSkinButton*> shown = buttons();
    const QColor background = palette().color(QPalette::Window);
    for (int i = 0; i < shown.size(); ++i) {
        TSkinButton* b = shown[i];
        const DishKey& k = m_keys[i];
        b->setProperty("dishKind", int(k.kind));
        if (k.kind == DishKey::Kind::SoldOut) {
            QFont f = b->font();
            f.setStrikeOut(true);
            b->setFont(f);
            b->setColours(b->backColour(), background);
        }
        if (pictures.isEmpty())
            continue;
        const PictureFolder::Picture p = pictures.find(k.pictureKey);
        if (p.path.isEmpty())
            continue;
        const QPixmap pm = pictureOf(p);
        // A picture that cannot be decoded leaves the key with its caption alone.
        if (pm.isNull())
            continue;
        b->setIcon(QIcon(pm));
        const QSize size = buttonSize();
        // A 120 by 80 button gives the picture 112 by 40, which leaves the other half of the
        // height for the caption.
        b->setIconSize(QSize(size.width() - 8, size.height() / 2));
    }
}

TSkinButton* TDishPanel::keyButton(int index) const
{
    const QList<TSkinButton*> shown = buttons();
    return index >= 0 && index < shown.size() ? shown[index] : nullptr;
}

} // namespace frontdesk
