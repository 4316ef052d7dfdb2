#include "PartEditHarness.h"

#include "database/StatementMask.h"
#include "forms/parts/PartAddForm.h"
#include "forms/parts/PartAddValues.h"
#include "forms/parts/PartEditForm.h"
#include "forms/parts/PartEditValues.h"
#include "model/Category.h"
#include "stock/TestInput.h"
#include "support/FileLocker.h"
#include "support/FormProbes.h"
#include "support/LockOnStatement.h"
#include "support/NamedChildren.h"
#include "support/ShownBoxes.h"
#include "support/StockRows.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

namespace velmora::test {
namespace {

// Every way a press of a part form can end, in one table: refused by each of
// its checks, a duplicate found, the stock limit, the merge question answered
// either way, not found, failed, not connected, carried out, and the form
// opened again, hidden or pressed again while the press runs. Each ends once:
// the file holds what the press wrote or nothing, the user has a word for it,
// the form takes input again, and the next press is carried out.

const QString kGroup = QStringLiteral("Кварцы «HC-49» d'Arc 😀");
const QString kMarking4 = QStringLiteral("Т'315«Б»😀");
const QString kComment4 = QStringLiteral("первый «ёж» 'x' 😀");
const QString kTyped = QStringLiteral("Исправлен «ёж» 'y' 😀");
const QString kNewMarking = QStringLiteral("КТ'3102«Н»");
const QString kOtherChange = QStringLiteral("Чужой «Z»");
const QString kTooLongComment = QString(31, QChar(u'ж'));
const QString kOtherGroup = QStringLiteral("Резонаторы «Z» d'Arc 😀");
const QString kSavedMarking = QStringLiteral("КТ'3«В» 😀");
const QString kNext = QStringLiteral("ещё «раз» 'z' 😀");
const QString kSavedAgainMarking = QStringLiteral("КТ'3«Г» 😀");
const QString kSavedAgainComment = QStringLiteral("снова «ёж» 'w' 😀");

enum class Form { Add, Edit };
enum class Variants { Both, Named, Value };

// Both part forms of one category on one file, as its page holds them: the
// group, three parts of it at IDs 4, 5 and 6, and a part of "Архивные" at ID
// 3; and a second group at ID 7, without parts, that uses the parameters
// after the first one differently.
class PartForms : public NamedChildren {
public:
    explicit PartForms(Category c) : d(descriptor(c)) {
        env.useDatabase();
        insertGroup(env, 2, kGroup, d.table,
                    value() ? QStringList{"R;Ohm", "P;W", "f;МГц", "-", "C;пФ"} : QStringList{"f;МГц", "-", "C;пФ"});
        insertGroup(env, 7, kOtherGroup, d.table,
                    value() ? QStringList{"R;Ohm", "P;W", "Fр;кГц", "U;В", "-"} : QStringList{"Fр;кГц", "U;В", "-"});
        const auto part = [this](int id, const QString& marking, const QString& group, int val,
                                 const QString& comment, const char* nominal, const char* rating) {
            insertPart(env, d.table, id, value() ? QStringLiteral("-") : marking, group, val, comment,
                       value() ? QStringList{nominal, rating, "5", "0", "7"} : QStringList{"5", "0", "7"});
        };
        part(3, QStringLiteral("Архивный"), QStringLiteral("Архивные"), 1, QStringLiteral("архив"), "3300", "1");
        part(4, kMarking4, kGroup, 40, kComment4, "4700", "0.25");
        part(5, QStringLiteral("КТ3102"), kGroup, 10, QStringLiteral("второй"), "1000", "0.5");
        part(6, QStringLiteral("КТ361Г"), kGroup, 10, QStringLiteral("третий"), "2200", "0.5");
        for (int id = 3; id <= 6; ++id) listed.push_back(selection(id));
        add = std::make_unique<PartAddForm>(env.ctx, d);
        edit = std::make_unique<PartEditForm>(env.ctx, d);
        QObject::connect(edit.get(), &PartEditForm::partUpdated, [this] { ++updates; });
    }
    // The forms go before the environment that holds their clock.
    ~PartForms() {
        lock.reset();
        edit.reset();
        add.reset();
    }

    QWidget* formWidget() const override { return shown; }
    bool value() const { return d.isValueVariant(); }
    int firstParameter() const { return value() ? 3 : 1; }
    FormWindow* form(Form f) const {
        return f == Form::Add ? static_cast<FormWindow*>(add.get()) : static_cast<FormWindow*>(edit.get());
    }
    bool running(Form f) const { return f == Form::Add ? add->isStoring() : edit->isSaving(); }
    void use(Form f) { shown = form(f); }

