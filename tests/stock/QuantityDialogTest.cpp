/*
 * Drives the take and put dialogs the way a user does and checks which quantities they accept. A
 * dialog is opened with the stock as text, a number is typed into its box and the confirm button
 * is clicked. An accepted press emits quantityConfirmed and hides the dialog; a refused one shows
 * a warning, colours the box and leaves the dialog open. Box text and colour last from one opening
 * to the next, so the order of steps within a test matters.
 */
#include "model/Category.h"
#include "platform/NumberBox.h"
#include "stock/PutQuantityDialog.h"
#include "stock/TakeQuantityDialog.h"
#include "support/TestEnv.h"
#include "TestInput.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using test::TestEnv;

enum class Kind { Take, Put };
// NotValid stands for a negative or missing quantity and wins over OverLimit: with a stock of -2,
// taking 0 is over the limit but taking -2 is not valid.
enum class Outcome { Accepted, OverLimit, NotValid };

// %1 receives the stock text as it was given to open, so a stock of 12.9 is quoted as 12.9. The
// noun belongs to Category::Others, the default of makeDialog; another category needs another
// text.
const QString kTakeRefusal =
    QStringLiteral(" Вы не можете взять больше %1 элементов!\r\n     Их больше у Вас просто нет!");
const QString kPutRefusal = QStringLiteral(
    " Вы не можете положить больше 100 000 000 - %1 деталей!\r\n Вагонными поставками бесплатные программы не занимаются.");

std::unique_ptr<QuantityDialog> makeDialog(Kind kind, AppContext& ctx, Category c = Category::Others) {
    if (kind == Kind::Take) return std::make_unique<TakeQuantityDialog>(ctx, descriptor(c));
    return std::make_unique<PutQuantityDialog>(ctx, descriptor(c));
}

// Selecting everything lets the first accepted key replace the old text. The box undoes keys it
// refuses, so its text can end up different from keys.
void retype(QuantityDialog& d, const QString& keys) {
    d.quantityBox()->selectAll();
    test::typeKeys(d.quantityBox(), keys);
}

QColor boxColour(const QuantityDialog& d) { return d.quantityBox()->palette().color(QPalette::Base); }

struct PressCase {
    Kind kind;
    // The text "<NULL>" counts as an empty stock: taking 0 is accepted, taking 1 is over the
    // limit.
    const char* stock;
    const char* keys;
    Outcome outcome;
    const char* entered;  // enteredQuantity() after the press
};

void PrintTo(const PressCase& c, std::ostream* os) {
    *os << (c.kind == Kind::Take ? "take" : "put") << " stock=" << c.stock << " keys=" << c.keys;
}

class QuantityPress : public ::testing::TestWithParam<PressCase> {};

TEST_P(QuantityPress, ChecksTheQuantityAgainstTheStockOfTheOpening) {
    const PressCase& c = GetParam();
    TestEnv env(false);
    auto dialog = makeDialog(c.kind, env.ctx);
    test::SignalCount confirmed(dialog.get(), &QuantityDialog::quantityConfirmed);
    const QString stock = QString::fromUtf8(c.stock);
    dialog->open(stock);
    retype(*dialog, QString::fromUtf8(c.keys));
    // Read back from the box rather than from keys, since the box drops digits beyond 32 bits:
    // 99999999999 leaves 999999999.
    const QString typed = dialog->quantityBox()->text();

    QString refusal;
    if (c.outcome == Outcome::OverLimit) refusal = (c.kind == Kind::Take ? kTakeRefusal : kPutRefusal).arg(stock);
    if (c.outcome == Outcome::NotValid) refusal = kQuantityNotValidText;
    // The click below shows the box and returns only once it is answered, so the answer has to be
    // queued first. An accepted case queues none, and shown() must then stay empty.
    if (!refusal.isEmpty()) env.boxes.expect(BoxAnswer::Ok, refusal);

    dialog->confirmButton()->click();

    // A refused press records the quantity too: 13 typed against a stock of 12 leaves 13 here.
    // Where the box holds no number, as with a lone minus, the record is empty.
    EXPECT_EQ(dialog->enteredQuantity(), QString::fromUtf8(c.entered));
    EXPECT_EQ(dialog->quantityBox()->text(), typed);  // a press never changes the text
    if (c.outcome == Outcome::Accepted) {
        EXPECT_EQ(confirmed.count(), 1);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(boxColour(*dialog), kValidFieldColour);
        EXPECT_TRUE(env.boxes.shown().empty());
    } else {
        EXPECT_EQ(confirmed.count(), 0);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(boxColour(*dialog), kInvalidFieldColour);
        ASSERT_EQ(env.boxes.shown().size(), 1u);
        const BoxRequest& box = env.boxes.shown().front();
        EXPECT_EQ(box.text, refusal);
        EXPECT_EQ(box.caption, "Ошибка");
        EXPECT_EQ(box.buttons, BoxButtons::Ok);
        EXPECT_EQ(box.icon, BoxIcon::Warning);
    }
}

