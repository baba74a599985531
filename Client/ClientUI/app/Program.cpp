// Start-up and shutdown order: the data module, the hall (the main window),
// the login window, the modal login, and the message loop only when the
// login succeeded. The end is driven by the hall's close; the forms and the
// data module go in reverse order of creation and the engine module is told
// last.
#include "Program.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>
#include <QtGlobal>
#include <memory>

#include "av/RoomAVSettings.h"
#include "chat/ChatCatalogues.h"
#include "chat/EmotionForm.h"
#include "chat/MaskOffSet.h"
#include "foundation/ChatApplication.h"
#include "foundation/ResModule.h"
#include "modules/ClientEngineInf.h"
#include "room/RoomForm.h"
#include "room/chat/RoomChat.h"
#include "room/parts/NullParts.h"
#include "room/settings/RoomSettings.h"
#include "session/HallForm.h"
#include "session/LoginForm.h"
#include "session/WebBrowser.h"

namespace {

// The parts every room gets. Gifts and seals are not built yet: their null
// objects stand in until their makers replace these lines. Notices stay on
// the room's own strips.
TRoomPartMakers RoomPartMakers() {
    TRoomPartMakers parts;
    parts.Chat = MakeRoomChat;
    parts.Gifts = [](IRoomHost&) { return std::make_unique<TNullGiftPart>(); };
    parts.Seals = [](IRoomHost&) { return std::make_unique<TNullSealPart>(); };
    parts.AVSettings = [](IRoomHost& room) { return std::make_unique<TRoomAVSettings>(room); };
    parts.Settings = MakeRoomSettings;
    return parts;
}

}  // namespace

int RunChatRoom(int& argc, char** argv, const std::function<void()>& started) {
    // The browser of the lobby must know the room scheme and its switches
    // before the application object exists, and its sandbox does not run as
    // root.
    RegisterRoomScheme();
    UseLeanBrowserEngine();
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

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
    TgResModule::SetCatalogueHooks(CreateChatCatalogues, DestroyChatCatalogues);
    InstallMaskSettingsHook();
    {
        auto resModule = std::make_unique<TgResModule>();
        auto hall = std::make_unique<TfrmHall>(&app);
        auto login = std::make_unique<TfrmLogin>(*hall);
        hall->SetLoginWindow(login.get());
        // The simple-gift and world-prop dialogs are created here, 4th and
        // 5th, by their unit.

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
        // The shared emoticon picker outlives every window that used it.
        DestroyEmotionPicker();
        resModule.reset();
    }
    SetApplication(nullptr);
    return 0;
}