    QLineEdit* box(const QString& name) const { return child<QLineEdit>(name); }
    QLineEdit* commentBox() const { return box(QStringLiteral("CommentBox")); }
    QLineEdit* markingBox() const { return box(QStringLiteral("MarkingBox")); }
    QLineEdit* quantityBox() const { return box(QStringLiteral("QuantityBox")); }
    QLineEdit* parameterBox(Form f) const {
        return box((f == Form::Add ? QStringLiteral("ParameterBox%1") : QStringLiteral("ValueBox%1")).arg(firstParameter()));
    }
    // The editing form's box of the parameter `after` places after the first.
    QLineEdit* valueBox(int after) const { return box(QStringLiteral("ValueBox%1").arg(firstParameter() + after)); }
    QComboBox* groupList() const { return child<QComboBox>(QStringLiteral("GroupList")); }
    // Chooses a group in the editing form, as the user does, and waits for its definitions.
    void chooseGroup(const QString& name) {
        QComboBox* groups = groupList();
        groups->setCurrentIndex(groups->findText(name));
        emit groups->activated(groups->currentIndex());
        env.clock.advance(PartEditForm::kDefinitionsDelayMs);
    }
    QPushButton* button(Form f) const {
        return child<QPushButton>(f == Form::Add ? QStringLiteral("AddButton") : QStringLiteral("SaveButton"));
    }
    void press(Form f) const { button(f)->click(); }
    // As the user does it, with the keyboard and the mouse: a form that takes
    // no input gets neither.
    void typeAndClick(Form f, QLineEdit* into, const QString& text) const {
        typeKeys(into, text);
        QTest::mouseClick(button(f), Qt::LeftButton);
    }
    // The nominal (in the middle unit) and the rating of the value variant.
    void typeNominal(const QString& nominal, const QString& rating) const {
        box(QStringLiteral("NominalBox"))->setText(nominal);
        child<QComboBox>(QStringLiteral("NominalUnitList"))->setCurrentIndex(1);
        box(QStringLiteral("RatingBox"))->setText(rating);
    }
    // The key of part 5 (marking, or nominal and rating), typed into the form shown.
    void typeKeyOfPart5() const {
        if (value())
            typeNominal(QStringLiteral("1"), QStringLiteral("0.5"));
        else
            markingBox()->setText(QStringLiteral("кт3102"));
    }
    // The key of part 4, in other letter case.
    void typeKeyOfPart4() const {
        if (value())
            typeNominal(QStringLiteral("4.7"), QStringLiteral("0.25"));
        else
            markingBox()->setText(kMarking4.toLower());
    }

    // The part at `id` as the page hands it over, from its row as stored now.
    PartEditSelection selection(int id) {
        const QStringList row = env.rows(fillText(QStringLiteral("SELECT * FROM %1 WHERE ID=%2"),
                                                  {d.table, QString::number(id)}))
                                    .value(0);
        PartEditSelection p;
        p.id = QString::number(id);
        p.marking = row.value(1);
        p.group = row.value(2);
        p.comment = row.value(4);
        if (value()) {
            p.nominal = row.value(5).toDouble() / 10;
            p.rating = row.value(6);
        }
        for (int k = firstParameter(); k <= 10; ++k) p.values[std::size_t(k - 1)] = row.value(4 + k);
        return p;
    }
    // Opens the editing form as the page does, on the part as it was listed
    // when the test began, and waits until its values are in.
    void openEdit(int id) { edit->open(listed.at(id - 3)); }
    // ... the row as listed then, its list read now, before what the test does next.
    PartEditSelection listedNow(int id) {
        PartEditSelection row = listed.at(id - 3);
        row.listedAt = env.shared.nextMoment();
        return row;
    }
    // The time the page takes after a save before it reads its list again, and that read.
    void listAgain() {
        env.clock.advance(1300);
        env.shared.nextMoment();
    }
    void openEditAndLoad(int id) {
        openEdit(id);
        env.clock.advance(1300);
    }
    // Opens the adding form, chooses the group and types a new part.
    void openAddAndType() {
        add->open(1);
        env.clock.advance(PartAddForm::kStepMs);
        auto* groups = child<QComboBox>(QStringLiteral("GroupList"));
        groups->setCurrentIndex(groups->findText(kGroup));
        emit groups->activated(groups->currentIndex());
        env.clock.advance(PartAddForm::kStepMs);
        if (value())
            typeNominal(QStringLiteral("5.6"), QStringLiteral("0.25"));
        else
            markingBox()->setText(kNewMarking);
        quantityBox()->setText(QStringLiteral("5"));
        commentBox()->setText(kTyped);
        parameterBox(Form::Add)->setText(QStringLiteral("1.5"));
    }

    // Another program holds the file from the next statement that begins with `prefix` on.
    void lockBefore(const QString& prefix) {
        env.shared.driverSql = connectionWithTimeout(databaseUri(env.dbPath()), 300);
        lock = std::make_unique<LockOnStatement>(env.dbPath(), prefix);
    }
    // No database file is known any more (as before the start-up check found
    // one): a connection asked to open from now on cannot connect.
    void unreachable() { env.shared.driverSql = QString(); }
    // Another program's statement on the category's table ("%1").
    void meanwhile(const QString& sql) { env.exec(fillText(sql, {d.table})); }

    // The parts as the file holds them: "ID:Val:Comment | ...".
    QString parts() {
        return env.scalar(fillText(QStringLiteral("SELECT group_concat(ID||':'||Val||':'||Comment,' | ') FROM "
                                                  "(SELECT ID,Val,Comment FROM %1 WHERE ID>=3 ORDER BY ID)"),
                                   {d.table}));
    }

