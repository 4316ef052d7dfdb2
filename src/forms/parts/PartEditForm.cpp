#include "forms/parts/PartEditForm.h"

#include "database/StatementMask.h"
#include "format/CellValueExtractorPart.h"
#include "format/DefinitionSplitter.h"
#include "format/NominalParser.h"
#include "format/ParameterCell.h"
#include "forms/parts/ListedGroup.h"
#include "forms/parts/PartEditNominalRow.h"
#include "forms/parts/PartEditParameterRow.h"
#include "forms/parts/PartEditRatingRow.h"
#include "forms/parts/PartEditValues.h"
#include "model/AppContext.h"
#include "model/Category.h"
#include "platform/MessageBoxes.h"
#include "platform/NumberBox.h"
#include "platform/Text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velmora {

namespace {

constexpr int kLongestComment = 30;

const QString kError = QStringLiteral("Ошибка");

// A label that takes the width of its text, never narrower than drawn.
QLabel* fittingLabel(const QString& text, const QRect& geometry, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->resize(std::max(geometry.width(), label->sizeHint().width()), geometry.height());
    return label;
}

// Parameters 1..5 stand in the left column, 6..10 in the right one, 30 apart.
QPoint valueBoxPlace(int k) { return {k <= 5 ? 75 : 270, 120 + 30 * ((k - 1) % 5)}; }

}  // namespace

PartEditForm::PartEditForm(AppContext& ctx, const CategoryDescriptor& category, QWidget* parent)
    : FormWindow(QStringLiteral("PartEditForm"), partEditValues(category.category).caption,
                 QRect(partEditValues(category.category).windowPlace, QSize(423, 358)), parent),
      ctx_(ctx),
      category_(category),
      values_(partEditValues(category.category)),
      groupListConnection_(ctx.shared.driverSql),
      definitionsConnection_(ctx.shared.driverSql),
      saveConnection_(ctx.shared.driverSql),
      nominalDisplay_(category),
      ratingParser_(category),
      shownCheck_(category),
      slotReset_(ctx.clock, kResetTickMs),
      listDelay_(ctx.clock, kListDelayMs),
      groupPresetDelay_(ctx.clock, kGroupPresetDelayMs),
      groupChangeDelay_(ctx.clock, kGroupChangeDelayMs),
      valuePresetDelay_(ctx.clock, kValuePresetDelayMs),
      definitionsDelay_(ctx.clock, kDefinitionsDelayMs),
      requests_(ctx.clock, RequestLine::Order::Queue, &ctx.shared.requests) {
    setWindowIcon(velmora::windowIcon(values_.icon));
    setFont(uiFont(8));
    buildControls();
    if (!values_.tabInCreationOrder) setTabFollowsLayout({saveButton_, cancelButton_});

    slotReset_.setHandler([this] { resetTick(); });
    listDelay_.setHandler([this] { groupListStep(); });
    groupPresetDelay_.setHandler([this] { groupPresetStep(); });
    groupChangeDelay_.setHandler([this] {
        startDefinitions();
        valuePresetDelay_.start();
    });
    valuePresetDelay_.setHandler([this] { valuePresetStep(); });
    definitionsDelay_.setHandler([this] { definitionsStep(); });
    // However a press ends, the form takes input again, unless its outcome
    // stands until the form hides. What a save wrote stays for the rows
    // listed before it.
    requests_.setOnEnd([this] {
        writtenRunning_ = false;
        takeInputAgain();
    });
}

PartEditForm::~PartEditForm() = default;

bool PartEditForm::isValueVariant() const { return category_.isValueVariant(); }

int PartEditForm::firstRow() const { return isValueVariant() ? kFixedParameters : 0; }