// Taking is allowed up to and including the stock. The quantity is recorded in plain decimal, so
// $c becomes 12 and 0xD becomes 13, while $ffffffff fills 32 bits and reads as -1. The last two
// cases need a wide and exact comparison: one stock is far beyond 64 bits, the other differs from
// the quantity by 1, which a float would round away.
INSTANTIATE_TEST_SUITE_P(
    Take, QuantityPress,
    ::testing::Values(
        PressCase{Kind::Take, "12", "5", Outcome::Accepted, "5"},
        PressCase{Kind::Take, "12", "12", Outcome::Accepted, "12"},
        PressCase{Kind::Take, "12", "13", Outcome::OverLimit, "13"},
        PressCase{Kind::Take, "0", "0", Outcome::Accepted, "0"},
        PressCase{Kind::Take, "0", "1", Outcome::OverLimit, "1"},
        PressCase{Kind::Take, "12.9", "12", Outcome::Accepted, "12"},
        PressCase{Kind::Take, "12.9", "13", Outcome::OverLimit, "13"},
        PressCase{Kind::Take, "<NULL>", "1", Outcome::OverLimit, "1"},
        PressCase{Kind::Take, "<NULL>", "0", Outcome::Accepted, "0"},
        PressCase{Kind::Take, "-2", "0", Outcome::OverLimit, "0"},
        PressCase{Kind::Take, "12", "007", Outcome::Accepted, "7"},
        PressCase{Kind::Take, "12", "$c", Outcome::Accepted, "12"},
        PressCase{Kind::Take, "12", "0xD", Outcome::OverLimit, "13"},
        // a negative or missing quantity is refused whatever the stock
        PressCase{Kind::Take, "5", "-3", Outcome::NotValid, "-3"},
        PressCase{Kind::Take, "-2", "-2", Outcome::NotValid, "-2"},
        PressCase{Kind::Take, "3", "-", Outcome::NotValid, ""},
        PressCase{Kind::Take, "3", "$", Outcome::NotValid, ""},
        PressCase{Kind::Take, "3", "$ffffffff", Outcome::NotValid, "-1"},
        // huge stock texts and quantities
        PressCase{Kind::Take, "99999999999999999999999", "2147483647", Outcome::Accepted, "2147483647"},
        PressCase{Kind::Take, "2147483646", "2147483647", Outcome::OverLimit, "2147483647"}));

// Stock and quantity together may reach 10 000 000: 150 + 9999850 is exactly that and passes, one
// more is refused. A fraction in the stock counts: 2.5 + 9999997 = 9999999.5 passes, 2.5 + 9999998
// = 10000000.5 does not, though it would if 2.5 were cut to 2.
INSTANTIATE_TEST_SUITE_P(
    Put, QuantityPress,
    ::testing::Values(
        PressCase{Kind::Put, "150", "9999850", Outcome::Accepted, "9999850"},
        PressCase{Kind::Put, "150", "9999851", Outcome::OverLimit, "9999851"},
        PressCase{Kind::Put, "0", "10000000", Outcome::Accepted, "10000000"},
        PressCase{Kind::Put, "0", "10000001", Outcome::OverLimit, "10000001"},
        PressCase{Kind::Put, "10000000", "0", Outcome::Accepted, "0"},
        PressCase{Kind::Put, "10000000", "1", Outcome::OverLimit, "1"},
        PressCase{Kind::Put, "2.5", "9999997", Outcome::Accepted, "9999997"},
        PressCase{Kind::Put, "2.5", "9999998", Outcome::OverLimit, "9999998"},
        PressCase{Kind::Put, "<NULL>", "10000001", Outcome::OverLimit, "10000001"},
        PressCase{Kind::Put, "150", "$ff", Outcome::Accepted, "255"},
        PressCase{Kind::Put, "3", "-5", Outcome::NotValid, "-5"},
        PressCase{Kind::Put, "150", "-", Outcome::NotValid, ""},
        PressCase{Kind::Put, "150", "0x", Outcome::NotValid, ""},
        // the box stops a quantity beyond 32 bits at its last fitting digit
        PressCase{Kind::Put, "0", "99999999999", Outcome::OverLimit, "999999999"},
        PressCase{Kind::Put, "0", "2147483647", Outcome::OverLimit, "2147483647"}));

class QuantityDialogKinds : public ::testing::TestWithParam<Kind> {};