    const CategoryDescriptor& d;
    TestEnv env;
    std::unique_ptr<PartAddForm> add;
    std::unique_ptr<PartEditForm> edit;
    std::unique_ptr<LockOnStatement> lock;
    QWidget* shown = nullptr;
    int updates = 0;
    // Parts 3 to 6 as the page listed them at the start.
    std::vector<PartEditSelection> listed;
};

// The status text a path ends with.
enum class Said { Nothing, NoDefinitions, Duplicate, EditNotFound, Edited, EditError1005, EditError1003, Added,
                  AddNotFound, AddError1005, AddError1003 };

QString textOf(Said said, const PartForms& f) {
    const PartEditValues& e = partEditValues(f.d.category);
    switch (said) {
    case Said::Nothing: return QStringLiteral("Строка состояния");
    case Said::NoDefinitions: return e.noDefinitions;
    case Said::Duplicate: return e.duplicateStatus;
    case Said::EditNotFound: return e.notFound;
    case Said::Edited: return e.success;
    case Said::EditError1005: return fillText(e.saveError, {QStringLiteral("1005")});
    case Said::EditError1003: return fillText(e.saveError, {QStringLiteral("1003")});
    case Said::Added: return partAddValues(f.d.category).successText;
    case Said::AddNotFound: return f.add->notFoundText();
    case Said::AddError1005: return f.add->errorText(1005);
    case Said::AddError1003: return f.add->errorText(1003);
    }
    return {};
}

// The parts before any path, and after each kind of write.
const QString k3 = QStringLiteral("3:1:архив");
const QString k5 = QStringLiteral("5:10:второй");
const QString k6 = QStringLiteral("6:10:третий");
const QString kBefore = k3 + " | 4:40:" + kComment4 + " | " + k5 + " | " + k6;
const QString kEdited = k3 + " | 4:40:" + kTyped + " | " + k5 + " | " + k6;
const QString kGone = k3 + " | " + k5 + " | " + k6;
const QString kAdded = kBefore + " | 7:5:" + kTyped;
const QString kMerged = k3 + " | 4:45:" + kComment4 + " | " + k5 + " | " + k6;
const QString kNearLimit = k3 + " | 4:9999999:" + kComment4 + " | " + k5 + " | " + k6;
const QString kAtLimit = k3 + " | 4:10000000:" + kComment4 + " | " + k5 + " | " + k6;

const QString kDuplicateBox = QStringLiteral("уже существует");
const QString kRange = QStringLiteral("Недопустимые данные");
const QString kEmptyMarking = QStringLiteral("А кто маркировку");
const QString kEmptyComment = QStringLiteral("Введите комментарий");
const QString kLongComment = QStringLiteral("Допустимая длина комментария");
const QString kNoGroup = QStringLiteral("Не выбрана группа");
const QString kLimit = QStringLiteral("вагонными поставками");
const QString kLongMarking = QStringLiteral("Допустимая длина маркировки");

struct RequestPath {
    std::string name;
    Form form;
    Variants variants;
    // From the form shown and filled (the editing form on part 4 with kTyped
    // as its comment; the adding form with a new part): what the user and
    // others do, with the boxes' answers; checks of its own on the way.
    std::function<void(PartForms&)> act;
    QString parts;           // what the file holds afterwards
    Said status;
    QStringList boxes;       // a part of each box's text, in the order shown
    bool shows;
    QString commentShown;    // what the comment box shows afterwards
    const char* highlighted = "";  // the one field painted as refused, if any
    int updates = 0;         // the editing form's exits
    // Afterwards, on the form as it stands: what it shows, and its next press.
    std::function<void(PartForms&)> then = {};
};

void PrintTo(const RequestPath& p, std::ostream* os) { *os << p.name; }

constexpr Form A = Form::Add;
constexpr Form E = Form::Edit;

// The result box of the adding form, answered, that names `outcome`.
void expectResult(PartForms& f, Said outcome) { f.env.boxes.expect(BoxAnswer::Ok, textOf(outcome, f)); }

// The form opened again while its press runs: it comes to the front at once,
// greyed, still showing what the press was pressed with.
void reopenWhileRunning(PartForms& f, Form form, int id) {
    if (form == E)
        f.openEdit(id);
    else
        f.add->open(1);
    EXPECT_TRUE(f.form(form)->isVisible());
    EXPECT_FALSE(f.form(form)->isEnabled());
    EXPECT_EQ(f.commentBox()->text().toStdString(), kTyped.toStdString());
}

// The editing form pressed with kTyped, or the adding form with its new
// part (its success box answered), run on for `ms`, before anything is written.
void pressUntil(PartForms& f, Form form, int ms) {
    if (form == A) expectResult(f, Said::Added);
    f.press(form);
    f.env.clock.advance(ms);
    EXPECT_EQ(f.parts().toStdString(), kBefore.toStdString());
}

// The editing form's save of part 4 changes, besides its comment, what finds
// the part again: its marking (or its nominal and rating) and its group, and
// with the group which parameters it uses: the first is typed, the second
// keeps its value, the third is used no more and is cleared.
void changeKeyAndGroup(PartForms& f) {
    if (f.value())
        f.typeNominal(QStringLiteral("5.6"), QStringLiteral("0.5"));
    else
        f.markingBox()->setText(kSavedMarking);
    f.chooseGroup(kOtherGroup);
    f.parameterBox(E)->setText(QStringLiteral("1.5"));
}

// A part as the editing form shows it, and as the file holds it: its key
// (marking, or nominal in the middle unit and rating, and group), comment,
// and its first three free parameters.
struct ShownPartValues {
    int id;
    QString marking, nominal, rating, group, comment;
    std::array<QString, 3> parameters;
    QString stored;  // the nominal as Par1 holds it
};

// Parts 4 and 5 as the test opens the form on them (selection()), their
// parameters as the file holds them.
ShownPartValues listedPart4() {
    return {4, kMarking4, QStringLiteral("4.7"), QStringLiteral("0.25"), kGroup, kComment4, {"5.0", "0.0", "7.0"},
            "4700"};
}
ShownPartValues listedPart5() {
    return {5, QStringLiteral("КТ3102"), QStringLiteral("1"), QStringLiteral("0.5"), kGroup, QStringLiteral("второй"),
            {"5.0", "0.0", "7.0"}, "1000"};
}
// Part 4 as changeKeyAndGroup() and kTyped saved it, and as a list shows
// it then: its parameters framed by the definitions of its new group.
ShownPartValues savedPart4() {
    return {4, kSavedMarking, QStringLiteral("5.6"), QStringLiteral("0.5"), kOtherGroup, kTyped, {"1.5", "0", "0"},
            "5600"};
}

// The editing form, loaded, shows `part`; its next press, with a comment and
// the first parameter changed, is carried out on that part: the part keeps
// its key and the rest of what it holds, and the form hides with the success.
void showsAndSavesAgain(PartForms& f, const ShownPartValues& part) {
    ASSERT_TRUE(f.edit->isPreset());
    if (f.value()) {
        EXPECT_EQ(f.box(QStringLiteral("NominalBox"))->text().toStdString(), part.nominal.toStdString());
        EXPECT_EQ(f.child<QComboBox>(QStringLiteral("NominalUnitList"))->currentIndex(), 1);
        EXPECT_EQ(f.box(QStringLiteral("RatingBox"))->text().toStdString(), part.rating.toStdString());
    } else {
        EXPECT_EQ(f.markingBox()->text().toStdString(), part.marking.toStdString());
    }
    EXPECT_EQ(f.groupList()->currentText().toStdString(), part.group.toStdString());
    EXPECT_EQ(f.commentBox()->text().toStdString(), part.comment.toStdString());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.valueBox(i)->text().toStdString(), part.parameters[std::size_t(i)].toStdString()) << i;

