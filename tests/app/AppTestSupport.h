#pragma once

#include "app/MainWindow.h"
#include "pages/PageBase.h"
#include "app/PageContainer.h"
#include "model/Category.h"
#include "support/TestEnv.h"

#include <QMenu>
#include <QStringList>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// Readable texts in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace velmora::test {

// A category page that records what reaches its entries.
class SpyPage : public PageBase {
public:
    using PageBase::PageBase;
    void entry0(const QVariant& v) override { selections.push_back(v.toInt()); }
    void pageCommand(int command) override { commands.push_back(command); }
    void startupResult(int result) override { results.push_back(result); }
    void raise(int number, const QVariant& value = {}) { raisePageEvent(number, value); }

    std::vector<int> selections;
    std::vector<int> commands;
    std::vector<int> results;
};

// A main window on the test environment; with `spies` its six category pages
// are SpyPages, otherwise the program's own.
struct Shell {
    explicit Shell(bool withDatabase = true, bool spies = true) : env(withDatabase) {
        CategoryPageFactory factory = makeCategoryPage;
        if (spies) {
            factory = [this](AppContext&, const CategoryDescriptor& d, QWidget* parent) {
                auto* page = new SpyPage(d.table, d.tabCaption, parent);
                spyPages.push_back(page);
                return page;
            };
        }
        window = std::make_unique<MainWindow>(env.ctx, factory);
        window->setMenuRunner([this](QMenu& menu, const QPoint&) {
            shownMenus.push_back(&menu);
            return menuAnswer;
        });
    }

    SpyPage* spy(Category c) const { return static_cast<SpyPage*>(window->categoryPage(c)); }
    QString settings(const QString& text) {
        env.writeFile(QStringLiteral("Settings.ini"), text);
        return text;
    }
    QStringList settingsLines() const {
        return env.readFile(QStringLiteral("Settings.ini")).split(QStringLiteral("\n"), Qt::SkipEmptyParts)
            .replaceInStrings(QStringLiteral("\r"), QString());
    }
    // The start-up actions, the page visit, the status delay and the
    // Settings page's reload.
    void start() {
        window->runStartupActions();
        env.clock.advance(1100);
    }

    TestEnv env;
    std::vector<SpyPage*> spyPages;
    std::vector<QMenu*> shownMenus;
    int menuAnswer = -1;
    std::unique_ptr<MainWindow> window;
};

}  // namespace velmora::test

namespace velmora::test {

// Scripted boxes that run `onBox` each time a box is shown, before it is
// answered: another program releasing its lock while the user reads the box.
class BoxesWithAction : public MessageBoxes {
public:
    BoxesWithAction(ScriptedMessageBoxes& inner, std::function<void()> onBox)
        : inner_(inner), onBox_(std::move(onBox)) {}
    BoxAnswer show(const BoxRequest& r) override {
        if (onBox_) onBox_();
        return inner_.show(r);
    }
    using MessageBoxes::show;

private:
    ScriptedMessageBoxes& inner_;
    std::function<void()> onBox_;
};

}  // namespace velmora::test
