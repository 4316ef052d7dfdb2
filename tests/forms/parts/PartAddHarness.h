#pragma once

#include "database/StatementMask.h"
#include "forms/parts/PartAddForm.h"
#include "forms/parts/PartAddParameterRow.h"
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

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velmora::test {

// A part adding form of one category on a fresh database, on the manual clock.
class PartAddHarness : public NamedChildren {
public:
    explicit PartAddHarness(Category c, bool useDatabase = true)
        : d(descriptor(c)), watched(env.boxes), ctx{env.clock, watched, env.dialogs, env.shared, env.folder()} {
        if (useDatabase) env.useDatabase();
        form = std::make_unique<PartAddForm>(ctx, d);
        untouched = fieldColour(quantityBox());
    }
    ~PartAddHarness() { form.reset(); }

    QWidget* formWidget() const override { return form.get(); }
    QComboBox* groupList() const { return child<QComboBox>(QStringLiteral("GroupList")); }
    QLineEdit* markingBox() const { return child<QLineEdit>(QStringLiteral("MarkingBox")); }
    NumberBox* quantityBox() const { return child<NumberBox>(QStringLiteral("QuantityBox")); }
    QLineEdit* commentBox() const { return child<QLineEdit>(QStringLiteral("CommentBox")); }
    NumberBox* nominalBox() const { return child<NumberBox>(QStringLiteral("NominalBox")); }
    QComboBox* unitList() const { return child<QComboBox>(QStringLiteral("NominalUnitList")); }
    NumberBox* ratingBox() const { return child<NumberBox>(QStringLiteral("RatingBox")); }
    QPushButton* addButton() const { return child<QPushButton>(QStringLiteral("AddButton")); }
    NumberBox* parameterBox(int k) const { return child<NumberBox>(QStringLiteral("ParameterBox%1").arg(k)); }
    QLabel* symbolLabel(int k) const { return child<QLabel>(QStringLiteral("SymbolLabel%1").arg(k)); }
    QLabel* unitLabel(int k) const { return child<QLabel>(QStringLiteral("UnitLabel%1").arg(k)); }
    QLabel* label(const char* name) const { return child<QLabel>(QString::fromLatin1(name)); }

    bool valueVariant() const { return d.isValueVariant(); }
    int firstParameter() const { return valueVariant() ? 3 : 1; }
    const QString& status() const { return env.shared.mesO; }

    // A GS row of `category` (this form's by default); missing definitions are "-", "NULL" stays NULL.
    void addGroup(int id, const QString& name, QStringList defs, const QString& category = {}) {
        insertGroup(env, id, name, category.isEmpty() ? d.table : category, std::move(defs));
    }
    // A part row of this category; missing parameters are 0, a "NULL" value stays NULL.
    void addPart(int id, const QString& nam, const QString& ugr, const QString& val, const QString& comment,
                 QStringList pars) {
        while (pars.size() < 10) pars << QStringLiteral("0");
        env.exec(fillText(QStringLiteral("INSERT INTO %1 VALUES (%2, %3, %4, %5, %6, %7)"),
                          {d.table, QString::number(id), sqlText(nam), sqlText(ugr), val, sqlText(comment),
                           pars.join(QLatin1Char(','))}));
    }
    // Every column of a part row: ID, Nam, UGR, Val, Comment, Par1..Par10.
    QList<QStringList> parts(const QString& where = QStringLiteral("ID>1")) {
        return env.rows(fillText(QStringLiteral("SELECT ID,Nam,UGR,Val,Comment,Par1,Par2,Par3,Par4,Par5,Par6,Par7,"
                                                "Par8,Par9,Par10 FROM %1 WHERE %2 ORDER BY ID"),
                                 {d.table, where}));
    }
    int partCount() { return env.scalar(fillText(QStringLiteral("SELECT COUNT(*) FROM %1"), {d.table})).toInt(); }

    // Opens the form and waits until the group list is filled and the rows are greyed.
    void open() {
        form->open(1);
        env.clock.advance(PartAddForm::kStepMs);
    }
    // Chooses a group as the user does and waits for its definitions.
    void choose(const QString& name) {
        const int i = groupList()->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        groupList()->setCurrentIndex(i);
        emit groupList()->activated(i);
        env.clock.advance(PartAddForm::kStepMs);
    }
    QStringList groupItems() const {
        QStringList out;
        for (int i = 0; i < groupList()->count(); ++i) out << groupList()->itemText(i);
        return out;
    }
    // Fills the fields a press checks first.
    void type(const QString& marking, const QString& quantity, const QString& comment) {
        if (!valueVariant()) markingBox()->setText(marking);
        quantityBox()->setText(quantity);
        commentBox()->setText(comment);
    }
    void typeNominal(const QString& nominal, int unit, const QString& rating) {
        nominalBox()->setText(nominal);
        unitList()->setCurrentIndex(unit);
        ratingBox()->setText(rating);
    }
    // Types a whole part: the marking (value variant: the nominal, in the
    // middle unit, and the rating 0.25), quantity and comment, and a first
    // parameter of 1 where the group may use it.
    void typePart(const QString& marking, const QString& quantity, const QString& comment,
                  const QString& nominal = QStringLiteral("4.7")) {
        type(marking, quantity, comment);
        if (valueVariant())
            typeNominal(nominal, 1, QStringLiteral("0.25"));
        else
            parameterBox(1)->setText(QStringLiteral("1"));
    }
    void press() { addButton()->click(); }
    // Presses and runs the whole conversation, answering the result box that names `outcome`.
    void store(const QString& outcome) {
        env.boxes.expect(BoxAnswer::Ok, outcome);
        press();
        env.clock.runAll();
    }
    // How many times the form told of parts stored: its success box.
    int storedCount() const {
        int n = 0;
        for (const BoxRequest& b : env.boxes.shown())
            if (b.caption == QStringLiteral("Результат") && b.text.contains(QStringLiteral("успешно"))) ++n;
        return n;
    }
    const BoxRequest* lastBox() const { return env.boxes.shown().empty() ? nullptr : &env.boxes.shown().back(); }

    TestEnv env;
    const CategoryDescriptor& d;
    WatchedBoxes watched;
    AppContext ctx;
    std::unique_ptr<PartAddForm> form;
    QColor untouched;
};

}  // namespace velmora::test
