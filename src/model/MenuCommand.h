#pragma once

#include <array>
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

}  // namespace velmora
