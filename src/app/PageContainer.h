#pragma once

#include "pages/PageBase.h"

#include <QTabWidget>

#include <functional>
#include <vector>

namespace velmora {

// The main window's tab control with the seven pages. It keeps a current page
// of its own: only selectPage() changes it, a click on a tab only brings that
// tab to the front. Entries reach the current page alone.
class PageContainer : public QTabWidget {
    Q_OBJECT
public:
    enum Entry { SelectEntry = 0, PageCommandEntry = 1, StartupResultEntry = 2 };
    static constexpr int kPageEvents = 14;

    explicit PageContainer(QWidget* parent = nullptr);

    // Appends a tab for the page (which the container now owns) and wires its
    // exits and its value input 0.
    void addPage(PageBase* page);
    int pageCount() const { return int(pages_.size()); }
    PageBase* page(int index) const;

    // Brings the tab to the front and makes its page current; an index without
    // a page leaves the tab in front and clears the current page.
    void selectPage(int index);
    // Passes the value to that entry of the current page; none: nothing happens.
    // Entry 1 takes an index, or a MenuChoice with the row it was chosen on.
    void sendToPages(int entry, const QVariant& value);
    PageBase* currentPage() const { return page(current_); }
    int currentPageIndex() const { return current_; }

    // Value input 0 of every page.
    void setDatabaseFolderSource(std::function<QString()> source);

signals:
    // Page event n (0..13), raised by a page's exit n.
    void pageEvent(int number, const QVariant& value);

private:
    std::vector<PageBase*> pages_;
    int current_ = -1;
    std::function<QString()> databaseFolder_;
};

}  // namespace velmora
