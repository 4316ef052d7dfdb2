#include "forms/groups/GroupCreateForm.h"

#include "database/StatementMask.h"
#include "forms/groups/FixedDefinitionBox.h"
#include "forms/groups/GroupCreateValues.h"
#include "forms/groups/GroupInsertion.h"
#include "forms/groups/ParameterDefinitionBox.h"
#include "model/AppContext.h"
#include "model/Category.h"
#include "model/Records.h"
#include "platform/MessageBoxes.h"
#include "platform/Text.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velmora {

namespace {

// Boxes stand in three columns of four rows, filled column by column.
QPoint boxPlace(int k) {
    return {40 + 260 * ((k - 1) / 4), 80 + 120 * ((k - 1) % 4)};
}

QPoint checkBoxPlace(int k) { return boxPlace(k) + QPoint(-20, 5); }

}  // namespace

GroupCreateForm::GroupCreateForm(AppContext& ctx, const CategoryDescriptor& category, QWidget* parent)
    : FormWindow(QStringLiteral("GroupCreateForm"), groupCreateValues(category.category).caption,
                 QRect(75, 75, 817, 597), parent),
      ctx_(ctx),
      category_(category),
      values_(groupCreateValues(category.category)),
      firstTyped_(category.isValueVariant() ? kFixedParameters + 1 : 1) {
    setWindowIcon(velmora::windowIcon(values_.icon));
    setFont(uiFont(8));

    const auto addParameter = [this](int k) {
        auto* check = new QCheckBox(this);
        check->setObjectName(QStringLiteral("ParameterCheckBox%1").arg(k));
        check->setGeometry(QRect(checkBoxPlace(k), QSize(15, 20)));
        check->setToolTip(QStringLiteral("Включить параметр"));
        check->setAccessibleName(DefinitionFrame::checkBoxName(k));
        checkBoxes_[k - 1] = check;
        if (k == 1) return;  // the named variant creates box 1 after the name box
        boxes_[k - 1] = new ParameterDefinitionBox(ctx_.boxes, k, boxPlace(k), this);
    };

    if (!category.isValueVariant()) addParameter(1);
    nameLabel_ = new QLabel(values_.nameLabel, this);
    nameLabel_->setObjectName(QStringLiteral("NameLabel"));
    nameLabel_->setGeometry(values_.nameLabelLeft, 20, values_.nameLabelWidth, 17);
    nameLabel_->adjustSize();  // sized to its text
    nameBox_ = new QLineEdit(this);
    nameBox_->setObjectName(QStringLiteral("GroupNameBox"));
    nameBox_->setGeometry(20, 40, 230, 20);
    nameBox_->setToolTip(values_.nameTip);
    labelControl(nameLabel_, nameBox_);

    if (category.isValueVariant()) {
        for (int k = 1; k <= kFixedParameters; ++k)
            fixedBoxes_[k - 1] = new FixedDefinitionBox(k, boxPlace(k), values_.fixedShown[k - 1], this);
        held_[0] = category.fixedDefinition1Create;
        held_[1] = category.fixedDefinition2Create;
    } else {
        boxes_[0] = new ParameterDefinitionBox(ctx_.boxes, 1, boxPlace(1), this);
    }
    for (int k = 2; k <= 10; ++k)
        if (k >= firstTyped_) addParameter(k);

    for (int k = firstTyped_; k <= 10; ++k) {
        auto* box = boxes_[k - 1];
        connect(checkBoxes_[k - 1], &QCheckBox::clicked, box, &QWidget::setEnabled);
        connect(box, &ParameterDefinitionBox::valid, this, [this, k, box] {
            held_[k - 1] = ParameterDefinition::make(box->symbol(), box->unit());
            collectFrom(k + 1);
        });
    }

    addButton_ = new QPushButton(QStringLiteral("Добавить группу"), this);
    addButton_->setObjectName(QStringLiteral("AddButton"));
    addButton_->setFont(uiFont(12));
    addButton_->setGeometry(560, 345, 210, 40);
    addButton_->setToolTip(QStringLiteral("Создать группу с нужными параметрами"));
    connect(addButton_, &QPushButton::clicked, this, &GroupCreateForm::addPressed);

    insertion_ = std::make_unique<GroupInsertion>(ctx_, category.table, values_.successText);
    connect(insertion_.get(), &GroupInsertion::nameRefused, this, &GroupCreateForm::highlightName);
}

GroupCreateForm::~GroupCreateForm() = default;

void GroupCreateForm::open(int visible) { setShown(visible); }

void GroupCreateForm::highlightName() { paintField(nameBox_, kInvalidFieldColour); }

bool GroupCreateForm::isInserting() const { return insertion_->isRunning(); }

QString GroupCreateForm::nameText() const { return nameBox_->text(); }

void GroupCreateForm::addPressed() {
    // One group per press: a press while the previous one is still storing is ignored.
    if (insertion_->isRunning()) return;
    // What follows a box is this press's only while no other press came behind it.
    const int press = ++presses_;
    const auto length = characterCount(nameText());
    const int longest = category_.groupNameMax;
    if (length > longest || length < category_.groupNameMin) {
        const QString text =
            length > longest
                ? fillText(QStringLiteral("Допустимая длина имени %1 символов. Исправьте "),
                           {QString::number(longest)})
                : QStringLiteral("Введите название группы. Не менее 3-х символов ");
        ctx_.boxes.show(text, QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Warning);
        if (press == presses_) highlightName();
        return;
    }
    collectFrom(firstTyped_);
    if (press == presses_) paintField(nameBox_, kValidFieldColour);
}

// Collects the definitions from parameter k on; a checked box continues the
// collection from its valid() signal, so a failing box ends it there.
void GroupCreateForm::collectFrom(int k) {
    for (; k <= 10; ++k) {
        if (checkBoxes_[k - 1]->isChecked()) {
            boxes_[k - 1]->validate();
            return;
        }
        held_[k - 1] = ParameterDefinition::kUnused;
    }
    startInsertion();
}

void GroupCreateForm::startInsertion() { insertion_->start(nameText(), held_); }

}  // namespace velmora
