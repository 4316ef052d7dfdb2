#include "platform/Widgets.h"

#include "platform/Accessibility.h"
#include "platform/FocusReturn.h"
#include "platform/TabOrder.h"
#include "platform/TypedTextRule.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>
#include <QTranslator>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// The option a drop-down list is drawn with (QComboBox keeps its own to itself).
QStyleOptionComboBox listOption(const QComboBox* list) {
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.editable = list->isEditable();
    option.frame = list->hasFrame();
    option.subControls = QStyle::SC_All;
    option.currentText = list->currentText();
    option.currentIcon = list->itemIcon(list->currentIndex());
    option.iconSize = list->iconSize();
    // No item chosen: the placeholder, in its colour, as the list draws it.
    if (list->currentIndex() < 0 && !list->placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = list->placeholderText();
    }
    // Open: its popup is shown (looked for, not made, as view() would).
    for (const QObject* child : list->children())
        if (child->inherits("QComboBoxPrivateContainer") && static_cast<const QWidget*>(child)->isVisible())
            option.state |= QStyle::State_On;
    return option;
}

// How the style draws a list that cannot be typed into, asked once per
// style: whether its shown item is on the Base colour, and whether the focus
// shows inside that place (Windows fills it with the highlight), where the
// colour drawn over it would hide it. Fusion draws the list as a button,
// whose face no Base colour reaches, and its focus on the frame.
struct ListLook {
    bool showsBase;
    bool focusInField;
};

ListLook listLook(const QComboBox* list, QStyleOptionComboBox option) {
    const QStyle* style = list->style();
    static QHash<QString, ListLook> known;
    const QString key = QString::fromLatin1(style->metaObject()->className()) + '/' + style->name();
    if (const auto it = known.constFind(key); it != known.cend()) return *it;
    option.rect = QRect(0, 0, 120, 24);
    option.currentText.clear();
    option.currentIcon = QIcon();
    const QColor marker(1, 2, 3);  // no colour a style makes of its own
    option.palette.setColor(QPalette::Base, marker);
    const auto drawn = [&](QStyle::State state) {
        option.state = state;
        QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        style->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, list);
        return image;
    };
    const QStyle::State plain = option.state & ~(QStyle::State_HasFocus | QStyle::State_Selected | QStyle::State_On |
                                                 QStyle::State_MouseOver | QStyle::State_KeyboardFocusChange);
    const QImage unfocused = drawn(plain);
    const QImage focused = drawn(plain | QStyle::State_HasFocus | QStyle::State_Selected | QStyle::State_KeyboardFocusChange);
    const QRect field =
        style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list) & unfocused.rect();
    const ListLook look{!field.isEmpty() && QColor(unfocused.pixel(field.center())) == marker,
                        unfocused.copy(field) != focused.copy(field)};
    known.insert(key, look);
    return look;
}

// Shows the check colour of a drop-down list that cannot be typed into
// where its style would not: after the list has drawn itself, its shown item
// is drawn again on that colour. Disabled, it is drawn as the style draws it.
class ListFieldColour : public QObject {
public:
    explicit ListFieldColour(QComboBox* list) : QObject(list), list_(list) {
        setObjectName(name());
        list->installEventFilter(this);
    }

    static void keep(QComboBox* list) {
        if (!list->findChild<QObject*>(name(), Qt::FindDirectChildrenOnly)) new ListFieldColour(list);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != list_ || event->type() != QEvent::Paint || list_->isEditable() || !list_->isEnabled() ||
            !list_->palette().isBrushSet(list_->palette().currentColorGroup(), QPalette::Base))
            return false;
        // The list draws itself first, frame, arrow and all.
        static_cast<QObject*>(list_)->event(event);
        QStyleOptionComboBox option = listOption(list_);
        const ListLook look = listLook(list_, option);
        if (look.showsBase) return true;
        QStyle* style = list_->style();
        const QRect field = style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list_);
        QPainter painter(list_);
        painter.fillRect(field, list_->palette().brush(QPalette::Base));
        // The text in its own colour, not the highlight's, on the colour.
        const QStyle::State state = option.state;
        option.state &= ~(QStyle::State_HasFocus | QStyle::State_Selected);
        painter.setPen(list_->palette().color(QPalette::Text));
        style->drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, list_);
        // Where the focus showed in the place now coloured, it shows there
        // again as a focus frame; elsewhere (Fusion's frame) it stays as drawn.
        if (look.focusInField && (state & QStyle::State_HasFocus)) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            focus.state = state | QStyle::State_KeyboardFocusChange;
            focus.rect = field;
            focus.backgroundColor = list_->palette().color(QPalette::Base);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, list_);
        }
        return true;
    }

