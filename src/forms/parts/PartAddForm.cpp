#include "forms/parts/PartAddForm.h"

#include "database/RowKey.h"
#include "database/StatementMask.h"
#include "database/TableIds.h"
#include "forms/parts/ListedGroup.h"
#include "forms/parts/PartAddNominalRow.h"
#include "forms/parts/PartAddParameterRow.h"
#include "forms/parts/PartAddRatingRow.h"
#include "forms/parts/PartAddValues.h"
#include "model/AppContext.h"
#include "model/Category.h"
#include "numbers/NumberText.h"
#include "platform/FileTools.h"
#include "platform/MessageBoxes.h"
#include "platform/NumberBox.h"
#include "platform/Text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include <cmath>
#include <limits>

namespace velmora {

const QString PartAddForm::kEmptyMarkingText =
    QStringLiteral("А кто маркировку вводить будет?\r\nЕё длина-не менее 1 символа ");
const QString PartAddForm::kQuantityText =
    QStringLiteral("         Недопустимые данные!\r\nВведите значение от 0 до 100000000 Шт");
const QString PartAddForm::kEmptyCommentText = QStringLiteral("Введите комментарий. Не менее 1 символа ");
const QString PartAddForm::kLongCommentText =
    QStringLiteral("Допустимая длина комментария-не более 30 символов.\r\nИсправьте ");
const QString PartAddForm::kMergeLimitText =
    QStringLiteral("Вы заниметесь вагонными поставками? Тогда купите\r\nплатную программу. Общее количество не может "
                   "быть\r\nбольше 10 000 000 шт. ");

namespace {

const QString kError = QStringLiteral("Ошибка");
const QString kMatchFound = QStringLiteral("Совпадение найдено");
const QString kResult = QStringLiteral("Результат");
const QString kUnused = QStringLiteral("-");

// Why a write transaction of the form wrote nothing. Twice: the file (made
// by another tool) holds the group, or the part found, twice at one ID, so
// no statement can tell which one the user meant.
enum Refusal { kPartGone = 1, kLimitReached, kGroupGone, kIdenticalFound, kTwice };

constexpr int kNamedHeight = 358;
constexpr int kValueHeight = 371;

// A stored stock as the database delivered it, for the question; NULL or
// anything that is no finite number counts as 0. Kept as a double: a stock
// stored beyond every limit is never squeezed into an integer.
double stockFromField(const QString& field) {
    bool ok = false;
    const double v = field.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

// An ID as listed ("9", "9.0" from a file that stores it as a real), as a
// number to find the lowest; one that is no number comes last.
double idNumber(const QString& listed) {
    bool ok = false;
    const double v = listed.toDouble(&ok);
    return ok ? v : std::numeric_limits<double>::infinity();
}

}  // namespace

PartAddForm::PartAddForm(AppContext& ctx, const CategoryDescriptor& category, QWidget* parent)
    : FormWindow(QStringLiteral("PartAddForm"), partAddValues(category.category).caption,
                 QRect(135, 135, 423, category.isValueVariant() ? kValueHeight : kNamedHeight), parent),
      ctx_(ctx),
      category_(category),
      values_(partAddValues(category.category)),
      valueVariant_(category.isValueVariant()),
      firstRow_(category.isValueVariant() ? kFixedParameters + 1 : 1),
      mergeQuestion_(stringResource(values_.questionResource)),
      groupListDb_(ctx.shared.driverSql),
      definitionsDb_(ctx.shared.driverSql),
      storeDb_(ctx.shared.driverSql),
      groupListDelay_(ctx.clock, kStepMs, [this] { runGroupList(); }),
      definitionsDelay_(ctx.clock, kStepMs, [this] { runDefinitions(); }),
      quantityHighlight_(ctx.clock, kStepMs, [this] { highlightQuantity(); }),
      resetTicker_(ctx.clock, 1),
      requests_(ctx.clock, RequestLine::Order::Queue, &ctx.shared.requests) {
    setWindowIcon(velmora::windowIcon(values_.icon));
    setFont(uiFont(8));

    if (valueVariant_)
        buildValueControls();
    else
        buildNamedControls();
    addButton_->setObjectName(QStringLiteral("AddButton"));
    addButton_->setFont(uiFont(11));
    connect(addButton_, &QPushButton::clicked, this, [this] {
        // After the limit box the last press only has its highlight to paint:
        // it is painted now, and this press is carried out.
        quantityHighlight_.runNow();
        requests_.submit([this] { press(); });
    });
    if (!values_.tabInCreationOrder) setTabFollowsLayout({addButton_});
    connect(groupList_, &QComboBox::activated, this, &PartAddForm::groupPicked);
    for (const auto& [label, control] : {std::pair<const char*, QWidget*>{"GroupLabel", groupList_},
                                         {"MarkingLabel", markingBox_}, {"CommentLabel", commentBox_},
                                         {"QuantityLabel", quantityBox_}, {"NominalLabel", nominalBox_},
                                         {"RatingLabel", ratingBox_}})
        labelControl(this, QString::fromLatin1(label), control);
    // Named as in the editing form: what it is the unit of.
    labelControl(this, QStringLiteral("MultiplierLabel"), unitList_, values_.nominalTip + QStringLiteral(": единица"));
    tipWholeTextWhenCut(groupList_);
    if (markingBox_) tipWholeTextWhenCut(markingBox_);

    // The rows check one after another; the last one's pass collects the values.
    for (int k = firstRow_; k < 10; ++k)
        connect(rows_[k - 1], &PartAddParameterRow::passed, rows_[k], &PartAddParameterRow::checkTaken);
    connect(rows_[9], &PartAddParameterRow::passed, this, &PartAddForm::collectParameters);
    if (valueVariant_) {
        connect(nominalRow_, &PartAddNominalRow::passed, ratingRow_, &PartAddRatingRow::check);
        connect(ratingRow_, &PartAddRatingRow::passed, this, &PartAddForm::beginStore);
    }

    resetTicker_.setHandler([this] {
        // Tick t greys the row at position t mod 10; the last tick reaches Par1.
        resetCounter_ = (resetCounter_ + 1) % 10;
        if (auto* row = rows_[std::size_t(resetCounter_)]) row->disable();
    });
    // However a press ends, the form stays open and takes input again.
    requests_.setOnEnd([this] { takeInputAgain(); });
}

PartAddForm::~PartAddForm() = default;

// ---- window

QLabel* PartAddForm::label(const char* name, const QString& text, const QRect& place, bool sizedToText,
                           Qt::Alignment align) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(align);
    QRect r = place;
    // A caption that sizes itself to its text never cuts it.
    if (sizedToText) r.setWidth(std::max(r.width(), l->fontMetrics().horizontalAdvance(text) + 2));
    l->setGeometry(r);
    return l;
}

void PartAddForm::buildNamedControls() {
    groupList_ = new QComboBox(this);
    groupList_->setGeometry(150, 35, 145, 21);
    groupList_->setMaxVisibleItems(20);
    label("GroupLabel", values_.groupCaption, QRect(170, 15, 99, 17), true);
    label("MarkingLabel", QStringLiteral("Маркировка"), QRect(45, 15, 67, 17), true);
    label("CommentLabel", QStringLiteral("Комментарий"), QRect(170, 65, 74, 17), true);
    label("QuantityLabel", QStringLiteral("Количество"), QRect(325, 15, 63, 17), true);
    markingBox_ = new QLineEdit(this);
    markingBox_->setObjectName(QStringLiteral("MarkingBox"));
    markingBox_->setGeometry(15, 35, 120, 20);
    markingBox_->setToolTip(values_.markingTip);
    addButton_ = new QPushButton(values_.addCaption, this);
    addButton_->setGeometry(values_.addLeft, 280, values_.addWidth, 25);
    commentBox_ = new QLineEdit(kUnused, this);
    commentBox_->setGeometry(15, 85, 380, 20);
    quantityBox_ = new NumberBox(NumberBox::Kind::Integer, QStringLiteral("0"), this);
    quantityBox_->setGeometry(315, 35, 80, 20);
    buildParameterRows(1, 5, 120);
}

void PartAddForm::buildValueControls() {
    label("GroupLabel", values_.groupCaption, QRect(165, 10, 99, 17), true);
    groupList_ = new QComboBox(this);
    groupList_->setGeometry(115, 30, 185, 21);
    groupList_->setPlaceholderText(QStringLiteral("....."));
    label("NominalLabel", values_.nominalCaption, QRect(25, 60, 58, 17), false);
    label("MultiplierLabel", QStringLiteral("Множитель"), QRect(110, 60, 61, 17), false);
    label("RatingLabel", values_.ratingCaption, QRect(220, 60, values_.ratingCaptionWidth, 17), false,
          Qt::AlignRight | Qt::AlignVCenter);
    label("QuantityLabel", QStringLiteral("Количество"), QRect(325, 60, 63, 17), true);
    nominalBox_ = new NumberBox(NumberBox::Kind::Real, QStringLiteral("0.00"), this);
    nominalBox_->setObjectName(QStringLiteral("NominalBox"));
    nominalBox_->setGeometry(15, 80, 75, 20);
    nominalBox_->setToolTip(values_.nominalTip);
    unitList_ = new QComboBox(this);
    unitList_->setObjectName(QStringLiteral("NominalUnitList"));
    unitList_->setGeometry(105, 80, 70, 21);
    unitList_->setToolTip(values_.unitTip);
    unitList_->addItems(category_.nominalUnits);
    unitList_->setCurrentIndex(0);
    ratingBox_ = new NumberBox(NumberBox::Kind::Real, QStringLiteral("0.000"), this);
    ratingBox_->setObjectName(QStringLiteral("RatingBox"));
    ratingBox_->setGeometry(220, 80, 70, 20);
    ratingBox_->setToolTip(values_.ratingTip);
    quantityBox_ = new NumberBox(NumberBox::Kind::Integer, QStringLiteral("0"), this);
    quantityBox_->setGeometry(315, 80, 80, 20);
    label("CommentLabel", QStringLiteral("Комментарий"), QRect(170, 110, 74, 17), true);
    commentBox_ = new QLineEdit(kUnused, this);
    commentBox_->setGeometry(15, 130, 380, 20);
    buildParameterRows(3, 4, 165);
    addButton_ = new QPushButton(values_.addCaption, this);
    addButton_->setGeometry(values_.addLeft, 295, values_.addWidth, 25);

    nominalRow_ = new PartAddNominalRow(ctx_.boxes, nominalBox_, unitList_, category_.nominalFactors,
                                        values_.nominalMax, values_.nominalError, this);
    ratingRow_ = new PartAddRatingRow(ctx_.boxes, ratingBox_, category_.ratingMax, values_.ratingError, this);
}

// Two columns of rows, 30 pixels apart; the captions stand 5 pixels lower than the boxes.
void PartAddForm::buildParameterRows(int first, int perColumn, int boxTop) {
    groupList_->setObjectName(QStringLiteral("GroupList"));
    groupList_->setToolTip(QStringLiteral("Выберите группу"));
    quantityBox_->setObjectName(QStringLiteral("QuantityBox"));
    quantityBox_->setToolTip(QStringLiteral("Штуки"));
    commentBox_->setObjectName(QStringLiteral("CommentBox"));
    commentBox_->setToolTip(QStringLiteral("Текстовый комментарий"));
    for (int k = first; k <= 10; ++k) {
        const int column = (k - first) / perColumn;
        const int top = boxTop + 30 * ((k - first) % perColumn);
        const int left = 15 + 195 * column;
        auto* symbol = new QLabel(QStringLiteral("Par%1=").arg(k), this);
        symbol->setObjectName(QStringLiteral("SymbolLabel%1").arg(k));
        symbol->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        symbol->setGeometry(left, top + 5, 58, 17);
        auto* box = new NumberBox(NumberBox::Kind::Real, QStringLiteral("0.000"), this);
        box->setObjectName(QStringLiteral("ParameterBox%1").arg(k));
        box->setGeometry(left + 60, top, 70, 20);
        box->setToolTip(QStringLiteral("Параметр %1").arg(k));
        nameParameterBox(box, box->toolTip());
        auto* unit = new QLabel(QStringLiteral("inc"), this);
        unit->setObjectName(QStringLiteral("UnitLabel%1").arg(k));
        unit->setGeometry(left + 135, top + 5, 56, 17);
        // Only the first parameter of the named variant may not be 0.
        rows_[std::size_t(k - 1)] = new PartAddParameterRow(ctx_.boxes, symbol, box, unit, k == 1, this);
        rows_[std::size_t(k - 1)]->disable();
    }
}

// ---- texts

QString PartAddForm::noGroupText() const {
    return fillText(QStringLiteral("Не выбрана группа (тип %1).Добавление %2 без\r\nиспользования групп невозможно. "
                                   "Выберите существующую \r\nгруппу или на панели \"%3\" нажмите \"создать группу\" "
                                   "\r\nдля добавления новой группы в список доступных "),
                    {category_.nounGenitive, category_.nounGenitivePlural, category_.nounPlural});
}

QString PartAddForm::longMarkingText() const {
    return fillText(QStringLiteral("Допустимая длина маркировки-%1 символов.Исправьте "),
                    {QString::number(category_.markingMax)});
}

QString PartAddForm::groupsMissingText() const {
    return fillText(QStringLiteral("Не найдено ни одной группы (%1)"), {category_.nounPlural});
}

QString PartAddForm::definitionsMissingText() const {
    return fillText(QStringLiteral("Нет параметров у группы (%1)"), {category_.nounPlural});
}

QString PartAddForm::errorText(int code) const {
    return fillText(QStringLiteral("Ошибка %1 (%2)"), {QString::number(code), category_.nounPlural});
}

QString PartAddForm::notFoundText() const {
    return fillText(QStringLiteral("Изменения не внесены: совпадение не найдено (%1)"), {category_.nounPlural});
}

QString PartAddForm::markingText() const { return markingBox_ ? markingBox_->text() : QString(); }
QString PartAddForm::commentText() const { return commentBox_->text(); }

// ---- opening and group choice

void PartAddForm::open(int visible) {
    setShown(visible);
    // A press under way ends first: the form shows greyed meanwhile.
    if (visible != 0) requests_.submit([this] { load(); });
}

void PartAddForm::load() {
    reloadGroups();
    if (unitList_) unitList_->setCurrentIndex(0);
    // What is left to load is no change of the user's.
    requests_.carriedOut();
}

void PartAddForm::reloadGroups() {
    // A group picked before must not fill the rows of the new list.
    definitionsDelay_.stop();
    openReported(groupListDb_, false);
    groupListDelay_.start();
    resetCounter_ = 0;
    groupList_->clear();
    resetTicker_.start(kResetTicks);
    groupChosen_ = false;
}

// Asks the connection to open; each failure code goes to the status line,
// and for the storing steps the failure is told in one result box. True
// when connected.
bool PartAddForm::openReported(Database& db, bool withBox) {
    if (db.open() == DbCode::Ok) return true;
    for (int code : db.openErrors()) ctx_.shared.mesO = errorText(code);
    if (withBox) ctx_.boxes.show(ctx_.shared.mesO, kResult, BoxButtons::Ok, BoxIcon::Information);
    return false;
}

void PartAddForm::runGroupList() {
    const QueryResult answer = groupListDb_.query(ListedGroup::listQuery(category_.table));
    if (answer.error == Database::NotConnected) return;
    ListedGroup::fill(groupList_, answer);
    fitPopupToItems(groupList_);
    groupList_->setCurrentIndex(-1);  // listed, not chosen: the user chooses
    if (answer.error == DbCode::NoData) {
        ctx_.shared.mesO = groupsMissingText();
        setShown(0);
    } else if (answer.error != DbCode::Ok) {
        ctx_.shared.mesO = errorText(answer.error);
    }
}

void PartAddForm::groupPicked() {
    groupChosen_ = false;
    openReported(definitionsDb_, false);
    definitionsDelay_.start();
}

void PartAddForm::runDefinitions() {
    // The group chosen now, found by the ID it was listed with: its name may
    // be stored in bytes that no quoted name could match.
    const ListedGroup group = ListedGroup::chosen(groupList_);
    const QueryResult answer = group.definitionsIn(definitionsDb_, category_.table);
    if (answer.error == Database::NotConnected) return;
    // Field k of each row goes to parameter k; a second row of the same name wins.
    int position = 0;
    for (const DbRow& row : answer.rows) {
        for (const QString& definition : row.fields) {
            if (auto* r = rows_[std::size_t(position)]) {
                if (definition == kUnused)
                    r->disable();
                else
                    r->configure(definition);
            }
            groupChosen_ = true;
            position = (position + 1) % 10;
        }
    }
    if (answer.error == DbCode::NoData)
        ctx_.shared.mesO = definitionsMissingText();
    else if (answer.error != DbCode::Ok)
        ctx_.shared.mesO = errorText(answer.error);
}

// ---- storing

// An empty text paints its field before the box, a long one after it.
bool PartAddForm::checkLength(QLineEdit* field, qsizetype longest, const QString& emptyText,
                              const QString& longText) {
    const qsizetype length = characterCount(field->text());
    if (length < 1) {
        paintField(field, kInvalidFieldColour);
        ctx_.boxes.show(emptyText, kError, BoxButtons::Ok, BoxIcon::Warning);
        return false;
    }
    if (length > longest) {
        ctx_.boxes.show(longText, kError, BoxButtons::Ok, BoxIcon::Warning);
        paintField(field, kInvalidFieldColour);
        return false;
    }
    return true;
}

bool PartAddForm::checkQuantity() {
    const auto quantity = quantityBox_->integer();
    if (quantity && *quantity >= 0 && *quantity <= kQuantityMax) return true;
    ctx_.boxes.show(kQuantityText, kError, BoxButtons::Ok, BoxIcon::Warning);
    paintField(quantityBox_, kInvalidFieldColour);
    return false;
}

void PartAddForm::highlightQuantity() { paintField(quantityBox_, kInvalidFieldColour); }

void PartAddForm::press() {
    // Fields that pass turn white only after everything their pass started,
    // so in the reverse order of their checks.
    std::vector<QWidget*> passed;
    const auto whiten = qScopeGuard([&passed] {
        for (auto it = passed.rbegin(); it != passed.rend(); ++it) paintField(*it, kValidFieldColour);
    });
    if (!valueVariant_) {
        if (!checkLength(markingBox_, category_.markingMax, kEmptyMarkingText, longMarkingText())) return;
        // "-" marks the rows lists hide: a part stored under it could never be seen.
        if (markingBox_->text() == kUnused) {
            paintField(markingBox_, kInvalidFieldColour);
            ctx_.boxes.show(kEmptyMarkingText, kError, BoxButtons::Ok, BoxIcon::Warning);
            return;
        }
        passed.push_back(markingBox_);
    }
    if (!checkQuantity()) return;
    passed.push_back(quantityBox_);
    if (!checkLength(commentBox_, kCommentMax, kEmptyCommentText, kLongCommentText)) return;
    passed.push_back(commentBox_);
    if (!groupChosen_) {
        ctx_.boxes.show(noGroupText(), kError, BoxButtons::Ok, BoxIcon::Warning);
        paintField(groupList_, kInvalidFieldColour);
        return;
    }
    passed.push_back(groupList_);
    if (valueVariant_)
        nominalRow_->check();  // its pass checks the rating, whose pass begins the storing
    else
        beginStore();
}

void PartAddForm::beginStore() {
    entry_.marking = markingText();
    entry_.group = ListedGroup::chosen(groupList_);
    entry_.comment = commentText();
    entry_.quantity = quantityBox_->integer().value_or(0);
    if (valueVariant_) {
        entry_.rating = ratingRow_->rating();
        entry_.nominal = nominalRow_->nominal();
    }
    // The free parameters are checked only when no stored part is found, but
    // with what they held at this press, whatever the form shows by then.
    for (int k = firstRow_; k <= 10; ++k) rows_[std::size_t(k - 1)]->take();
    // Nothing typed or pressed while it talks to the database could reach this part.
    takeNoInput();
    // Nothing can run without the connection; the next press tries again.
    if (openReported(storeDb_, true)) requests_.after(kStepMs, [this] { lookUp(); });
}

ListedGroup::Members PartAddForm::findIdentical(ReadSteps& steps, const QStringList& columns,
                                               const QString& also) const {
    // The group is checked in the same statement that reads its parts.
    if (valueVariant_) {
        const QString key = valueKey(QStringLiteral("p."));
        return entry_.group.membersIn(steps, category_.table, columns,
                                      also.isEmpty() ? key : key + QStringLiteral(" AND ") + also);
    }
    return entry_.group.membersIn(steps, category_.table, columns, also, entry_.marking);
}

QString PartAddForm::valueKey(const QString& table) const {
    return fillText(QStringLiteral("%3Par1=(%1*10) AND %3Par2=%2"),
                    {textFromNumber(entry_.nominal), textFromNumber(entry_.rating), table});
}

void PartAddForm::keepFound(const QueryResult& found) {
    // Only the first of several equal parts is ever merged: the lowest ID,
    // as a number whatever the file stores it as.
    const DbRow* first = &found.rows.front();
    for (const DbRow& row : found.rows)
        if (idNumber(row.fields.value(1)) < idNumber(first->fields.value(1))) first = &row;
    storedQuantity_ = stockFromField(first->fields.value(0));
    storedId_ = first->fields.value(1);
}

void PartAddForm::lookUp() {
    ReadSteps steps(storeDb_);
    // A group gone, or held twice at its ID, has no part to merge with: the
    // insert's transaction refuses it.
    const QueryResult answer = findIdentical(steps, {QStringLiteral("p.Val"), QStringLiteral("p.ID")}).parts;
    if (answer.error == Database::NotConnected) return;
    // The free parameters, then the insert; a row refused ends the press with its box.
    if (answer.error == DbCode::NoData) return rows_[std::size_t(firstRow_ - 1)]->checkTaken();
    if (answer.error != DbCode::Ok) return end(errorText(answer.error));
    keepFound(answer);
    askMerge();
}

void PartAddForm::askMerge() {
    const QString question =
        fillText(mergeQuestion_, {QString::number(entry_.quantity), textFromNumber(storedQuantity_)});
    // Cancelled, nothing is stored, as the user chose.
    if (ctx_.boxes.show(question, kMatchFound, BoxButtons::OkCancel, BoxIcon::Information) != BoxAnswer::Ok)
        return requests_.carriedOut();
    // The limit is the statement's to test: the stock may change while asked.
    requests_.after(kStepMs, [this] { prepareMerge(); });
}

void PartAddForm::prepareMerge() {
    openReported(storeDb_, true);
    requests_.after(kStepMs, [this] { executeMerge(); });
}

void PartAddForm::executeMerge() {
    // Added to what is stored now, so another instance's change stays; only
    // to the part found, in the group chosen, and only while it is still
    // what it was found by: the statement holds its ID and that key.
    const WriteResult done = runWriteTransaction(storeDb_, [this](WriteSteps& steps) {
        Database& db = steps.database();
        const QStringList columns{QStringLiteral("p.ID"), RowKey::literalOf(QStringLiteral("p.Nam"))};
        const QString listedAt = idCondition(db, category_.table, storedId_, QStringLiteral("p.ID"));
        const ListedGroup::Members found = findIdentical(steps, columns, listedAt);
        const ListedGroup::Found& group = found.group;
        if (group.state != ListedGroup::Found::There) return refusalFor(group);
        const QString at = QStringLiteral(" AND ") + idCondition(db, category_.table, storedId_);
        const QueryResult& still = found.parts;
        if (still.error == DbCode::NoData) return int(kPartGone);
        if (!still.ok()) return 0;
        if (still.rows.size() > 1) return int(kTwice);
        // The marking as stored now, in whatever letter case it was found by.
        RowKey marking;
        if (!valueVariant_ && !marking.add(QStringLiteral("Nam"), still.fields(0).value(1))) return int(kPartGone);
        const QString key = valueVariant_ ? valueKey() : marking.condition();
        const ExecResult added = steps.executeAddressed(fillText(
            QStringLiteral("UPDATE %1 SET Val=(COALESCE(Val,0)+%2) WHERE UGR=%3%4 AND %5 AND (COALESCE(Val,0)+%2)<=%6"),
            {category_.table, QString::number(entry_.quantity), group.storedName, at, key,
             QString::number(kMergeLimit)}));
        return added.ok() && added.affected == 0 ? int(kLimitReached) : 0;
    });
    if (done.notConnected()) return;
    if (done.error != DbCode::Ok) return end(errorText(done.error));
    if (done.refusal == kLimitReached) {
        ctx_.boxes.show({kMergeLimitText, kMatchFound, BoxButtons::OkCancel, BoxIcon::Information, 0, true});
        // Only the highlight is left, and a press paints it at once.
        quantityHighlight_.start();
        return;
    }
    if (done.refusal == kGroupGone || done.refusal == kTwice) return endRefused(done.refusal);
    endStored(done.committed() && done.affected > 0);
}

int PartAddForm::refusalFor(const ListedGroup::Found& group) {
    return group.state == ListedGroup::Found::Ambiguous ? int(kTwice) : int(kGroupGone);
}

void PartAddForm::endRefused(int refusal) {
    // Two rows at one ID: as when a statement would change both.
    if (refusal == kTwice) return end(errorText(DbCode::ExecuteFailed));
    // The group list is stale: it is read again and the group chosen anew.
    reloadGroups();
    end(definitionsMissingText());
}

void PartAddForm::collectParameters() {
    // The values of the insert; the group's stored name (%2) and the new ID
    // (%16) are filled in inside its transaction.
    QStringList& values = storeValues_;
    values.clear();
    if (valueVariant_)
        values << QString() << QString() << QString::number(entry_.quantity) << textFromNumber(entry_.nominal)
               << textFromNumber(entry_.rating);
    else
        values << sqlQuoted(entry_.marking) << QString() << QString::number(entry_.quantity);
    for (int k = firstRow_; k <= 10; ++k) values << textFromNumber(rows_[std::size_t(k - 1)]->storedValue());
    values << sqlQuoted(entry_.comment) << category_.table << QString();
    openReported(storeDb_, true);
    requests_.after(kStepMs, [this] { executeStore(); });
}

QString PartAddForm::storeStatement(const QString& group, const QString& id) {
    QStringList values = storeValues_;
    values[1] = group;
    values[15] = id;
    const QString mask =
        valueVariant_
            ? QStringLiteral("INSERT INTO %15(ID,UGR,Val,Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10,Comment) "
                             "VALUES (%16,%2,%3,(%4*10),%5,%6,%7,%8,%9,%10,%11,%12,%13,'%14')")
            : QStringLiteral("INSERT INTO %15(ID,Nam,UGR,Val,Par1,Par2,Par3,Par4,Par5,Par6,Par7,Par8,Par9,Par10,"
                             "Comment) VALUES (%16,'%1',%2,%3,%4,%5,%6,%7,%8,%9,%10,%11,%12,%13,'%14')");
    return fillText(mask, values);
}

void PartAddForm::executeStore() {
    QueryResult identical;
    // Both checks again with the file held: the group may have been renamed
    // or removed, and another instance may have stored the part meanwhile.
    const WriteResult done = runWriteTransaction(storeDb_, [this, &identical](WriteSteps& steps) {
        // The group still there at its listed ID, under the listed name, and
        // no identical part in it.
        const ListedGroup::Members found = findIdentical(steps, {QStringLiteral("p.Val"), QStringLiteral("p.ID")});
        const ListedGroup::Found& group = found.group;
        if (group.state != ListedGroup::Found::There) return steps.failed() ? 0 : refusalFor(group);
        identical = found.parts;
        if (identical.ok()) return int(kIdenticalFound);
        // The new ID is the numeric maximum plus one: a file made by another
        // tool may hold ID as text, where "9" is the larger.
        steps.execute(storeStatement(group.storedName, nextIdExpression(steps.database(), category_.table)));
        return 0;
    });
    if (done.notConnected()) return;
    if (done.error != DbCode::Ok) return end(errorText(done.error));
    if (done.refusal == kIdenticalFound) {
        // Stored by someone else a moment ago: asked as if found at the press.
        keepFound(identical);
        return askMerge();
    }
    if (done.refusal == kGroupGone || done.refusal == kTwice) return endRefused(done.refusal);
    endStored(done.affected > 0);
}

void PartAddForm::endStored(bool stored) {
    end(stored ? values_.successText : notFoundText());
    // Once its result box is answered.
    if (stored) requests_.carriedOut();
}

void PartAddForm::end(const QString& text) {
    ctx_.shared.mesO = text;
    // The press ends when its result box is closed: the form takes no input
    // while it is open, as while the conversation runs.
    ctx_.boxes.show(text, kResult, BoxButtons::Ok, BoxIcon::Information);
}

}  // namespace velmora
