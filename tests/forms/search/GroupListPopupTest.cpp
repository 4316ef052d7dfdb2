// The group drop-down of every form that has one (adding and editing a part,
// searching), with a group name of the full length the Others category allows.
#include "forms/parts/PartAddForm.h"
#include "forms/parts/PartEditForm.h"
#include "forms/search/SearchForm.h"
#include "model/Category.h"
#include "support/StockRows.h"
#include "support/TestEnv.h"
#include "support/TextFit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velmora::test {
namespace {

const QString kLongName = QStringLiteral("Шумоподавляющие фильтры «ЖМЮ»⚡");

struct FormCase {
    const char* name;
    // Builds the form and opens it until its group list is filled.
    std::function<std::unique_ptr<QWidget>(TestEnv&, const CategoryDescriptor&)> openFilled;
};

const FormCase kForms[] = {
    {"part adding",
     [](TestEnv& env, const CategoryDescriptor& d) -> std::unique_ptr<QWidget> {
         auto form = std::make_unique<PartAddForm>(env.ctx, d);
         form->open(1);
         env.clock.advance(PartAddForm::kStepMs);
         return form;
     }},
    {"part editing",
     [](TestEnv& env, const CategoryDescriptor& d) -> std::unique_ptr<QWidget> {
         auto form = std::make_unique<PartEditForm>(env.ctx, d);
         PartEditSelection part;
         part.marking = QStringLiteral("ФП-1 «Ш»");
         part.group = kLongName;
         part.id = QStringLiteral("2");
         form->open(part);
         env.clock.advance(PartEditForm::kListDelayMs);
         return form;
     }},
    {"search",
     [](TestEnv& env, const CategoryDescriptor& d) -> std::unique_ptr<QWidget> {
         auto form = std::make_unique<SearchForm>(env.ctx, d);
         form->open(1);
         form->findChild<QRadioButton*>(QStringLiteral("ParametersRadio"))->click();
         form->findChild<QPushButton*>(QStringLiteral("ChoiceFindButton"))->click();
         env.clock.advance(SearchForm::kGroupListDelayMs);
         return form;
     }},
};

TEST(GroupListPopup, aNameOfFullLengthIsReadWholeInTheOpenListOfEveryForm) {
    const CategoryDescriptor& d = descriptor(Category::Others);
    ASSERT_EQ(kLongName.toUcs4().size(), d.groupNameMax);
    for (const FormCase& form : kForms) {
        // A style that opens the list at the box's own width, and the default one.
        for (const QString& styleName : {QStringLiteral("Windows"), QStringLiteral("Fusion")}) {
            // The long name alone, and among so many that the list scrolls.
            for (const int shortNames : {0, 24}) {
                SCOPED_TRACE(std::string(form.name) + ", " + styleName.toStdString() + ", " +
                             std::to_string(shortNames) + " short names");
                ScopedStyle style(styleName);
                TestEnv env;
                env.useDatabase();
                insertGroup(env, 10, kLongName, d.table, {QStringLiteral("Iном;А")});
                for (int i = 0; i < shortNames; ++i)
                    insertGroup(env, 20 + i, QStringLiteral("Реле %1").arg(i), d.table, {QStringLiteral("Uк;В")});
                const std::unique_ptr<QWidget> window = form.openFilled(env, d);
                auto* list = window->findChild<QComboBox*>(QStringLiteral("GroupList"));
                ASSERT_NE(list, nullptr);
                ASSERT_GE(list->findText(kLongName), 0);
                ASSERT_GE(list->count(), shortNames + 1);
                const QRect closed = list->geometry();

                EXPECT_EQ(list->view()->font(), list->font());
                EXPECT_GE(popupTextRoom(list), QFontMetrics(list->font()).horizontalAdvance(kLongName));
                EXPECT_EQ(list->geometry(), closed);
            }
        }
    }
}

}  // namespace
}  // namespace velmora::test
