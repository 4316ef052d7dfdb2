/*
 * Decides at compile time, by whether the category page's header can be found, which class is
 * built; callers see only a PageBase pointer.
 */
#include "app/CategoryPages.h"

#include "pages/PageBase.h"
#include "model/Category.h"

#if __has_include("pages/CategoryPage.h")
#include "pages/CategoryPage.h"
#define VELMORA_HAVE_CATEGORY_PAGE 1
#endif

namespace velmora {

PageBase* makeCategoryPage(AppContext& ctx, const CategoryDescriptor& d, QWidget* parent) {
#ifdef VELMORA_HAVE_CATEGORY_PAGE
    return new CategoryPage(ctx, d, parent);
#else
    (void)ctx;
    return new PageBase(d.table, d.tabCaption, parent);
#endif
}

}  // namespace velmora