private:
    static QString name() { return QStringLiteral("ListFieldColour"); }

    QComboBox* list_;
};

}  // namespace

void paintField(QWidget* field, const QColor& colour) {
    const QPalette& now = field->palette();
    // Painted so already (a field that passes press after press): nothing to redo.
    bool painted = field->autoFillBackground();
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        painted = painted && now.isBrushSet(group, QPalette::Base) && now.color(group, QPalette::Base) == colour;
    if (!painted) {
        QPalette p = now;
        // Only while it takes input: greyed, with its form or alone, it is drawn
        // as every disabled box is, and shows its colour again once enabled.
        for (const auto group : {QPalette::Active, QPalette::Inactive}) p.setColor(group, QPalette::Base, colour);
        field->setPalette(p);
        field->setAutoFillBackground(true);
    }
    if (auto* list = qobject_cast<QComboBox*>(field)) ListFieldColour::keep(list);
    // A field painted invalid around a box gets the focus once the box has closed.
    notePaintedField(field, colour == kInvalidFieldColour);
}

namespace {

// The stand-in for "MS Sans Serif" is an outline font that grows with the
// point size, where the bitmap family keeps its one size: drawn a little
// narrower, the larger button captions fit the room they were drawn for.
constexpr int kFallbackStretch = 97;

const QString kUiFamily = QStringLiteral("MS Sans Serif");

// Metric-compatible outline families, closest in width first, then narrower ones.
const QStringList& standInFamilies() {
    static const QStringList families = {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                                         QStringLiteral("Liberation Sans Narrow"),
                                         QStringLiteral("DejaVu Sans Condensed")};
    return families;
}

// How "MS Sans Serif" was made available by loadUiFonts().
enum class UiFamily { Unknown, Bitmap, Outline, StandIn };
UiFamily uiFamily = UiFamily::Unknown;

// Whether the bitmap family has a strike for `pointSize` on this screen. A
// strike is drawn for the sizes whose em it matches within a pixel; in this
// family a strike's em is its ascent. A scaled screen would only spread the
// strike's pixels apart, so there no size is served.
bool bitmapServes(int pointSize) {
    if (!qGuiApp || qGuiApp->devicePixelRatio() != 1.0) return false;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    const qreal asked = pointSize * dpi / 72.0;
    return std::abs(QFontMetricsF(QFont(kUiFamily, pointSize)).ascent() - asked) <= 1.0;
}

}  // namespace

QFont uiFont(int pointSize, bool bold) {
    QFont f(kUiFamily, pointSize);
    f.setBold(bold);
    const bool bitmapLacksSize = uiFamily == UiFamily::Bitmap && !bitmapServes(pointSize);
    if (bitmapLacksSize) f.setFamilies(standInFamilies());
    if (bitmapLacksSize || uiFamily == UiFamily::StandIn) f.setStretch(kFallbackStretch);
    return f;
}

QFont tooltipFont() { return QFont(QStringLiteral("Tahoma"), 8); }

