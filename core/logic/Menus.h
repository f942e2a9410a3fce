// The main menu, navigation bar, toolbar and report bar as the function table and the reports hold them.
#pragma once
#include "core/logic/Db.h"

#include <QList>
#include <QString>
#include <optional>

namespace core {

// One entry of the main menu. An entry with children is a submenu; an entry with a click
// opens its tag through the dispatcher (a stored tag of 0 or less opens tag 0).
struct MenuNode
{
    int node = 0;             // iNode
    QString caption;
    bool clickable = false;   // the row has a Tag
    int tag = 0;
    QList<MenuNode> children;
};

struct NavItem
{
    QString caption;
    bool clickable = false;
    int tag = 0;
    int imageIndex = 0;
};

struct NavSection
{
    int node = 0;
    QString caption;
    QList<NavItem> items;
};

// What the operator's main menu and navigation bar show.
struct MenuLayout
{
    QList<MenuNode> menu;
    QList<NavSection> nav;
    int rows = 0;             // entries read (the progress bar's length)
};

// The operator's entries of this program (`iType`): every function the operator has a
// rights row for that is shown in the menu, is a heading or is outside rights control. The
// rights themselves are not tested here: a refused entry still shows and the dispatcher
// refuses it. A top entry without any child among these rows is left out, so no empty top
// menu appears.
MenuLayout readMenus(Db& db, const QString& U_ID, int iType = 0);

struct ToolButtonSpec
{
    QString caption;
    int tag = 0;
    int imageIndex = 0;
    int width = 80;
    bool rightAligned = false;
};

// The toolbar: the same for every operator; rights are tested when a button is used.
QList<ToolButtonSpec> readToolbar(Db& db, int iType = 0);

// One report of S_Rep as the report runner gets it.
struct ReportDefinition
{
    QString iTag;
    QString FrmName;
    QString RName;
    QString RID;
    QString SQL0;
    QString sDate;
    QString sWhere;
    QString sOrder;
    bool isProce = false;
};

struct ReportItem
{
    QString caption;
    QString iTag;
    int imageIndex = 0;
};

struct ReportSection
{
    QString caption;          // iClass
    QList<ReportItem> items;
};

// The report bar and the list of reports it may open. A group is shown when one of its
// reports belongs to the edition; its items are every shown report of the group, but only
// the edition's reports are in `reports`, so an item outside the edition opens nothing.
struct ReportNav
{
    QList<ReportSection> sections;
    QList<ReportDefinition> reports;
};
ReportNav readReportNav(Db& db, int edition);

// The report that a report number opens: the one definition with that number, or none when
// there is none or more than one.
std::optional<ReportDefinition> findReport(const QList<ReportDefinition>& reports, const QString& iTag);

} // namespace core