void PartEditForm::buildControls() {
    const bool value = isValueVariant();
    // Where Tab follows the order of creation, this is it.
    groupList_ = new QComboBox(this);
    groupList_->setObjectName(QStringLiteral("GroupList"));
    groupList_->setGeometry(value ? 135 : 220, 35, 145, 21);
    groupList_->setToolTip(QStringLiteral("Выберите группу"));
    groupList_->setMaxVisibleItems(20);
    if (value) groupList_->setPlaceholderText(QStringLiteral("....."));
    connect(groupList_, &QComboBox::activated, this, [this] { startDefinitions(); });

    groupLabel_ = fittingLabel(values_.groupLabel, QRect(value ? values_.groupLabelLeft : 240, 15, 99, 17), this);
    groupLabel_->setObjectName(QStringLiteral("GroupLabel"));
    if (!value) {
        fittingLabel(QStringLiteral("Маркировка"), QRect(55, 15, 67, 17), this)
            ->setObjectName(QStringLiteral("MarkingLabel"));
    }
    fittingLabel(QStringLiteral("Комментарий"), QRect(170, 65, 74, 17), this)
        ->setObjectName(QStringLiteral("CommentLabel"));
    if (!value) {
        markingBox_ = new QLineEdit(this);
        markingBox_->setObjectName(QStringLiteral("MarkingBox"));
        markingBox_->setGeometry(30, 35, 120, 20);
        markingBox_->setToolTip(values_.markingTip);
    }

    saveButton_ = new QPushButton(QStringLiteral("Внести изменения"), this);
    saveButton_->setObjectName(QStringLiteral("SaveButton"));
    saveButton_->setFont(uiFont(11));
    saveButton_->setGeometry(65, 280, 145, 25);
    connect(saveButton_, &QPushButton::clicked, this, [this] { requests_.submit([this] { press(); }); });

    if (value) {
        const auto rightLabel = [this](const char* name, const QString& text, int top) {
            auto* label = new QLabel(text, this);
            label->setObjectName(QString::fromLatin1(name));
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->setGeometry(15, top, 58, 17);
        };
        rightLabel("NominalSymbolLabel", values_.nominalSymbol, 125);
        nominalBox_ = new NumberBox(NumberBox::Kind::Real, QStringLiteral("0.000"), this);
        nominalBox_->setObjectName(QStringLiteral("NominalBox"));
        nominalBox_->setGeometry(75, 120, 70, 20);
        nominalBox_->setToolTip(values_.nominalTip);
        // A drop-down list: a unit is chosen, never typed.
        nominalUnitList_ = new QComboBox(this);
        nominalUnitList_->setObjectName(QStringLiteral("NominalUnitList"));
        nominalUnitList_->setGeometry(150, 120, 55, 21);
        nominalUnitList_->addItems(category_.nominalUnits);
        nominalUnitList_->setCurrentIndex(-1);

        rightLabel("RatingSymbolLabel", values_.ratingSymbol, 155);
        ratingBox_ = new NumberBox(NumberBox::Kind::Real, QStringLiteral("0.000"), this);
        ratingBox_->setObjectName(QStringLiteral("RatingBox"));
        ratingBox_->setGeometry(75, 150, 70, 20);
        ratingBox_->setToolTip(values_.ratingTip);
        auto* ratingUnit = new QLabel(values_.ratingUnit, this);
        ratingUnit->setObjectName(QStringLiteral("RatingUnitLabel"));
        ratingUnit->setGeometry(150, 155, 56, 17);

        nominalRow_ = std::make_unique<PartEditNominalRow>(ctx_.boxes, category_, values_, nominalBox_,
                                                           nominalUnitList_);
        ratingRow_ = std::make_unique<PartEditRatingRow>(ctx_.boxes, category_.ratingMax, values_, ratingBox_);
    }

    for (int k = firstRow() + 1; k <= 10; ++k) buildParameter(k);

    cancelButton_ = new QPushButton(QStringLiteral("Отмена"), this);
    cancelButton_->setObjectName(QStringLiteral("CancelButton"));
    cancelButton_->setFont(uiFont(11));
    cancelButton_->setGeometry(255, 280, 85, 25);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { setShown(0); });

    commentBox_ = new QLineEdit(QStringLiteral("-"), this);
    commentBox_->setObjectName(QStringLiteral("CommentBox"));
    commentBox_->setGeometry(15, 85, 380, 20);
    commentBox_->setToolTip(QStringLiteral("Текстовый комментарий"));

    labelControl(this, QStringLiteral("GroupLabel"), groupList_);
    labelControl(this, QStringLiteral("MarkingLabel"), markingBox_);
    labelControl(this, QStringLiteral("CommentLabel"), commentBox_);
    tipWholeTextWhenCut(groupList_);
    if (markingBox_) tipWholeTextWhenCut(markingBox_);
    if (value) {
        nameParameterBox(nominalBox_, values_.nominalTip);
        showDefinitionInName(nominalBox_, values_.nominalSymbol, {});
        nominalUnitList_->setAccessibleName(values_.nominalTip + QStringLiteral(": единица"));
        nameParameterBox(ratingBox_, values_.ratingTip);
        showDefinitionInName(ratingBox_, values_.ratingSymbol, values_.ratingUnit);
    }
}

