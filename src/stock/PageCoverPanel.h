#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace velmora {

// Blank raised panel over the whole page, shown while the database file is
// missing: it hides the page's controls, swallows clicks on them and keeps
// the keyboard away from them (Tab passes them by, so Space and typing never
// reach them), without changing what they hold or whether they are enabled.
class PageCoverPanel : public QWidget {
    Q_OBJECT
public:
    // Created hidden, as the topmost child of `page`.
    explicit PageCoverPanel(QWidget* page);

    // 0 hides; any other value shows.
    void setCoverVisible(int visible);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void keepKeyboardAway();
    void giveKeyboardBack();

    struct Covered {
        QPointer<QWidget> widget;
        Qt::FocusPolicy policy;
    };
    QList<Covered> covered_;
};

}  // namespace velmora
