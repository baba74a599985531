/*
 * Keeps the room's user list on screen: TUserListView paints and hit-tests fixed-height rows taken
 * from the panel's TUserListModel, and TUserListPanel builds the tab bar, list and search box and
 * passes user edits on to the model. The selection is held as a user id, not a row number, so it
 * follows the user when rows reorder. The model reports changes through the IRosterObserver hooks,
 * which call SyncView: it repaints at once and posts one queued FlushView to refresh the tab
 * captions and the scroll range. Clicks and keys in the view change the selection through the
 * panel and raise OnSelectUser and OnSelectUserToGift through RaiseSelect. A 250 ms timer advances
 * the model's animation.
 */
#include "room/users/UserListPanel.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/GbkText.h"
#include "common/Ranks.h"
#include "foundation/ImageList.h"
#include "foundation/SkinData.h"
#include "room/users/HintWindow.h"
#include "room/users/UserListView.h"

namespace {

// Model strings are GBK bytes and are converted to UTF-8 before Qt sees them.
QString FromGbk(const std::string& gbk) {
    return QString::fromStdString(GbkToUtf8(gbk));
}

// Odd rows get this grey and even rows white; the selected row's colour overrides both.
const QColor kOddRow(234, 234, 234);
const QColor kSelectedRow(177, 225, 248);
// Text colour for hidden users, which overrides the role colour.
const QColor kHiddenText(2, 154, 55);
// Side of the badge in pixels; it is drawn at the top-left corner of the face cell.
constexpr int kBadgeSize = 12;

}  // namespace

// ---- TUserListView --------------------------------------------------------

TUserListView::TUserListView(TUserListPanel* panel) : QAbstractScrollArea(panel), panel_(panel) {
    setObjectName("lvList");
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An always-shown scroll bar keeps the viewport width the same whatever the row count, and the
    // number column's position depends on that width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setObjectName("sbV");
    verticalScrollBar()->setFixedWidth(20);
    // Steps are in pixels: 10 per arrow click and 50 per page, against 22-pixel rows.
    verticalScrollBar()->setSingleStep(10);
    verticalScrollBar()->setPageStep(50);
    SetSkinName(verticalScrollBar(), "vscrollbar");
    setFocusPolicy(Qt::StrongFocus);
    // With mouse tracking, move events arrive without a button held, and they drive the hover
    // hints.
    viewport()->setMouseTracking(true);
    // paintEvent fills the whole exposed rect itself, so Qt does not need to clear the background
    // first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

// Adds the scroll offset and divides by the row height. For example, y 30 at scroll 40 gives 70 /
// 22 = row 3.
int TUserListView::RowAt(int y) const {
    // Integer division truncates toward zero, so without this check a y of -1 to -21 would map to
    // row 0.
    if (y < 0)
        return -1;
    const int row = (y + verticalScrollBar()->value()) / kRowHeight;
    return row < panel_->model_->RowCount() ? row : -1;
}

// Sums the widths of the columns before `column`; an index past the table returns the total width.
int TUserListView::ColumnLeft(int column) {
    int x = 0;
    for (int c = 0; c < column && c < static_cast<int>(kUserListColumnWidths.size()); ++c)
        x += kUserListColumnWidths[static_cast<std::size_t>(c)];
    return x;
}

// Walks the cumulative right edges. With widths w0 and w1, an x in [w0, w0 + w1) gives 1.
int TUserListView::ColumnAt(int x) {
    if (x < 0)
        return -1;
    int right = 0;
    for (std::size_t c = 0; c < kUserListColumnWidths.size(); ++c) {
        right += kUserListColumnWidths[c];
        if (x < right)
            return static_cast<int>(c);
    }
    return -1;
}

// In viewport coordinates, so a row scrolled above the top gets a negative y.
QRect TUserListView::RowRect(int row) const {
    return QRect(0, row * kRowHeight - verticalScrollBar()->value(), viewport()->width(),
                 kRowHeight);
}

// The maximum is the content height minus the viewport height, floored at 0. For example, 10 rows
// (220 px) in a 150 px viewport give a range of 0 to 70, and a list shorter than the viewport does
// not scroll.
void TUserListView::UpdateScrollRange() {
    const int content = panel_->model_->RowCount() * kRowHeight;
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
}

// Scrolls by the least amount that shows the whole row: up to align its top, or down to align its
// bottom with the viewport's bottom.
void TUserListView::ScrollToRow(int row) {
    if (row < 0)
        return;
    // The range is refreshed first because a posted FlushView may not have run yet after rows were
    // added, and the scroll bar clamps setValue to its current range.
    UpdateScrollRange();
    const int top = row * kRowHeight;
    QScrollBar* sb = verticalScrollBar();
    // For example, row 10 (top 220) in a 100 px viewport at scroll 0: 242 > 100, so the scroll
    // becomes 142.
    if (top < sb->value())
        sb->setValue(top);
    else if (top + kRowHeight > sb->value() + viewport()->height())
        sb->setValue(top + kRowHeight - viewport()->height());
}

void TUserListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The viewport height has changed, so the maximum scroll changes too.
    UpdateScrollRange();
}

