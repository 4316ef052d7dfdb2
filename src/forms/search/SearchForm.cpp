/*
 * Builds the search window and turns the user's input into two SQL statements: one tells whether
 * anything matches, the other is handed to the page to list. The signals of switch_ decide which
 * panel shows. On the parameter path, entering the panel loads the group names, picking a group
 * loads its definitions into the rows, and the find button runs the rows' checks as one chain
 * ending in parametersPassed(). The text path checks a single box. Both paths meet in
 * startCount(), which after a delay runs the count and emits searchQuery.
 */
#include "forms/search/SearchForm.h"

#include "database/StatementMask.h"
#include "forms/search/ConditionRow.h"
#include "forms/search/NominalRow.h"
#include "forms/search/ParameterRow.h"
#include "forms/search/RatingRow.h"
#include "forms/search/SearchFormValues.h"
#include "model/AppContext.h"
#include "model/Category.h"
#include "model/GroupDefinitionsQuery.h"
#include "model/ListedRow.h"
#include "numbers/NumberText.h"
#include "platform/FileTools.h"
#include "platform/MessageBoxes.h"
#include "platform/NumberBox.h"
#include "platform/TabOrder.h"
#include "platform/Text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

// The long texts are compiled in as resources of the program's library; a
// reference to their registration keeps the linker from dropping it.
static QString resourceText(const QString& name) {
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this helper has to stay in the global
    // one.
    Q_INIT_RESOURCE(velmora_resources);
    return velmora::stringResource(name);
}

