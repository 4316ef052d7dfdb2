#include "platform/TypedTextRule.h"
#include "support/HostileTexts.h"

#include <QLineEdit>

#include <gtest/gtest.h>

using namespace velmora;

// What the user types or pastes is kept, but for the characters no stored
// text can hold: each becomes U+FFFD, so what is seen is what is stored.
TEST(TypedTextRule, KeepsEveryValidTextAndReplacesWhatNoFileCanHold) {
    for (const auto& [label, text] : test::hostileTexts()) {
        SCOPED_TRACE(label);
        EXPECT_TRUE(TypedTextRule::apply(text) == text);
    }
    for (const auto& [label, typed, kept] : test::unstorableTexts()) {
        SCOPED_TRACE(label);
        EXPECT_TRUE(TypedTextRule::apply(typed) == kept);
    }
}

TEST(TypedTextRule, EveryEditBoxFollowsItWhenTheUserEdits) {
    TypedTextRule::install();
    TypedTextRule::install();  // a second call changes nothing
    QWidget window;
    auto* box = new QLineEdit(QStringLiteral("Ёж"), &window);
    window.show();
    int edits = 0;
    QObject::connect(box, &QLineEdit::textEdited, [&] { ++edits; });
    for (const auto& [label, typed, kept] : test::unstorableTexts()) {
        SCOPED_TRACE(label);
        box->setText(QStringLiteral("Ёж"));
        box->setCursorPosition(1);
        box->insert(typed);  // as a paste inserts
        EXPECT_TRUE(box->text() == QStringLiteral("Ё") + kept + QStringLiteral("ж"));
        EXPECT_EQ(box->cursorPosition(), 1 + kept.size());
    }
    EXPECT_EQ(edits, test::unstorableTexts().size());
    // What the program itself writes is not the user's edit and stays.
    box->setText(QString(QChar(0xD800)));
    EXPECT_EQ(box->text(), QString(QChar(0xD800)));
}