void PartEditForm::buildParameter(int k) {
    const QPoint box = valueBoxPlace(k);
    auto* unit = new QLabel(QStringLiteral("inc"), this);
    unit->setObjectName(QStringLiteral("UnitLabel%1").arg(k));
    unit->setGeometry(box.x() + 75, box.y() + 5, 56, 17);
    auto* symbol = new QLabel(QStringLiteral("Par%1=").arg(k), this);
    symbol->setObjectName(QStringLiteral("SymbolLabel%1").arg(k));
    symbol->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    symbol->setGeometry(box.x() - 60, box.y() + 5, 58, 17);
    auto* valueBox = new NumberBox(NumberBox::Kind::Real, QStringLiteral("0.000"), this);
    valueBox->setObjectName(QStringLiteral("ValueBox%1").arg(k));
    valueBox->setGeometry(QRect(box, QSize(70, 20)));
    valueBox->setToolTip(QStringLiteral("Параметр %1").arg(k));
    nameParameterBox(valueBox, valueBox->toolTip());
    // Greyed until a group uses the parameter.
    for (QWidget* w : {static_cast<QWidget*>(unit), static_cast<QWidget*>(symbol), static_cast<QWidget*>(valueBox)})
        w->setEnabled(false);
    const bool refusesZero = !isValueVariant() && k == 1;
    rows_[k - 1] = std::make_unique<PartEditParameterRow>(ctx_.boxes, k, refusesZero, symbol, valueBox, unit);
}

// ---- opening

void PartEditForm::open(const PartEditSelection& part) {
    // A save under way ends first, with the part and values it was pressed
    // with: the form comes to the front now, greyed, and loads this part
    // once that save has ended.
    if (requests_.isRunning()) setShown(1);
    // The part as it was listed at the click, and as the saves written
    // since left it; a save of it that runs writes what this opening then
    // loads (leaveWritten).
    auto opening = std::make_shared<PartEditSelection>(asWritten(part));
    openings_.push_back(opening);
    requests_.submit([this, opening] {
        std::erase(openings_, opening);
        load(*opening);
        requests_.carriedOut();
    });
}

void PartEditForm::load(const PartEditSelection& part) {
    // No step of the previous opening may run on into this one: no preset of
    // another part once this one is ready.
    for (Delay* step : {&listDelay_, &groupPresetDelay_, &groupChangeDelay_, &valuePresetDelay_, &definitionsDelay_})
        step->stop();
    setShown(1);
    if (groupListConnection_.open() != DbCode::Ok)
        for (int code : groupListConnection_.openErrors())
            ctx_.shared.mesO = fillText(values_.groupListError, {QString::number(code)});
    listDelay_.start();
    resetCounter_ = 0;
    groupList_->clear();
    slotReset_.start(kResetTicks);
    groupChosen_ = false;
    preset_ = false;
    // Everything later uses this copy, whatever row the page selects meanwhile.
    part_ = part;
    if (markingBox_) markingBox_->setText(part_.marking);
    commentBox_->setText(part_.comment);
}

