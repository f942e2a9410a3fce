// The dish area of the front desks' ordering screens: dish, sold-out, set-meal and special keys with their prices and pictures, on the touch kit's button panel.
#pragma once
#include "frontdesk/logic/PosBill.h"
#include "frontdesk/screens/TouchKit.h"

#include <QList>

namespace frontdesk {

// One panel serves Mesaro's ordering bill, Quillet's counter bill and the sold-out list:
// the sizes, colours and picture folder are the caller's. A sold-out key shows its caption
// struck out in the screen's background colour; a key whose row has a picture shows it
// above the caption.
class TDishPanel : public TButtonPanel
{
    Q_OBJECT
public:
    explicit TDishPanel(QWidget* parent = nullptr);

    // Frees the keys shown and builds one per entry, pictures looked up in `pictures`.
    void setKeys(const QList<DishKey>& keys, const PictureFolder& pictures = {});
    const QList<DishKey>& keys() const { return m_keys; }
    // The key of an entry (nullptr past the end).
    TSkinButton* keyButton(int index) const;

signals:
    void keyChosen(const frontdesk::DishKey& key);

private:
    QList<DishKey> m_keys;
};

} // namespace frontdesk
