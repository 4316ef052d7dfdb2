#pragma once

#include "GroupFormControls.h"

#include "database/StatementMask.h"
#include "forms/groups/FixedDefinitionBox.h"
#include "forms/groups/GroupEditForm.h"
#include "forms/groups/ParameterDefinitionBox.h"
#include "model/Category.h"
#include "platform/Widgets.h"
#include "support/StockRows.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace velmora::test {

// Group `id` as the file holds it now, as a page takes it from its row.
inline GroupSnapshot storedGroup(TestEnv& env, int id) {
    const auto rows = env.rows(QStringLiteral("SELECT Nam,Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10 "
                                              "FROM GS WHERE ID=%1").arg(id));
    EXPECT_EQ(rows.size(), 1) << id;
    GroupSnapshot group;
    group.id = QString::number(id);
    group.name = rows.value(0).value(0);
    for (int k = 1; k <= 10; ++k) group.definitions[k - 1] = rows.value(0).value(k);
    return group;
}

// A group editing form of one category on a fresh database, with helpers to
// arrange groups and parts and to read them back.
class GroupEditHarness : public GroupFormControls {
public:
    // Delays of a save, from the press: name query, member query, and the GS
    // update with the member move after the answer.
    static constexpr int kNameQueryAt = GroupEditSaving::kStepMs;
    static constexpr int kMemberQueryAt = kNameQueryAt + GroupEditSaving::kMemberStepMs;
    static constexpr int kUpdateAfterAnswer = 2 * GroupEditSaving::kStepMs;

    explicit GroupEditHarness(Category category, bool useDatabase = true) : d(descriptor(category)) {
        if (useDatabase) env.useDatabase();
        form = std::make_unique<GroupEditForm>(env.ctx, d);
        QObject::connect(form.get(), &GroupEditForm::groupUpdated, [this] { ++updates; });
        untouched = fieldColour(nameBox());
    }
    // The form goes before the environment that holds its clock.
    ~GroupEditHarness() override { form.reset(); }

    QWidget* formWidget() const override { return form.get(); }
    int firstTyped() const { return d.isValueVariant() ? 3 : 1; }

    void press() override { child<QPushButton>(QStringLiteral("ApplyButton"))->click(); }

    // A GS row; missing definitions are "-".
    void addGroup(int id, const QString& name, QStringList defs, const QString& category = {}) {
        insertGroup(env, id, name, category.isEmpty() ? d.table : category, std::move(defs));
    }
    void addPart(const QString& table, int id, const QString& ugr) {
        env.exec(fillText(QStringLiteral("INSERT INTO %1 VALUES (%2, %3, %4, 1, '-', 1,1,0,0,0,0,0,0,0,0)"),
                          {table, QString::number(id), sqlText(d.isValueVariant() ? QStringLiteral("-") : QStringLiteral("М%1").arg(id)),
                           sqlText(ugr)}));
    }
    void addPart(int id, const QString& ugr) { addPart(d.table, id, ugr); }

    // Opens the form on the stored group `id`, as the page does from its row.
    void open(int id) { form->open(storedGroup(env, id)); }

    // The stored row of GS `id`: Nam, UGR, Par1..Par10.
    QStringList gsRow(int id) {
        const auto rows = env.rows(
            QStringLiteral("SELECT Nam,UGR,Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10 FROM GS WHERE ID=%1")
                .arg(id));
        return rows.isEmpty() ? QStringList() : rows.front();
    }
    QString ugrOf(const QString& table, int id) {
        return env.scalar(QStringLiteral("SELECT UGR FROM %1 WHERE ID=%2").arg(table).arg(id));
    }
    QString ugrOf(int id) { return ugrOf(d.table, id); }

    const CategoryDescriptor& d;
    TestEnv env;
    std::unique_ptr<GroupEditForm> form;
    QColor untouched;
    int updates = 0;
};

}  // namespace velmora::test