void PartEditForm::resetTick() {
    resetCounter_ = (resetCounter_ + 1) % kResetTicks;
    position_ = resetCounter_;
    if (PartEditParameterRow* r = row(position_)) r->disable();
}

void PartEditForm::groupListStep() {
    const QueryResult result = groupListConnection_.query(ListedGroup::listQuery(category_.table));
    if (result.error == Database::NotConnected) return;
    ListedGroup::fill(groupList_, result);
    fitPopupToItems(groupList_);
    // Filling selects nothing; the part's group is selected later.
    groupList_->setCurrentIndex(-1);
    if (!result.rows.isEmpty()) groupPresetDelay_.start();
    if (result.error == DbCode::NoData) {
        ctx_.shared.mesO = values_.noGroups;
        setShown(0);
    } else if (result.error != DbCode::Ok) {
        ctx_.shared.mesO = fillText(values_.groupListError, {QString::number(result.error)});
    }
}

void PartEditForm::groupPresetStep() {
    selectGroup(part_.group);
    shownGroup_ = ListedGroup::chosen(groupList_);
    groupChangeDelay_.start();
}

void PartEditForm::selectGroup(const QString& name) {
    if (name.isEmpty()) return;
    // The group as stored first; a name differing only in letter case next.
    // A "*" in a name is a letter like any other, so no other group is taken.
    int found = groupList_->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found < 0) {
        for (int i = 0; i < groupList_->count() && found < 0; ++i)
            if (groupList_->itemText(i).compare(name, Qt::CaseInsensitive) == 0) found = i;
    }
    groupList_->setCurrentIndex(found);
}

void PartEditForm::startDefinitions() {
    groupChosen_ = false;
    chosenDefinitions_ = {};
    if (definitionsConnection_.open() != DbCode::Ok)
        for (int code : definitionsConnection_.openErrors())
            ctx_.shared.mesO = fillText(values_.definitionsError, {QString::number(code)});
    position_ = 0;
    definitionsDelay_.start();
}

void PartEditForm::definitionsStep() {
    // Found by the ID it was listed with: its name may be stored in bytes
    // that no quoted name could match.
    const ListedGroup group = ListedGroup::chosen(groupList_);
    const QueryResult result = group.definitionsIn(definitionsConnection_, category_.table);
    if (result.error == Database::NotConnected) return;
    for (const DbRow& r : result.rows) {
        for (const QString& definition : r.fields) {
            chosenDefinitions_[std::size_t(position_)] = definition;
            if (PartEditParameterRow* target = row(position_)) {
                if (definition == QLatin1String("-"))
                    target->disable();
                else
                    target->enable(definition);
            }
            groupChosen_ = true;
            position_ = (position_ + 1) % 10;
        }
    }
    if (result.error == DbCode::NoData)
        ctx_.shared.mesO = values_.noDefinitions;
    else if (result.error != DbCode::Ok)
        ctx_.shared.mesO = fillText(values_.definitionsError, {QString::number(result.error)});
}

void PartEditForm::valuePresetStep() {
    if (isValueVariant()) {
        nominalRow_->preset(part_.nominal);
        ratingBox_->preset(part_.rating);
    }
    for (int k = firstRow() + 1; k <= 10; ++k) row(k - 1)->valueBox()->preset(part_.values[k - 1]);
    rememberOwnGroupInUse();
    preset_ = true;
}

void PartEditForm::rememberOwnGroupInUse() {
    // What the part's own group uses, read for it: the user may have chosen
    // another group while the form was loading, and the rows show that one.
    const QueryResult own = shownGroup_.definitionsIn(definitionsConnection_, category_.table);
    const bool read = own.ok() && !own.rows.isEmpty();
    for (int k = firstRow(); k < 10; ++k)
        shownInUse_[std::size_t(k)] =
            read ? own.rows.first().fields.value(k) != QLatin1String("-") : row(k)->inUse();
}

