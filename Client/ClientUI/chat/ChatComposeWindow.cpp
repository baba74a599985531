/*
 * Builds a compose window from an editor, a font bar and two buttons. Each time the editor's page
 * loads, PrepareEditor empties it and applies the font stored under the window's key. Later font
 * bar changes restyle the editor and are written back under that same key. The emoticon button
 * remembers where it was pressed, and the shared picker opens there and returns the chosen face to
 * this window. Closing only hides the window, and only the first showing positions it.
 */
#include "chat/ChatComposeWindow.h"

#include <QCloseEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include "chat/ChatTexts.h"
#include "chat/EmotionForm.h"
#include "chat/FontFrame.h"
#include "chat/HtmlChatEdit.h"
#include "foundation/AppPaths.h"
#include "foundation/Globals.h"

// Chat is the starting choice, so the Chat key reads UserFonts.Chat. An empty stored string gives
// DefaultFontText().
std::string StoredFontString(TFontKey key) {
    const std::string* stored = &UserFonts.Chat;
    switch (key) {
        case TFontKey::Chat:
            break;
        case TFontKey::Laba:
            stored = &UserFonts.Laba;
            break;
        case TFontKey::RoomNotice:
            stored = &UserFonts.RoomNotice;
            break;
        case TFontKey::SystemNotice:
            stored = &UserFonts.SystemNotice;
            break;
    }
    return stored->empty() ? DefaultFontText() : *stored;
}

TChatComposeWindow::TChatComposeWindow(QWidget* owner, TFontKey fontKey, int maxLength,
                                       int fixedSize)
    : QWidget(owner, Qt::Window), fontKey_(fontKey), fixedSize_(fixedSize) {
    htmlchtdt = new THtmlChatEdit(this);
    htmlchtdt->MaxLength = maxLength;
    pnlFont = new QWidget(this);
    frmFont = new TframeFont(pnlFont);
    btn2 = new QPushButton(GbkToQString(GbkText("字体")), this);
    btnEmotion = new QPushButton(GbkToQString(GbkText("表情")), this);
    btnEmotion->installEventFilter(this);
    connect(btn2, &QPushButton::clicked, this,
            [this] { pnlFont->setVisible(!pnlFont->isVisible()); });
    connect(btnEmotion, &QPushButton::clicked, this, [this] { ChooseEmotion(emotionAt_); });
    // The editor is emptied and styled each time its page finishes loading, not here.
    htmlchtdt->OnNavigateComplete2 = [this] { PrepareEditor(); };
}

void TChatComposeWindow::StyleEditor(const TChatFont& font) {
    htmlchtdt->SetChatFont(font.Styles(), font.Name, font.Color,
                           fixedSize_ > 0 ? fixedSize_ : font.Size);
}

void TChatComposeWindow::PrepareEditor() {
    htmlchtdt->ClearEditor();
    frmFont->LoadFontString(StoredFontString(fontKey_));
    // The handler is set again on each prepare and replaces the earlier one, so changes always
    // restyle and store under this window's key.
    frmFont->OnChange = [this](const TChatFont& font, const std::string& text) {
        FontChanged(font, text);
    };
    StyleEditor(frmFont->CurrentFont());
}

void TChatComposeWindow::FontChanged(const TChatFont& font, const std::string& fontString) {
    StyleEditor(font);
    StoreUserFont(fontKey_, fontString);
}

// The picker is shared. SetReceiver points it at this window on every open, so the face goes into
// the editor that opened it last.
void TChatComposeWindow::ChooseEmotion(const QPoint& at) {
    TfrmEmotion* picker = SharedEmotionPicker();
    picker->SetReceiver(
        this, [this](const std::string& file, const std::string&) { InsertChosenFace(file); });
    picker->ShowEmotionPicker(at);
}

void TChatComposeWindow::InsertChosenFace(const std::string& file) {
    htmlchtdt->InsertEmoticon(AppPath("emotions/"), file);
}

void TChatComposeWindow::showEvent(QShowEvent* event) {
    // Only the first showing places the window, and later showings keep it where it was left. For
    // example, an owner frame of 800x600 at (100,100) has its centre at (500,400), so a 300x200
    // window moves to (350,300).
    if (!placed_) {
        placed_ = true;
        QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
        const QRect area = centredOnScreen_ || owner == nullptr ? screen()->availableGeometry()
                                                                : owner->frameGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    QWidget::showEvent(event);
}

void TChatComposeWindow::closeEvent(QCloseEvent* event) {
    // Closing only hides: the same window comes back next time.
    event->ignore();
    hide();
}

bool TChatComposeWindow::eventFilter(QObject* watched, QEvent* event) {
    // The press position is stored before the click arrives, so the picker opens there. The event
    // still goes on to normal handling.
    if (watched == btnEmotion && event->type() == QEvent::MouseButtonPress) {
        emotionAt_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    }
    return QWidget::eventFilter(watched, event);
}
