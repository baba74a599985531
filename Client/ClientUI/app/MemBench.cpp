// Memory of the program's process tree (the program and every process it
// started, the browser engine's helpers included) at three moments a user
// meets: the login window, the hall with its lobby, and one room. Each is
// measured after the window had time to settle. Run by tools/mem-bench.sh
// (service on spare ports, virtual display):
//   ChatRoomMemBench ACCOUNT PASSWORD [SETTLE_SECONDS]
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "Program.h"
#include "WindowDriving.h"
#include "session/WebBrowser.h"

namespace {

struct TProcess {
    long Pid = 0;
    QString Name;
    long RssKb = 0;
    long PssKb = 0;
};

QByteArray ReadProc(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

long ParentOf(long pid) {
    const QByteArray stat = ReadProc(QString("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return close > 0 && fields.size() > 1 ? fields[1].toLong() : -1;
}

long RollupKb(const QByteArray& rollup, const char* key) {
    for (const QByteArray& line : rollup.split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<int>(qstrlen(key))).trimmed().split(' ')[0].toLong();
    return 0;
}

// The physical frames of a process's resident pages, read from its page map
// over the mappings smaps shows resident (frame numbers need root; others
// read zeros).
std::vector<std::uint64_t> ResidentFrames(long pid) {
    std::vector<std::uint64_t> frames;
    QFile pagemap(QString("/proc/%1/pagemap").arg(pid));
    if (!pagemap.open(QIODevice::ReadOnly))
        return frames;
    const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    std::uint64_t start = 0, end = 0;
    for (const QByteArray& line : ReadProc(QString("/proc/%1/smaps").arg(pid)).split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 5 && f[0].contains('-') && !line.endsWith(':')) {
            const QList<QByteArray> range = f[0].split('-');
            start = range[0].toULongLong(nullptr, 16);
            end = range[1].toULongLong(nullptr, 16);
        } else if (line.startsWith("Rss:") && f.value(1).toLong() > 0) {
            if (!pagemap.seek(static_cast<qint64>(start / page * 8)))
                continue;
            const QByteArray entries = pagemap.read(static_cast<qint64>((end - start) / page * 8));
            for (qsizetype i = 0; i + 8 <= entries.size(); i += 8) {
                std::uint64_t entry = 0;
                std::memcpy(&entry, entries.constData() + i, 8);
                if (entry >> 63)  // present
                    frames.push_back(entry & ((1ULL << 55) - 1));
            }
        }
    }
    return frames;
}

// PSS as if no program outside the tree ran: each resident page divided
// among the tree's processes that map it only. Other programs using the same
// libraries (a second client, a test run) lower the kernel's PSS of the tree;
// this figure stays put. 0 when the frames cannot be read.
double TreeOnlyPssMb(const std::vector<TProcess>& tree) {
    std::vector<std::vector<std::uint64_t>> frames;
    std::unordered_map<std::uint64_t, int> mappers;
    for (const TProcess& p : tree) {
        frames.push_back(ResidentFrames(p.Pid));
        for (std::uint64_t frame : frames.back()) {
            if (frame == 0)
                return 0;
            ++mappers[frame];
        }
    }
    double pages = 0;
    for (const auto& process : frames)
        for (std::uint64_t frame : process)
            pages += 1.0 / mappers[frame];
    return pages * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// This process and all its descendants.
std::vector<TProcess> ProcessTree() {
    std::map<long, std::vector<long>> children;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const long pid = entry.toLong(&number);
        if (number)
            children[ParentOf(pid)].push_back(pid);
    }
    std::vector<TProcess> tree;
    std::vector<long> todo{static_cast<long>(getpid())};
    while (!todo.empty()) {
        const long pid = todo.back();
        todo.pop_back();
        const QByteArray rollup = ReadProc(QString("/proc/%1/smaps_rollup").arg(pid));
        tree.push_back({pid,
                        QString::fromLatin1(ReadProc(QString("/proc/%1/comm").arg(pid))).trimmed(),
                        RollupKb(rollup, "Rss:"), RollupKb(rollup, "Pss:")});
        for (long child : children[pid])
            todo.push_back(child);
    }
    return tree;
}

// Whether the process maps the browser engine's libraries.
bool MapsBrowserEngine(long pid) {
    return ReadProc(QString("/proc/%1/maps").arg(pid)).contains("libQt6WebEngine");
}

// A process's largest mappings by PSS, by file and permissions, with the
// part of each that is the process's own written copy (MEM_BENCH_DETAIL set).
void ReportMappings(long pid) {
    std::map<QString, std::pair<long, long>> byName;  // PSS, private dirty
    QString name;
    for (const QByteArray& line : ReadProc(QString("/proc/%1/smaps").arg(pid)).split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 5 && f[0].contains('-') && !line.endsWith(':')) {
            name = (f.size() >= 6 ? QString::fromLocal8Bit(f[5]).section('/', -1) : "[anon]") +
                   " " + f[1];
        } else if (line.startsWith("Pss:")) {
            byName[name].first += f.value(1).toLong();
        } else if (line.startsWith("Private_Dirty:")) {
            byName[name].second += f.value(1).toLong();
        }
    }
    std::vector<std::pair<std::pair<long, long>, QString>> sorted;
    for (const auto& [n, kb] : byName)
        sorted.push_back({kb, n});
    std::sort(sorted.rbegin(), sorted.rend());
    for (std::size_t i = 0; i < sorted.size() && i < 10; ++i)
        std::printf("           %-40s PSS %6.1f  private dirty %6.1f\n",
                    qPrintable(sorted[i].second), sorted[i].first.first / 1024.0,
                    sorted[i].first.second / 1024.0);
}

// Processes outside the tree that map Qt or the browser engine: they take
// their share of the library pages, so the tree's PSS then reads lower.
int OtherQtProcesses(const std::vector<TProcess>& tree) {
    int others = 0;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const long pid = entry.toLong(&number);
        if (!number || std::any_of(tree.begin(), tree.end(),
                                   [pid](const TProcess& p) { return p.Pid == pid; }))
            continue;
        const QByteArray maps = ReadProc(QString("/proc/%1/maps").arg(pid));
        others += maps.contains("libQt6Core") || maps.contains("libQt6WebEngine");
    }
    return others;
}

void Report(const char* stage) {
    const std::vector<TProcess> tree = ProcessTree();
    long rss = 0, pss = 0;
    for (const TProcess& p : tree) {
        rss += p.RssKb;
        pss += p.PssKb;
    }
    std::printf(
        "%-6s processes %zu  RSS %6.1f MB  PSS %6.1f MB  PSS alone %6.1f MB  browser engine %s  "
        "other Qt processes %d\n",
        stage, tree.size(), rss / 1024.0, pss / 1024.0, TreeOnlyPssMb(tree),
        MapsBrowserEngine(getpid()) ? "mapped" : "not mapped", OtherQtProcesses(tree));
    for (const TProcess& p : tree) {
        std::printf("         %-18s RSS %6.1f  PSS %6.1f\n", qPrintable(p.Name), p.RssKb / 1024.0,
                    p.PssKb / 1024.0);
        if (qEnvironmentVariableIsSet("MEM_BENCH_DETAIL"))
            ReportMappings(p.Pid);
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: ChatRoomMemBench ACCOUNT PASSWORD [SETTLE_SECONDS]\n");
        return 2;
    }
    const QString account = QString::fromLocal8Bit(argv[1]);
    const QString password = QString::fromLocal8Bit(argv[2]);
    const int settle = (argc > 3 ? std::atoi(argv[3]) : 8) * 1000;
    int status = 1;
    auto fail = [&status](const char* what) {
        return [&status, what] {
            std::fprintf(stderr, "mem-bench: %s\n", what);
            status = 1;
            QCoreApplication::exit(1);
        };
    };
    int programArgc = 1;
    RunChatRoom(programArgc, argv, [&] {
        QTimer::singleShot(settle, qApp, [&] {
            QWidget* login = TopLevel("frmLogin");
            if (!login)
                return fail("no login window")();
            Report("login");
            login->findChild<QComboBox*>("cbbUserID")->setEditText(account);
            login->findChild<QLineEdit*>("edtPassword")->setText(password);
            login->findChild<QPushButton*>("btnLogin")->click();
            Poll(
                120,
                [&] {
                    QWidget* hall = TopLevel("frmHall");
                    if (!hall)
                        return false;
                    QTimer::singleShot(settle, qApp, [&, hall] {
                        Report("hall");
                        auto* lobby = hall->findChild<TWebBrowser*>("wbHall");
                        lobby->RunScript(
                            "var a=document.querySelector('a[href^=\"room:\"]');if(a)a.click();");
                        Poll(
                            120,
                            [&] {
                                if (!TopLevel("frmRoom"))
                                    return false;
                                QTimer::singleShot(settle, qApp, [&] {
                                    Report("room");
                                    status = 0;
                                    QCoreApplication::exit(0);
                                });
                                return true;
                            },
                            fail("no room window"));
                    });
                    return true;
                },
                fail("the hall did not open"));
        });
    });
    return status;
}
