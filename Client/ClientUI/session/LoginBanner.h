// The login window's web banner. The page is fetched over HTTP and drawn by
// Qt's own rich text, with its pictures, so the login window never loads the
// browser engine (about 80 MB of the program's memory before any lobby is
// seen). Scripts of the page do not run; a banner is a notice and a picture.
#pragma once

#include <QHash>
#include <QImage>
#include <QTextBrowser>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;

class TLoginBanner : public QTextBrowser {
    Q_OBJECT

  public:
    explicit TLoginBanner(QWidget* parent = nullptr);

    void Navigate(const std::string& address);  // GBK/ASCII address text
    // Whether the loaded page holds an element with this id or name.
    bool HasElement(const std::string& idOrName) const;

  protected:
    // The page's pictures, fetched with it.
    QVariant loadResource(int type, const QUrl& name) override;

  signals:
    // The page and its pictures are in (ok) or the page failed.
    void loadFinished(bool ok);

  private:
    void PageArrived(QNetworkReply* reply);
    void PictureArrived(QNetworkReply* reply, const QString& source);
    void Show();

    QNetworkAccessManager* network_ = nullptr;
    QUrl address_;
    std::string html_;                 // as it arrived
    QString text_;                     // decoded
    QHash<QString, QImage> pictures_;  // by the src address
    int pendingPictures_ = 0;
};