QStringList loadUiFonts(const QString& folder) {
    struct Family {
        QString name;
        QStringList files;
        QStringList fallbacks;  // closest in width first, then narrower ones
    };
    const Family families[] = {
        {kUiFamily, {QStringLiteral("ms_sans_serif.ttf")}, standInFamilies()},
        {QStringLiteral("Tahoma"), {QStringLiteral("tahoma.ttf"), QStringLiteral("tahomabd.ttf")},
         {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans Condensed")}},
    };
    QStringList loaded;
    const QDir dir(folder);
    for (const Family& f : families) {
        bool found = false;
        for (const QString& file : f.files) {
            const QString path = dir.filePath(file);
            if (!QFileInfo::exists(path)) continue;
            const int id = QFontDatabase::addApplicationFont(path);
            if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(f.name)) found = true;
        }
        const bool standIn = !found && !QFontDatabase::hasFamily(f.name);
        if (found)
            loaded << f.name;
        else if (standIn)
            QFont::insertSubstitutions(f.name, f.fallbacks);
        if (&f == &families[0])
            uiFamily = standIn ? UiFamily::StandIn
                       : QFontDatabase::isScalable(f.name) ? UiFamily::Outline
                                                            : UiFamily::Bitmap;
    }
    QApplication::setFont(uiFont());
    QToolTip::setFont(tooltipFont());
    return loaded;
}

void fitPopupToItems(QComboBox* list) {
    QAbstractItemView* view = list->view();
    const int widest = view->sizeHintForColumn(0);  // -1 without items
    if (widest < 0) {
        view->setMinimumWidth(0);
        return;
    }
    int width = widest + 2 * view->frameWidth();
    if (list->count() > list->maxVisibleItems())
        width += view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view->verticalScrollBar());
    // The popup is never narrower than the view's least width.
    view->setMinimumWidth(width);
}

namespace {

const char* const kParameterProperty = "velmoraParameter";

// A caption as a screen reader should say it: one line, no mnemonic marks,
// without the "=" or ":" that leads to the box.
QString spoken(QString caption) {
    caption = caption.simplified();
    caption.remove(QLatin1Char('&'));
    while (caption.endsWith(QLatin1Char('=')) || caption.endsWith(QLatin1Char(':'))) caption.chop(1);
    return caption.trimmed();
}

// The whole text below the control's own tooltip while `needed` exceeds `room`.
void tipWhenCut(QWidget* control, const QString& hint, const QString& text, int needed, int room) {
    if (needed <= room || text.isEmpty())
        control->setToolTip(hint);
    else
        control->setToolTip(hint.isEmpty() ? text : hint + QLatin1Char('\n') + text);
}

}  // namespace

void labelControl(QLabel* label, QWidget* control, const QString& name) {
    if (!label || !control) return;
    installAccessibility();
    label->setBuddy(control);
    control->setAccessibleName(name.isEmpty() ? spoken(label->text()) : name);
}

void labelControl(const QWidget* window, const QString& labelName, QWidget* control, const QString& name) {
    labelControl(window->findChild<QLabel*>(labelName), control, name);
}

void nameParameterBox(QWidget* box, const QString& parameter) {
    box->setProperty(kParameterProperty, parameter);
    box->setAccessibleName(parameter);
}

void showDefinitionInName(QWidget* box, const QString& symbol, const QString& unit) {
    QStringList shown;
    for (const QString& text : {spoken(symbol), spoken(unit)})
        if (!text.isEmpty()) shown << text;
    const QString parameter = box->property(kParameterProperty).toString();
    box->setAccessibleName(shown.isEmpty() ? parameter
                                           : parameter + QStringLiteral(": ") + shown.join(QStringLiteral(", ")));
}

QRect textArea(const QLineEdit* box) {
    QStyleOptionFrame opt;
    opt.initFrom(box);
    opt.rect = box->rect();
    opt.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box) : 0;
    opt.state |= QStyle::State_Sunken;
    // The box keeps 2 pixels on either side of its text.
    return box->style()
        ->subElementRect(QStyle::SE_LineEditContents, &opt, box)
        .marginsRemoved(box->textMargins())
        .adjusted(2, 0, -2, 0);
}