void TUserListView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    p.fillRect(event->rect(), Qt::white);
    const TUserListModel& m = *panel_->model_;
    const int scroll = verticalScrollBar()->value();
    // Only rows meeting the exposed rect are painted. `last` is capped at RowCount() - 1, so with
    // no rows the loop does not run.
    const int first = std::max(0, (event->rect().top() + scroll) / kRowHeight);
    const int last = std::min(m.RowCount() - 1, (event->rect().bottom() + scroll) / kRowHeight);
    // The selection is shown only while the list has the focus.
    const std::int32_t selected = hasFocus() ? panel_->selectedId_ : 0;
    for (int row = first; row <= last; ++row) {
        const TRoomUser& u = *m.RowUser(row);
        // The selection is compared by user id; an id of 0 never marks a row.
        PaintRow(p, row, u, selected != 0 && u.UserID == selected, event->rect());
    }
}

// Order: background, then the icon columns kColRank to kColFace centred in their cells, then,
// unless only icon columns were exposed, the nickname, the number and the seal.
void TUserListView::PaintRow(QPainter& p, int row, const TRoomUser& u, bool selected,
                             const QRect& exposed) {
    const QRect r = RowRect(row);
    p.fillRect(r, selected ? kSelectedRow : (row % 2 ? kOddRow : QColor(Qt::white)));
    const TImageList* images = panel_->userImages_;
    for (int col = kColRank; col <= kColFace; ++col) {
        const QRect cell(ColumnLeft(col), r.top(), kUserListColumnWidths[std::size_t(col)],
                         kRowHeight);
        // Current is the cell's image index for this animation frame; a negative value draws no
        // icon.
        const int image = u.Cells[std::size_t(col)].Current;
        if (images && image >= 0)
            images->Draw(p, cell.left() + (cell.width() - images->Width()) / 2,
                         cell.top() + (cell.height() - images->Height()) / 2, image);
        // The badge needs a non-null, non-empty picture and is overlaid on the face icon.
        if (col == kColFace && u.Badge && panel_->badgePicture_ && !panel_->badgePicture_->isNull())
            p.drawImage(QRect(cell.left(), cell.top(), kBadgeSize, kBadgeSize),
                        *panel_->badgePicture_);
    }
    // The animation repaints the icon columns only.
    if (exposed.right() < ColumnLeft(kColNick))
        return;
    // Roles below kRoomManager are drawn black and the others red.
    QColor text = u.Role < rank::role::kRoomManager ? QColor(Qt::black) : QColor(Qt::red);
    if (u.Hidden)
        text = kHiddenText;
    p.setPen(text);
    const QFontMetrics fm(font());
    // The number is never cut: when the columns are wider than the list, it
    // keeps its width at the right edge and the nickname gives way.
    const QString number = QString::number(u.UserID);
    // The nickname keeps at least 20 px. For example, with the nick column at 70, the number
    // column at 200, a 180 px viewport and a 40 px number: min(200, 136) = 136 and max(90, 136) =
    // 136.
    const int numberLeft = std::max(
        ColumnLeft(kColNick) + 20,
        std::min(ColumnLeft(kColNumber), viewport()->width() - fm.horizontalAdvance(number) - 4));
    // Draws s into [left, right) with 2 px of padding on each side, elided at the right when it
    // does not fit.
    const auto drawText = [&](int left, int right, const QString& s) {
        const QRect cell(left + 2, r.top(), right - left - 4, kRowHeight);
        p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fm.elidedText(s, Qt::ElideRight, cell.width()));
    };
    drawText(ColumnLeft(kColNick), numberLeft, FromGbk(u.NickName));
    drawText(numberLeft, numberLeft + kUserListColumnWidths[kColNumber], number);
    const TImageList* seals = panel_->sealImages_;
    // The seal index is bounds-checked against the list. The seal is right-aligned against the
    // number's left edge, over the end of the nickname cell.
    if (seals && u.SealPicture >= 0 && u.SealPicture < seals->Count()) {
        const int right = numberLeft;
        seals->Draw(p, right - seals->Width(), r.top() + (kRowHeight - seals->Height()) / 2,
                    u.SealPicture);
    }
}

