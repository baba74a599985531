/*
 * Draws the latest picture over the whole host widget, and on request in a separate window at
 * twice its size. The view follows the host's size through an event filter and keeps the last
 * image given to SetImage. It repaints itself and the zoom window from that one image. The zoom
 * window reads the image through a reference to the view, and the view's destructor deletes any
 * open zoom window.
 */
#include "VideoView.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// The doubled picture: smooth scaling, closed by its own close box or by a
// second zoom.
class TZoomWindow : public QWidget {
  public:
    explicit TZoomWindow(const TVideoView& view) : view_(view) {
        // The window is deleted once closed; the QPointer zoom_ then turns null, so Zoomed()
        // reports false again.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QString::fromUtf8("视频放大"));
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.fillRect(rect(), Qt::black);
        if (!view_.Image().isNull())
            p.drawImage(rect(), view_.Image());
    }

  private:
    const TVideoView& view_;
};

}  // namespace

TVideoView::TVideoView(QWidget* host) : QWidget(host) {
    setGeometry(host->rect());
    // Stays beneath the host's other children, which therefore draw on top of the picture.
    lower();
    host->installEventFilter(this);
    show();
}

TVideoView::~TVideoView() {
    if (zoom_ != nullptr)
        delete zoom_.data();
}

bool TVideoView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Returning false lets the host still handle its own resize and every other event.
    return false;
}

void TVideoView::SetImage(const QImage& image) {
    const bool resized = image.size() != image_.size();
    image_ = image;
    if (shown_)
        update();
    if (zoom_ != nullptr) {
        // Only a change of picture size resizes the zoom window, so a size the user gives it holds
        // until then.
        if (resized)
            zoom_->resize(image_.size() * 2);
        zoom_->update();
    }
}

void TVideoView::SetVideoShown(bool shown) {
    shown_ = shown;
    update();
}

void TVideoView::Clear() {
    image_ = QImage();
    if (zoom_ != nullptr)
        zoom_->close();
    update();
}

void TVideoView::ToggleZoom() {
    if (zoom_ != nullptr) {
        zoom_->close();
        return;
    }
    auto* window = new TZoomWindow(*this);
    // With no picture yet the window opens at 640x480.
    window->resize(image_.isNull() ? QSize(640, 480) : image_.size() * 2);
    zoom_ = window;
    window->show();
}

void TVideoView::paintEvent(QPaintEvent*) {
    if (!shown_ || image_.isNull())
        return;  // the host's own background shows through
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                       fitted);
    // Black fills only the parts the fitted picture leaves uncovered: 320x240 in a 400x240 view
    // leaves 40 px on each side.
    if (target != rect())
        p.fillRect(rect(), Qt::black);
    p.drawImage(target, image_);
}

void TVideoView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        if (onPress)
            onPress();
    }
}

void TVideoView::mouseReleaseEvent(QMouseEvent* event) {
    if (pressed_ && event->button() == Qt::LeftButton) {
        pressed_ = false;
        // A click needs a left press on the view and a release still inside it; releasing outside
        // reports the press but no click.
        if (rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }
}
