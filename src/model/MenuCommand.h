#pragma once

#include <QMetaType>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace velmora {

// The two popup menus of a category page: the parts menu on a row of the
// parts list, the group menu on a row of the groups list.
enum class PageMenu { Parts, Group };

// The commands of those menus. The main window makes a menu's items in the
// order menuCommands() gives; a chosen item reaches the page as its index in
// that menu (the page's entry 1), and menuCommand() names it again.
enum class MenuCommand {
    TakePart, PutPart, EditPart, ZeroStock, ClearComment, DeletePart,  // the parts menu
    EditGroup, RemoveGroup,                                            // the group menu
};

// A menu's commands in the order of its items.
inline std::span<const MenuCommand> menuCommands(PageMenu menu) {
    static constexpr std::array kParts{MenuCommand::TakePart,  MenuCommand::PutPart,      MenuCommand::EditPart,
                                       MenuCommand::ZeroStock, MenuCommand::ClearComment, MenuCommand::DeletePart};
    static constexpr std::array kGroup{MenuCommand::EditGroup, MenuCommand::RemoveGroup};
    if (menu == PageMenu::Parts) return kParts;
    return kGroup;
}

// The command of item `index` of `menu`; none for an index without an item.
inline std::optional<MenuCommand> menuCommand(PageMenu menu, int index) {
    const std::span<const MenuCommand> commands = menuCommands(menu);
    if (index < 0 || std::size_t(index) >= commands.size()) return std::nullopt;
    return commands[std::size_t(index)];
}

// A row's menu as a page asks for it, the value of its menu request: the
// row's index and its cells as listed at that moment. What is chosen in that
// menu acts on these cells, whatever the list shows by the time the choice
// arrives (keys typed ahead may have asked for the next row's menu already).
struct RowMenuRequest {
    int row = -1;
    QStringList cells;
    // When the row was listed (SharedValues::nextMoment), 0 when unknown.
    std::uint64_t listedAt = 0;

    // The request as a page event's value. Read as a number (toInt()) it is
    // the row's index, as the value of a menu request has always been.
    QVariant toVariant() const;
};

// An item chosen in a row's menu on its way to the page (entry 1): the menu,
// the item's index in it, and the cells of the row the menu was opened for.
struct MenuChoice {
    PageMenu menu = PageMenu::Parts;
    int index = -1;
    QStringList rowCells;
    std::uint64_t listedAt = 0;  // as the request had it
};

inline QVariant RowMenuRequest::toVariant() const {
    static const bool readsAsRow =
        QMetaType::registerConverter<RowMenuRequest, int>([](const RowMenuRequest& r) { return r.row; });
    Q_UNUSED(readsAsRow);
    return QVariant::fromValue(*this);
}

}  // namespace velmora

Q_DECLARE_METATYPE(velmora::RowMenuRequest)
Q_DECLARE_METATYPE(velmora::MenuChoice)
