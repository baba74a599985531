/*
 * Keeps a list of reply texts in one section of an INI file, "Auto" or "ShortCut", loaded at
 * construction and saved under keys numbered from 1, and fills menus and list widgets from it.
 * TAutoReplyState holds the checked automatic reply's index and text: picking the checked item
 * again switches it off, and a button press either shows a notice for low levels, opens the menu,
 * or switches replies off.
 */
#include "chat/Reply.h"

#include <QActionGroup>
#include <QListWidget>
#include <QMenu>
#include <filesystem>
#include <system_error>

#include "chat/ChatFormat.h"
#include "chat/ChatTexts.h"
#include "common/IniFile.h"
#include "common/TextUtils.h"
#include "foundation/AppPaths.h"
#include "foundation/UserPaths.h"

// Any kind other than kAuto uses the "ShortCut" section; an empty file name falls back to
// Reply.dat in the user data path.
TReply::TReply(int kind, std::string fileName)
    : section_(kind == kAuto ? "Auto" : "ShortCut"),
      fileName_(fileName.empty() ? UserDataPath("Reply.dat") : std::move(fileName)) {
    LoadReplies();
}

void TReply::LoadReplies() {
    std::error_code ec;
    // A missing file keeps texts_ as it is, which is empty at construction.
    if (!std::filesystem::exists(fileName_, ec)) {
        return;
    }
    const IniFile ini(fileName_);
    texts_.clear();
    for (const std::string& key : ini.ReadSection(section_)) {
        texts_.push_back(ini.ReadString(section_, key, ""));
    }
}

bool TReply::SaveReplies() const {
    IniFile ini(fileName_);
    // The section is erased first so deleted replies do not linger; ok starts false only when
    // erasing failed and the section still exists. Three texts are then written as keys "1", "2"
    // and "3", and every write is tried even after a failure.
    bool ok = ini.EraseSection(section_) || !ini.SectionExists(section_);
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        ok = ini.WriteString(section_, std::to_string(i + 1), texts_[i]) && ok;
    }
    return ok;
}

std::string TReply::GetReplyText(int index) const {
    if (index < 0 || index >= static_cast<int>(texts_.size())) {
        return {};
    }
    return texts_[index];
}

bool TReply::TakeTexts(std::vector<std::string> texts) {
    texts_ = std::move(texts);
    return SaveReplies();
}

std::string ReplyMenuCaption(const std::string& text) {
    return TruncateText(text, 24);
}

void TReply::FillReplyMenu(QMenu* menu) const {
    menu->clear();
    auto* group = new QActionGroup(menu);
    // At most one reply item can be checked, and none at all is allowed; the edit item comes after
    // the separator, outside the group.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const std::string& text : texts_) {
        QAction* item = menu->addAction(GbkToQString(ReplyMenuCaption(text)));
        item->setCheckable(true);
        group->addAction(item);
    }
    menu->addSeparator();
    menu->addAction(GbkToQString(GbkText("编辑回复...")));
}

void TReply::FillReplyList(QListWidget* list) const {
    list->clear();
    for (const std::string& text : texts_) {
        list->addItem(GbkToQString(text));
    }
}

bool TReply::TakeReplyList(const QListWidget* list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list->count(); ++i) {
        texts.push_back(QStringToGbk(list->item(i)->text()));
    }
    return TakeTexts(std::move(texts));
}

const std::string& TAutoReplyState::Caption() const {
    return Active() ? GbkText("取消回复") : GbkText("自动回复");
}

TAutoReplyState::TPress TAutoReplyState::PressButton(int level) {
    // Levels up to 1009 only get the member notice and leave the state unchanged.
    if (level <= 1009) {
        return TPress::MemberNotice;
    }
    if (!Active()) {
        return TPress::OpenMenu;
    }
    SwitchOff();
    return TPress::SwitchedOff;
}

void TAutoReplyState::ChooseItem(int index, const TReply& store) {
    // Picking the checked item again toggles replies off; an index outside the store gives empty
    // text, so ReplyBody returns nothing.
    if (index == checked_) {
        SwitchOff();
        return;
    }
    checked_ = index;
    text_ = store.GetReplyText(index);
}

void TAutoReplyState::SwitchOff() {
    checked_ = -1;
    text_.clear();
}

std::string TAutoReplyState::ReplyBody(const std::string& fontStyle) const {
    if (!Active() || text_.empty()) {
        return {};
    }
    return WrapMessageBody(fontStyle, text_);
}

// Gives the row to select after deleting one: with 3 rows, deleting row 2 leaves 2 and selects row
// 1, while deleting row 0 selects row 0; deleting the only row gives -1.
int RowAfterDelete(int count, int deleted) {
    const int left = count - 1;
    if (left <= 0) {
        return -1;
    }
    return deleted < left ? deleted : left - 1;
}
