#include "platform/MessageBoxes.h"

#include "platform/StatusLine.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <utility>
#include <vector>

namespace velmora {

namespace {

struct BoxButton {
    BoxAnswer answer;
    const char* text;
    QMessageBox::ButtonRole role;
};

std::vector<BoxButton> buttonsOf(BoxButtons set) {
    switch (set) {
    case BoxButtons::Ok: return {{BoxAnswer::Ok, "ОК", QMessageBox::AcceptRole}};
    case BoxButtons::OkCancel:
        return {{BoxAnswer::Ok, "ОК", QMessageBox::AcceptRole},
                {BoxAnswer::Cancel, "Отмена", QMessageBox::RejectRole}};
    case BoxButtons::YesNo:
        return {{BoxAnswer::Yes, "Да", QMessageBox::YesRole}, {BoxAnswer::No, "Нет", QMessageBox::NoRole}};
    case BoxButtons::YesNoCancel:
        return {{BoxAnswer::Yes, "Да", QMessageBox::YesRole},
                {BoxAnswer::No, "Нет", QMessageBox::NoRole},
                {BoxAnswer::Cancel, "Отмена", QMessageBox::RejectRole}};
    }
    return {};
}

QMessageBox::Icon iconOf(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::Error: return QMessageBox::Critical;
    case BoxIcon::Question: return QMessageBox::Question;
    case BoxIcon::Warning: return QMessageBox::Warning;
    case BoxIcon::Information: return QMessageBox::Information;
    case BoxIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// A question is answered by its buttons alone, as the system's Yes/No box
// is: Escape and the close box would answer "Нет" for the user.
class ButtonsOnly : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    }
};

// Qt wraps a box's text only where a line may break (at a blank, after a
// "/" that no digit follows); a longer run of other characters, a folder
// name without a blank, is cut where the box can grow no wider (a small or
// scaled screen). A path may break after each of its "/", and a name in it
// stays whole (a backup's name, with its date stamp); a run longer than a
// line may hold whole may break between any two of its characters. A
// zero-width space, drawn as nothing, stands where it may break.
constexpr qsizetype kUnbrokenRun = 24;
constexpr qsizetype kWholeName = 40;
const QChar kBreak(0x200B);

QString breakableEverywhere(const QString& text) {
    QString shown;
    qsizetype runStart = 0;
    const auto addGraphemes = [&](const QString& run) {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, run);
        qsizetype from = 0;
        for (qsizetype to = graphemes.toNextBoundary(); to > 0; to = graphemes.toNextBoundary()) {
            if (from > 0) shown += kBreak;
            shown += run.mid(from, to - from);
            from = to;
        }
    };
    const auto addRun = [&](qsizetype end) {
        const QString run = text.mid(runStart, end - runStart);
        if (run.size() <= kUnbrokenRun) {
            shown += run;
            return;
        }
        if (!run.contains(QLatin1Char('/'))) {
            addGraphemes(run);
            return;
        }
        const QStringList names = run.split(QLatin1Char('/'));
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (i > 0) shown += QLatin1Char('/');
            if (i > 0 && !names[i].isEmpty()) shown += kBreak;
            if (names[i].size() <= kWholeName)
                shown += names[i];
            else
                addGraphemes(names[i]);
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text.at(i).isSpace()) continue;
        addRun(i);
        shown += text.at(i);
        runStart = i + 1;
    }
    addRun(text.size());
    return shown;
}

}  // namespace

OpenBox::OpenBox(const QString& text, bool tellsOutcome) : text_(text), shown_(tellsOutcome) {
    StatusLine::noteBoxShown(text_);
}

OpenBox::~OpenBox() { StatusLine::noteBoxClosed(text_); }

BoxAnswer firstAnswer(BoxButtons set) { return buttonsOf(set).front().answer; }

namespace {
// Takes the box's moment once it is on the screen: the turn of its loop
// after its first paint, which has gone to the window system by then.
class OnScreen : public QObject {
public:
    explicit OnScreen(OpenBox& open) : open_(open) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QTimer::singleShot(0, this, [this] { open_.onScreen(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    OpenBox& open_;
    bool painted_ = false;
};
}  // namespace

BoxAnswer QtMessageBoxes::show(const BoxRequest& request) {
    OpenBox open(request);
    QWidget* owner = FocusReturn::currentWindow();
    QMessageBox box(iconOf(request.icon), request.caption, breakableEverywhere(request.text), QMessageBox::NoButton,
                    owner);
    // A text is shown as written, whatever "<" it holds (a folder's name).
    box.setTextFormat(Qt::PlainText);
    // A screen reader reads the text as it was written.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) label->setAccessibleName(request.text);
    // What the user selects in the text and copies comes without the breaks.
    QClipboard* clipboard = QGuiApplication::clipboard();
    QObject::connect(clipboard, &QClipboard::dataChanged, &box, [clipboard] {
        if (const QString copied = clipboard->text(); copied.contains(kBreak))
            clipboard->setText(QString(copied).remove(kBreak));
    });
    const auto set = buttonsOf(request.buttons);
    std::vector<QPushButton*> buttons;
    for (const auto& b : set) buttons.push_back(box.addButton(QString::fromUtf8(b.text), b.role));
    if (request.defaultButton >= 0 && request.defaultButton < int(buttons.size()))
        box.setDefaultButton(buttons[request.defaultButton]);
    // Escape and the close box: Cancel where the set has it, otherwise the
    // only or last button; in a Yes/No box, neither.
    QPushButton* escape = buttons.back();
    for (std::size_t i = 0; i < set.size(); ++i)
        if (set[i].answer == BoxAnswer::Cancel) escape = buttons[i];
    OnScreen onScreen(open);
    box.installEventFilter(&onScreen);
    ButtonsOnly buttonsOnly;
    if (request.buttons == BoxButtons::YesNo)
        box.installEventFilter(&buttonsOnly);
    else
        box.setEscapeButton(escape);
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return set[i].answer;
    return request.buttons == BoxButtons::YesNo ? BoxAnswer::No
           : request.buttons == BoxButtons::Ok  ? BoxAnswer::Ok
                                                : BoxAnswer::Cancel;
}

}  // namespace velmora