TEST_P(QuantityDialogKinds, CancelAndCloseBoxHideWithoutConfirming) {
    TestEnv env(false);
    auto dialog = makeDialog(GetParam(), env.ctx);
    test::SignalCount confirmed(dialog.get(), &QuantityDialog::quantityConfirmed);
    dialog->open("12");
    retype(*dialog, "3");
    dialog->cancelButton()->click();
    EXPECT_FALSE(dialog->isVisible());

    dialog->open("12");
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(confirmed.count(), 0);
    // Neither way out records a quantity, yet the typed 3 is still in the box after the second
    // opening.
    EXPECT_EQ(dialog->enteredQuantity(), "");
    EXPECT_EQ(dialog->quantityBox()->text(), "3");
}

TEST_P(QuantityDialogKinds, EnterTidiesTheNumberButNeverConfirms) {
    TestEnv env(false);
    auto dialog = makeDialog(GetParam(), env.ctx);
    test::SignalCount confirmed(dialog.get(), &QuantityDialog::quantityConfirmed);
    dialog->open("12");
    retype(*dialog, "$a");
    // $a is 10, which both kinds would accept with a stock of 12, so a press set off by Enter
    // would show up in the count. Return rewrites the text; Enter on the keypad then finds plain
    // 10 and leaves it.
    test::pressKey(dialog->quantityBox(), Qt::Key_Return);
    test::pressKey(dialog->quantityBox(), Qt::Key_Enter);
    EXPECT_EQ(dialog->quantityBox()->text(), "10");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(confirmed.count(), 0);
}

TEST_P(QuantityDialogKinds, BoxTextColourAndStockCarryOverToTheNextOpening) {
    TestEnv env(false);
    auto dialog = makeDialog(GetParam(), env.ctx);
    test::SignalCount confirmed(dialog.get(), &QuantityDialog::quantityConfirmed);
    // The system window colour until the first press.
    EXPECT_EQ(boxColour(*dialog), QApplication::palette().color(QPalette::Base));

    // A refused press, then cancel: the next opening shows the refused text on light blue.
    dialog->open("10");
    // One number that both kinds refuse at a stock of 10: far more than can be taken, and 9999991
    // + 10 = 10000001, one above the put limit.
    retype(*dialog, "9999991");
    env.boxes.expect(BoxAnswer::Ok);
    dialog->confirmButton()->click();
    dialog->cancelButton()->click();

    // Another row chosen from the menu: its stock counts, not the earlier one.
    dialog->open("5");
    EXPECT_EQ(dialog->quantityBox()->text(), "9999991");
    EXPECT_EQ(boxColour(*dialog), kInvalidFieldColour);
    // With a stock of 5 the same text splits the kinds. Put now accepts it, as 9999991 + 5 =
    // 9999996; take still refuses, and its message must name 5, not 10, before a typed 5 passes.
    if (GetParam() == Kind::Take) {
        env.boxes.expect(BoxAnswer::Ok, QStringLiteral("больше 5 элементов"));
        dialog->confirmButton()->click();
        retype(*dialog, "5");
    }
    dialog->confirmButton()->click();
    ASSERT_EQ(confirmed.count(), 1);
    const QString accepted = dialog->quantityBox()->text();
    EXPECT_EQ(dialog->enteredQuantity(), accepted);

    dialog->open("7");
    EXPECT_EQ(dialog->quantityBox()->text(), accepted);
    EXPECT_EQ(boxColour(*dialog), kValidFieldColour);
    EXPECT_EQ(dialog->currentQuantity(), "7");
}

INSTANTIATE_TEST_SUITE_P(Both, QuantityDialogKinds, ::testing::Values(Kind::Take, Kind::Put));

// Boxes that note the quantity box's colour while they are open.
class ColourNotingBoxes : public MessageBoxes {
public:
    // The dialog needs the boxes before it exists itself, so they hold a reference to the caller's
    // pointer and read it at show. The caller must set that pointer before a box is shown.
    explicit ColourNotingBoxes(const QuantityDialog*& dialog) : dialog_(dialog) {}
    BoxAnswer show(const BoxRequest&) override {
        colours.push_back(boxColour(*dialog_));
        return BoxAnswer::Ok;
    }
    using MessageBoxes::show;
    std::vector<QColor> colours;

private:
    const QuantityDialog*& dialog_;
};

TEST(QuantityDialog, BoxTurnsLightBlueOnlyAfterTheRefusalIsClosed) {
    TestEnv env(false);
    const QuantityDialog* watched = nullptr;
    ColourNotingBoxes boxes(watched);
    AppContext ctx{env.clock, boxes, env.dialogs, env.shared, env.folder()};
    TakeQuantityDialog dialog(ctx, descriptor(Category::Others));
    watched = &dialog;
    // An accepted press sets kValidFieldColour first, since a dialog not yet pressed has the
    // system colour. The colour noted during the refusal then has a known value to match.
    dialog.open("12");
    retype(dialog, "12");
    dialog.confirmButton()->click();  // accepted: white
    dialog.open("12");
    retype(dialog, "13");
    dialog.confirmButton()->click();
    ASSERT_EQ(boxes.colours.size(), 1u);
    EXPECT_EQ(boxes.colours.front(), kValidFieldColour);
    EXPECT_EQ(boxColour(dialog), kInvalidFieldColour);
}