QRect textArea(const QComboBox* list) {
    const QStyleOptionComboBox opt = listOption(list);
    return list->style()
        ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, list)
        .adjusted(1, 0, -1, 0);
}

void tipWholeTextWhenCut(QLineEdit* box) {
    const QString hint = box->toolTip();
    const auto update = [box, hint] {
        const QString text = box->text();
        tipWhenCut(box, hint, text, box->fontMetrics().horizontalAdvance(text), textArea(box).width());
    };
    QObject::connect(box, &QLineEdit::textChanged, box, update);
    update();
}

void tipWholeTextWhenCut(QComboBox* list) {
    const QString hint = list->toolTip();
    const auto update = [list, hint] {
        const QString text = list->currentText();
        tipWhenCut(list, hint, text, list->fontMetrics().horizontalAdvance(text), textArea(list).width());
    };
    QObject::connect(list, &QComboBox::currentTextChanged, list, update);
    update();
}

void showAsReadOnly(QLineEdit* box) {
    box->setReadOnly(true);
    paintField(box, box->palette().color(QPalette::Window));
}

bool pressFocusedButton(QWidget* window, QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* button = qobject_cast<QPushButton*>(window->focusWidget());
    if (!button || !button->isEnabled() || !button->isVisible() || button->window() != window) return false;
    button->click();
    return true;
}

QWidget* firstField(QWidget* window) {
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (w->window() != window || !w->isVisibleTo(window) || !w->isEnabled()) continue;
        if (!(w->focusPolicy() & Qt::TabFocus)) continue;
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // The edit box inside an editable drop-down list is reached as the list.
            if (!edit->isReadOnly() && !qobject_cast<QComboBox*>(edit->parentWidget())) return edit;
        } else if (qobject_cast<QComboBox*>(w)) {
            return w;
        }
    }
    return nullptr;
}

bool loadQtTranslations() {
    static QTranslator* translator = nullptr;
    if (translator) return true;
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

QIcon windowIcon(int number) {
    // A small board with a component drawn in a colour of its own per number.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = QColor::fromHsv((number * 47) % 360, 160, 200);
    p.setBrush(QColor(40, 110, 60));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(1, 1, 30, 30, 5, 5);
    p.setPen(QPen(QColor(230, 230, 230), 2));
    p.drawLine(3, 16, 29, 16);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(base);
    p.drawRect(9, 10, 14, 12);
    p.setPen(Qt::black);
    QFont f;
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(9, 10, 14, 12), Qt::AlignCenter, QString::number(number));
    return QIcon(pm);
}

namespace {

// The forms shown so far, the one active last at the end.
std::vector<QPointer<FormWindow>>& formsByUse() {
    static std::vector<QPointer<FormWindow>> forms;
    return forms;
}

void noteFormUsed(FormWindow* form) {
    auto& forms = formsByUse();
    forms.erase(std::remove_if(forms.begin(), forms.end(), [form](const auto& f) { return !f || f == form; }),
                forms.end());
    forms.emplace_back(form);
}

// Raised above the windows the forms came from, forms would end behind them
// where no window manager keeps a dialog above its window: each time such a
// window is raised, its shown forms are raised above it again, the one used
// last on top.
class OwnerRaiseWatch : public QObject {
public:
    static void watch(QWidget* owner) {
        static OwnerRaiseWatch* instance = new OwnerRaiseWatch;
        if (owner->property(kWatchedOwner).toBool()) return;
        owner->setProperty(kWatchedOwner, true);
        owner->installEventFilter(instance);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ZOrderChange && watched->isWidgetType()) {
            const auto owner = static_cast<QWidget*>(watched);
            for (const QPointer<FormWindow>& form : std::vector(formsByUse()))
                if (form && form->isVisible() && form->parentWidget() && form->parentWidget()->window() == owner)
                    form->raise();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr const char* kWatchedOwner = "velmoraFormsRaisedAbove";
};

}  // namespace

FormWindow::FormWindow(const QString& objectName, const QString& caption, const QRect& geometry, QWidget* parent)
    // A dialog of the window it belongs to: the window manager keeps it above that window.
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(objectName);
    setWindowTitle(caption);
    setGeometry(geometry);
    setFixedSize(geometry.size());
    setFont(uiFont());
    installAccessibility();
    // Whatever is typed into a form is text the file can hold.
    TypedTextRule::install();
}

