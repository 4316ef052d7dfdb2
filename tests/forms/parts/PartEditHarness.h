#pragma once

#include "database/StatementMask.h"
#include "forms/parts/PartEditForm.h"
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
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace velmora::test {

// What the page hands over for the part "КТ315Б", or for a 4.7 кОм (470 pF)
// part rated 0.25 on a value page; `values` from Par1 on (the value variant
// takes Par3 on from them).
inline PartEditSelection shownPart(bool valueVariant, const QString& id, const QString& group,
                                   const QString& comment, const QStringList& values) {
    PartEditSelection p;
    p.id = id;
    p.group = group;
    p.comment = comment;
    if (valueVariant) {
        p.nominal = 470;
        p.rating = QStringLiteral("0.25");
    } else {
        p.marking = QStringLiteral("КТ315Б");
    }
    for (qsizetype k = valueVariant ? 2 : 0; k < values.size() && k < 10; ++k) p.values[std::size_t(k)] = values[k];
    return p;
}

// A part editing form of one category on a fresh database, with the manual clock.
class PartEditHarness : public NamedChildren {
public:
    explicit PartEditHarness(Category c, bool useDatabase = true)
        : d(descriptor(c)), boxes(env.boxes), ctx{env.clock, boxes, env.dialogs, env.shared, env.folder()} {
        if (useDatabase) env.useDatabase();
        form = std::make_unique<PartEditForm>(ctx, d);
        QObject::connect(form.get(), &PartEditForm::partUpdated, [this](const QString& s) { updates << s; });
        untouched = fieldColour(commentBox());
    }
    ~PartEditHarness() { form.reset(); }

    QWidget* formWidget() const override { return form.get(); }
    QComboBox* groupList() const { return child<QComboBox>(QStringLiteral("GroupList")); }
    QLineEdit* markingBox() const { return child<QLineEdit>(QStringLiteral("MarkingBox")); }
    QLineEdit* commentBox() const { return child<QLineEdit>(QStringLiteral("CommentBox")); }
    NumberBox* nominalBox() const { return child<NumberBox>(QStringLiteral("NominalBox")); }
    QComboBox* unitList() const { return child<QComboBox>(QStringLiteral("NominalUnitList")); }
    NumberBox* ratingBox() const { return child<NumberBox>(QStringLiteral("RatingBox")); }
    NumberBox* valueBox(int k) const { return child<NumberBox>(QStringLiteral("ValueBox%1").arg(k)); }
    QLabel* symbolLabel(int k) const { return child<QLabel>(QStringLiteral("SymbolLabel%1").arg(k)); }
    QLabel* unitLabel(int k) const { return child<QLabel>(QStringLiteral("UnitLabel%1").arg(k)); }
    QPushButton* saveButton() const { return child<QPushButton>(QStringLiteral("SaveButton")); }

    void addGroup(int id, const QString& name, const QString& category, QStringList defs) {
        insertGroup(env, id, name, category, std::move(defs));
    }
    void addGroup(int id, const QString& name, QStringList defs) { addGroup(id, name, d.table, std::move(defs)); }
    // Parameters missing from `pars` are 0.
    void addPart(int id, const QString& nam, const QString& ugr, int val, const QString& comment,
                 QStringList pars) {
        insertPart(env, d.table, id, nam, ugr, val, comment, std::move(pars));
    }
    // ID, Nam, UGR, Val, Comment, Par1..Par10 of a stored part.
    QStringList partRow(int id) {
        const auto rows = env.rows(fillText(QStringLiteral("SELECT * FROM %1 WHERE ID=%2"),
                                            {d.table, QString::number(id)}));
        return rows.isEmpty() ? QStringList() : rows.front();
    }
    QList<QStringList> allParts() {
        return env.rows(fillText(QStringLiteral("SELECT * FROM %1 ORDER BY ID"), {d.table}));
    }

    // Opens the form and waits until the part's values are in their boxes.
    void openAndLoad(const PartEditSelection& part) {
        form->open(part);
        env.clock.advance(1300);
    }
    void press() { saveButton()->click(); }
    // Presses and runs the whole conversation.
    void save() {
        press();
        env.clock.advance(400);
    }
    // Chooses a group as the user does and waits for its definitions.
    void chooseGroup(const QString& name) {
        const int i = groupList()->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        groupList()->setCurrentIndex(i);
        emit groupList()->activated(i);
        env.clock.advance(PartEditForm::kDefinitionsDelayMs);
    }
    const QString& status() const { return env.shared.mesO; }
    // Expects one error box naming `text` and answers it.
    void expectBox(const QString& text, BoxAnswer answer = BoxAnswer::Ok) { env.boxes.expect(answer, text); }
    // The box shown last; where none was, the test fails (at the caller's
    // check too: an empty box names nothing) instead of reading past the list.
    const BoxRequest& lastBox() const {
        static const BoxRequest none;
        if (!env.boxes.shown().empty()) return env.boxes.shown().back();
        ADD_FAILURE() << "no box was shown";
        return none;
    }

    TestEnv env;
    const CategoryDescriptor& d;
    WatchedBoxes boxes;
    AppContext ctx;
    std::unique_ptr<PartEditForm> form;
    QStringList updates;
    QColor untouched;
};

}  // namespace velmora::test
