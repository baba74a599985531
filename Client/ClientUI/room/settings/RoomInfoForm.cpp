/*
 * Builds the room settings dialog's widgets and moves values between them and the model.
 * ShowSettings reads the current controls, lets the model overwrite them from fresh record copies,
 * fills the widgets back and applies the model's enable flags. The per-field buttons call the
 * model's setters, which apply at once, while OK hands every control to Confirm. Text crosses
 * between widgets and model as GBK bytes through GbkToQt and QtToGbk, memo line ends are converted
 * each way, and colours travel as BGR numbers in the colour list's item data.
 */
#include "room/settings/RoomInfoForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "room/RoomTexts.h"

namespace {

QString T(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Memos hold CR LF line ends, as the stored texts do.
QString MemoText(const std::string& gbk) {
    QString text = GbkToQt(gbk);
    // QPlainTextEdit uses bare LF, so "a\r\nb" shows as "a\nb"; MemoBytes reverses this before the
    // text goes back to GBK.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

std::string MemoBytes(const QPlainTextEdit* memo) {
    QString text = memo->toPlainText();
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return QtToGbk(text);
}

// The low byte is red and the third byte blue: 0x0000FF gives QColor(255, 0, 0).
QColor FromBgr(std::uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

// Pairs a caption with the BGR value stored as the colour list's item data.
struct TNamedColor {
    const char* Name;
    std::uint32_t Bgr;
};
// The colour list's standard colours.
constexpr TNamedColor kColors[] = {
    {"黑色", 0x000000}, {"褐红", 0x000080}, {"绿色", 0x008000}, {"橄榄", 0x008080},
    {"深蓝", 0x800000}, {"紫色", 0x800080}, {"蓝绿", 0x808000}, {"灰色", 0x808080},
    {"银色", 0xC0C0C0}, {"红色", 0x0000FF}, {"浅绿", 0x00FF00}, {"黄色", 0x00FFFF},
    {"蓝色", 0xFF0000}, {"紫红", 0xFF00FF}, {"水绿", 0xFFFF00}, {"白色", 0xFFFFFF},
};

// A 16 by 12 pixel block of the colour, used as the icon of a colour item.
QIcon Swatch(std::uint32_t bgr) {
    QPixmap picture(16, 12);
    picture.fill(FromBgr(bgr));
    return QIcon(picture);
}

QLineEdit* NumberBox(QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setMaximumWidth(110);
    return box;
}

}  // namespace

// Builds the four tab pages (the info page gets no controls here), then the refusal label and the
// buttons under them; Cancel only hides the dialog, so the model and the controls keep their state
// for the next opening.
TfrmRoomInfo::TfrmRoomInfo(QWidget* owner) : QDialog(owner) {
    setWindowTitle(T("房间信息"));
    setObjectName(QStringLiteral("frmRoomInfo"));
    pcRoomInfo = new QTabWidget(this);
    tbInfoManage = new QWidget;
    tbActionManage = new QWidget;
    tbWelcomeManage = new QWidget;
    tbNotifyManage = new QWidget;
    pcRoomInfo->addTab(tbInfoManage, T("信息管理"));
    pcRoomInfo->addTab(tbActionManage, T("功能设置"));
    pcRoomInfo->addTab(tbWelcomeManage, T("迎宾设置"));
    pcRoomInfo->addTab(tbNotifyManage, T("公告管理"));
    BuildActionPage();
    BuildWelcomePage();
    BuildNotifyPage();

    lblRefusal = new QLabel(this);
    lblRefusal->setStyleSheet(QStringLiteral("color: #C00000"));
    lblRefusal->setWordWrap(true);
    lblRefusal->hide();
    btnOK = new QPushButton(T("确定"), this);
    btnCancel = new QPushButton(T("取消"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblRefusal, 1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcRoomInfo);
    layout->addLayout(buttons);
    // Fixes the size at the layout's hint, grown to at least 520 by 420.
    setFixedSize(sizeHint().expandedTo(QSize(520, 420)));

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::hide);
}

// Lays out one row per setting with its own button; each button sends that box's text to a model
// setter, which applies to the engine at once if the value changed. Rows: agent number (model
// index 0), four deputies (indexes 1 to 4), password, room name and gift speed.
void TfrmRoomInfo::BuildActionPage() {
    QWidget* page = tbActionManage;
    auto* grid = new QGridLayout;
    int row = 0;
    edtRoomMaster = NumberBox(page);
    btnSetRoomOwner = new QPushButton(T("设置代理号"), page);
    grid->addWidget(edtRoomMaster, row, 0);
    grid->addWidget(btnSetRoomOwner, row++, 1);
    connect(btnSetRoomOwner, &QPushButton::clicked, this,
            [this] { model_.SetNumber(0, QtToGbk(edtRoomMaster->text())); });
    static const char* const kDeputyCaptions[] = {"设置副室主1", "设置副室主2", "设置副室主3",
                                                  "设置副室主4"};
    // i and n are captured by value so each button keeps its own deputy index, i + 1 in the
    // model's number fields.
    for (int i = 0; i < 4; ++i) {
        const auto n = static_cast<std::size_t>(i);
        edtRoomOwner[n] = NumberBox(page);
        btnSetRoomOwnerN[n] = new QPushButton(T(kDeputyCaptions[i]), page);
        edtRoomOwner[n]->setObjectName(QStringLiteral("edtRoomOwner%1").arg(i + 1));
        btnSetRoomOwnerN[n]->setObjectName(QStringLiteral("btnSetRoomOwner%1").arg(i + 1));
        grid->addWidget(edtRoomOwner[n], row, 0);
        grid->addWidget(btnSetRoomOwnerN[n], row, 1);
        if (i == 0)
            grid->addWidget(new QLabel(T("(设置0为取消副室主功能)"), page), row, 2);
        ++row;
        connect(btnSetRoomOwnerN[n], &QPushButton::clicked, this,
                [this, i, n] { model_.SetNumber(i + 1, QtToGbk(edtRoomOwner[n]->text())); });
    }
    edtPwd = NumberBox(page);
    btnSetRoomPwd = new QPushButton(T("修改密码"), page);
    grid->addWidget(edtPwd, row, 0);
    grid->addWidget(btnSetRoomPwd, row, 1);
    grid->addWidget(new QLabel(T("(不填写表示没有密码)"), page), row++, 2);
    connect(btnSetRoomPwd, &QPushButton::clicked, this,
            [this] { model_.SetPassword(QtToGbk(edtPwd->text())); });
    editRoomName = new QLineEdit(page);
    btnSetRoomName = new QPushButton(T("修改房间名"), page);
    grid->addWidget(editRoomName, row, 0);
    grid->addWidget(btnSetRoomName, row++, 1);
    connect(btnSetRoomName, &QPushButton::clicked, this,
            [this] { model_.SetRoomName(QtToGbk(editRoomName->text())); });
    // The item's index is what the model works with: GiftSpeedOfItem maps it to a speed and
    // GiftSpeedItem maps the speed back.
    cbbSpeed = new QComboBox(page);
    cbbSpeed->addItems({T("慢速"), T("中速"), T("快速"), T("超快"), T("特快")});
    btnSetSpeed = new QPushButton(T("设置礼品速度"), page);
    grid->addWidget(cbbSpeed, row, 0);
    grid->addWidget(btnSetSpeed, row++, 1);
    connect(btnSetSpeed, &QPushButton::clicked, this,
            [this] { model_.SetGiftSpeed(cbbSpeed->currentIndex()); });

    // The check boxes have no button of their own; only OK applies them, through Confirm.
    auto* checks = new QGridLayout;
    // Each entry holds the address of a member pointer, so the loop below assigns the members
    // themselves.
    const std::pair<QCheckBox**, const char*> boxes[] = {
        {&chkBet, "允许玩骰子"},
        {&chkCloseRoom, "关闭聊天室"},
        {&chkFreeAddPubMic, "自由排麦"},
        {&chkFreeAddPriMic, "自由上私麦"},
        {&chkSendColorWord, "允许发送彩字"},
        {&chkDisableEnterInfo, "屏蔽用户进出信息"},
        {&chkDisablePubChat, "屏蔽公聊信息"},
        {&chkDisablePriChat, "屏蔽私聊信息"},
        {&chkDisableRoomNotice, "屏蔽临时公告"},
    };
    int i = 0;
    for (const auto& [box, caption] : boxes) {
        *box = new QCheckBox(T(caption), page);
        // Three per row: the ninth box (i = 8) lands at row 2, column 2.
        checks->addWidget(*box, i / 3, i % 3);
        ++i;
    }
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addLayout(checks);
    layout->addStretch();
}

void TfrmRoomInfo::BuildWelcomePage() {
    QWidget* page = tbWelcomeManage;
    memoRoomNotify = new QPlainTextEdit(page);
    memoRoomNotify->setFixedHeight(160);
    // The default font comes first, then every installed family not already listed.
    CmbWelcomeStyle = new QComboBox(page);
    CmbWelcomeStyle->addItem(T("宋体"));
    for (const QString& family : QFontDatabase::families()) {
        if (CmbWelcomeStyle->findText(family) < 0)
            CmbWelcomeStyle->addItem(family);
    }
    CmbWelcomeShape = new QComboBox(page);
    CmbWelcomeShape->addItems({T("常规"), T("粗体"), T("斜体")});
    CmbWelcomeSize = new QComboBox(page);
    // Items are the sizes' own numbers; ReadControls turns the selected text back into the size
    // with toInt.
    for (int size : kWelcomeSizes)
        CmbWelcomeSize->addItem(QString::number(size));
    CmbWelcomeColor = new QComboBox(page);
    // Each item carries its BGR value as data, which SelectColor searches for and ReadControls
    // reads back.
    for (const TNamedColor& color : kColors)
        CmbWelcomeColor->addItem(Swatch(color.Bgr), T(color.Name), QVariant::fromValue(color.Bgr));

    auto* style = new QGridLayout;
    style->addWidget(new QLabel(T("字体："), page), 0, 0);
    style->addWidget(CmbWelcomeStyle, 0, 1);
    style->addWidget(new QLabel(T("字形："), page), 0, 2);
    style->addWidget(CmbWelcomeShape, 0, 3);
    style->addWidget(new QLabel(T("大小："), page), 1, 0);
    style->addWidget(CmbWelcomeSize, 1, 1);
    style->addWidget(new QLabel(T("颜色："), page), 1, 2);
    style->addWidget(CmbWelcomeColor, 1, 3);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(T("房主在房间时，新进房间的用户都会收到房主的问候："), page));
    layout->addWidget(memoRoomNotify);
    layout->addLayout(style);
    layout->addStretch();
}

// One memo per notice, matching the three notices the model reads and writes.
void TfrmRoomInfo::BuildNotifyPage() {
    QWidget* page = tbNotifyManage;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(T("公告设置支持htlm，您可以设置3条房间公告"), page));
    for (std::size_t i = 0; i < MemoNotify.size(); ++i) {
        MemoNotify[i] = new QPlainTextEdit(page);
        MemoNotify[i]->setFixedHeight(96);
        MemoNotify[i]->setObjectName(QStringLiteral("MemoNotify%1").arg(i + 1));
        layout->addWidget(MemoNotify[i]);
    }
    layout->addStretch();
}

// Selects the item whose data equals the colour; a colour not in the list is appended once, named
// by its RGB hex, and stays for later openings. Example: 0x336699 is red 0x99, green 0x66, blue
// 0x33, so the new item reads #996633.
void TfrmRoomInfo::SelectColor(std::uint32_t bgr) {
    int index = CmbWelcomeColor->findData(QVariant::fromValue(bgr));
    if (index < 0) {
        const QString name =
            QStringLiteral("#%1").arg(FromBgr(bgr).rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0'));
        CmbWelcomeColor->addItem(Swatch(bgr), name.toUpper(), QVariant::fromValue(bgr));
        index = CmbWelcomeColor->count() - 1;
    }
    CmbWelcomeColor->setCurrentIndex(index);
}

// Numbers[0] is the agent number and Numbers[1] to [4] the deputies, in the order of the model's
// number fields.
void TfrmRoomInfo::FillControls(const TSettingsControls& c) {
    edtRoomMaster->setText(GbkToQt(c.Numbers[0]));
    for (std::size_t i = 0; i < edtRoomOwner.size(); ++i)
        edtRoomOwner[i]->setText(GbkToQt(c.Numbers[i + 1]));
    editRoomName->setText(GbkToQt(c.RoomName));
    edtPwd->setText(GbkToQt(c.Password));
    cbbSpeed->setCurrentIndex(c.SpeedItem);
    chkBet->setChecked(c.Dice);
    chkCloseRoom->setChecked(c.CloseRoom);
    chkFreeAddPubMic->setChecked(c.FreePublicMic);
    chkFreeAddPriMic->setChecked(c.FreePrivateMic);
    chkSendColorWord->setChecked(c.ColorWord);
    chkDisableEnterInfo->setChecked(c.HideEnterLeave);
    chkDisablePubChat->setChecked(c.HidePublicChat);
    chkDisablePriChat->setChecked(c.HidePrivateChat);
    chkDisableRoomNotice->setChecked(c.HideRoomNotice);

    memoRoomNotify->setPlainText(MemoText(c.Greeting));
    const QString font = GbkToQt(c.Style.FontName);
    // A stored font not installed here is added so the combo can show it and ReadControls returns
    // it unchanged.
    if (CmbWelcomeStyle->findText(font) < 0)
        CmbWelcomeStyle->addItem(font);
    CmbWelcomeStyle->setCurrentIndex(CmbWelcomeStyle->findText(font));
    CmbWelcomeShape->setCurrentIndex(c.Style.Shape);
    CmbWelcomeSize->setCurrentIndex(WelcomeSizeItem(c.Style.Size));
    SelectColor(c.Style.ColorBgr);
    for (std::size_t i = 0; i < MemoNotify.size(); ++i)
        MemoNotify[i]->setPlainText(MemoText(c.Notices[i]));
}

// The mirror of FillControls: every control is read back into one record, the memos with CR LF
// line ends and the colour from the selected item's data.
TSettingsControls TfrmRoomInfo::ReadControls() const {
    TSettingsControls c;
    c.Numbers[0] = QtToGbk(edtRoomMaster->text());
    for (std::size_t i = 0; i < edtRoomOwner.size(); ++i)
        c.Numbers[i + 1] = QtToGbk(edtRoomOwner[i]->text());
    c.RoomName = QtToGbk(editRoomName->text());
    c.Password = QtToGbk(edtPwd->text());
    c.SpeedItem = cbbSpeed->currentIndex();
    c.Dice = chkBet->isChecked();
    c.CloseRoom = chkCloseRoom->isChecked();
    c.FreePublicMic = chkFreeAddPubMic->isChecked();
    c.FreePrivateMic = chkFreeAddPriMic->isChecked();
    c.ColorWord = chkSendColorWord->isChecked();
    c.HideEnterLeave = chkDisableEnterInfo->isChecked();
    c.HidePublicChat = chkDisablePubChat->isChecked();
    c.HidePrivateChat = chkDisablePriChat->isChecked();
    c.HideRoomNotice = chkDisableRoomNotice->isChecked();
    c.Greeting = MemoBytes(memoRoomNotify);
    c.Style.FontName = QtToGbk(CmbWelcomeStyle->currentText());
    c.Style.Shape = CmbWelcomeShape->currentIndex();
    c.Style.Size = CmbWelcomeSize->currentText().toInt();
    c.Style.ColorBgr = CmbWelcomeColor->currentData().value<std::uint32_t>();
    for (std::size_t i = 0; i < MemoNotify.size(); ++i)
        c.Notices[i] = MemoBytes(MemoNotify[i]);
    return c;
}

// Switches the agent row, the first two deputy rows, the password row and the room name row from
// the model's flags, box and button together.
void TfrmRoomInfo::ApplyEnables() {
    const TSettingsEnables& e = model_.Enables();
    btnSetRoomOwner->setEnabled(e.Agent);
    edtRoomMaster->setEnabled(e.Agent);
    for (std::size_t i = 0; i < 2; ++i) {
        btnSetRoomOwnerN[i]->setEnabled(e.Deputies12);
        edtRoomOwner[i]->setEnabled(e.Deputies12);
    }
    btnSetRoomPwd->setEnabled(e.Password);
    edtPwd->setEnabled(e.Password);
    btnSetRoomName->setEnabled(e.RoomName);
    editRoomName->setEnabled(e.RoomName);
}

// Reads the controls first so that any field the model leaves unset keeps the value it shows now;
// the model then overwrites the rest from its copies of the records.
void TfrmRoomInfo::ShowSettings(const TRoomInfo& info, const TRoomTexts& texts, std::int16_t role,
                                std::int16_t level) {
    TSettingsControls controls = ReadControls();
    model_.ShowSettings(info, texts, role, level, controls);
    FillControls(controls);
    ApplyEnables();
    lblRefusal->hide();
    // Each opening starts on the settings page, with the info page's tab hidden.
    pcRoomInfo->setCurrentWidget(tbActionManage);
    pcRoomInfo->setTabVisible(pcRoomInfo->indexOf(tbInfoManage), false);
    show();
    raise();
    activateWindow();
}

// A refusal is shown under the pages and leaves the dialog open with the user's texts; otherwise
// the model has applied everything and the dialog hides.
void TfrmRoomInfo::btnOKClick() {
    if (const auto refusal = model_.Confirm(ReadControls())) {
        lblRefusal->setText(GbkToQt(*refusal));
        lblRefusal->show();
        return;
    }
    lblRefusal->hide();
    hide();
}
