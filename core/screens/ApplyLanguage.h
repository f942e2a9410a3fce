// Screen captions from "language.cs", applied to a screen's named widgets or seeded from them.
#pragma once
#include "core/logic/Language.h"

#include <QString>

class QWidget;

namespace core {

// Applies (or, in initialisation mode, seeds) the captions of section `section` of
// "language.cs" to a screen; the section is the screen's objectName unless given. Named
// widgets and actions take part by their objectName:
//   QLabel, QAbstractButton (buttons, check boxes, radio buttons), QGroupBox (title),
//   the pages of a QTabWidget (their tab text, keyed by the page's name), QMenu (title)
//   and QAction (text);
//   a named QButtonGroup is a radio group: its buttons, in order, are items name0, name1,
//   ...; a group with the property "itemValues" (QStringList) is data-bound and also keeps
//   the stored value of item i under nameVi (written back into the property).
// Combo boxes are data, not captions, and are left alone, as are the buttons of a named
// radio group (the group carries them) and Qt's own parts (names starting "qt_").
void ApplyLanguage(QWidget* form, bool initMode, const QString& section = QString(),
                   const CaptionFile& file = CaptionFile());

// Ctrl+F1 of a back-office screen: the caption editor for the screen's section, then the
// captions applied again. The editor can change the stored values of data-bound radio
// groups, so it opens for administrators only (others get message 1113). True when the
// editor was shown.
bool CtrlF1Execute(QWidget* form, bool isAdmin, bool initMode, const QString& section = QString(),
                   const CaptionFile& file = CaptionFile());

} // namespace core
