#pragma once

#include "GroupFormControls.h"

#include "database/StatementMask.h"
#include "forms/groups/GroupCreateForm.h"
#include "model/Category.h"
#include "platform/Widgets.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::test {

// A group creation form of one category on a fresh database.
class GroupFormHarness : public GroupFormControls {
public:
    explicit GroupFormHarness(Category category, bool useDatabase = true)
        : category_(category) {
        if (useDatabase) env.useDatabase();
        form = std::make_unique<GroupCreateForm>(env.ctx, descriptor(category));
        untouched = fieldColour(nameBox());
    }
    // The form goes before the environment that holds its clock.
    ~GroupFormHarness() override { form.reset(); }

    QWidget* formWidget() const override { return form.get(); }

    void press() override { child<QPushButton>(QStringLiteral("AddButton"))->click(); }

    // Types the name, presses and runs the whole insertion, answering the
    // result box that names `outcome`.
    void create(const QString& name, const QString& outcome) {
        nameBox()->setText(name);
        env.boxes.expect(BoxAnswer::Ok, outcome);
        press();
        env.clock.runAll();
    }
    QString table() const { return descriptor(category_).table; }

    // The GS row of a group of this category: ID, Nam, Par1..Par10.
    QStringList gsRow(const QString& name) {
        const auto rows = env.rows(
            fillSql(QStringLiteral("SELECT ID,Nam,Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10 "
                                   "FROM GS WHERE Nam='%1' AND UGR='%2'"),
                    {name, table()}));
        EXPECT_EQ(rows.size(), 1) << name.toStdString();
        return rows.isEmpty() ? QStringList() : rows.front();
    }
    int gsCount() { return env.scalar(QStringLiteral("SELECT COUNT(*) FROM GS")).toInt(); }

    TestEnv env;
    std::unique_ptr<GroupCreateForm> form;
    QColor untouched;

private:
    Category category_;
};

}  // namespace velmora::test