    const int updates = f.updates;
    f.commentBox()->setText(kNext);
    f.parameterBox(E)->setText(QStringLiteral("2.5"));
    f.press(E);
    f.env.clock.runAll();
    const int first = f.firstParameter();
    const QString key = f.value() ? fillSql(QStringLiteral("Par1=%1 AND Par2=%2"), {part.stored, part.rating})
                                  : fillSql(QStringLiteral("Nam='%1'"), {part.marking});
    const QString held = fillSql(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID=%2 AND UGR='%3' AND Comment='%4' AND "
                                                "Par%5=2.5 AND Par%6=%7 AND Par%8=%9 AND "),
                                 {f.d.table, QString::number(part.id), part.group, kNext, QString::number(first),
                                  QString::number(first + 1), part.parameters[1], QString::number(first + 2),
                                  part.parameters[2]});
    EXPECT_EQ(f.env.scalar(held + key).toStdString(), "1");
    EXPECT_EQ(f.env.shared.mesO.text().toStdString(), textOf(Said::Edited, f).toStdString());
    EXPECT_EQ(f.updates, updates + 1);
    EXPECT_FALSE(f.edit->isVisible());
}

// The editing form pressed with changeKeyAndGroup() and opened again on part
// `id` `ms` after the press, before the part is written: the save writes
// what it was pressed with, then the form loads `shows`.
RequestPath reopenedBeforeTheWrite(std::string name, int ms, int id, ShownPartValues shows) {
    const QString comment = shows.comment;
    return {std::move(name), E, Variants::Both,
            [ms, id](PartForms& f) {
                changeKeyAndGroup(f);
                pressUntil(f, E, ms);
                reopenWhileRunning(f, E, id);
            },
            kEdited, Said::Edited, {}, true, comment, "", 1,
            [shows = std::move(shows)](PartForms& f) { showsAndSavesAgain(f, shows); }};
}

// Part 4 as savedPart4(), then a second save of its key and comment left it.
ShownPartValues savedAgainPart4() {
    return {4, kSavedAgainMarking, QStringLiteral("6.8"), QStringLiteral("0.25"), kOtherGroup, kSavedAgainComment,
            {"1.5", "0", "0"}, "6800"};
}

// The editing form pressed and run until its save's request has ended: the
// form hid with its success.
void saveToTheEnd(PartForms& f) {
    f.press(E);
    f.env.clock.advance(2 * PartEditForm::kStatementDelayMs + PartEditForm::kHideDelayMs);
    EXPECT_FALSE(f.edit->isSaving());
    EXPECT_FALSE(f.edit->isVisible());
}

// The row menu of part 4 asked for while its save with changeKeyAndGroup()
// runs (the row as listed before the save), its item chosen once the save's
// request has ended, right then or once the page has listed its parts
// again: the form loads the part as the save left it, so that its next press
// finds it.
RequestPath chosenAfterTheSave(std::string name, bool listedAgain) {
    return {std::move(name), E, Variants::Both,
            [listedAgain](PartForms& f) {
                const PartEditSelection row = f.listedNow(4);
                changeKeyAndGroup(f);
                saveToTheEnd(f);
                if (listedAgain) f.listAgain();
                f.edit->open(row);
            },
            kEdited, Said::Edited, {}, true, kTyped, "", 1,
            [](PartForms& f) { showsAndSavesAgain(f, savedPart4()); }};
}

// What else a path of one box says: its status text, the comment shown
// afterwards, the answer to its box.
struct OneBox {
    Said status = Said::Nothing;
    QString comment = kTyped;
    BoxAnswer answer = BoxAnswer::Ok;
};

// A press that ends with one box after `type` (a check's refusal, a
// duplicate, the merge declined): `field` is highlighted, nothing is written.
RequestPath oneBox(std::string name, Form form, Variants variants, std::function<void(PartForms&)> type,
                   const QString& box, const char* field, const OneBox& more = {}) {
    return {std::move(name), form, variants,
            [form, type = std::move(type), box, answer = more.answer](PartForms& f) {
                type(f);
                f.env.boxes.expect(answer, box);
                f.press(form);
            },
            kBefore, more.status, {box}, true, more.comment, field};
}

// The part at ID 4 stored at 9 999 999, the adding form pressed to add 5 to it: the
// question answered "ОК", then the limit box.
void pressIntoTheStockLimit(PartForms& f) {
    f.meanwhile(QStringLiteral("UPDATE %1 SET Val=9999999 WHERE ID=4"));
    f.typeKeyOfPart4();
    f.env.boxes.expect(BoxAnswer::Ok, kDuplicateBox);
    f.env.boxes.expect(BoxAnswer::Ok, kLimit);
    f.press(A);
}

