/*
 * Shows a modal box of GBK text with its OK button labelled 确定. When a hook is set, the hook gets
 * the text, caption and icon, and no box appears.
 */
#include "chat/ChatBoxes.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "chat/ChatTexts.h"

namespace {
// A function-local static, so it exists on first use. An empty hook means real boxes are shown.
TChatBoxHook& Hook() {
    static TChatBoxHook hook;
    return hook;
}
}  // namespace

void ShowChatBox(QWidget* parent, const std::string& text, const std::string& caption,
                 TBoxIcon icon) {
    if (Hook()) {
        Hook()(text, caption, icon);
        return;
    }
    // Error maps to Critical, Warning to Warning, and any other icon to Information.
    const QMessageBox::Icon shown = icon == TBoxIcon::Error     ? QMessageBox::Critical
                                    : icon == TBoxIcon::Warning ? QMessageBox::Warning
                                                                : QMessageBox::Information;
    QMessageBox box(shown, GbkToQString(caption), GbkToQString(text), QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QString::fromUtf8("确定"));
    box.exec();
}

void SetChatBoxHook(TChatBoxHook hook) {
    Hook() = std::move(hook);
}
