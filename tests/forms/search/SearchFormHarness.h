#pragma once

#include "forms/search/SearchForm.h"
#include "model/Category.h"
#include "platform/NumberBox.h"
#include "platform/Widgets.h"
#include "support/FormProbes.h"
#include "support/NamedChildren.h"
#include "support/StockRows.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::test {

// A part of the text of every category's box for a count without rows.
inline const QString kNothingMatches = QStringLiteral("удовлетворяющих условиям поиска не найдено");

// Whether the category is one of the value variant.
inline bool isValueVariant(Category c) { return c == Category::Resistors || c == Category::Capacitors; }

// A search form of one category on a fresh database, with the handed-off
// statements recorded.
class SearchFormHarness : public NamedChildren {
public:
    explicit SearchFormHarness(Category category, bool useDatabase = true) : d(descriptor(category)) {
        if (useDatabase) env.useDatabase();
        form = std::make_unique<SearchForm>(env.ctx, d);
        QObject::connect(form.get(), &SearchForm::searchQuery, [this](const QString& s) { handed << s; });
    }
    ~SearchFormHarness() { form.reset(); }

    QWidget* formWidget() const override { return form.get(); }
    QPushButton* button(const QString& name) const { return child<QPushButton>(name); }
    QRadioButton* radio(const QString& name) const { return child<QRadioButton>(name); }
    QComboBox* groupList() const { return child<QComboBox>(QStringLiteral("GroupList")); }
    QLineEdit* markingBox() const { return child<QLineEdit>(QStringLiteral("MarkingBox")); }
    QLineEdit* commentBox() const { return child<QLineEdit>(QStringLiteral("CommentBox")); }
    NumberBox* valueBox(int k) const { return child<NumberBox>(QStringLiteral("ValueBox%1").arg(k)); }
    QPushButton* conditionButton(int k) const { return button(QStringLiteral("ConditionButton%1").arg(k)); }
    QLabel* symbolLabel(int k) const { return child<QLabel>(QStringLiteral("SymbolLabel%1").arg(k)); }
    QLabel* unitLabel(int k) const { return child<QLabel>(QStringLiteral("UnitLabel%1").arg(k)); }
    QComboBox* unitList() const { return child<QComboBox>(QStringLiteral("NominalUnitList")); }
    bool shown(const QString& name) const {
        auto* w = child<QWidget>(name);
        return w && !w->isHidden();
    }
    const QString& status() const { return env.shared.mesO; }

    void open() { form->open(1); }
    // Opens the form and enters the panel of one criterion.
    void enter(const QString& radioName) {
        open();
        radio(radioName)->click();
        button(QStringLiteral("ChoiceFindButton"))->click();
    }
    // Enters the parameter panel and waits for the group list and the row reset.
    void enterParameters() {
        enter(QStringLiteral("ParametersRadio"));
        env.clock.advance(SearchForm::kGroupListDelayMs);
    }
    // Picks group `name` as the user does, and waits for its definitions.
    void chooseGroup(const QString& name, bool wait = true) {
        const int i = groupList()->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        groupList()->setCurrentIndex(i);
        emit groupList()->activated(i);
        if (wait) env.clock.advance(SearchForm::kDefinitionsDelayMs);
    }
    // Sets parameter k's comparison by pressing its button.
    void setCondition(int k, const QString& op) {
        for (int i = 0; i < 3 && conditionButton(k)->text() != op; ++i) conditionButton(k)->click();
        ASSERT_EQ(conditionButton(k)->text(), op);
    }
    void pressParameterFind() { button(QStringLiteral("ParameterFindButton"))->click(); }
    void pressTextFind() { button(QStringLiteral("TextFindButton"))->click(); }
    // Waits out the delay of a parameter or a text search.
    void waitParameterSearch() { env.clock.advance(SearchForm::kParameterSearchDelayMs); }
    void waitTextSearch() { env.clock.advance(SearchForm::kTextSearchDelayMs); }

    // GS row; definitions missing from `defs` are "-".
    void addGroup(int id, const QString& name, QStringList defs, const QString& category = {}) {
        insertGroup(env, id, name, category.isEmpty() ? d.table : category, std::move(defs));
    }
    // Part row; parameters missing from `pars` are 0.
    void addPart(int id, const QString& nam, const QString& ugr, const QString& comment, QStringList pars,
                 int val = 1) {
        insertPart(env, d.table, id, nam, ugr, val, comment, std::move(pars));
    }
    // IDs the last handed statement lists, in its order.
    QStringList handedIds() {
        EXPECT_FALSE(handed.isEmpty());
        if (handed.isEmpty()) return {};
        QStringList ids;
        for (const QStringList& row : env.rows(handed.back())) ids << row.back();
        return ids;
    }

    TestEnv env;
    const CategoryDescriptor& d;
    std::unique_ptr<SearchForm> form;
    QStringList handed;
};

}  // namespace velmora::test
