/*
 * Builds the shared quantity window and runs its confirm press. open() stores the row's stock and
 * shows the window; a press reads the box into entered_, checks the sign, then asks the subclass
 * through withinLimit(). A refusal shows a message and leaves the window open, while an accepted
 * press hides it and emits quantityConfirmed(), whose receivers read the value kept in entered_.
 */
#include "stock/QuantityDialog.h"

#include "model/AppContext.h"
#include "platform/MessageBoxes.h"
#include "platform/NumberBox.h"
#include "stock/StockCategoryValues.h"

#include <QLabel>
#include <QPushButton>

namespace velmora {

const QString kQuantityNotValidText = QStringLiteral("Введите количество: целое число не меньше 0.");

namespace {

// What the take and the put window differ in besides the category.
struct KindLayout {
    const char* objectName;
    const char* confirmName;
    const char* confirmCaption;
    int confirmWidth;
    int cancelLeft, cancelWidth;
};

const KindLayout kTakeLayout{"TakeQuantityDialog", "TakeButton", "Взять", 55, 190, 55};
const KindLayout kPutLayout{"PutQuantityDialog", "AddButton", "Добавить", 65, 195, 60};

const KindLayout& layoutOf(bool take) { return take ? kTakeLayout : kPutLayout; }

}  // namespace

QuantityDialog::QuantityDialog(AppContext& ctx, const CategoryDescriptor& category, Kind kind, QWidget* parent)
    : FormWindow(QString::fromUtf8(layoutOf(kind == Kind::Take).objectName),
                 QStringLiteral("Количество"), QRect(250, 250, 284, 120), parent),
      ctx_(ctx) {
    const KindLayout& layout = layoutOf(kind == Kind::Take);
    const StockCategoryValues& values = stockValues(category.category);
    // Qualified because inside this member the plain name would find QWidget::windowIcon() first.
    setWindowIcon(velmora::windowIcon(kind == Kind::Take ? values.takeIcon : values.putIcon));
    setFont(uiFont(8));

    label_ = new QLabel(quantityPrompt(category), this);
    label_->setObjectName(QStringLiteral("QuantityLabel"));
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label_->setGeometry(25, 15, 209, 17);
    label_->adjustSize();

    box_ = new NumberBox(NumberBox::Kind::Integer, QStringLiteral("0"), this);
    box_->setObjectName(QStringLiteral("QuantityBox"));
    box_->setGeometry(25, 40, 75, 20);
    box_->setToolTip(QStringLiteral("Штуки"));
    labelControl(label_, box_);

    confirmButton_ = new QPushButton(QString::fromUtf8(layout.confirmCaption), this);
    confirmButton_->setObjectName(QString::fromUtf8(layout.confirmName));
    confirmButton_->setGeometry(120, 40, layout.confirmWidth, 20);

    cancelButton_ = new QPushButton(QStringLiteral("Отмена"), this);
    cancelButton_->setObjectName(QStringLiteral("CancelButton"));
    cancelButton_->setGeometry(layout.cancelLeft, 40, layout.cancelWidth, 20);

    // Neither button is the window's default or cancel button: Enter in the
    // box and Escape press nothing (Enter on a focused button still presses it).
    setHidesOnEscape(false);
    for (QPushButton* b : {confirmButton_, cancelButton_}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    setTabFollowsLayout({confirmButton_, cancelButton_});
    connect(confirmButton_, &QPushButton::clicked, this, &QuantityDialog::confirm);
    connect(cancelButton_, &QPushButton::clicked, this, [this] { setShown(0); });
}

void QuantityDialog::open(const QString& currentQuantity) {
    // entered_ is not reset here, so until the next press enteredQuantity() still gives the value
    // of the previous one.
    currentQuantity_ = currentQuantity;
    setShown(1);
}

QString QuantityDialog::enteredQuantity() const {
    return entered_ ? QString::number(*entered_) : QString();
}

void QuantityDialog::confirm() {
    // A close made meanwhile (behind the refusal box) waits for the press;
    // a confirmed one hands it to the page's change.
    UserRequest asked(ctx_.shared.requests);
    // Stored before the checks, so a refused number stays readable: after "-5" enteredQuantity()
    // gives "-5", and after text without a number it gives "".
    entered_ = box_->integer();
    // The empty case is tested first because an empty optional must not be dereferenced; zero
    // passes.
    if (!entered_ || *entered_ < 0) {
        refuse(kQuantityNotValidText);
        asked.failed();
        return;
    }
    // The check above must come first: withinLimit() expects a quantity of at least 0.
    if (!withinLimit(*entered_)) {
        refuse(refusalText());
        asked.failed();
        return;
    }
    // The box keeps its colour between openings, so the colour of an earlier refusal has to be
    // painted over.
    paintField(box_, kValidFieldColour);
    setShown(0);
    emit quantityConfirmed();
}

void QuantityDialog::refuse(const QString& text) {
    ctx_.boxes.show(text, QStringLiteral("Ошибка"), BoxButtons::Ok, BoxIcon::Warning);
    // Neither refusal path hides the window, so the marked entry can be corrected and confirmed
    // again.
    paintField(box_, kInvalidFieldColour);
}

}  // namespace velmora