namespace velmora {

namespace {

constexpr int kWidth = 262;
// Height at construction; the windowHeight signal of switch_ later fixes the size anew, keeping
// kWidth.
constexpr int kBuiltHeight = 432;
// kCommentTooLong names the same number in its text, so the two have to change together.
constexpr int kCommentLongest = 30;

const QString kError = QStringLiteral("Ошибка");
// The range in this text and the next is the one ParameterRow::kLimit enforces; a new limit needs
// new texts.
const QString kRowFailure =
    QStringLiteral("          Недопустимые данные!\r\nВведите значение от -10 000 000.0 до 10 000 000.0 единиц");
const QString kFirstRowFailure = QStringLiteral(
    "              Недопустимые данные!\r\nВведите значение от -10 000 000.0 до 10 000 000.0 единиц\r\n"
    "          Значение не может быть равно 0");
const QString kNoMarking = QStringLiteral("А кто маркировку вводить будет?\r\nЕё длина-не менее 1 символа ");
const QString kNoComment = QStringLiteral("Введите комментарий. Не менее 1 символа ");
const QString kCommentTooLong = QStringLiteral("Допустимая длина комментария-не более 30 символов.\r\nИсправьте ");
const QString kBackHint = QStringLiteral("Вернуться к выбору критерия");

// Where the controls of the two variants stand.
struct Layout {
    QRect markingRadio, parametersRadio, commentRadio;
    QRect groupList;
    QRect commentBox, textBackButton;
    int firstConditionTop;
};
const Layout kValueLayout{{}, {55, 30, 145, 20}, {55, 65, 145, 20}, {40, 30, 195, 21},
                          {40, 30, 190, 20}, {30, 60, 75, 25}, 60};
const Layout kNamedLayout{{55, 10, 145, 20}, {55, 40, 145, 20}, {55, 70, 145, 20}, {35, 30, 190, 21},
                          {35, 30, 190, 20}, {40, 60, 75, 25}, 65};

// Joins ten conditions with numbered places: %1 to %10 take the values, %12 to %21 the
// comparisons, and %11 is left for the group. For k = 3 the part is Par3%14%3; with ">=" as
// argument 14 and 5 as argument 3 it becomes Par3>=5.
QString parameterConditions(bool valueVariant) {
    QStringList parts;
    for (int k = 1; k <= 10; ++k)
        parts << fillText(QStringLiteral("Par%1%%%2%%%1"), {QString::number(k), QString::number(k + 11)});
    if (valueVariant) {
        // A part is found at the nominal and rating the list shows: the
        // columns are compared rounded as the list rounds them.
        parts[0] = QStringLiteral("ROUND((Par1/10.0),3)%12%1");
        parts[1] = QStringLiteral("ROUND(Par2,3)%13%2");
    }
    return parts.join(QStringLiteral(" AND "));
}

}  // namespace

// firstDefinedRow_ must name the first entry of rows_ that buildRows() fills: 1, or 3 in the value
// variant, where parameters 1 and 2 have rows of their own. The check chain starts there and uses
// each entry without a null test.
SearchForm::SearchForm(AppContext& ctx, const CategoryDescriptor& category, QWidget* parent)
    : FormWindow(QStringLiteral("SearchForm"), searchFormValues(category.category).caption,
                 QRect(250, 200, kWidth, kBuiltHeight), parent),
      ctx_(ctx),
      category_(category),
      values_(searchFormValues(category.category)),
      valueVariant_(category.isValueVariant()),
      firstDefinedRow_(category.isValueVariant() ? kFixedParameters + 1 : 1),
      groupListConnection_(ctx.shared.driverSql),
      definitionsConnection_(ctx.shared.driverSql),
      searchConnection_(ctx.shared.driverSql),
      groupListDelay_(ctx.clock, kGroupListDelayMs, [this] { loadGroupList(); }),
      definitionsDelay_(ctx.clock, kDefinitionsDelayMs, [this] { loadDefinitions(); }),
      rowReset_(ctx.clock, 1, [this] { rowResetTick(); }),
      searches_(ctx.clock, RequestLine::Order::Latest, &ctx.shared.requests) {
    setWindowIcon(velmora::windowIcon(values_.icon));

    const QString& table = category.table;
    // A result is the page's list: its rows are those of a parts list.
    const QString& columns = ListedRow::partsColumns(category.variant);
    // A table's placeholder row is no part: no search finds it, in any category.
    const QString filter = QStringLiteral(" AND UGR<>'-'");
    // One argument list fills this mask and parameterResultMask_, so both have to number their
    // places alike; %11 takes the group's name.
    parameterCountMask_ = QStringLiteral("SELECT ID FROM ") + table + QStringLiteral(" WHERE ") +
                          parameterConditions(valueVariant_) + QStringLiteral(" AND UGR='%11'") + filter +
                          QStringLiteral(" ORDER BY Nam");
    parameterResultMask_ = resourceText(category.strSearch);
    // Tested in debug builds only: the stored statement must select the same columns as the text
    // searches built below, so that the page gets one shape of result from each search.
    Q_ASSERT(parameterResultMask_.startsWith(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ")));
    // The first two of the ten conditions, the rounded ones, replace their plain form in the
    // stored statement. Otherwise the count and the list could disagree about a part whose nominal
    // matches only after rounding. A statement without exactly this piece of text would stay
    // unchanged.
    if (valueVariant_)
        parameterResultMask_.replace(QStringLiteral("(Par1/10.0)%12%1 AND Par2%13%2"),
                                     parameterConditions(true).section(QStringLiteral(" AND "), 0, 1));
    // Fills the count and result masks for one column. Both use the same WHERE text, so they match
    // the same rows; their single place %1 takes the search pattern.
    const auto textMasks = [&](const QString& column, QString& count, QString& result) {
        const QString where = QStringLiteral(" WHERE ") + column + QStringLiteral(" LIKE '%1'") + filter;
        count = QStringLiteral("SELECT ID FROM ") + table + where;
        result = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table + where +
                 (valueVariant_ ? QStringLiteral(" ORDER BY UGR,Par1") : QString());
    };
    textMasks(QStringLiteral("Nam"), markingCountMask_, markingResultMask_);
    textMasks(QStringLiteral("Comment"), commentCountMask_, commentResultMask_);

    // The controls have to exist before the tab order and the labels further down look them up by
    // object name.
    buildChoice();
    buildParameterPanel();
    buildTextPanels();
    buildRows();
    wireSwitch();

    if (values_.tabOrder.isEmpty()) {
        setTabFollowsLayout({choiceFindButton_, parameterBackButton_, parameterFindButton_, textFindButton_,
                             textBackButton_});
    } else {
        QList<QWidget*> chain;
        for (const QString& name : values_.tabOrder)
            if (auto* w = findChild<QWidget*>(name)) chain << w;
        chainTabs(chain);
    }

    labelControl(this, QStringLiteral("GroupLabel"), groupList_);
    labelControl(this, QStringLiteral("MarkingLabel"), markingBox_);
    labelControl(this, QStringLiteral("CommentLabel"), commentBox_);
    tipWholeTextWhenCut(groupList_);
    if (markingBox_) tipWholeTextWhenCut(markingBox_);
}

// The rows are held by unique_ptr, whose destruction needs the complete row classes; they are
// complete here through the includes.
SearchForm::~SearchForm() = default;

// ---- building

namespace {

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry,
                        const QString& hint, int fontSize) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    b->setFont(uiFont(fontSize));
    b->setToolTip(hint);
    return b;
}

// A label at its place; one sized to its text grows when the text needs more.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& geometry,
                  Qt::Alignment align, bool sizedToText) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setGeometry(geometry);
    if (sizedToText && l->sizeHint().width() > geometry.width()) l->resize(l->sizeHint().width(), geometry.height());
    return l;
}

}  // namespace