// A left or right press focuses the list and selects the clicked row's user, or clears the
// selection on empty space.
void TUserListView::mousePressEvent(QMouseEvent* event) {
    const int row = RowAt(event->position().toPoint().y());
    const TUserListModel& m = *panel_->model_;
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        panel_->SelectRowUser(row >= 0 ? m.RowUser(row)->UserID : 0);
    }
    // Only a plain left click on a row raises the two selection events.
    if (row >= 0 && event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier) {
        const TRoomUser* u = m.RowUser(row);
        // The id and nickname are copied before any handler runs.
        const std::int32_t id = u->UserID;
        const std::string nick = u->NickName;
        // The handlers may change the list; each gets the row as it was.
        panel_->RaiseSelect(panel_->OnSelectUser, u, id, nick);
        // The gift handler gets the record looked up again by id after OnSelectUser has run.
        panel_->RaiseSelect(panel_->OnSelectUserToGift, panel_->model_->FindUser(id), id, nick);
    }
    event->accept();
}

// A double click raises only the gift event.
void TUserListView::mouseDoubleClickEvent(QMouseEvent* event) {
    const int row = RowAt(event->position().toPoint().y());
    if (row >= 0 && event->button() == Qt::LeftButton) {
        const TRoomUser* u = panel_->model_->RowUser(row);
        panel_->RaiseSelect(panel_->OnSelectUserToGift, u, u->UserID, u->NickName);
    }
    event->accept();
}

// The menu opens only while a selected user still has a row. For a right click, the press has
// already selected the row under the pointer.
void TUserListView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = panel_->PopupMenu();
    if (menu && panel_->SelectedUser())
        menu->popup(event->globalPos());
    event->accept();
}