// ---- saving

void PartEditForm::press() {
    // Not before the part's values are shown.
    if (!preset_) return requests_.carriedOut();
    if (isValueVariant())
        checkComment();
    else
        checkMarking();
}

void PartEditForm::checkMarking() {
    const qsizetype n = characterCount(markingBox_->text());
    if (n < 1) {
        paintField(markingBox_, kInvalidFieldColour);
        ctx_.boxes.show(QStringLiteral("А кто маркировку вводить будет?\r\nЕё длина-не менее 1 символа "), kError,
                        BoxButtons::Ok, BoxIcon::Warning);
        return;
    }
    if (n > category_.markingMax) {
        ctx_.boxes.show(values_.markingTooLong, kError, BoxButtons::Ok, BoxIcon::Warning);
        paintField(markingBox_, kInvalidFieldColour);
        return;
    }
    // "-" marks the rows lists hide: a part stored under it could never be seen.
    if (markingBox_->text() == QLatin1String("-")) {
        paintField(markingBox_, kInvalidFieldColour);
        ctx_.boxes.show(QStringLiteral("А кто маркировку вводить будет?\r\nЕё длина-не менее 1 символа "), kError,
                        BoxButtons::Ok, BoxIcon::Warning);
        return;
    }
    checkComment();
    paintField(markingBox_, kValidFieldColour);
}

void PartEditForm::checkComment() {
    const qsizetype n = characterCount(commentBox_->text());
    if (n < 1) {
        paintField(commentBox_, kInvalidFieldColour);
        ctx_.boxes.show(QStringLiteral("Введите комментарий. Не менее 1 символа "), kError, BoxButtons::Ok,
                        BoxIcon::Warning);
        return;
    }
    if (n > kLongestComment) {
        ctx_.boxes.show(QStringLiteral("Допустимая длина комментария-не более 30 символов.\r\nИсправьте "), kError,
                        BoxButtons::Ok, BoxIcon::Warning);
        paintField(commentBox_, kInvalidFieldColour);
        return;
    }
    checkGroup();
    paintField(commentBox_, kValidFieldColour);
}

void PartEditForm::checkGroup() {
    if (!groupChosen_) {
        ctx_.boxes.show(values_.noGroupChosen, kError, BoxButtons::Ok, BoxIcon::Warning);
        paintField(groupList_, kInvalidFieldColour);
        return;
    }
    if (isValueVariant())
        nominalRow_->check([this] { ratingRow_->check([this] { startConversation(); }); });
    else
        startConversation();
    paintField(groupList_, kValidFieldColour);
}

bool PartEditForm::parameterChanged(int position) const {
    const PartEditParameterRow* r = row(position);
    // A parameter the chosen group does not use is cleared, unless it was
    // unused already when shown: then it keeps what is stored.
    return r->inUse() ? !r->valueBox()->isUntouched() : shownInUse_[std::size_t(position)];
}

QString PartEditForm::parameterChange(int position) const {
    if (!parameterChanged(position)) return {};
    // Unused, the statement value is 0.
    return QStringLiteral("Par") + QString::number(position + 1) + QLatin1Char('=') + row(position)->statementValue();
}