void SearchForm::buildChoice() {
    const Layout& at = valueVariant_ ? kValueLayout : kNamedLayout;
    const auto radio = [this](const char* name, const QString& caption, const QRect& geometry) {
        auto* r = new QRadioButton(caption, this);
        r->setObjectName(QString::fromLatin1(name));
        r->setGeometry(geometry);
        connect(r, &QRadioButton::clicked, this, &SearchForm::radioClicked);
        return r;
    };
    // The value variant has no search by marking: this pointer and those of the marking panel stay
    // null there, and later code has to test them.
    if (!valueVariant_) markingRadio_ = radio("MarkingRadio", QStringLiteral("Поиск по маркировке"), at.markingRadio);
    parametersRadio_ = radio("ParametersRadio", QStringLiteral("Поиск по параметрам"), at.parametersRadio);
    commentRadio_ = radio("CommentRadio", QStringLiteral("Поиск по комментарию"), at.commentRadio);
    choiceFindButton_ = makeButton(this, "ChoiceFindButton", QStringLiteral("Найти"), QRect(90, 100, 75, 25),
                                   values_.choiceFindHint, 11);
    connect(choiceFindButton_, &QPushButton::clicked, &switch_, &SearchModeSwitch::proceed);
    // Slots run in the order they were connected, so the focus moves after proceed() has run.
    connect(choiceFindButton_, &QPushButton::clicked, this, &FormWindow::focusFirstField);
}

void SearchForm::buildParameterPanel() {
    const Layout& at = valueVariant_ ? kValueLayout : kNamedLayout;
    groupLabel_ = makeLabel(this, QStringLiteral("GroupLabel"), values_.groupLabel, values_.groupLabelGeometry,
                            Qt::AlignLeft, true);
    groupList_ = new QComboBox(this);
    groupList_->setObjectName(QStringLiteral("GroupList"));
    groupList_->setGeometry(at.groupList);
    groupList_->setToolTip(QStringLiteral("Выберите группу"));
    groupList_->setMaxVisibleItems(20);
    // The activated signal comes from a choice by the user, not from changes made by the program.
    // Clearing the list, filling it or restoring its index therefore starts no query for
    // definitions.
    connect(groupList_, &QComboBox::activated, this, &SearchForm::groupPicked);
    parameterBackButton_ =
        makeButton(this, "ParameterBackButton", QStringLiteral("Назад"), QRect(30, 360, 75, 25), kBackHint, 11);
    parameterFindButton_ = makeButton(this, "ParameterFindButton", QStringLiteral("Найти"), QRect(150, 360, 75, 25),
                                      values_.parameterFindHint, 11);
    connect(parameterBackButton_, &QPushButton::clicked, &switch_, &SearchModeSwitch::back);
    // Both find buttons submit to the same searches_, so a parameter search and a text search are
    // ordered against each other.
    connect(parameterFindButton_, &QPushButton::clicked, this,
            [this] { searches_.submit([this] { checkParameters(); }); });
    for (QWidget* w : std::initializer_list<QWidget*>{groupLabel_, groupList_, parameterBackButton_, parameterFindButton_})
        w->hide();
}