// Navigation keys move the selection by rows and scroll it into view; other keys go to the base
// class. With no selection (current -1), Up and Down both land on row 0 and PageDown on row
// pageRows - 1.
void TUserListView::keyPressEvent(QKeyEvent* event) {
    const TUserListModel& m = *panel_->model_;
    if (m.RowCount() == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // A selected user without a row in the active tab counts as no selection.
    const int current = panel_->selectedId_ ? m.RowOf(panel_->selectedId_) : -1;
    // At least one row per page, even when the viewport is shorter than a row.
    const int pageRows = std::max(1, viewport()->height() / kRowHeight);
    int next = current;
    switch (event->key()) {
        case Qt::Key_Up:
            next = current < 0 ? 0 : current - 1;
            break;
        case Qt::Key_Down:
            next = current + 1;
            break;
        case Qt::Key_PageUp:
            next = current - pageRows;
            break;
        case Qt::Key_PageDown:
            next = current + pageRows;
            break;
        case Qt::Key_Home:
            next = 0;
            break;
        case Qt::Key_End:
            next = m.RowCount() - 1;
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    // Clamped, so PageUp from row 2 with 5 rows per page lands on row 0.
    next = std::clamp(next, 0, m.RowCount() - 1);
    panel_->SelectRowUser(m.RowUser(next)->UserID);
    ScrollToRow(next);
}

// Repaints because the selection is drawn only while the list has focus.
void TUserListView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TUserListView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void TUserListView::mouseMoveEvent(QMouseEvent* event) {
    UpdateHint(event->position().toPoint(), event->globalPosition().toPoint());
    QAbstractScrollArea::mouseMoveEvent(event);
}

void TUserListView::leaveEvent(QEvent* event) {
    HideHint();
    QAbstractScrollArea::leaveEvent(event);
}

// Does nothing while the pointer stays in the same cell and the hint is showing. Otherwise it
// recomputes the text and hides the hint when the cell has none.
void TUserListView::UpdateHint(const QPoint& pos, const QPoint& globalPos) {
    const int row = RowAt(pos.y());
    const int col = ColumnAt(pos.x());
    if (row == hintRow_ && col == hintColumn_ && panel_->FHintWindow->isVisible())
        return;
    hintRow_ = row;
    hintColumn_ = col;
    std::string text;
    if (row >= 0 && col >= 0)
        text = UserHintText(*panel_->model_->RowUser(row), col);
    if (text.empty())
        panel_->FHintWindow->HideHint();
    else
        panel_->FHintWindow->ShowHintAt(globalPos, text);
}

void TUserListView::HideHint() {
    // Resetting the remembered cell makes the next move show a hint again, even over the same
    // cell.
    hintRow_ = hintColumn_ = -1;
    panel_->FHintWindow->HideHint();
}

// ---- TUserListPanel -------------------------------------------------------

TUserListPanel::TUserListPanel(QWidget* parent, TUserListModel* roster)
    : QWidget(parent),
      ownRoster_(roster != nullptr ? nullptr : std::make_unique<TUserListModel>()),
      model_(roster != nullptr ? roster : ownRoster_.get()) {
    // model_ is already valid here because ownRoster_ is declared, and so initialised, before it.
    model_->SetObserver(this);
    setObjectName("pnlUserList");
    resize(145, 220);
    QFont listFont(QString::fromUtf8("宋体"));
    listFont.setPointSize(9);
    setFont(listFont);

    pcUserList = new QTabBar(this);
    pcUserList->setObjectName("pcUserList");
    pcUserList->setDrawBase(false);
    pcUserList->setExpanding(false);
    // 70 pixels a tab, wider only when a caption needs it ("全部/5000").
    pcUserList->setStyleSheet("QTabBar::tab { min-width: 58px; padding: 2px 4px; }");
    // One tab per kTabAll to kTabMic. captions_ caches each text so that FlushView touches only
    // the tabs that changed.
    for (int tab = kTabAll; tab <= kTabMic; ++tab) {
        captions_[std::size_t(tab)] = model_->TabCaption(tab);
        pcUserList->addTab(FromGbk(captions_[std::size_t(tab)]));
    }
    SetSkinName(pcUserList, "tab");

    lvList = new TUserListView(this);

    pnlSearch = new QWidget(this);
    pnlSearch->setObjectName("pnlSearch");
    pnlSearch->setFixedHeight(26);
    SetSkinName(pnlSearch, "panel_userlist_search");
    lbSearch = new QLabel(QString::fromUtf8("查找用户"), pnlSearch);
    lbSearch->setObjectName("lbSearch");
    edtSearch = new QLineEdit(pnlSearch);
    edtSearch->setObjectName("edtSearch");
    edtSearch->setMaximumWidth(180);
    SetSkinName(edtSearch, "edit");
    btnSearch = new QToolButton(pnlSearch);
    btnSearch->setObjectName("btnSearch");
    btnSearch->setFixedSize(15, 15);
    btnSearch->hide();
    SetSkinName(btnSearch, "toolbutton");
    auto* searchLayout = new QHBoxLayout(pnlSearch);
    searchLayout->setContentsMargins(2, 2, 2, 2);
    searchLayout->setSpacing(3);
    searchLayout->addWidget(lbSearch);
    searchLayout->addWidget(edtSearch, 1);
    searchLayout->addWidget(btnSearch);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pcUserList);
    layout->addWidget(lvList, 1);
    layout->addWidget(pnlSearch);

    FHintWindow = new THK_HintWindow(this);

    tmrUpdate = new QTimer(this);
    tmrUpdate->setObjectName("tmrUpdate");
    // Animation interval; each timeout runs TimerTick.
    tmrUpdate->setInterval(250);
    connect(tmrUpdate, &QTimer::timeout, this, &TUserListPanel::TimerTick);
    tmrUpdate->start();

    connect(pcUserList, &QTabBar::currentChanged, this, &TUserListPanel::pcUserListChange);
    // Every text change updates the model's search text. The search itself runs only for typing in
    // the focused edit, and not while Search() is already running.
    connect(edtSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_->SetSearchText(Utf8ToGbk(text.toStdString()));
        if (edtSearch->hasFocus() && !searching_)
            edtSearchChange();
    });
}