void PartEditForm::startConversation() {
    // The save keeps what passed the checks and the part the form showed.
    SaveData save;
    save.part = part_;
    save.marking = markingBox_ ? markingBox_->text() : QString();
    save.comment = commentBox_->text();
    save.group = ListedGroup::chosen(groupList_);
    // Only what the user changed is written; the rest keeps what the file holds.
    save.groupChanged = !(save.group == shownGroup_);
    if (markingBox_ && save.marking != part_.marking)
        save.changes << fillSql(QStringLiteral("Nam='%1'"), {save.marking});
    if (save.groupChanged) {
        save.groupChange = save.changes.size();
        save.changes << QString();
    }
    if (save.comment != part_.comment) save.changes << fillSql(QStringLiteral("Comment='%1'"), {save.comment});
    if (isValueVariant()) {
        save.rating = ratingRow_->storedExpression(QStringLiteral("Par2"));
        save.nominal = nominalRow_->storedExpression(QStringLiteral("Par1"));
        save.nominalKept = nominalRow_->keptAsPreset();
        save.ratingKept = ratingRow_->keptAsPreset();
        save.nominalChecked = nominalRow_->nominal();
        if (!save.nominalKept) save.changes << QStringLiteral("Par1=") + save.nominal;
        if (!save.ratingKept) save.changes << QStringLiteral("Par2=") + save.rating;
    }
    save.anyChanged = !save.changes.isEmpty();
    for (int position = firstRow(); position < 10; ++position)
        if (parameterChanged(position)) save.anyChanged = true;
    save.definitions = chosenDefinitions_;
    // Nothing typed or pressed while it talks to the database could reach this save.
    takeNoInput();
    requests_.after(kStatementDelayMs, [this, save] { duplicateStep(save); });
    openSaveConnection();
}

// A failed open is reported; the statement that follows then does nothing.
void PartEditForm::openSaveConnection() {
    if (saveConnection_.open() == DbCode::Ok) return;
    for (int code : saveConnection_.openErrors())
        ctx_.shared.mesO = fillText(values_.saveError, {QString::number(code)});
}

void PartEditForm::duplicateStep(const SaveData& save) {
    // Nothing changed: nothing will be written, so nothing needs reading.
    if (save.anyChanged) {
        // A part renumbered, removed or replaced meanwhile is not found: it
        // is no duplicate of itself either. A group gone meanwhile has no
        // duplicates: the write refuses it.
        ReadSteps steps(saveConnection_);
        const ShownPartCheck::Found part = findShownPart(steps, save);
        const ListedGroup::Found group =
            save.groupChanged && part.state == ShownPartCheck::Shown ? save.group.findIn(steps, category_.table)
                                                                      : ListedGroup::Found{};
        const QString into = groupAfterSave(save, part, group);
        const QueryResult found = part.state == ShownPartCheck::Shown && !into.isEmpty()
                                      ? findDuplicates(steps, save, part, into)
                                      : QueryResult{};
        if (steps.error() == Database::NotConnected) return;
        // Two rows at the ID that show the part are no one part to save.
        if (steps.failed() || part.state == ShownPartCheck::Ambiguous) {
            const int error = steps.failed() ? steps.error() : int(DbCode::ExecuteFailed);
            ctx_.shared.mesO = fillText(values_.saveError, {QString::number(error)});
            return;
        }
        if (part.state == ShownPartCheck::Gone) {
            ctx_.shared.mesO = values_.notFound;
            return;
        }
        if (!found.rows.isEmpty()) return showDuplicates(found);
    }
    // A refused value ends the save with its box.
    checkParametersFrom(firstRow(), save);
}

void PartEditForm::showDuplicates(const QueryResult& found) {
    // Every other part found is a duplicate, whatever its stock reads.
    for (const DbRow& r : found.rows) {
        ctx_.boxes.show(
            {values_.duplicateFound, QStringLiteral("Совпадение найдено"), BoxButtons::OkCancel, BoxIcon::Information, 0, true});
        if (r.fields.value(0) != QLatin1String("<NULL>")) ctx_.shared.mesO = values_.duplicateStatus;
    }
}

void PartEditForm::checkParametersFrom(int position, const SaveData& save) {
    if (position >= 10) return collectValues(save);
    row(position)->check([this, position, &save] { checkParametersFrom(position + 1, save); });
}

void PartEditForm::collectValues(SaveData save) {
    for (int position = firstRow(); position < 10; ++position) {
        const QString change = parameterChange(position);
        if (change.isEmpty()) continue;
        save.changes << change;
        save.parameters[std::size_t(position)] = row(position)->statementValue();
    }
    openSaveConnection();
    requests_.after(kStatementDelayMs, [this, save = std::move(save)] { updateStep(save); });
}