void SearchForm::buildTextPanels() {
    const Layout& at = valueVariant_ ? kValueLayout : kNamedLayout;
    if (!valueVariant_) {
        markingLabel_ = makeLabel(this, QStringLiteral("MarkingLabel"), QStringLiteral("Маркировка"),
                                  QRect(101, 10, 67, 17), Qt::AlignLeft, true);
        markingBox_ = new QLineEdit(this);
        markingBox_->setObjectName(QStringLiteral("MarkingBox"));
        markingBox_->setGeometry(70, 30, 120, 20);
        markingBox_->setToolTip(values_.markingHint);
        markingLabel_->hide();
        markingBox_->hide();
    }
    commentLabel_ = makeLabel(this, QStringLiteral("CommentLabel"), QStringLiteral("Комментарий"),
                              QRect(values_.commentLabelLeft, 10, 74, 17), Qt::AlignLeft, true);
    // The box starts with "-", so a press on an untouched box passes the length test and looks for
    // comments containing a dash.
    commentBox_ = new QLineEdit(QStringLiteral("-"), this);
    commentBox_->setObjectName(QStringLiteral("CommentBox"));
    commentBox_->setGeometry(at.commentBox);
    commentBox_->setToolTip(QStringLiteral("Текстовый комментарий"));
    textFindButton_ = makeButton(this, "TextFindButton", QStringLiteral("Найти"), QRect(145, 60, 75, 25),
                                 values_.textFindHint, 11);
    textBackButton_ = makeButton(this, "TextBackButton", QStringLiteral("Назад"), at.textBackButton, kBackHint, 11);
    // The search the button starts is the one its panel shows at the press.
    connect(textFindButton_, &QPushButton::clicked, this,
            [this] { searches_.submit([this, mode = switch_.textMode()] { checkText(mode); }); });
    connect(textBackButton_, &QPushButton::clicked, &switch_, &SearchModeSwitch::back);
    for (QWidget* w : std::initializer_list<QWidget*>{commentLabel_, commentBox_, textFindButton_, textBackButton_})
        w->hide();
}

