// "切换帐号" starts the program again and ends this one: afterwards exactly
// one instance's browser helper processes may run.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <chrono>
#include <set>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The session id of a process (the sixth field of its stat line).
long SessionOf(long pid) {
    // Fields are counted after the last ')' because the command name inside the parentheses may
    // hold spaces or ')'. For "12 (a b) S 1 12 40 …" the split gives S, 1, 12, 40, so index 3 is
    // the session, 40.
    const QByteArray stat = ReadAll(QString("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // Returns -1 when the file cannot be read or the line is too short.
    return fields.size() > 3 ? fields[3].toLong() : -1;
}

// The sessions of the live browser helpers whose environment carries `tag`.
std::multiset<long> HelperSessions(const QByteArray& tag) {
    std::multiset<long> sessions;
    // Only numeric entries are processes.
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const long pid = entry.toLong(&number);
        if (!number)
            continue;
        // comm holds at most 15 characters, so the helper's name is cut to this prefix.
        if (!ReadAll(QString("/proc/%1/comm").arg(pid)).startsWith("QtWebEngineProc"))
            continue;
        // The per-run tag separates this test's helpers from any other instance's. An unreadable
        // environ is empty and skipped.
        if (!ReadAll(QString("/proc/%1/environ").arg(pid)).contains(tag))
            continue;
        sessions.insert(SessionOf(pid));
    }
    return sessions;
}

template <typename Done>
bool WaitFor(Done done, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    // Polls every 200 ms and checks the condition before the deadline, so success at the last
    // check still counts.
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

}  // namespace

TEST(AccountSwitch, LeavesOneInstancesHelperProcesses) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString report = dir.filePath("probe");
    // A fresh UUID per run; the started instances, and their helpers, inherit it through the
    // environment.
    const QByteArray tag = "CHATROOM_SWITCH_TAG=" + QUuid::createUuid().toByteArray();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the part after '=' is the variable's value.
    env.insert("CHATROOM_SWITCH_TAG", QString::fromLatin1(tag.mid(tag.indexOf('=') + 1)));
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(CHATROOM_SWITCH_PROBE, {"first", report});
    ASSERT_TRUE(first.waitForFinished(90000)) << "the first instance did not end";
    // The first instance must have loaded a page, so it had helpers that must later be gone.
    ASSERT_TRUE(QFile::exists(report + ".first")) << "the first instance's page never loaded";

    long second = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            // The file holds the second instance's pid once its page loaded; until then it reads
            // as 0.
            second = ReadAll(report + ".second").toLong();
            return second > 0;
        },
        std::chrono::seconds(90)))
        << "the second instance's page never loaded";
    // The successor runs in a session of its own; every helper outside it
    // is the first instance's and must end with it.
    const long successor = SessionOf(second);
    // The successor must not share the test's session, or its helpers and the first instance's
    // could not be told apart.
    ASSERT_NE(successor, SessionOf(getpid()));
    const bool oneInstance = WaitFor(
        [&] {
            for (long session : HelperSessions(tag))
                if (session != successor)
                    return false;
            return true;
        },
        std::chrono::seconds(20));
    // Taken before the successor is killed, so the messages count what was left at the check.
    const std::multiset<long> left = HelperSessions(tag);
    kill(static_cast<pid_t>(second), SIGTERM);
    EXPECT_TRUE(oneInstance) << left.size() << " helpers, " << left.size() - left.count(successor)
                             << " of the first instance";
    EXPECT_GT(left.count(successor), 0u) << "the successor's helpers are not seen";
    // Waits for the successor's helpers to end before the next test; the result is ignored.
    WaitFor([&] { return HelperSessions(tag).empty(); }, std::chrono::seconds(20));
}