ShownPartCheck::Found PartEditForm::findShownPart(ReadSteps& steps, const SaveData& save) {
    return shownCheck_.find(steps, save.part.id, shownOf(save.part));
}

ShownPart PartEditForm::shownOf(const PartEditSelection& p) {
    ShownPart shown{p.marking, p.group};
    if (isValueVariant()) {
        shown.nominal = nominalDisplay_.format(roundToStep(p.nominal.value_or(0.0)));
        shown.rating = ratingParser_.ratingText(p.rating);
    }
    return shown;
}

bool PartEditForm::samePart(const PartEditSelection& a, const PartEditSelection& b) {
    if (a.id != b.id) return false;
    const ShownPart x = shownOf(a);
    const ShownPart y = shownOf(b);
    return x.marking == y.marking && x.group == y.group && x.nominal == y.nominal && x.rating == y.rating;
}

void PartEditForm::leaveWritten(const SaveData& save) {
    // Opened before the write, the openings in line were listed before it.
    for (const std::shared_ptr<PartEditSelection>& opening : openings_)
        if (samePart(*opening, save.part)) *opening = writtenInto(save, *opening);
    // A save pressed on the part as the last one left it goes on from it;
    // any other starts anew.
    if (!written_.empty()) {
        const SaveData& last = written_.back().save;
        if (!samePart(save.part, writtenInto(last, last.part))) written_.clear();
    }
    written_.push_back({save, ctx_.shared.nextMoment()});
    writtenRunning_ = true;
}

PartEditSelection PartEditForm::asWritten(PartEditSelection part) {
    for (const Written& w : written_) {
        const bool listedBefore =
            part.listedAt != 0 ? part.listedAt < w.at : writtenRunning_ && &w == &written_.back();
        if (listedBefore && samePart(part, w.save.part)) part = writtenInto(w.save, part);
    }
    return part;
}

PartEditSelection PartEditForm::writtenInto(const SaveData& save, PartEditSelection part) {
    // Each column as the list shows it and the page reads it back, so the
    // form shows what a click on the refreshed row would hand it, and the
    // next save finds the part by its key as it is now.
    if (markingBox_ && save.marking != save.part.marking) part.marking = save.marking;
    if (save.groupChanged) part.group = save.group.name;
    if (save.comment != save.part.comment) part.comment = save.comment;
    if (isValueVariant()) {
        if (!save.nominalKept) {
            NominalParser shown(category_);
            shown.parse(nominalDisplay_.format(roundToStep(save.nominalChecked)));
            part.nominal = shown.nominal();
        }
        if (!save.ratingKept) {
            RatingParser shown(category_);
            part.rating = shown.parse(shown.ratingText(save.rating));
        }
    }
    // A parameter is framed by the definitions of the group the part is in.
    for (int position = firstRow(); position < 10; ++position) {
        const std::optional<QString>& written = save.parameters[std::size_t(position)];
        if (!written && !save.groupChanged) continue;
        DefinitionSplitter frame;
        frame.split(save.definitions[std::size_t(position)]);
        QString& value = part.values[std::size_t(position)];
        value = CellValueExtractorPart::valueOf(ParameterCell::text(frame, written.value_or(value)));
    }
    return part;
}

QString PartEditForm::groupAfterSave(const SaveData& save, const ShownPartCheck::Found& part,
                                     const ListedGroup::Found& group) const {
    if (!save.groupChanged) return part.key.literal(QStringLiteral("UGR"));
    return group.state == ListedGroup::Found::There ? group.storedName : QString();
}