void SearchForm::buildRows() {
    const Layout& at = valueVariant_ ? kValueLayout : kNamedLayout;
    for (int k = 1; k <= 10; ++k) {
        const int top = 60 + 30 * (k - 1);
        const QString n = QString::number(k);
        SearchRowControls c;
        // Stands until define() writes the group's symbol; a definition without ";" leaves it in
        // place.
        QString symbol = QStringLiteral("Par") + n;
        QString hint = QStringLiteral("Параметр ") + n;
        if (valueVariant_ && k == 1) {
            symbol = values_.fixed.nominalSymbol;
            hint = values_.fixed.nominalHint;
        } else if (valueVariant_ && k == 2) {
            symbol = values_.fixed.ratingSymbol;
            hint = values_.fixed.ratingHint;
        }
        c.symbol = makeLabel(this, QStringLiteral("SymbolLabel") + n, symbol, QRect(10, top + 5, 58, 17),
                             Qt::AlignRight, false);
        c.conditionButton = makeButton(this, "", QStringLiteral(">="),
                                       QRect(75, k == 1 ? at.firstConditionTop : top, 25, 20),
                                       QStringLiteral("Условие поиска"), 8);
        c.conditionButton->setObjectName(QStringLiteral("ConditionButton") + n);
        c.value = new NumberBox(NumberBox::Kind::Real, QStringLiteral("0.000"), this, values_.valueBoxRules);
        c.value->setObjectName(QStringLiteral("ValueBox") + n);
        c.value->setGeometry(105, top, 70, 20);
        c.value->setToolTip(hint);
        nameParameterBox(c.value, hint);
        if (valueVariant_ && k == 1) {
            nominalUnitList_ = new QComboBox(this);  // a list to pick from: no unit can be typed
            nominalUnitList_->setObjectName(QStringLiteral("NominalUnitList"));
            nominalUnitList_->setGeometry(180, top, 55, 21);
            nominalUnitList_->addItems(category_.nominalUnits);
            nominalUnitList_->setAccessibleName(hint + QStringLiteral(": единица"));
            c.unit = nominalUnitList_;
        } else {
            c.unit = makeLabel(this, QStringLiteral("UnitLabel") + n,
                               valueVariant_ && k == 2 ? values_.fixed.ratingUnit : QStringLiteral("inc"),
                               QRect(180, top + 5, 56, 17), Qt::AlignLeft, false);
        }
        // The form owns the object as its parent; the row and conditions_ merely point to it.
        auto* condition = new ConditionRow(this);
        connect(condition, &ConditionRow::operatorShown, c.conditionButton, &QPushButton::setText);
        connect(c.conditionButton, &QPushButton::clicked, condition, &ConditionRow::step);
        // Screen readers hear whose condition the button sets, and the one it shows.
        const auto nameCondition = [b = c.conditionButton, hint] {
            b->setAccessibleName(hint + QStringLiteral(": условие ") + b->text());
        };
        nameCondition();
        // Connected after setText, so the button already shows the new comparison when
        // nameCondition reads its caption. In the other order the spoken name would lag one press
        // behind.
        connect(condition, &ConditionRow::operatorShown, c.conditionButton, nameCondition);
        if (valueVariant_ && k <= 2)
            showDefinitionInName(c.value, symbol, k == 2 ? values_.fixed.ratingUnit : QString());
        c.condition = condition;
        conditions_[k - 1] = condition;

        // Nominal and rating can be used at once; the other lines stay disabled until define()
        // puts them in use for a group.
        const bool fixed = valueVariant_ && k <= 2;
        for (QWidget* w : std::initializer_list<QWidget*>{c.symbol, c.value, c.unit}) {
            w->setEnabled(fixed);
            w->hide();
        }
        c.conditionButton->setEnabled(fixed);
        // Built as the criterion choice shows: the rows come with the parameter panel.
        c.conditionButton->hide();

        if (valueVariant_ && k == 1)
            nominalRow_ = std::make_unique<NominalRow>(ctx_.boxes, c, nominalUnitList_, category_.nominalFactors,
                                                       values_.fixed.nominalMax, values_.fixed.nominalBox);
        else if (valueVariant_ && k == 2)
            ratingRow_ = std::make_unique<RatingRow>(ctx_.boxes, c, category_.ratingMax, values_.fixed.ratingBox);
        else
            rows_[k - 1] = std::make_unique<ParameterRow>(ctx_.boxes, c, k == 1 ? kFirstRowFailure : kRowFailure);
    }
}

void SearchForm::wireSwitch() {
    const auto showAll = [](std::initializer_list<QWidget*> widgets, bool visible) {
        for (QWidget* w : widgets)
            if (w) w->setVisible(visible);
    };
    connect(&switch_, &SearchModeSwitch::windowHeight, this, [this](int h) { setFixedSize(kWidth, h); });
    connect(&switch_, &SearchModeSwitch::choiceVisible, this, [this, showAll](bool v) {
        showAll({choiceFindButton_, markingRadio_, parametersRadio_, commentRadio_}, v);
    });
    connect(&switch_, &SearchModeSwitch::markingPanelVisible, this,
            [this, showAll](bool v) { showAll({markingLabel_, markingBox_}, v); });
    connect(&switch_, &SearchModeSwitch::textButtonsVisible, this,
            [this, showAll](bool v) { showAll({textFindButton_, textBackButton_}, v); });
    connect(&switch_, &SearchModeSwitch::parameterPanelVisible, this, [this, showAll](bool v) {
        showAll({groupLabel_, parameterBackButton_, parameterFindButton_, groupList_}, v);
        // Runs on hiding as well as on showing, so the panel always opens with the first unit, an
        // index NominalRow::check() accepts.
        if (nominalUnitList_) nominalUnitList_->setCurrentIndex(0);
    });
    connect(&switch_, &SearchModeSwitch::rowsVisible, this, [this](bool v) {
        if (nominalRow_) nominalRow_->setVisible(v);
        if (ratingRow_) ratingRow_->setVisible(v);
        for (auto& row : rows_)
            if (row) row->setVisible(v);
    });
    connect(&switch_, &SearchModeSwitch::commentPanelVisible, this,
            [this, showAll](bool v) { showAll({commentBox_, commentLabel_}, v); });
    connect(&switch_, &SearchModeSwitch::parametersEntered, this, &SearchForm::parametersEntered);
}