// A roster of someone else's is detached by its owner before it goes.
TUserListPanel::~TUserListPanel() = default;

// Swaps in an empty owned roster so that model_ keeps pointing at a live model; the old roster
// stops calling back first. The selection is dropped because its id belongs to the old roster.
void TUserListPanel::DetachRoster() {
    model_->SetObserver(nullptr);
    ownRoster_ = std::make_unique<TUserListModel>();
    model_ = ownRoster_.get();
    model_->SetObserver(this);
    selectedId_ = 0;
}

void TUserListPanel::RosterUserGone(std::int32_t user) {
    // An id of 0 also clears the selection.
    if (user == 0 || user == selectedId_)
        selectedId_ = 0;
    SyncView();
}

void TUserListPanel::SetImages(const TImageList* userImages, const TImageList* sealImages,
                               const QImage* badgePicture) {
    userImages_ = userImages;
    sealImages_ = sealImages;
    badgePicture_ = badgePicture;
    lvList->viewport()->update();
}

// Repaints the rows at once; captions and scroll range are batched into one posted FlushView.
void TUserListPanel::SyncView() {
    if (pcUserList->currentIndex() != model_->ActiveTab()) {
        // syncingTabs_ makes pcUserListChange ignore the currentChanged that setCurrentIndex
        // emits, so the tab is not set on the model again.
        syncingTabs_ = true;
        pcUserList->setCurrentIndex(model_->ActiveTab());
        syncingTabs_ = false;
    }
    lvList->viewport()->update();
    // Captions and the scroll range follow once per turn of the event loop:
    // a room filling with thousands of users relayouts the tabs once, not
    // once per user.
    if (!viewSyncPosted_) {
        viewSyncPosted_ = true;
        QMetaObject::invokeMethod(this, &TUserListPanel::FlushView, Qt::QueuedConnection);
    }
}

void TUserListPanel::FlushView() {
    // The flag is cleared first, so a change made after this point posts a new flush.
    viewSyncPosted_ = false;
    for (int tab = kTabAll; tab <= kTabMic; ++tab) {
        std::string caption = model_->TabCaption(tab);
        if (caption != captions_[std::size_t(tab)]) {
            pcUserList->setTabText(tab, FromGbk(caption));
            captions_[std::size_t(tab)] = std::move(caption);
        }
    }
    lvList->UpdateScrollRange();
}

TRoomUser* TUserListPanel::AddUser(std::int32_t user, const std::string& nickName, int role,
                                   int level, int star, int mic, int face, bool camera, bool hidden,
                                   bool chatBanned, std::int32_t sealPicture) {
    return model_->AddUser(user, nickName, role, level, star, mic, face, camera, hidden, chatBanned,
                           sealPicture);
}

