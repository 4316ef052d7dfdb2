/*
 * Links the tab pages to their owner: page events leave through one signal, while entries go in to
 * the page last picked by selectPage().
 */
#include "app/PageContainer.h"

#include "platform/Widgets.h"

namespace velmora {

PageContainer::PageContainer(QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("PageContainer"));
    setGeometry(0, 0, 883, 550);
    setFont(uiFont(8));
}

void PageContainer::addPage(PageBase* page) {
    // Page and tab are appended together, so one index serves both pages_ and the tab bar.
    pages_.push_back(page);
    addTab(page, page->tabCaption());
    // databaseFolder_ is looked up at each call, so the source may be set after pages are added;
    // until then they get an empty string.
    page->setDatabaseFolderSource([this] { return databaseFolder_ ? databaseFolder_() : QString(); });
    connect(page, &PageBase::pageEvent, this, [this](int number, const QVariant& value) {
        if (number >= 0 && number < kPageEvents)
            emit pageEvent(number, value);
    });
}

PageBase* PageContainer::page(int index) const {
    return index >= 0 && index < pageCount() ? pages_[std::size_t(index)] : nullptr;
}

void PageContainer::selectPage(int index) {
    // Cleared first: with 7 pages, index -1 or 7 leaves no current page, and sendToPages() then
    // drops entries.
    current_ = -1;
    if (index < 0 || index >= pageCount())
        return;
    setCurrentIndex(index);
    current_ = index;
    pages_[std::size_t(index)]->entry0(index);
}

void PageContainer::sendToPages(int entry, const QVariant& value) {
    PageBase* target = currentPage();
    if (!target)
        return;
    switch (entry) {
    case SelectEntry: target->entry0(value); break;
    case PageCommandEntry:
        // Anything but an exact MenuChoice goes through toInt(), which yields 0 when it cannot
        // convert.
        if (value.metaType() == QMetaType::fromType<MenuChoice>())
            target->menuChoice(value.value<MenuChoice>());
        else
            target->pageCommand(value.toInt());
        break;
    case StartupResultEntry: target->startupResult(value.toInt()); break;
    default: break;
    }
}

void PageContainer::setDatabaseFolderSource(std::function<QString()> source) {
    databaseFolder_ = std::move(source);
}

}  // namespace velmora