// ---- opening and the criterion choice

void SearchForm::open(int visible) {
    setShown(visible);
    switch_.back();
}

QString SearchForm::conditionOf(int k) const { return conditions_[static_cast<std::size_t>(k - 1)]->op(); }

void SearchForm::radioClicked() {
    switch_.setChoice(markingRadio_ && markingRadio_->isChecked(), parametersRadio_->isChecked(),
                      commentRadio_->isChecked());
}

void SearchForm::setStatus(const QString& text) { ctx_.shared.mesO = text; }

void SearchForm::reportError(int code) { setStatus(fillText(values_.errorStatus, {QString::number(code)})); }

// ---- the group list and the group's parameters

void SearchForm::parametersEntered() {
    setShown(1);
    // A failed opening is reported here and the rest still runs; loadGroupList() then finds no
    // connection and returns without a second message.
    if (groupListConnection_.open() != DbCode::Ok)
        for (int code : groupListConnection_.openErrors()) reportError(code);
    groupListDelay_.start();
    rowResetCounter_ = 0;
    // loadGroupList() only appends, so names from an earlier visit would appear twice without
    // this.
    groupList_->clear();
    rowReset_.start(kRowResetTicks);
    // The earlier group went with the list: the parameter search is refused until
    // loadDefinitions() has filled the rows for a newly picked one.
    groupChosen_ = false;
}

void SearchForm::rowResetTick() {
    // Parameters 2..10 and then 1 go out of use, one per tick.
    rowResetCounter_ = (rowResetCounter_ + 1) % 10;
    // Starting from 0, the first tick reaches index 1 and the tenth wraps round to 0. In the value
    // variant these two entries are null, and their ticks change nothing.
    if (auto& row = rows_[static_cast<std::size_t>(rowResetCounter_)]) row->disable();
}

void SearchForm::loadGroupList() {
    const QueryResult r = groupListConnection_.query(
        fillSql(QStringLiteral("SELECT Nam FROM GS WHERE UGR='%1'"), {category_.table}));
    if (r.error == Database::NotConnected) return;
    // Adding a name chooses nothing: the user picks the group.
    const int chosen = groupList_->currentIndex();
    for (const DbRow& row : r.rows) groupList_->addItem(row.fields.value(0));
    fitPopupToItems(groupList_);
    // An empty combo box selects its first item by itself once one is added. Restoring the saved
    // index, -1 after the clearing, keeps the list without a choice.
    groupList_->setCurrentIndex(chosen);
    if (r.error == DbCode::NoData) {
        setStatus(values_.noGroupStatus);
        setShown(0);
    } else if (r.error != DbCode::Ok) {
        reportError(r.error);
    }
}

void SearchForm::groupPicked() {
    // Cleared at once, so a find press while the definitions are still on their way is refused
    // instead of searching with the previous group's rows.
    groupChosen_ = false;
    if (definitionsConnection_.open() != DbCode::Ok)
        for (int code : definitionsConnection_.openErrors()) reportError(code);
    definitionsDelay_.start();
    // Has to come before the delayed loadDefinitions(), which sets "<>" for the parameters this
    // group leaves out. In the other order those would end up with ">=".
    for (ConditionRow* c : conditions_) c->reset();
}

