// Start-up and shutdown order: the data module, the hall (the main window),
// the login window, the modal login, and the message loop only when the
// login succeeded. The end is driven by the hall's close; the forms and the
// data module go in reverse order of creation and the engine module is told
// last.
#include "Program.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtGlobal>
#include <cstdio>
#include <memory>
#include <vector>

#include "av/RoomAVSettings.h"
#include "chat/ChatCatalogues.h"
#include "chat/EmotionForm.h"
#include "chat/MaskOffSet.h"
#include "foundation/AppPaths.h"
#include "foundation/ChatApplication.h"
#include "foundation/ResModule.h"
#include "gifts/GiftInfoManager.h"
#include "gifts/MyGiftForm.h"
#include "gifts/RoomGifts.h"
#include "gifts/RoomSeals.h"
#include "gifts/SimpleGiftForm.h"
#include "modules/ClientEngineInf.h"
#include "room/RoomForm.h"
#include "room/RoomRules.h"
#include "room/chat/RoomChat.h"
#include "room/parts/NullParts.h"
#include "room/settings/RoomSettings.h"
#include "session/HallForm.h"
#include "session/LoginForm.h"
#include "session/RoomWindowInf.h"
#include "session/WebBrowser.h"

namespace {

// The seal catalogue as the seal chooser lists it.
std::vector<TSealChoice> SealChoices() {
    std::vector<TSealChoice> seals;
    for (const auto& [key, entry] : SealCatalogue().Entries()) {
        char file[32];
        std::snprintf(file, sizeof file, "%.3d.bmp", entry.ID);
        seals.push_back(
            {key, entry.Type, entry.Name, entry.Value, entry.Time, AppPath("Seal") + "/" + file});
    }
    return seals;
}

// The parts every room gets. Notices stay on the room's own strips.
TRoomPartMakers RoomPartMakers() {
    TRoomPartMakers parts;
    parts.Chat = MakeRoomChat;
    parts.Gifts = MakeRoomGifts;
    parts.Seals = [](IRoomHost& room) { return std::make_unique<TRoomSeals>(room, SealChoices); };
    parts.AVSettings = [](IRoomHost& room) { return std::make_unique<TRoomAVSettings>(room); };
    parts.Settings = MakeRoomSettings;
    return parts;
}

}  // namespace

int RunChatRoom(int& argc, char** argv, const std::function<void()>& started) {
    // The browser engine is loaded with the first page; what it needs to
    // know before the application object exists is set now.
    PrepareBrowserEngine();

    TChatApplication app(argc, argv);
    // Room windows come and go; only the hall's close ends the loop.
    app.setQuitOnLastWindowClosed(false);
    SetApplication(&app);
    if (started)
        started();
    // The hall opens rooms through the room window's factory, each room with
    // its parts.
    RegisterRoomWindow(RoomPartMakers());
    // The chat's catalogues come with the data module; the mask settings
    // follow every login's profile.
    TgResModule::SetCatalogueHooks(
        [] {
            CreateChatCatalogues();
            CreateGiftCatalogues();
        },
        [] {
            DestroyGiftCatalogues();
            DestroyChatCatalogues();
        });
    // The hall fills the gift catalogues while it is created, and shows the
    // gifts of a room that closes.
    TfrmHall::SetCreationHook([](TfrmHall&) { LoadGiftCatalogues(); });
    SetShowMyGiftsHook(ShowMyGiftsOfClosedRoom);
    InstallMaskSettingsHook();
    {
        auto resModule = std::make_unique<TgResModule>();
        auto hall = std::make_unique<TfrmHall>(&app);
        auto login = std::make_unique<TfrmLogin>(*hall);
        hall->SetLoginWindow(login.get());
        // The quick-gift chooser lives for the whole run (the world-prop
        // dialog is each room's own).
        SimpleGiftForm();

        if (login->exec() == 1) {
            // Without a window manager to maximise it, the hall still takes
            // the whole screen.
            if (QScreen* screen = QGuiApplication::primaryScreen())
                hall->setGeometry(screen->availableGeometry());
            hall->showMaximized();
            app.exec();
        }
        login.reset();
        hall.reset();
        DestroySimpleGiftForm();
        // The shared emoticon picker outlives every window that used it.
        DestroyEmotionPicker();
        resModule.reset();
    }
    SetApplication(nullptr);
    return 0;
}