void TUserListPanel::RemoveUser(std::int32_t user) {
    model_->RemoveUser(user);
}

void TUserListPanel::ClearUsers() {
    model_->ClearUsers();
}

// Null when nothing is selected, or when the selected user has no row in the active tab even if he
// is still in the roster.
TRoomUser* TUserListPanel::SelectedUser() const {
    if (selectedId_ == 0 || model_->RowOf(selectedId_) < 0)
        return nullptr;
    return model_->FindUser(selectedId_);
}

void TUserListPanel::SelectRowUser(std::int32_t user) {
    // Unchanged selections skip the repaint.
    if (selectedId_ == user)
        return;
    selectedId_ = user;
    lvList->viewport()->update();
}

void TUserListPanel::RaiseSelect(const TSelectUser& event, const TRoomUser* row,
                                 std::int32_t userId, const std::string& nickName) {
    // Skips a missing handler and the panel's own user (userId_).
    if (event && userId != userId_)
        event(row, userId, nickName);
}

void TUserListPanel::LocateUser(std::int32_t user) {
    const int row = model_->RowOf(user);
    if (row < 0)
        return;
    // Focus is set first, because the selection is painted only while the list has focus.
    lvList->setFocus(Qt::OtherFocusReason);
    SelectRowUser(user);
    lvList->ScrollToRow(row);
    lvList->viewport()->update();
}

void TUserListPanel::SelectUserById(std::int32_t user) {
    if (user == userId_)
        return;
    const TRoomUser* u = model_->FindUser(user);
    if (!u)
        return;
    const std::string nick = u->NickName;
    const int row = model_->RowOf(user);
    // A listed user outside the active tab is reported without a row and without moving the
    // selection.
    if (row < 0) {
        RaiseSelect(OnSelectUser, nullptr, user, nick);
        return;
    }
    LocateUser(user);
    RaiseSelect(OnSelectUser, u, user, nick);
}

void TUserListPanel::SetUserMic(std::int32_t user, int mic) {
    model_->SetUserMic(user, mic);
}

void TUserListPanel::SetUserRole(std::int32_t user, int role) {
    model_->SetUserRole(user, role);
}

void TUserListPanel::SetUserNameFace(std::int32_t user, const std::string& nickName, int face) {
    model_->SetUserNameFace(user, nickName, face);
}

void TUserListPanel::SetUserBanChat(std::int32_t user, bool banned) {
    model_->SetUserBanChat(user, banned);
}

void TUserListPanel::SetUserSeal(std::int32_t user, std::int32_t sealPicture) {
    model_->SetUserSeal(user, sealPicture);
}

void TUserListPanel::ResetCityRanks() {
    model_->ResetCityRanks();
}

void TUserListPanel::SetActiveTab(int tab) {
    // Goes through currentChanged, so pcUserListChange passes the tab to the model; an index equal
    // to the current tab changes nothing.
    pcUserList->setCurrentIndex(tab);
}

void TUserListPanel::pcUserListChange(int tab) {
    // A tab of -1 comes from a tab bar with no current tab.
    if (syncingTabs_ || tab < 0)
        return;
    model_->SetActiveTab(tab);
    SyncView();
}

void TUserListPanel::edtSearchChange() {
    Search();
}

void TUserListPanel::Search() {
    // searching_ makes the edit's textChanged handler skip starting a second search while this one
    // runs.
    searching_ = true;
    model_->SetSearchText(Utf8ToGbk(edtSearch->text().toStdString()));
    model_->Search();
    SyncView();
    searching_ = false;
}

// Repaints only the icon columns, left of kColNick. PaintRow sees that narrow exposed rect and
// skips the text.
void TUserListPanel::TimerTick() {
    model_->Tick();
    if (model_->RowCount() > 0)
        lvList->viewport()->update(0, 0, TUserListView::ColumnLeft(kColNick),
                                   lvList->viewport()->height());
}