std::vector<RequestPath> formPaths() {
    return {
    // ---- the editing form
    // A part of "Архивные": no group of the list is chosen.
    oneBox("Edit_RefusedNoGroupChosen", E, Variants::Both,
            [](PartForms& f) {
                f.openEditAndLoad(3);
                f.commentBox()->setText(kTyped);
            },
            kNoGroup, "GroupList", {.status = Said::NoDefinitions}),
    oneBox("Edit_DuplicateFound", E, Variants::Both, [](PartForms& f) { f.typeKeyOfPart5(); }, kDuplicateBox, "",
           {.status = Said::Duplicate}),
    {"Edit_NotFoundChangedMeanwhile", E, Variants::Both,
     [](PartForms& f) {
         f.press(E);
         f.meanwhile(f.value() ? QStringLiteral("UPDATE %1 SET Par1=9990 WHERE ID=4")
                               : fillSql(QStringLiteral("UPDATE %1 SET Nam='%2' WHERE ID=4"), {QStringLiteral("%1"), kOtherChange}));
     },
     kBefore, Said::EditNotFound, {}, true, kTyped},
    {"Edit_NotFoundDeletedMeanwhile", E, Variants::Both,
     [](PartForms& f) {
         f.press(E);
         f.meanwhile(QStringLiteral("DELETE FROM %1 WHERE ID=4"));
     },
     kGone, Said::EditNotFound, {}, true, kTyped},
    {"Edit_FailedOnALock", E, Variants::Both,
     [](PartForms& f) {
         f.lockBefore(QStringLiteral("BEGIN IMMEDIATE"));
         f.press(E);
     },
     kBefore, Said::EditError1005, {}, true, kTyped},
    {"Edit_NotConnected", E, Variants::Both,
     [](PartForms& f) {
         f.unreachable();
         f.press(E);
     },
     kBefore, Said::EditError1003, {}, true, kTyped},
    {"Edit_CarriedOut", E, Variants::Both, [](PartForms& f) { f.press(E); }, kEdited, Said::Edited, {}, false, kTyped,
     "", 1},
    // Opened again from the page while the save runs, on the same part or
    // another: the save is carried out for the part and values it was
    // pressed with, its success told and the page told, and the form then
    // shows the part it was opened on, not hidden by that success: the part
    // the save was pressed on as the save left it, so that its next press is
    // carried out; another part as listed.
    {"Edit_ReopenedOnTheSamePartBeforeTheDuplicateTest", E, Variants::Both,
     [](PartForms& f) {
         pressUntil(f, E, 50);
         reopenWhileRunning(f, E, 4);
     },
     kEdited, Said::Edited, {}, true, kTyped, "", 1,
     [](PartForms& f) {
         ShownPartValues saved = listedPart4();
         saved.comment = kTyped;
         showsAndSavesAgain(f, saved);
     }},
    reopenedBeforeTheWrite("Edit_KeyChangedReopenedOnTheSamePartBeforeTheDuplicateTest", 50, 4, savedPart4()),
    reopenedBeforeTheWrite("Edit_KeyChangedReopenedOnTheSamePartRightBeforeTheWrite",
                           2 * PartEditForm::kStatementDelayMs - 1, 4, savedPart4()),
    reopenedBeforeTheWrite("Edit_KeyChangedReopenedOnAnotherPart", 50, 5, listedPart5()),
    {"Edit_KeyChangedReopenedOnTheSamePartWhileTheSuccessStands", E, Variants::Both,
     [](PartForms& f) {
         changeKeyAndGroup(f);
         f.press(E);
         f.env.clock.advance(2 * PartEditForm::kStatementDelayMs + PartEditForm::kHideDelayMs / 2);
         EXPECT_EQ(f.parts().toStdString(), kEdited.toStdString());
         reopenWhileRunning(f, E, 4);
     },
     kEdited, Said::Edited, {}, true, kTyped, "", 1, [](PartForms& f) { showsAndSavesAgain(f, savedPart4()); }},
    chosenAfterTheSave("Edit_KeyChangedMenuAskedForDuringTheSaveChosenRightAfterIt", false),
    chosenAfterTheSave("Edit_KeyChangedMenuAskedForDuringTheSaveChosenAfterTheListIsReadAgain", true),
    // Two saves, the second pressed in the form chosen from that row after
    // the first: chosen from it again, the form shows what both wrote.
    {"Edit_KeyChangedTwiceMenuAskedForBeforeBothChosenAfter", E, Variants::Both,
     [](PartForms& f) {
         const PartEditSelection row = f.listedNow(4);
         changeKeyAndGroup(f);
         saveToTheEnd(f);
         f.edit->open(row);
         f.env.clock.advance(1300);
         ASSERT_TRUE(f.edit->isPreset());
         EXPECT_EQ(f.commentBox()->text().toStdString(), kTyped.toStdString());
         if (f.value())
             f.typeNominal(QStringLiteral("6.8"), QStringLiteral("0.25"));
         else
             f.markingBox()->setText(kSavedAgainMarking);
         f.commentBox()->setText(kSavedAgainComment);
         saveToTheEnd(f);
         f.edit->open(row);
     },
     k3 + " | 4:40:" + kSavedAgainComment + " | " + k5 + " | " + k6, Said::Edited, {}, true, kSavedAgainComment, "",
     2, [](PartForms& f) { showsAndSavesAgain(f, savedAgainPart4()); }},
    // A row listed after the write shows the part as it is then: another
    // program's comment, though the save's success still stands.
    {"Edit_RowListedAfterTheWriteLoadsAsListed", E, Variants::Both,
     [](PartForms& f) {
         f.press(E);
         f.env.clock.advance(2 * PartEditForm::kStatementDelayMs + PartEditForm::kHideDelayMs / 2);
         EXPECT_EQ(f.parts().toStdString(), kEdited.toStdString());
         f.meanwhile(
             fillSql(QStringLiteral("UPDATE %1 SET Comment='%2' WHERE ID=4"), {QStringLiteral("%1"), kOtherChange}));
         PartEditSelection row = f.selection(4);
         row.listedAt = f.env.shared.nextMoment();
         f.edit->open(row);
     },
     k3 + " | 4:40:" + kOtherChange + " | " + k5 + " | " + k6, Said::Edited, {}, true, kOtherChange, "", 1,
     [](PartForms& f) {
         ShownPartValues listed = listedPart4();
         listed.comment = kOtherChange;
         showsAndSavesAgain(f, listed);
     }},
    // A save that writes nothing leaves the part as it was listed: the form
    // opened on it meanwhile shows that, and its next press is carried out.
    {"Edit_DuplicateRefusedWhileReopenedOnTheSamePart", E, Variants::Both,
     [](PartForms& f) {
         f.typeKeyOfPart5();
         f.env.boxes.expect(BoxAnswer::Ok, kDuplicateBox, [&f] {
             reopenWhileRunning(f, E, 4);
             f.env.clock.advance(1500);
         });
         f.press(E);
     },
     kBefore, Said::Duplicate, {kDuplicateBox}, true, kComment4, "", 0,
     [](PartForms& f) { showsAndSavesAgain(f, listedPart4()); }},
    {"Edit_GroupGoneBeforeTheWriteWhileReopenedOnTheSamePart", E, Variants::Both,
     [](PartForms& f) {
         changeKeyAndGroup(f);
         pressUntil(f, E, PartEditForm::kStatementDelayMs + 50);
         reopenWhileRunning(f, E, 4);
         // The group chosen goes before the write.
         f.meanwhile(QStringLiteral("DELETE FROM GS WHERE ID=7"));
     },
     kBefore, Said::NoDefinitions, {}, true, kComment4, "", 0,
     [](PartForms& f) { showsAndSavesAgain(f, listedPart4()); }},
    {"Edit_ReopenedOnAnotherPartBeforeTheDuplicateTest", E, Variants::Both,
     [](PartForms& f) {
         pressUntil(f, E, 50);
         reopenWhileRunning(f, E, 5);
     },
     kEdited, Said::Edited, {}, true, QStringLiteral("второй"), "", 1},
    {"Edit_ReopenedRightBeforeTheWrite", E, Variants::Both,
     [](PartForms& f) {
         pressUntil(f, E, 2 * PartEditForm::kStatementDelayMs - 1);
         reopenWhileRunning(f, E, 5);
     },
     kEdited, Said::Edited, {}, true, QStringLiteral("второй"), "", 1},
    {"Edit_ReopenedWhileTheSuccessStands", E, Variants::Both,
     [](PartForms& f) {
         f.press(E);
         f.env.clock.advance(2 * PartEditForm::kStatementDelayMs + PartEditForm::kHideDelayMs / 2);
         EXPECT_EQ(f.parts().toStdString(), kEdited.toStdString());
         EXPECT_EQ(f.updates, 1);
         reopenWhileRunning(f, E, 5);
     },
     kEdited, Said::Edited, {}, true, QStringLiteral("второй"), "", 1},
    // Refused with its box: the box is the word, and the opening follows it.
    {"Edit_ReopenedWhileTheDuplicateBoxIsOpen", E, Variants::Both,
     [](PartForms& f) {
         f.typeKeyOfPart5();
         f.env.boxes.expect(BoxAnswer::Ok, kDuplicateBox, [&f] {
             reopenWhileRunning(f, E, 6);
             f.env.clock.advance(1500);
         });
         f.press(E);
     },
     kBefore, Said::Duplicate, {kDuplicateBox}, true, QStringLiteral("третий")},
    {"Edit_HiddenWhileItsSaveRuns", E, Variants::Both,
     [](PartForms& f) {
         pressUntil(f, E, 50);
         f.edit->close();
         EXPECT_FALSE(f.edit->isVisible());
     },
     kEdited, Said::Edited, {}, false, kTyped, "", 1},
    // Typed and pressed behind a running save: the form takes none of it.
    {"Edit_PressedBehindItsRunningSave", E, Variants::Both,
     [](PartForms& f) {
         pressUntil(f, E, 50);
         f.typeAndClick(E, f.commentBox(), QStringLiteral(" v2"));
         EXPECT_EQ(f.commentBox()->text().toStdString(), kTyped.toStdString());
     },
     kEdited, Said::Edited, {}, false, kTyped, "", 1},
    // Pressed again behind its refusal box: carried out once the box is closed.
    {"Edit_PressedAgainBehindItsRefusalBox", E, Variants::Both,
     [](PartForms& f) {
         f.commentBox()->clear();
         f.env.boxes.expect(BoxAnswer::Ok, kEmptyComment, [&f] {
             f.commentBox()->setText(kTyped);
             f.press(E);
         });
         f.press(E);
     },
     kEdited, Said::Edited, {kEmptyComment}, false, kTyped, "", 1},

    // ---- the adding form
    oneBox("Add_RefusedQuantity", A, Variants::Both,
            [](PartForms& f) { f.quantityBox()->setText(QStringLiteral("100000001")); }, PartAddForm::kQuantityText,
            "QuantityBox"),
    // Opened again: the group list is read afresh and no group is chosen.
    oneBox("Add_RefusedNoGroupChosen", A, Variants::Both,
            [](PartForms& f) {
                f.add->open(1);
                f.env.clock.advance(PartAddForm::kStepMs);
            },
            kNoGroup, "GroupList"),
    {"Add_MergeAnsweredYes", A, Variants::Both,
     [](PartForms& f) {
         f.typeKeyOfPart4();
         f.env.boxes.expect(BoxAnswer::Ok, kDuplicateBox);
         expectResult(f, Said::Added);
         f.press(A);
     },
     kMerged, Said::Added, {kDuplicateBox, QStringLiteral("успешно")}, true, kTyped},
    oneBox("Add_MergeAnsweredNo", A, Variants::Both, [](PartForms& f) { f.typeKeyOfPart4(); }, kDuplicateBox, "",
           {.answer = BoxAnswer::Cancel}),
    {"Add_StockLimit", A, Variants::Both,
     [](PartForms& f) {
         pressIntoTheStockLimit(f);
     },
     kNearLimit, Said::Nothing, {kDuplicateBox, kLimit}, true, kTyped, "QuantityBox"},
    // Pressed again right after the limit box: the highlight is painted at
    // once (and no later, over the white of the fields the press passed), and
    // the press is carried out.
    {"Add_PressedAgainRightAfterTheStockLimitBox", A, Variants::Both,
     [](PartForms& f) {
         pressIntoTheStockLimit(f);
         f.env.clock.advance(3 * PartAddForm::kStepMs);
         ASSERT_EQ(f.env.boxes.shown().size(), 2u);
         EXPECT_TRUE(f.add->isEnabled());
         EXPECT_NE(fieldColour(f.quantityBox()), kInvalidFieldColour);
         f.quantityBox()->setText(QStringLiteral("1"));
         f.env.boxes.expect(BoxAnswer::Ok, kDuplicateBox);
         expectResult(f, Said::Added);
         f.press(A);
     },
     kAtLimit, Said::Added, {kDuplicateBox, kLimit, kDuplicateBox, QStringLiteral("успешно")}, true, kTyped},
    {"Add_NotFoundGoneDuringTheQuestion", A, Variants::Both,
     [](PartForms& f) {
         f.typeKeyOfPart4();
         f.env.boxes.expect(BoxAnswer::Ok, kDuplicateBox,
                            [&f] { f.meanwhile(QStringLiteral("DELETE FROM %1 WHERE ID=4")); });
         expectResult(f, Said::AddNotFound);
         f.press(A);
     },
     kGone, Said::AddNotFound, {kDuplicateBox, QStringLiteral("совпадение не найдено")}, true, kTyped},
    {"Add_FailedOnALock", A, Variants::Both,
     [](PartForms& f) {
         f.lockBefore(QStringLiteral("BEGIN IMMEDIATE"));
         expectResult(f, Said::AddError1005);
         f.press(A);
     },
     kBefore, Said::AddError1005, {QStringLiteral("Ошибка 1005")}, true, kTyped},
    // One box for the press that could not connect, naming the last code.
    {"Add_NotConnected", A, Variants::Both,
     [](PartForms& f) {
         f.unreachable();
         expectResult(f, Said::AddError1003);
         f.press(A);
     },
     kBefore, Said::AddError1003, {QStringLiteral("Ошибка 1003")}, true, kTyped},
    {"Add_CarriedOut", A, Variants::Both,
     [](PartForms& f) {
         expectResult(f, Said::Added);
         f.press(A);
     },
     kAdded, Said::Added, {QStringLiteral("успешно")}, true, kTyped},
    // Opened again while the press runs: the press is carried out with the
    // values that passed its checks, then the group list is read afresh.
    {"Add_OpenedAgainBeforeTheLookUp", A, Variants::Both,
     [](PartForms& f) {
         pressUntil(f, A, PartAddForm::kStepMs / 2);
         reopenWhileRunning(f, A, 0);
     },
     kAdded, Said::Added, {QStringLiteral("успешно")}, true, kTyped},
    {"Add_OpenedAgainWhileTheMergeQuestionIsOpen", A, Variants::Both,
     [](PartForms& f) {
         f.typeKeyOfPart4();
         f.env.boxes.expect(BoxAnswer::Ok, kDuplicateBox, [&f] {
             reopenWhileRunning(f, A, 0);
             f.env.clock.advance(1000);
         });
         expectResult(f, Said::Added);
         f.press(A);
     },
     kMerged, Said::Added, {kDuplicateBox, QStringLiteral("успешно")}, true, kTyped},
    {"Add_HiddenWhileItsPressRuns", A, Variants::Both,
     [](PartForms& f) {
         pressUntil(f, A, PartAddForm::kStepMs / 2);
         f.add->close();
         EXPECT_FALSE(f.add->isVisible());
     },
     kAdded, Said::Added, {QStringLiteral("успешно")}, false, kTyped},
    {"Add_PressedBehindItsRunningPress", A, Variants::Both,
     [](PartForms& f) {
         pressUntil(f, A, PartAddForm::kStepMs / 2);
         f.typeAndClick(A, f.commentBox(), QStringLiteral(" v2"));
         EXPECT_EQ(f.commentBox()->text().toStdString(), kTyped.toStdString());
     },
     kAdded, Said::Added, {QStringLiteral("успешно")}, true, kTyped},
    {"Add_PressedAgainBehindItsRefusalBox", A, Variants::Both,
     [](PartForms& f) {
         f.quantityBox()->setText(QStringLiteral("-1"));
         f.env.boxes.expect(BoxAnswer::Ok, PartAddForm::kQuantityText, [&f] {
             f.quantityBox()->setText(QStringLiteral("5"));
             expectResult(f, Said::Added);
             f.press(A);
         });
         f.press(A);
     },
     kAdded, Said::Added, {PartAddForm::kQuantityText, QStringLiteral("успешно")}, true, kTyped},
    };
}