TEST(QuantityDialog, ControlsAsTheUserSeesThem) {
    TestEnv env(false);
    TakeQuantityDialog take(env.ctx, descriptor(Category::Others));
    PutQuantityDialog put(env.ctx, descriptor(Category::Others));
    for (QuantityDialog* d : {static_cast<QuantityDialog*>(&take), static_cast<QuantityDialog*>(&put)}) {
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->windowTitle(), "Количество");
        EXPECT_EQ(d->quantityBox()->text(), "0");
        EXPECT_EQ(d->quantityBox()->toolTip(), "Штуки");
        EXPECT_EQ(d->cancelButton()->text(), "Отмена");
        EXPECT_EQ(d->quantityBox()->geometry(), QRect(25, 40, 75, 20));
        EXPECT_EQ(d->enteredQuantity(), "");
    }
    EXPECT_EQ(take.confirmButton()->text(), "Взять");
    EXPECT_EQ(put.confirmButton()->text(), "Добавить");
    EXPECT_EQ(take.findChild<QPushButton*>("TakeButton"), take.confirmButton());
    EXPECT_EQ(put.findChild<QPushButton*>("AddButton"), put.confirmButton());
}

struct CategoryCase {
    Category category;
    const char* prompt;
    const char* takeRefusal;
    int takeIcon;
    int putIcon;
};

class QuantityDialogCategories : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(QuantityDialogCategories, NameTheirCategory) {
    const CategoryCase& c = GetParam();
    TestEnv env(false);
    TakeQuantityDialog take(env.ctx, descriptor(c.category));
    PutQuantityDialog put(env.ctx, descriptor(c.category));
    const QString prompt = QString::fromUtf8(c.prompt);
    EXPECT_EQ(take.findChild<QLabel*>("QuantityLabel")->text(), prompt);
    EXPECT_EQ(put.findChild<QLabel*>("QuantityLabel")->text(), prompt);
    // QIcon has no comparison of its own, so both icons are drawn at 32 by 32 and compared as
    // images.
    const auto image = [](const QIcon& icon) { return icon.pixmap(32, 32).toImage(); };
    EXPECT_EQ(image(take.windowIcon()), image(windowIcon(c.takeIcon)));
    EXPECT_EQ(image(put.windowIcon()), image(windowIcon(c.putIcon)));

    take.open("4");
    // Each press goes one over: 5 against a stock of 4, then 9999997 + 4 = 10000001 against the
    // limit of 10 000 000.
    retype(take, "5");
    env.boxes.expect(BoxAnswer::Ok);
    take.confirmButton()->click();
    put.open("4");
    retype(put, "9999997");
    env.boxes.expect(BoxAnswer::Ok);
    put.confirmButton()->click();
    ASSERT_EQ(env.boxes.shown().size(), 2u);
    EXPECT_EQ(env.boxes.shown()[0].text, QString::fromUtf8(c.takeRefusal));
    // The put refusal has the same words for every category; the take refusal names the category.
    EXPECT_EQ(env.boxes.shown()[1].text, kPutRefusal.arg("4"));
}

// The refusals are written out with the 4 that the test opens with, so changing that stock means
// changing them as well.
INSTANTIATE_TEST_SUITE_P(
    All, QuantityDialogCategories,
    ::testing::Values(
        CategoryCase{Category::Resistors, "Введите нужное вам количество резисторов",
                     " Вы не можете взять больше 4 резисторов!\r\n     Их больше у Вас просто нет!", 4, 7},
        CategoryCase{Category::Capacitors, "Введите нужное вам количество конденсаторов",
                     " Вы не можете взять больше 4 конденсаторов!\r\n     Их больше у Вас просто нет!", 11, 14},
        CategoryCase{Category::Diodes, "Введите нужное вам количество диодов",
                     " Вы не можете взять больше 4 диодов!\r\n     Их больше у Вас просто нет!", 17, 21},
        CategoryCase{Category::Transistors, "Введите нужное вам количество транзисторов",
                     " Вы не можете взять больше 4 транзисторов!\r\n     Их больше у Вас просто нет!", 24, 28},
        CategoryCase{Category::Chips, "Введите нужное вам количество микросхем",
                     " Вы не можете взять больше 4 микросхем!\r\n     Их больше у Вас просто нет!", 31, 35},
        CategoryCase{Category::Others, "Введите нужное вам количество элементов",
                     " Вы не можете взять больше 4 элементов!\r\n     Их больше у Вас просто нет!", 39, 42}));

}  // namespace
}  // namespace velmora