bool FormWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) noteFormUsed(this);
    // Greyed (a save running, an outcome standing), the form takes no keys,
    // but Escape still hides it, as its close box does; the save goes on.
    if (event->type() == QEvent::KeyPress && !isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            if (hidesOnEscape_) close();
            return true;
        }
    }
    return QWidget::event(event);
}

void FormWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    noteFormUsed(this);
    if (parentWidget()) OwnerRaiseWatch::watch(parentWidget()->window());
    // The focus mark shows from the start, not only after the first Tab.
    setAttribute(Qt::WA_KeyboardFocusChange);
}

void FormWindow::setShown(int visible) {
    standing_ = false;
    updateInput();
    if (visible == 0) {
        hide();
        return;
    }
    // Each request takes the window active now, even when the form is already
    // shown, so hiding goes back to where the user last came from.
    QWidget* active = FocusReturn::currentWindow();
    if (active && active != this) previousActive_ = active;
    const bool opening = !isVisible();
    show();
    raise();
    activateWindow();
    // A form shown again keeps the focus where the user left it.
    if (opening) {
        focusFirstField();
        // Greyed, it has no field to take the focus yet.
        openedMeanwhile_ = conversing_;
    }
}

void FormWindow::setTabFollowsLayout(const QList<QWidget*>& actions) {
    tabFollowsLayout_ = true;
    actions_.clear();
    for (QWidget* a : actions) actions_ << a;
}

void FormWindow::orderTabs() {
    if (!tabFollowsLayout_) return;
    QList<QWidget*> actions;
    for (const QPointer<QWidget>& a : actions_) actions << a.data();
    orderTabsByLayout(this, actions);
}

bool FormWindow::focusNextPrevChild(bool next) {
    // What the form shows may have changed since the last Tab.
    orderTabs();
    return QWidget::focusNextPrevChild(next);
}

void FormWindow::updateInput() { setEnabled(!conversing_ && !standing_); }

void FormWindow::takeNoInput() {
    if (conversing_) return;
    conversing_ = true;
    // Greying the form takes the focus from its control.
    keptFocus_ = focusWidget();
    openedMeanwhile_ = false;
    updateInput();
}

void FormWindow::takeInputAgain() {
    if (!conversing_) return;
    conversing_ = false;
    updateInput();
    const QPointer<QWidget> kept = std::exchange(keptFocus_, nullptr);
    const bool opened = std::exchange(openedMeanwhile_, false);
    if (!isVisible() || !isEnabled()) return;
    if (focusAwaitedField(this)) return;
    if (opened || !kept || !kept->isEnabled() || !kept->isVisibleTo(this))
        focusFirstField();
    else
        kept->setFocus(Qt::OtherFocusReason);
}

void FormWindow::standUntilHidden() {
    standing_ = true;
    updateInput();
}

void FormWindow::focusFirstField() {
    orderTabs();
    QWidget* field = firstField(this);
    if (!field) return;
    field->setFocus(Qt::OtherFocusReason);
    // As when tabbed into: what is typed replaces the preset text.
    if (auto* box = qobject_cast<QLineEdit*>(field)) box->selectAll();
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
    if (pressFocusedButton(this, event)) return;
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // As the close box does.
        if (hidesOnEscape_) close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FormWindow::closeEvent(QCloseEvent* event) {
    // The close box only hides the form; it keeps its texts and marks.
    event->ignore();
    hide();
}

void FormWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        standing_ = false;
        updateInput();
    }
    if (previousActive_ && previousActive_ != this && previousActive_->isVisible())
        giveFocusBack(previousActive_, previousActive_->focusWidget());
    previousActive_ = nullptr;
}

}  // namespace velmora
