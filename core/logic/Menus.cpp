/*
 * Builds the menu, navigation bar, toolbar and report bar as plain values from rows of B_Model and
 * S_Rep. The readers query first, then walk the rows in query order, so the ORDER BY clauses
 * decide both what is shown first and, for the main menu, what nests under what. readMenus fills
 * the menu tree and the navigation sections in the same pass, and a row may land in either, both
 * or neither. readReportNav yields the groups to draw and, apart from them, the definitions
 * findReport searches by iTag.
 */
#include "core/logic/Menus.h"

#include <QSet>

namespace core {

namespace {

// Blanks around the number are dropped, so " 12 " gives 12; an empty or non-numeric id gives -1,
// and the query still gets a number to bind.
qint64 operatorKey(const QString& uid)
{
    bool ok = false;
    const qint64 key = uid.trimmed().toLongLong(&ok);
    return ok ? key : -1;
}

// NULL reads as 0, so a row without iParentNode counts as a top entry, just like one that stores
// 0.
int intOf(const Row& r, const QString& field)
{
    return r.isNull(field) ? 0 : static_cast<int>(r.integer(field));
}

// Depth-first, in the order built so far: the first item carrying that node.
MenuNode* findNode(QList<MenuNode>& items, int node)
{
    // An item is tested before its children, and the whole branch before the next sibling. The
    // pointer returned leads into the list itself, so use it before anything is appended to that
    // list.
    for (MenuNode& item : items) {
        if (item.node == node)
            return &item;
        if (MenuNode* below = findNode(item.children, node))
            return below;
    }
    return nullptr;
}

// As with findNode, the pointer holds only until the list grows.
NavSection* findSection(QList<NavSection>& sections, int node)
{
    for (NavSection& s : sections)
        if (s.node == node)
            return &s;
    return nullptr;
}

} // namespace

MenuLayout readMenus(Db& db, const QString& U_ID, int iType)
{
    const Rows rows = db.query(
        QStringLiteral("SELECT m.iNode, m.iParentNode, m.BMName, m.Tag, m.isMenuShow, m.isNav, m.TImgIndex "
                       "FROM B_Model m JOIN B_UMRight r ON r.BID = m.BID "
                       "WHERE r.U_ID = :uid AND (m.isMenuShow = 1 OR m.iTitle = 1 OR m.isRight = 0) "
                       "AND m.iType = :type ORDER BY m.ShowOrder, m.iNode, m.iParentNode"),
        {{QStringLiteral(":uid"), operatorKey(U_ID)}, {QStringLiteral(":type"), iType}});

    // Collected before the main pass, because a top row is judged before the rows below it have
    // been reached.
    QSet<int> parents;
    for (const Row& r : rows)
        parents.insert(intOf(r, QStringLiteral("iParentNode")));

    MenuLayout out;
    out.rows = rows.size();
    // The current section is known by the node it was made for; it carries on from row to
    // row until a menu entry names another (or none).
    std::optional<int> current;
    for (const Row& r : rows) {
        const int node = intOf(r, QStringLiteral("iNode"));
        const int parent = intOf(r, QStringLiteral("iParentNode"));
        // With node 5 at the top and no row naming 5 as its parent, the row is dropped here. The
        // skip stands before both steps below, so such a row makes no navigation section either
        // and leaves `current` unchanged.
        if (parent == 0 && !parents.contains(node))
            continue;
        const QString caption = r.text(QStringLiteral("BMName"));
        const bool hasTag = !r.isNull(QStringLiteral("Tag"));
        const int tag = hasTag ? intOf(r, QStringLiteral("Tag")) : 0;

        if (r.flag(QStringLiteral("isMenuShow"))) {
            // The menu raises a negative tag to 0, while the navigation item below keeps the
            // stored value: a Tag of -3 becomes 0 here and stays -3 there.
            const MenuNode item{node, caption, hasTag, qMax(0, tag), {}};
            // Only entries already placed can be found, so a parent has to sort before its
            // children; a row whose parent is not in the tree yet becomes a top entry.
            if (MenuNode* under = findNode(out.menu, parent))
                under->children.append(item);
            else
                out.menu.append(item);
            // Each menu entry settles the section anew: its parent's if that node has one,
            // otherwise none. Rows that are not in the menu skip this and stay in the section of
            // the rows before them.
            current.reset();
            if (findSection(out.nav, parent))
                current = parent;
        }
        if (r.flag(QStringLiteral("isNav"))) {
            // With no current section the row becomes a heading itself. For example, menu row 10
            // (parent 0) opens section 10; menu row 11 (parent 10) then finds that section and
            // becomes an item in it.
            if (!current) {
                out.nav.append(NavSection{node, caption, {}});
                current = node;
            } else {
                // The lookup cannot come back null: `current` is only ever set to a node whose
                // section is already in out.nav, and sections are never removed.
                findSection(out.nav, *current)->items.append(
                    NavItem{caption, hasTag, tag, intOf(r, QStringLiteral("TImgIndex"))});
            }
        }
    }
    return out;
}

QList<ToolButtonSpec> readToolbar(Db& db, int iType)
{
    const Rows rows = db.query(
        QStringLiteral("SELECT BMName, Tag, TImgIndex, tWidth, tLayout FROM B_Model "
                       "WHERE isToolBar = 1 AND iType = :type ORDER BY iNode"),
        {{QStringLiteral(":type"), iType}});
    QList<ToolButtonSpec> out;
    for (const Row& r : rows) {
        ToolButtonSpec b;
        b.caption = r.text(QStringLiteral("BMName"));
        b.tag = intOf(r, QStringLiteral("Tag"));
        b.imageIndex = intOf(r, QStringLiteral("TImgIndex"));
        const int width = intOf(r, QStringLiteral("tWidth"));
        // A missing, zero or negative width falls back to 80, the default of ToolButtonSpec.
        b.width = width < 1 ? 80 : width;
        b.rightAligned = intOf(r, QStringLiteral("tLayout")) == 1;
        out.append(b);
    }
    return out;
}

ReportNav readReportNav(Db& db, int edition)
{
    // The edition picks a column; the name is checked against the catalog before use.
    const QString ver = db.checkedColumn(QStringLiteral("S_Rep"), QStringLiteral("iVer%1").arg(edition));
    ReportNav out;
    // Groups in the order their first report was defined, the same on every engine.
    const Rows groups = db.query(
        QStringLiteral("SELECT iClass, MIN(Aut_ID) AS firstId FROM S_Rep WHERE isShow = 1 AND %1 = 1 "
                       "GROUP BY iClass ORDER BY firstId")
            .arg(ver));
    // Runs on across the groups instead of restarting: if the first group has three items they get
    // 1 to 3, and the next group begins at 4.
    int picture = 0;
    for (const Row& g : groups) {
        ReportSection section;
        section.caption = g.text(QStringLiteral("iClass"));
        // In SQL `iClass = NULL` matches no row, so the group without a class needs its own IS
        // NULL query.
        const Rows items = g.isNull(QStringLiteral("iClass"))
            ? db.query(QStringLiteral("SELECT RName, iTag FROM S_Rep WHERE iClass IS NULL AND isShow = 1 "
                                      "ORDER BY Aut_ID"))
            : db.query(QStringLiteral("SELECT RName, iTag FROM S_Rep WHERE iClass = :cls AND isShow = 1 "
                                      "ORDER BY Aut_ID"),
                       {{QStringLiteral(":cls"), section.caption}});
        for (const Row& r : items)
            section.items.append(ReportItem{r.text(QStringLiteral("RName")), r.text(QStringLiteral("iTag")), ++picture});
        out.sections.append(section);
    }
    // Unlike the item queries above, this one filters by the edition's column again.
    const Rows reports = db.query(
        QStringLiteral("SELECT iTag, FrmName, RName, RID, SQL0, sDate, sWhere, sOrder, isProce FROM S_Rep "
                       "WHERE isShow = 1 AND %1 = 1 ORDER BY Aut_ID")
            .arg(ver));
    for (const Row& r : reports) {
        ReportDefinition d;
        d.iTag = r.text(QStringLiteral("iTag"));
        d.FrmName = r.text(QStringLiteral("FrmName"));
        d.RName = r.text(QStringLiteral("RName"));
        d.RID = r.text(QStringLiteral("RID"));
        d.SQL0 = r.text(QStringLiteral("SQL0"));
        d.sDate = r.text(QStringLiteral("sDate"));
        d.sWhere = r.text(QStringLiteral("sWhere"));
        d.sOrder = r.text(QStringLiteral("sOrder"));
        d.isProce = r.flag(QStringLiteral("isProce"));
        out.reports.append(d);
    }
    return out;
}

// Tags are compared as exact text, so "7" and "07" are different reports. The loop has to go on
// after a match, since only the full pass shows that the tag is unique.
std::optional<ReportDefinition> findReport(const QList<ReportDefinition>& reports, const QString& iTag)
{
    std::optional<ReportDefinition> found;
    for (const ReportDefinition& d : reports) {
        if (d.iTag != iTag)
            continue;
        if (found)
            return std::nullopt;
        found = d;
    }
    return found;
}

} // namespace core
