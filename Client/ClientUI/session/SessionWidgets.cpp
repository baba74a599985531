/*
 * Converts between GBK bytes and Qt strings and builds modal message boxes whose button texts are
 * set in Chinese. Each box runs its own event loop in exec and returns only when the user closes
 * it.
 */
#include "session/SessionWidgets.h"

#include <QAbstractButton>

#include "common/GbkText.h"
#include "foundation/APIUtils.h"

QString Qt8(std::string_view gbk) {
    return QString::fromStdString(GbkToUtf8(gbk));
}

std::string Gbk(const QString& text) {
    return Utf8ToGbk(text.toStdString());
}

void ShowMessage(QWidget* owner, const std::string& gbkText, const std::string& gbkCaption,
                 QMessageBox::Icon icon) {
    QMessageBox box(icon, Qt8(gbkCaption), Qt8(gbkText), QMessageBox::Ok, owner);
    box.button(QMessageBox::Ok)->setText(QString::fromUtf8("确定"));
    box.exec();
}

void OpenWebPage(QWidget* owner, const std::string& address) {
    // An empty address does nothing and shows nothing. Only a failed shell open shows the notice,
    // with the address appended so it can be copied.
    if (address.empty() || OpenInShell(address))
        return;
    ShowMessage(
        owner,
        Utf8ToGbk("没有找到可以打开网页的浏览器。请安装浏览器，或在其他浏览器中打开：\n") + address,
        Utf8ToGbk("提示"), QMessageBox::Information);
}

bool AskYesNo(QWidget* owner, const std::string& gbkText, const std::string& gbkCaption,
              QMessageBox::Icon icon, bool defaultYes) {
    QMessageBox box(icon, Qt8(gbkCaption), Qt8(gbkText), QMessageBox::Yes | QMessageBox::No, owner);
    // The questions name the buttons ("请选择“是”").
    box.button(QMessageBox::Yes)->setText(QString::fromUtf8("是"));
    box.button(QMessageBox::No)->setText(QString::fromUtf8("否"));
    // Enter takes the default button, so defaultYes decides what a quick keypress answers.
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
