#pragma once

#include <QWidget>

namespace velmora {

// Blank raised panel over the whole page, shown while the database file is
// missing: it hides the page's controls and swallows clicks on them without
// changing them.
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
};

}  // namespace velmora