// The refusals of the checks both forms make, in each form.
std::vector<RequestPath> sharedRefusals() {
    std::vector<RequestPath> out;
    for (const auto& [shownForm, shownPrefix] : {std::pair{E, "Edit_"}, std::pair{A, "Add_"}}) {
        // A copy: clang 14 lets no lambda capture a structured binding.
        const Form form = shownForm;
        const auto name = [prefix = std::string(shownPrefix)](const char* what) { return prefix + what; };
        out.push_back(oneBox(name("RefusedMarkingEmpty"), form, Variants::Named,
                             [](PartForms& f) { f.markingBox()->clear(); }, kEmptyMarking, "MarkingBox"));
        out.push_back(oneBox(name("RefusedMarkingTooLong"), form, Variants::Named,
                             [](PartForms& f) { f.markingBox()->setText(QString(f.d.markingMax + 1, QChar(u'Щ'))); },
                             kLongMarking, "MarkingBox"));
        out.push_back(oneBox(name("RefusedMarkingDash"), form, Variants::Named,
                             [](PartForms& f) { f.markingBox()->setText(QStringLiteral("-")); }, kEmptyMarking,
                             "MarkingBox"));
        out.push_back(oneBox(name("RefusedCommentEmpty"), form, Variants::Both,
                             [](PartForms& f) { f.commentBox()->clear(); }, kEmptyComment, "CommentBox",
                             {.comment = QString()}));
        out.push_back(oneBox(name("RefusedCommentTooLong"), form, Variants::Both,
                             [](PartForms& f) { f.commentBox()->setText(kTooLongComment); }, kLongComment,
                             "CommentBox", {.comment = kTooLongComment}));
        out.push_back(oneBox(name("RefusedNominal"), form, Variants::Value,
                             [](PartForms& f) { f.typeNominal(QStringLiteral("0"), QStringLiteral("0.25")); }, kRange,
                             "NominalBox"));
        out.push_back(oneBox(name("RefusedRating"), form, Variants::Value,
                             [](PartForms& f) { f.typeNominal(QStringLiteral("4.7"), QStringLiteral("0")); }, kRange,
                             "RatingBox"));
        out.push_back(oneBox(name("RefusedParameter"), form, Variants::Both,
                             [form](PartForms& f) { f.parameterBox(form)->setText(QStringLiteral("20000000")); },
                             kRange, form == E ? "ValueBox" : "ParameterBox"));
    }
    return out;
}

