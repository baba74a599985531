// A stand-in for the program at an account switch: it shows a browser view
// (so the engine's helper processes run), and then, as "first", starts its
// successor the way the hall does and ends; as "second" it stays until
// killed. Each writes its process id to the file it is given once its page
// has loaded.
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <cstring>

#include "foundation/ProgramStart.h"
#include "session/WebBrowser.h"

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const bool first = std::strcmp(argv[1], "first") == 0;
    const QString report = QString::fromLocal8Bit(argv[2]) + (first ? ".first" : ".second");
    PrepareBrowserEngine();
    QApplication app(argc, argv);
    TWebBrowser view;
    view.resize(200, 100);
    view.show();
    QObject::connect(&view, &TWebBrowser::loadFinished, &app, [&](bool) {
        QFile out(report);
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray::number(getpid()));
        out.close();
        if (first) {
            StartProgramClean(QCoreApplication::applicationFilePath().toStdString(),
                              {"second", argv[2]});
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        }
    });
    view.SetHtml(QStringLiteral("<p>probe</p>"));
    QTimer::singleShot(first ? 60000 : 120000, &app, &QCoreApplication::quit);
    return app.exec();
}