void SearchForm::loadDefinitions() {
    // The group chosen when the statement runs; a quote in its name is found like any other text.
    const QueryResult r =
        definitionsConnection_.query(GroupDefinitionsQuery::byName(groupList_->currentText(), category_.table));
    // groupPicked() has already reported a failed opening; the rows keep their state and
    // groupChosen_ stays false.
    if (r.error == Database::NotConnected) return;
    // Parameter k's definition goes to parameter k's row; with several rows the last one stays.
    for (const DbRow& row : r.rows) {
        for (int k = 1; k <= 10; ++k) {
            const QString definition = row.fields.value(k - 1);
            auto& line = rows_[static_cast<std::size_t>(k - 1)];
            if (definition != QLatin1String("-")) {
                if (line) line->define(definition);
                // One definition other than "-" is enough, also for parameter 1 or 2 of the value
                // variant, which has no entry in rows_. A group with ten dashes leaves the flag
                // false, and the search is refused.
                groupChosen_ = true;
            } else if (line) {
                line->disable();
            }
        }
    }
    if (r.error == DbCode::NoData)
        setStatus(values_.noDefinitionsStatus);
    else if (r.error != DbCode::Ok)
        reportError(r.error);
}

// ---- the parameter search

void SearchForm::checkParameters() {
    if (!groupChosen_) {
        ctx_.boxes.show(values_.noGroupBox, kError, BoxButtons::Ok, BoxIcon::Warning);
        paintField(groupList_, kInvalidFieldColour);
        return;
    }
    // Each row checks its value and hands on to the next; a refusal ends the chain.
    std::function<void(int)> checkFrom = [&](int k) {
        if (k > 10) {
            parametersPassed();
            return;
        }
        // The reference to the local checkFrom holds because each row calls next() before its
        // check() returns. A row that kept the callback for later would be left with a dangling
        // reference.
        rows_[static_cast<std::size_t>(k - 1)]->check([&checkFrom, k] { checkFrom(k + 1); });
    };
    if (valueVariant_)
        nominalRow_->check([&] { ratingRow_->check([&] { checkFrom(firstDefinedRow_); }); });
    else
        checkFrom(firstDefinedRow_);
    // Reached when the chain has returned, even if a row refused its value: the colour speaks for
    // the group list alone.
    paintField(groupList_, kValidFieldColour);
}

void SearchForm::parametersPassed() {
    // The group, the comparisons and the values are taken together now: the
    // count and the page's statement both use what the user saw at the press.
    QStringList arguments;
    // The order has to follow the places in the masks: ten values for %1 to %10, the group for
    // %11, then ten comparisons, so that parameter 1 has its value at %1 and its comparison at
    // %12.
    for (int k = 1; k <= 10; ++k) {
        double value = 0.0;
        // The nominal goes in as the scaled N, not as typed, because the mask compares it with
        // Par1/10.0.
        if (valueVariant_ && k == 1)
            value = nominalRow_->nominal().value_or(0.0);
        else if (valueVariant_ && k == 2)
            value = ratingRow_->value();
        else
            value = rows_[static_cast<std::size_t>(k - 1)]->searchValue();
        arguments << textFromNumber(value);
    }
    arguments << groupList_->currentText();
    for (int k = 1; k <= 10; ++k) arguments << conditionOf(k);
    startCount({fillSql(parameterCountMask_, arguments), fillSql(parameterResultMask_, arguments)},
               kParameterSearchDelayMs);
}

// ---- the marking and comment searches

void SearchForm::checkText(std::optional<int> mode) {
    // The comment is the only text this variant searches, so the mode does not matter here.
    if (valueVariant_) {
        commentSearch();
        return;
    }
    // An empty optional equals neither 0 nor 1, so a press without a text panel falls through to
    // the last branch, which closes the request.
    if (mode == 0)
        markingSearch();
    else if (mode == 1)
        commentSearch();
    else
        searches_.carriedOut();  // no panel to search with
}

