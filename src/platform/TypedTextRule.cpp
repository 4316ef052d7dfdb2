#include "platform/TypedTextRule.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>

namespace velmora {

namespace {
const char* const kFollows = "velmoraTypedTextRule";
const QChar kReplacement(0xFFFD);
}  // namespace

QString TypedTextRule::apply(const QString& text) {
    QString out = text;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < n && out.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.unicode() == 0 || c.isSurrogate()) {
            out[i] = kReplacement;
        }
    }
    return out;
}

void TypedTextRule::install() {
    if (!qApp || qApp->property(kFollows).toBool()) return;
    qApp->setProperty(kFollows, true);
    qApp->installEventFilter(new TypedTextRule(qApp));
}

bool TypedTextRule::eventFilter(QObject* watched, QEvent* event) {
    // A box is shown or focused before anyone can type into it.
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::FocusIn && type != QEvent::Polish) return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || edit->property(kFollows).toBool()) return false;
    edit->setProperty(kFollows, true);
    connect(edit, &QLineEdit::textEdited, edit, [edit] {
        // The box's text now: a number box may have undone the edit already.
        const QString text = edit->text();
        const QString kept = apply(text);
        if (kept == text) return;
        const int caret = edit->cursorPosition();
        edit->setText(kept);  // same length: every replaced unit is one unit
        edit->setCursorPosition(caret);
    });
    return false;
}

}  // namespace velmora
