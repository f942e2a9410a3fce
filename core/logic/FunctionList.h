// The one list of the back office's functions: the seeds of B_Model and the dispatcher's entries.
#pragma once
#include "core/logic/FunctionTable.h"

#include <span>

namespace core {

// The B_Model switches a function is seeded with, and whether the dispatcher opens it.
namespace FunctionFlag {
enum : unsigned {
    Menu = 1,           // isMenuShow
    ToolBar = 2,        // isToolBar
    Nav = 4,            // isNav
    Print = 8,          // isPrint: it has print templates
    Right = 16,         // isRight: it is granted in the rights editor
    Title = 32,         // iTitle: a heading of the menu tree, no function
    TemplateOnly = 64,  // listed only so its print templates have a function; opens nothing
};
}

struct FunctionDef
{
    int node;             // iNode: headings carry small numbers, a function's node is its tag
    int parent;           // iParentNode (0 at the top)
    int tag;              // Tag; 0 for a heading
    const char* screen;   // BModel: the screen class, or what a shell function starts or opens
    const char* caption;  // BMName
    unsigned flags;       // FunctionFlag
    OpenWay way;          // how the dispatcher shows it (functions it opens only)

    bool dispatched() const
    {
        return tag != 0 && !(flags & (FunctionFlag::Title | FunctionFlag::TemplateOnly));
    }
};

// In the order of the menu tree: a heading, then its functions. A new catalog numbers its
// B_Model rows (BID) in this order, and start-up scripts name functions by that number:
// moving an entry renumbers every one after it.
std::span<const FunctionDef> functionDefs();

} // namespace core