void SearchForm::markingSearch() {
    startTextSearch({markingBox_, category_.markingMax, kNoMarking, values_.markingTooLongBox, values_.markingDashBox,
                     markingCountMask_, markingResultMask_});
}

// The empty dashBox switches off the dash test, so "-" can be searched for as a comment.
void SearchForm::commentSearch() {
    startTextSearch(
        {commentBox_, kCommentLongest, kNoComment, kCommentTooLong, {}, commentCountMask_, commentResultMask_});
}

void SearchForm::startTextSearch(const TextSearch& search) {
    const QString text = search.box->text();
    const qsizetype length = characterCount(text);
    if (length < 1) {
        paintField(search.box, kInvalidFieldColour);
        ctx_.boxes.show(search.emptyBox, kError, BoxButtons::Ok, BoxIcon::Warning);
        return;
    }
    if (length > search.longest) {
        ctx_.boxes.show(search.tooLongBox, kError, BoxButtons::Ok, BoxIcon::Warning);
        paintField(search.box, kInvalidFieldColour);
        return;
    }
    // The whole text is compared: "-" alone is refused, while "A-1" is searched for.
    if (!search.dashBox.isEmpty() && text == QLatin1String("-")) {
        ctx_.boxes.show(search.dashBox, kError, BoxButtons::Ok, BoxIcon::Warning);
        return;
    }
    // "%" and "_" typed by the user stay wildcards; a quote is found as it is.
    const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
    // The masks hold no wildcard of their own: typing AB gives LIKE '%AB%', which finds AB
    // anywhere in the column. Both statements get the same pattern.
    startCount({fillSql(search.countMask, {pattern}), fillSql(search.resultMask, {pattern})}, kTextSearchDelayMs);
    paintField(search.box, kValidFieldColour);
}

// ---- the count and the hand-off

void SearchForm::startCount(const Statements& statements, int delayMs) {
    // The result can be ignored: a failure is reported inside, and runCount() recognises the
    // missing connection by its error code.
    openSearchConnection();
    // The count and the page's statement use what the press took.
    searches_.afterKeepingTime(delayMs, [this, statements] { runCount(statements); });
}

bool SearchForm::openSearchConnection() {
    if (searchConnection_.open() == DbCode::Ok) return true;
    for (int code : searchConnection_.openErrors()) reportError(code);
    return false;
}

// Runs once the delay has passed. A match, no match and a failed count all go on to emit the
// result statement; a cancelled request returns before that. carriedOut() follows a match or
// NoData, but no other error.
void SearchForm::runCount(const Statements& statements) {
    // Only whether anything matches counts: the first row tells.
    const QueryResult r = searchConnection_.queryFirstRow(statements.count);
    // Without a connection there is no outcome to tell, and the failed opening was reported by
    // openSearchConnection(); the page still gets its statement.
    if (r.error != Database::NotConnected) {
        if (!r.rows.isEmpty()) {
            setStatus(values_.foundStatus);
            setShown(0);
        }
        if (r.error == DbCode::NoData) {
            // Nothing matched is the search's answer, not a failure: the box
            // tells the outcome of a search carried out, and a close that
            // waits for the search comes once it is answered.
            setStatus(values_.notFoundStatus);
            ctx_.boxes.show(values_.notFoundBox, QStringLiteral("Совпадений нет"), BoxButtons::Ok, BoxIcon::Warning);
        } else if (r.error != DbCode::Ok) {
            reportError(r.error);
        }
    }
    // Pressed again behind the box: that press decides what the page lists.
    if (searches_.isCancelled()) return;
    // The page lists the result whatever the count found; its list waits for
    // a lock only if this count did not.
    countLockedOut_ = r.lockedOut;
    // Directly connected slots run inside emit, so countLockedOut_ has to be set before it for the
    // receiver to find this count's value.
    emit searchQuery(statements.result);
    // Counted, matches or none: the search is done. A count that failed is told.
    if (!r.rows.isEmpty() || r.error == DbCode::NoData) searches_.carriedOut();
}

}  // namespace velmora