// The fields of `form` painted as refused: their names.
QStringList highlightedFields(QWidget* form) {
    QStringList names;
    for (QWidget* w : form->findChildren<QWidget*>())
        if ((qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) && w->testAttribute(Qt::WA_SetPalette) &&
            fieldColour(w) == kInvalidFieldColour)
            names << w->objectName();
    return names;
}

using CategoryPath = std::tuple<Category, RequestPath>;

// Each path in each category whose variant has it.
std::vector<CategoryPath> categoryPaths() {
    std::vector<CategoryPath> out;
    for (const Category c : {Category::Transistors, Category::Resistors}) {
        const Variants other = descriptor(c).isValueVariant() ? Variants::Named : Variants::Value;
        for (const std::vector<RequestPath>& paths : {sharedRefusals(), formPaths()})
            for (const RequestPath& p : paths)
                if (p.variants != other) out.emplace_back(c, p);
    }
    return out;
}

class PartRequestPaths : public ::testing::TestWithParam<CategoryPath> {};

TEST_P(PartRequestPaths, EndOnceWithAWordAndTheNextPressIsCarriedOut) {
    const auto& [category, p] = GetParam();
    PartForms f(category);
    f.use(p.form);
    FormWindow* form = f.form(p.form);
    if (p.form == E) {
        f.openEditAndLoad(4);
        ASSERT_TRUE(f.edit->isPreset());
        f.commentBox()->setText(kTyped);
    } else {
        f.openAddAndType();
        ASSERT_TRUE(f.add->groupChosen());
    }
    p.act(f);
    f.env.clock.runAll();
    // The other program lets the file go.
    if (f.lock) f.lock->release();
    f.lock.reset();

    EXPECT_EQ(f.parts().toStdString(), p.parts.toStdString());
    EXPECT_EQ(f.env.shared.mesO.text().toStdString(), textOf(p.status, f).toStdString());
    EXPECT_TRUE(boxesShown(f.env.boxes, p.boxes));
    EXPECT_EQ(f.env.boxes.pendingExpectations(), 0u);
    EXPECT_EQ(form->isVisible(), p.shows);
    // Ended: the form takes input again.
    EXPECT_FALSE(f.running(p.form));
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(f.commentBox()->text().toStdString(), p.commentShown.toStdString());
    const QString highlighted = QString::fromLatin1(p.highlighted);
    const QStringList painted = highlightedFields(form);
    if (highlighted.isEmpty())
        EXPECT_TRUE(painted.isEmpty()) << painted.join(QLatin1Char(' ')).toStdString();
    else
        EXPECT_TRUE(painted.size() == 1 && painted.front().startsWith(highlighted))
            << painted.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(f.updates, p.updates);
    if (p.then) p.then(f);

    // The next press is carried out.
    f.env.useDatabase();
    f.env.boxes.clear();
    const int updates = f.updates;
    const QString next = QStringLiteral("следующий «Ё» 😀");
    if (p.form == E) {
        f.openEditAndLoad(6);
        f.commentBox()->setText(next);
        f.press(E);
        f.env.clock.runAll();
        EXPECT_EQ(f.env.scalar(fillText(QStringLiteral("SELECT Comment FROM %1 WHERE ID=6"), {f.d.table})), next);
        EXPECT_EQ(f.env.shared.mesO.text().toStdString(), textOf(Said::Edited, f).toStdString());
        EXPECT_EQ(f.updates, updates + 1);
        EXPECT_FALSE(f.edit->isVisible());
    } else {
        const QString before = f.parts();
        f.openAddAndType();
        if (f.value())
            f.typeNominal(QStringLiteral("8.2"), QStringLiteral("2"));
        else
            f.markingBox()->setText(QStringLiteral("Д'ругой 😀"));
        f.commentBox()->setText(next);
        expectResult(f, Said::Added);
        f.press(A);
        f.env.clock.runAll();
        EXPECT_TRUE(f.parts().startsWith(before + " | ")) << f.parts().toStdString();
        EXPECT_TRUE(f.parts().endsWith(QStringLiteral(":5:") + next)) << f.parts().toStdString();
        EXPECT_EQ(f.env.shared.mesO.text().toStdString(), textOf(Said::Added, f).toStdString());
        EXPECT_EQ(f.env.boxes.shown().size(), 1u);
        EXPECT_TRUE(f.add->isVisible());
    }
    EXPECT_FALSE(f.running(p.form));
    EXPECT_TRUE(form->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(PartForms, PartRequestPaths, ::testing::ValuesIn(categoryPaths()),
                         [](const auto& info) {
                             return descriptor(std::get<0>(info.param)).table.toStdString() + "_" +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace velmora::test
