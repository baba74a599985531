/*
 * A text browser that fetches a banner page, then each picture the page names, and shows the page
 * once every picture reply is in. The page is decoded by its declared charset. Pictures are kept
 * in a hash that loadResource serves to setHtml, and clicked links open outside the widget.
 */
#include "session/LoginBanner.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>

#include "common/GbkText.h"
#include "foundation/APIUtils.h"
#include "session/BannerPage.h"
#include "session/SessionWidgets.h"

namespace {
constexpr int kTimeoutMs = 10000;
}  // namespace

TLoginBanner::TLoginBanner(QWidget* parent) : QTextBrowser(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::NoContextMenu);
    // Links are not followed inside the widget; the handler below resolves relative ones against
    // the page address and opens them in the shell.
    setOpenLinks(false);
    document()->setDocumentMargin(0);
    connect(this, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& link) { OpenInShell(Gbk(address_.resolved(link).toString())); });
}

void TLoginBanner::Navigate(const std::string& address) {
    address_ = QUrl(QString::fromStdString(GbkToUtf8(address)));
    html_.clear();
    pictures_.clear();
    // The manager is created once and owned by the widget.
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(address_);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = network_->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { PageArrived(reply); });
}

bool TLoginBanner::HasElement(const std::string& idOrName) const {
    return HtmlHasNamedElement(html_, idOrName);
}

void TLoginBanner::PageArrived(QNetworkReply* reply) {
    // Deleted later, because the reply is still emitting its finished signal.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        emit loadFinished(false);
        return;
    }
    const QByteArray body = reply->readAll();
    html_ = body.toStdString();
    const std::string charset = HtmlCharset(
        reply->header(QNetworkRequest::ContentTypeHeader).toString().toStdString(), html_);
    // No declared charset means UTF-8, and a charset name Qt cannot decode also falls back to
    // UTF-8.
    QStringDecoder decoder(charset.empty() ? "UTF-8" : charset.c_str());
    text_ = decoder.isValid() ? decoder.decode(body) : QString::fromUtf8(body);

    for (const std::string& source : HtmlImageSources(html_)) {
        const QString name = QString::fromStdString(source);
        QNetworkRequest request(address_.resolved(QUrl(name)));
        request.setTransferTimeout(kTimeoutMs);
        QNetworkReply* picture = network_->get(request);
        ++pendingPictures_;
        connect(picture, &QNetworkReply::finished, this,
                [this, picture, name] { PictureArrived(picture, name); });
    }
    if (pendingPictures_ == 0)
        Show();
}

void TLoginBanner::PictureArrived(QNetworkReply* reply, const QString& source) {
    reply->deleteLater();
    QImage picture;
    // A failed picture is only left out; the count still falls, so the page shows without it.
    if (reply->error() == QNetworkReply::NoError && picture.loadFromData(reply->readAll()))
        pictures_.insert(QUrl(source).toString(), picture);
    if (--pendingPictures_ == 0)
        Show();
}

QVariant TLoginBanner::loadResource(int type, const QUrl& name) {
    if (type == QTextDocument::ImageResource) {
        const auto found = pictures_.constFind(name.toString());
        return found == pictures_.constEnd() ? QVariant() : QVariant(*found);
    }
    return {};
}

void TLoginBanner::Show() {
    // setHtml asks loadResource for each picture, which is why the page waits until they are
    // fetched.
    setHtml(text_);
    emit loadFinished(true);
}