QueryResult PartEditForm::findDuplicates(ReadSteps& steps, const SaveData& save, const ShownPartCheck::Found& part,
                                         const QString& group) const {
    // Every part but this one row: another at its ID, in a file that holds
    // an ID twice, is a part like any other.
    const QString others = fillText(QStringLiteral("UGR=%1 AND %2"), {group, part.otherRows});
    if (isValueVariant()) {
        // A nominal or rating left as preset is compared as this row stores it.
        const QString nominal = save.nominalKept ? part.key.literal(QStringLiteral("Par1")) : save.nominal;
        const QString rating = save.ratingKept ? part.key.literal(QStringLiteral("Par2")) : save.rating;
        return steps.query(fillText(QStringLiteral("SELECT Val FROM %1 WHERE Par1=%2 AND %3 AND Par2=%4"),
                                    {category_.table, nominal, others, rating}));
    }
    return steps.queryIgnoringCase(QStringLiteral("Val"), category_.table, others, QStringLiteral("Nam"),
                                   save.marking);
}

void PartEditForm::updateStep(const SaveData& save) {
    enum Refusal { kNotShown = 1, kDuplicate, kGroupGone, kTwice };
    // Nothing the user changed: nothing is written, and the save ends as
    // any save does once the part is found to be still the one shown.
    const bool nothingChanged = save.changes.isEmpty();
    QueryResult duplicates;
    // The checks run again with the file held, right before the change; the
    // statement then holds the row's ID and key, so it reaches that row and
    // no other.
    const WriteResult result = runWriteTransaction(saveConnection_, [&](WriteSteps& steps) {
        const ShownPartCheck::Found part = findShownPart(steps, save);
        if (part.state == ShownPartCheck::Ambiguous) return int(kTwice);
        if (part.state != ShownPartCheck::Shown) return steps.failed() ? 0 : int(kNotShown);
        if (nothingChanged) return 0;
        // A part goes only into a group that is there at the moment it goes.
        ListedGroup::Found group;
        if (save.groupChanged) {
            group = save.group.findIn(steps, category_.table);
            if (group.state == ListedGroup::Found::Ambiguous) return int(kTwice);
            if (group.state != ListedGroup::Found::There) return steps.failed() ? 0 : int(kGroupGone);
        }
        const QString into = groupAfterSave(save, part, group);
        duplicates = findDuplicates(steps, save, part, into);
        if (!duplicates.rows.isEmpty()) return int(kDuplicate);
        QStringList changes = save.changes;
        if (save.groupChanged) changes[save.groupChange] = QStringLiteral("UGR=") + into;
        steps.executeAddressed(fillText(QStringLiteral("UPDATE %1 SET %2 WHERE %3"),
                                        {category_.table, changes.join(QLatin1Char(',')), part.address}));
        return 0;
    });
    if (result.refusal == kDuplicate) return showDuplicates(duplicates);
    if (result.notConnected()) return;
    // Two rows at one ID that show the part, or the group: as when a
    // statement would change both.
    const int error = result.refusal == kTwice ? int(DbCode::ExecuteFailed) : result.error;
    if (error != DbCode::Ok) {
        // Whatever failed, nothing more waits on the database in this save.
        ctx_.shared.mesO = fillText(values_.saveError, {QString::number(error)});
        return;
    }
    if (result.refusal == kGroupGone) {
        // Removed or renamed since it was listed: told as when it is not found.
        ctx_.shared.mesO = values_.noDefinitions;
        return;
    }
    if (!result.committed() || (!nothingChanged && result.affected == 0)) {
        // The part went away or changed since it was listed: the form stays open.
        ctx_.shared.mesO = values_.notFound;
        return;
    }
    ctx_.shared.mesO = values_.success;
    requests_.carriedOut();
    if (!nothingChanged) leaveWritten(save);
    // Saved, the form only waits to hide: it takes nothing more. Opened
    // again meanwhile, it stays for that opening.
    if (!askedAgain()) {
        standUntilHidden();
        requests_.after(kHideDelayMs, [this] {
            if (!askedAgain()) setShown(0);
        });
    }
    emit partUpdated(values_.success);
}

}  // namespace velmora
