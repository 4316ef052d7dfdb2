#pragma once

#include <QWidget>

#include <functional>

namespace velmora {

struct AppContext;
struct CategoryDescriptor;
class PageBase;

// Builds the page of one category for the main window's page container.
using CategoryPageFactory = std::function<PageBase*(AppContext&, const CategoryDescriptor&, QWidget* parent)>;

// The program's category page (a bare page base while none is built).
PageBase* makeCategoryPage(AppContext& ctx, const CategoryDescriptor& d, QWidget* parent);

}  // namespace velmora
