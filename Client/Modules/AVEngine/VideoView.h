// Where the control draws: a child of the host widget, below everything the
// host's frame puts on top (waiting picture, spectrum bar), filling it. It
// shows the last picture scaled to fit, reports presses and clicks, and can
// show the picture at twice its size in a window of its own.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>

class TVideoView : public QWidget {
  public:
    explicit TVideoView(QWidget* host);
    ~TVideoView() override;

    void SetImage(const QImage& image);
    const QImage& Image() const { return image_; }
    void SetVideoShown(bool shown);
    // Opens the doubled window, or closes it when it is open.
    void ToggleZoom();
    bool Zoomed() const { return zoom_ != nullptr; }
    void Clear();

    std::function<void()> onPress;
    std::function<void()> onClick;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QImage image_;
    bool shown_ = true;
    bool pressed_ = false;
    QPointer<QWidget> zoom_;
};
