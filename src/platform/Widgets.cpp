#include "platform/Widgets.h"

#include "platform/TypedTextRule.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

namespace velmora {

void paintField(QWidget* field, const QColor& colour) {
    QPalette p = field->palette();
    p.setColor(QPalette::Base, colour);
    field->setPalette(p);
    field->setAutoFillBackground(true);
}

namespace {

// The stand-in for "MS Sans Serif" is an outline font that grows with the
// point size, where the bitmap family keeps its one size: drawn a little
// narrower, the larger button captions fit the room they were drawn for.
constexpr int kFallbackStretch = 97;
int uiFontStretch = QFont::Unstretched;

}  // namespace

QFont uiFont(int pointSize, bool bold) {
    QFont f(QStringLiteral("MS Sans Serif"), pointSize);
    f.setBold(bold);
    if (uiFontStretch != QFont::Unstretched) f.setStretch(uiFontStretch);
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
        {QStringLiteral("MS Sans Serif"), {QStringLiteral("ms_sans_serif.ttf")},
         {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Liberation Sans Narrow"),
          QStringLiteral("DejaVu Sans Condensed")}},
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
        if (&f == &families[0]) uiFontStretch = standIn ? kFallbackStretch : int(QFont::Unstretched);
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

FormWindow::FormWindow(const QString& objectName, const QString& caption, const QRect& geometry, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(objectName);
    setWindowTitle(caption);
    setGeometry(geometry);
    setFixedSize(geometry.size());
    setFont(uiFont());
    // Whatever is typed into a form is text the file can hold.
    TypedTextRule::install();
}

void FormWindow::setShown(int visible) {
    if (visible == 0) {
        hide();
        return;
    }
    // Each request takes the window active now, even when the form is already
    // shown, so hiding goes back to where the user last came from.
    QWidget* active = QApplication::activeWindow();
    if (active && active != this) previousActive_ = active;
    show();
    raise();
    activateWindow();
}

void FormWindow::closeEvent(QCloseEvent* event) {
    // The close box only hides the form; it keeps its texts and marks.
    event->ignore();
    hide();
}

void FormWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (previousActive_ && previousActive_ != this && previousActive_->isVisible()) previousActive_->activateWindow();
    previousActive_ = nullptr;
}

}  // namespace velmora
