#include "foundation/ChatApplication.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMetaObject>
#include <QTranslator>
#include <exception>

#include "foundation/APIUtils.h"

TChatApplication::TChatApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // Qt's own texts (standard buttons, the colour dialog) in the program's
    // language, from the system's Qt translations.
    auto* qtTexts = new QTranslator(this);
    if (qtTexts->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
    else
        delete qtTexts;
}

TChatApplication::~TChatApplication() = default;

TChatApplication* TChatApplication::Instance() {
    return qobject_cast<TChatApplication*>(QCoreApplication::instance());
}

bool TChatApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        HandleException(e.what());
    } catch (...) {
        HandleException("Unknown exception");
    }
    return false;
}

void TChatApplication::HandleException(const std::string& message) {
    try {
        if (onException_) {
            onException_(message);
        } else {
            WriteLog(message);
        }
    } catch (...) {
        // The handler is the last resort; a failure inside it must not take
        // the event loop down.
    }
}

void TChatApplication::Post(std::function<void()> task) {
    if (!task) {
        return;
    }
    QMetaObject::invokeMethod(
        this, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}
