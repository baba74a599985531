/*
 * The HTTP side of the service. Router holds the routes but never listens: an HttpGate accepts the
 * connections, applies its limits and hands each stream to Router::Serve. Pages are built as HTML
 * strings through Page and Html. Routes that need an account go through Authenticate, which checks
 * ?user= and ?key= against storage and KeyCheck. Registration and visitor accounts are created
 * through storage after validation and per-address rate limits. The lobby takes its room rows from
 * lobbyRows_. The destructor stops the gate, whose callbacks capture this.
 */
#include "WebServer.h"

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "PasswordHash.h"
#include "ServerConfig.h"
#include "ServerLog.h"
#include "common/Cipher.h"
#include "common/CodeTables.h"
#include "common/GbkText.h"
#include "common/Ranks.h"
#include "common/TextUtils.h"
#include "storage/Storage.h"
#include "web/HttpGate.h"
#include "web/KeyCheck.h"

namespace {

std::string Page(std::string_view title, std::string_view body) {
    std::string out =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + EscapeMarkup(title) +
        "</title><style>"
        "body{font-family:sans-serif;font-size:13px;margin:12px;background:#f4f8fc;color:#223}"
        "h1{font-size:18px;color:#1a5a96}table{border-collapse:collapse}"
        "td,th{border:1px solid #bcd;padding:4px 10px}th{background:#dde8f4}"
        ".err{color:#b00}a{color:#1a5a96}"
        "</style></head><body>\n";
    out += body;
    out += "\n</body></html>\n";
    return out;
}

// Every page is sent no-store, so a reload always reaches the server instead of showing an earlier
// account page or count.
void Html(httplib::Response& res, std::string_view title, std::string_view body, int status = 200) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(Page(title, body), "text/html; charset=utf-8");
}

// Accepts only plain decimal digits, 1 to 10 of them, so signs, spaces and hex fail. Ten digits
// can reach 9999999999, hence the check after the loop: 2147483648 fails. A missing value and a
// bad one both give nothing.
std::optional<std::int32_t> NumberParam(const httplib::Request& req, const char* name) {
    if (!req.has_param(name))
        return std::nullopt;
    std::string v = req.get_param_value(name);
    if (v.empty() || v.size() > 10)
        return std::nullopt;
    long long n = 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(n);
}

// Keys are lowered before their length check and KeyCheck, so a digest sent in upper case is
// treated the same as one in lower case.
std::string Lower(std::string s) {
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The level title is kept in GBK and converted for the page. It may be empty, and the lobby then
// substitutes its own wording.
std::string TitleOf(const AccountRecord& a) {
    return GbkToUtf8(LevelTitle(static_cast<std::uint8_t>(a.role),
                                static_cast<std::uint16_t>(a.level),
                                static_cast<std::uint16_t>(a.star)));
}

// How often the lobby page fetches its room counts again.
constexpr int kLobbyRefreshMs = 10000;

bool MayEnterHidden(const AccountRecord& a) {
    return rank::HasHiddenRight(a.role, a.level);
}

const char* const kNav =
    "<p><a href=\"/\">首页</a> | <a href=\"/tools.html\">工具</a> | "
    "<a href=\"/exchange.html\">兑换</a> | <a href=\"/help.html\">帮助</a></p>";

// "a_b" passes, "1abc" fails on its first character, and "ab" is too short.
bool ValidName(std::string_view n) {
    if (n.size() < 3 || n.size() > 31)
        return false;
    if (!std::isalpha(static_cast<unsigned char>(n[0])))
        return false;
    for (char c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.')
            return false;
    return true;
}

// Printable ASCII only. Spaces, control bytes and anything above '~', including every UTF-8 byte,
// are refused.
bool ValidPassword(std::string_view p) {
    if (p.size() < 6 || p.size() > 32)
        return false;
    for (char c : p)
        if (c <= ' ' || c > '~')
            return false;
    return true;
}

// Nickname: 1 to 31 GBK bytes that survive the conversion, no markup.
bool ValidNickname(std::string_view utf8) {
    // Markup and quote characters are refused before conversion. The round trip then rejects text
    // that GBK cannot hold, since it would not come back equal. The 31-byte limit applies to the
    // GBK form, which is about 15 Chinese characters at two bytes each.
    if (utf8.empty())
        return false;
    for (unsigned char c : utf8)
        if (c < ' ' || c == '<' || c == '>' || c == '&' || c == '"')
            return false;
    std::string gbk = Utf8ToGbk(utf8);
    return gbk.size() <= 31 && GbkToUtf8(gbk) == utf8;
}

// The number is digits and the password is escaped. note goes in unescaped, and both callers pass
// fixed text.
std::string AccountShown(std::int32_t number, std::string_view password, std::string_view note) {
    // The login window reads these two elements when the page has loaded.
    return "<h1>" + std::string(note) + "</h1>\n<p>帐号：<b id=\"Account\">" +
           std::to_string(number) + "</b></p>\n<p>密码：<b id=\"LogonPassword\">" +
           EscapeMarkup(password) + "</b></p>\n<p>请牢记您的帐号和密码。关闭本窗口即可登录。</p>";
}

// Refilled fields come back escaped from the previous request. Password fields are never refilled,
// so the user types them again.
std::string RegisterForm(int kind, int promotion, std::string_view error,
                         const httplib::Request* previous) {
    auto keep = [&](const char* field) {
        return previous && previous->has_param(field)
                   ? EscapeMarkup(previous->get_param_value(field))
                   : std::string();
    };
    std::string body = "<h1>注册新帐号</h1>\n";
    if (!error.empty())
        body += "<p class=\"err\" id=\"error\">" + EscapeMarkup(error) + "</p>\n";
    body +=
        "<form method=\"post\" action=\"/register\">\n"
        "<input type=\"hidden\" name=\"kind\" value=\"" +
        std::to_string(kind) + "\"><input type=\"hidden\" name=\"promotion\" value=\"" +
        std::to_string(promotion) +
        "\">\n<table>"
        "<tr><td>帐号名</td><td><input name=\"name\" maxlength=\"31\" value=\"" +
        keep("name") +
        "\"> 3-31 个字母、数字或 _ - .，以字母开头</td></tr>"
        "<tr><td>昵称</td><td><input name=\"nickname\" maxlength=\"15\" value=\"" +
        keep("nickname") +
        "\"></td></tr>"
        "<tr><td>密码</td><td><input type=\"password\" name=\"password\" maxlength=\"32\"> "
        "6-32 个字符</td></tr>"
        "<tr><td>确认密码</td><td><input type=\"password\" name=\"password2\" "
        "maxlength=\"32\"></td></tr>"
        "</table>\n<p><input type=\"submit\" id=\"submit\" value=\"注册\"></p>\n</form>";
    return body;
}

}  // namespace

// The account named by ?user= whose password digest is ?key=; nothing, with
// the refusal page in `res`, otherwise.
std::optional<AccountRecord> WebServer::Authenticate(const httplib::Request& req,
                                                     httplib::Response& res) {
    // Every failure writes the refusal page into res and returns nothing, so a handler only has to
    // return.
    auto refuse = [&](int status, const char* text) -> std::optional<AccountRecord> {
        Html(res, "身份验证失败", std::string("<h1 class=\"err\">") + text + "</h1>", status);
        return std::nullopt;
    };
    auto number = NumberParam(req, "user");
    if (!number || !req.has_param("key"))
        return refuse(403, "身份验证失败，请重新登录。");
    std::string key = Lower(req.get_param_value("key"));
    // A key must be exactly 32 characters. Anything else is refused before the storage lookup and
    // KeyCheck.
    if (key.size() != 32)
        return refuse(403, "身份验证失败，请重新登录。");
    // An account that is not Active gets the same refusal as an unknown number.
    auto account = storage_.Accounts().FindAccountByNumber(*number);
    if (!account || account->status != AccountStatus::Active)
        return refuse(403, "身份验证失败，请重新登录。");
    // KeyCheck decides from the account's stored hash and the client address. Too many wrong keys
    // give 429, and a wrong key falls through to the plain 403.
    switch (keys_.Check(*number, key, account->passwordHash, req.remote_addr)) {
        case KeyCheck::Result::Good:
            return account;
        case KeyCheck::Result::TooManyWrong:
            return refuse(429, "密码错误次数太多，请稍后再试。");
        case KeyCheck::Result::Wrong:
            break;
    }
    return refuse(403, "身份验证失败，请重新登录。");
}

// The lobby's room rows, for users without and with the hidden-entry right.
// Built at most once a second for everybody: a room's count is a trip to
// the room service's busy io thread, and the list a query under the
// storage's one lock.
WebServer::LobbyRows WebServer::BuildLobbyRows() {
    LobbyRows rows;
    for (const auto& room : storage_.Rooms().ListRooms()) {
        // Without an occupancy callback every room shows 0.
        int present = occupancy_ ? occupancy_(room.id) : 0;
        // id, unused, hall value, password flag[, hidden flag]
        std::string link = "room:" + std::to_string(room.id) + ",0," +
                           std::to_string(room.hallValue) + "," + (room.HasPassword() ? "1" : "0");
        std::string row = "<tr><td>" + std::to_string(room.id) + "</td><td>" +
                          EscapeMarkup(room.name) + (room.HasPassword() ? "（需密码）" : "") +
                          "</td><td class=\"occupancy\">" + std::to_string(present) +
                          "</td><td><a href=\"" + link + "\">进入</a>";
        // Room 5 with hall value 3 and a password links to room:5,0,3,1 in both tables. The hidden
        // table adds a second link, room:5,0,3,1,1.
        rows.plain += row + "</td></tr>\n";
        rows.withHidden += row + " <a href=\"" + link + ",1\">隐身进入</a></td></tr>\n";
    }
    return rows;
}

// The handlers, run one request at a time on a stream the gate hands over.
class WebServer::Router : public httplib::Server {
  public:
    // (A Range of several parts never gets here: the gate drops it, and the
    // file goes out whole.)
    bool Serve(httplib::Stream& stream, bool closeAfter, bool& closed) {
        // Runs httplib's own request handling on the gate's stream. closeAfter asks it to end the
        // connection, and closed reports whether it did.
        return process_request(stream, closeAfter, closed, nullptr);
    }
};

WebServer::WebServer(IStorage& storage, const ServerConfig& config,
                     std::function<int(std::int32_t)> occupancy)
    : storage_(storage), config_(config), occupancy_(std::move(occupancy)) {}

WebServer::~WebServer() {
    // Stopping the gate here keeps its callbacks, which capture this, from running after the
    // object is gone.
    Stop();
}

// Writes the update file only when it is missing, on each Start. An existing file is returned
// untouched, and write errors are not checked.
std::string WebServer::EnsureUpdateFile(const std::string& dataDir) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(dataDir) / "update";
    fs::path file = dir / "ChatRoomSetup.bin";
    std::error_code ec;
    if (fs::exists(file, ec))
        return file.string();
    fs::create_directories(dir, ec);
    std::ofstream out(file, std::ios::binary);
    out << "#!/bin/sh\n"
           "# ChatRoom updater placeholder of the local reference service.\n"
           "# A deployment puts its real installer here.\n"
           "echo 'ChatRoom: this service offers no newer package.'\n"
           "exit 0\n";
    // Large enough that a download shows some progress.
    std::string pad(76, '#');
    // 2048 lines of 77 bytes add 157696 bytes of padding after the script.
    for (int i = 0; i < 2048; ++i)
        out << pad << '\n';
    return file.string();
}

// Order matters here. The Router's limits and routes are set before the gate exists, and the gate
// starts only after Listen succeeds and its bound port is read, so port_ is right even when
// webPort is 0.
bool WebServer::Start(std::string* error) {
    updateFile_ = EnsureUpdateFile(config_.dataDir);
    HttpGateLimits limits;
    http_ = std::make_unique<Router>();
    // Request bodies are capped at 16 KiB, far above any form here.
    http_->set_payload_max_length(16 * 1024);
    // The keep-alive settings come from the gate's own limits, so httplib and the gate agree on
    // them.
    http_->set_keep_alive_max_count(limits.keepAliveMax);
    http_->set_keep_alive_timeout(
        std::chrono::duration_cast<std::chrono::seconds>(limits.idleTimeout).count());
    Routes();
    gate_ = std::make_unique<HttpGate>(
        limits,
        [this](httplib::Stream& stream, bool closeAfter, bool& closed) {
            return http_->Serve(stream, closeAfter, closed);
        },
        [this](const std::string& address, const char* why) {
            // Refusals are logged through WriteLimited keyed by address, so one noisy client adds
            // at most one line per interval.
            if (config_.log)
                config_.log->WriteLimited(address, "web: refused " + address + ": " + why);
        });
    if (!gate_->Listen(config_.host, config_.webPort, error))
        return false;
    port_ = gate_->Port();
    gate_->Start();
    return true;
}

void WebServer::Stop() {
    if (gate_)
        gate_->Stop();
}

void WebServer::Routes() {
    auto& s = *http_;

    // Any exception from a handler is logged with its message, or "unknown" for types not derived
    // from std::exception. The client gets only a generic 500 page.
    s.set_exception_handler(
        [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown";
            try {
                if (ep)
                    std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            if (config_.log)
                config_.log->Write("web " + req.path + ": " + what);
            Html(res, "错误", "<h1>服务器内部错误</h1>", 500);
        });
    // Only 404 gets a page of its own; other statuses keep whatever body the handler set.
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.status == 404)
            Html(res, "未找到", "<h1>页面不存在</h1>", 404);
    });

    s.Get("/", [](const httplib::Request&, httplib::Response& res) {
        Html(
            res, "青梧视频聊天室",
            std::string("<h1>青梧视频聊天室</h1>\n<p>欢迎来到本地参考服务。登录客户端即可进入大厅，"
                        "选择房间与朋友视频聊天。</p>\n") +
                kNav + "<p><a href=\"/register?kind=0&amp;promotion=0\">注册新帐号</a></p>");
    });

    s.Get("/loginbar.html", [](const httplib::Request&, httplib::Response& res) {
        // The login window shows this page only when it finds "successed".
        Html(res, "登录公告",
             "<div id=\"successed\" style=\"height:60px;background:#1a5a96;color:#fff;"
             "font-size:16px;line-height:60px;text-align:center\">"
             "欢迎使用青梧视频聊天室 —— 新用户注册即送金币！</div>");
    });

    s.Get("/tools.html", [](const httplib::Request&, httplib::Response& res) {
        Html(res, "工具",
             std::string(
                 "<h1>实用工具</h1>\n<ul><li>网络测速：在大厅的网络选择中切换电信或网通线路。</li>"
                 "<li>视频调试：在房间的音视频设置中选择摄像头和麦克风。</li></ul>\n") +
                 kNav);
    });

    s.Get("/help.html", [](const httplib::Request&, httplib::Response& res) {
        Html(
            res, "帮助",
            std::string("<h1>使用帮助</h1>\n<ol><li>在登录窗口输入用户号或帐号名和密码后登录。</li>"
                        "<li>在大厅的房间列表中点击“进入”即可进入房间。</li>"
                        "<li>带锁的房间需要输入房间密码。</li>"
                        "<li>忘记密码请联系客服。</li></ol>\n") +
                kNav);
    });

    s.Get("/exchange.html", [](const httplib::Request&, httplib::Response& res) {
        Html(res, "积分兑换",
             std::string("<h1>积分兑换</h1>\n<p>收到礼物获得的积分可以在房间中兑换为金币，"
                         "兑换比例为 100 积分兑换 1 金币。</p>\n") +
                 kNav);
    });

    s.Get("/password.html", [](const httplib::Request&, httplib::Response& res) {
        Html(res, "密码找回",
             std::string("<h1>密码找回</h1>\n<p>本地参考服务不保存您的密码原文，无法找回密码。"
                         "请联系站长（用户号 10000）重置密码，或重新注册一个帐号。</p>\n") +
                 kNav);
    });

    // Only numbers that NumberParam accepted reach the page, so no query text is echoed. An owner
    // of 0 counts as none.
    s.Get("/addgold", [this](const httplib::Request& req, httplib::Response& res) {
        auto user = NumberParam(req, "user");
        auto owner = NumberParam(req, "owner");
        std::string body = "<h1>金币充值</h1>\n";
        if (user)
            body += "<p>充值用户号：<b id=\"user\">" + std::to_string(*user) + "</b></p>\n";
        if (owner && *owner != 0)
            body += "<p>推荐室主：<b id=\"owner\">" + std::to_string(*owner) + "</b></p>\n";
        body +=
            "<p>本地参考服务不接受付款。演示帐号已带有金币，管理员可直接修改数据库中的金币数。</"
            "p>\n";
        body += kNav;
        Html(res, "金币充值", body);
    });

    s.Get("/lobby", [this](const httplib::Request& req, httplib::Response& res) {
        auto account = Authenticate(req, res);
        if (!account)
            return;
        // The hidden-entry right picks which row table the user sees. Both tables come from the
        // same build, so their counts match.
        bool hidden = MayEnterHidden(*account);
        std::string title = TitleOf(*account);
        // A level without a title falls back to a visitor or registered-user label.
        if (title.empty())
            title = account->visitor ? "游客" : "注册用户";
        std::string body = "<h1>房间列表</h1>\n<p>欢迎您，" + EscapeMarkup(account->nickname) +
                           "（" + std::to_string(account->number) + "），" + EscapeMarkup(title) +
                           "</p>\n<table id=\"rooms\"><tr><th>房间号</th><th>房间名称</th>"
                           "<th>在线人数</th><th></th></tr>\n";
        auto rows = lobbyRows_.Get();
        body += hidden ? rows->withHidden : rows->plain;
        body += "</table>\n";
        // The counts change while the hall stays open: the table is fetched
        // again in place, so the page keeps its scroll position.
        body +=
            "<script>setInterval(function(){fetch(location.href,{cache:'no-store'})"
            ".then(function(r){return r.ok?r.text():'';}).then(function(t){"
            "var n=new DOMParser().parseFromString(t,'text/html').getElementById('rooms');"
            "var o=document.getElementById('rooms');if(n&&o)o.innerHTML=n.innerHTML;})"
            ".catch(function(){});}," +
            std::to_string(kLobbyRefreshMs) + ");</script>\n";
        Html(res, "大厅", body);
    });

    s.Get("/userinfo", [this](const httplib::Request& req, httplib::Response& res) {
        auto account = Authenticate(req, res);
        if (!account)
            return;
        // The key goes back into the form so the POST can authenticate the same way. It passed
        // Authenticate, but it is escaped anyway since it came from the query.
        std::string key = Lower(req.get_param_value("key"));
        std::string body =
            "<h1>个人资料</h1>\n<table>"
            "<tr><td>用户号</td><td id=\"number\">" +
            std::to_string(account->number) + "</td></tr><tr><td>昵称</td><td id=\"nickname\">" +
            EscapeMarkup(account->nickname) + "</td></tr><tr><td>等级</td><td>" +
            EscapeMarkup(TitleOf(*account)) + "</td></tr><tr><td>金币</td><td>" +
            std::to_string(account->gold) + "</td></tr><tr><td>积分</td><td>" +
            std::to_string(account->points) +
            "</td></tr></table>\n"
            "<form method=\"post\" action=\"/userinfo\"><input type=\"hidden\" name=\"user\" "
            "value=\"" +
            std::to_string(account->number) + "\"><input type=\"hidden\" name=\"key\" value=\"" +
            EscapeMarkup(key) +
            "\">新昵称：<input name=\"nickname\" maxlength=\"15\"> "
            "<input type=\"submit\" value=\"修改\"></form>";
        Html(res, "个人资料", body);
    });

    s.Post("/userinfo", [this](const httplib::Request& req, httplib::Response& res) {
        // Authenticates from the posted user and key fields that the GET form filled in; httplib
        // reads form bodies into the same params.
        auto account = Authenticate(req, res);
        if (!account)
            return;
        std::string nickname = req.get_param_value("nickname");
        if (!ValidNickname(nickname)) {
            Html(res, "个人资料",
                 "<p class=\"err\">昵称无效：1-15 个汉字或 31 个字母，不能含有 &lt; &gt; &amp; "
                 "或引号。</p>",
                 400);
            return;
        }
        // Storage refusing the change gives a 500, and the nickname stays as it was.
        if (!storage_.Accounts().SetNickname(account->number, nickname)) {
            Html(res, "个人资料", "<p class=\"err\">保存失败，请稍后再试。</p>", 500);
            return;
        }
        Html(res, "个人资料", "<p id=\"saved\">昵称已修改为 " + EscapeMarkup(nickname) + "。</p>");
    });

    s.Get("/register", [this](const httplib::Request& req, httplib::Response& res) {
        int kind = NumberParam(req, "kind").value_or(0);
        int promotion = NumberParam(req, "promotion").value_or(0);
        // Only kind 2 creates a visitor. Any other kind shows the form, carrying kind and
        // promotion in hidden fields for the POST.
        if (kind != 2) {
            Html(res, "用户注册", RegisterForm(kind, promotion, {}, nullptr));
            return;
        }
        // Visitor: an account at once, shown to the hidden registration window.
        if (storage_.Rooms().GetSetting("visitors_enabled").value_or("0") != "1") {
            Html(res, "游客登录", "<h1 class=\"err\">暂不开放游客登录。</h1>", 403);
            return;
        }
        // Two limits apply in turn: the per-address bucket, then one count of visitors shared by
        // every address.
        if (!visitors_.Allow(req.remote_addr)) {
            if (config_.log)
                config_.log->WriteLimited(req.remote_addr,
                                          "web: visitors refused to " + req.remote_addr);
            Html(res, "游客登录", "<h1 class=\"err\">游客太多，请稍后再试。</h1>", 429);
            return;
        }
        {
            std::lock_guard lock(visitorMutex_);
            // Windows are whole minutes of the steady clock. With visitorsPerMinute at 30, the
            // 31st visitor in the same minute is refused, and the count restarts when the minute
            // number changes. A setting of 0 refuses every visitor. A request refused here has
            // already spent its per-address allowance.
            auto minute = std::chrono::duration_cast<std::chrono::minutes>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
            if (minute != visitorWindowStart_) {
                visitorWindowStart_ = minute;
                visitorsInWindow_ = 0;
            }
            if (visitorsInWindow_ >= config_.visitorsPerMinute) {
                Html(res, "游客登录", "<h1 class=\"err\">游客太多，请稍后再试。</h1>", 429);
                return;
            }
            ++visitorsInWindow_;
        }
        // A random password is shown once on the resulting page, and storage receives only its
        // Md5Hex.
        std::string password = RandomPassword(8);
        NewAccount visitor;
        visitor.passwordMd5 = Md5Hex(password);
        visitor.visitor = true;
        visitor.promotion = promotion;
        std::string error;
        auto created = storage_.Accounts().CreateAccount(visitor, &error);
        if (!created) {
            Html(res, "游客登录", "<h1 class=\"err\">创建游客帐号失败，请稍后再试。</h1>", 500);
            return;
        }
        if (config_.log)
            config_.log->Write("web: visitor " + std::to_string(created->number));
        Html(res, "游客登录", AccountShown(created->number, password, "游客帐号已创建"));
    });

    // The checks run before the rate limit, so a form with mistakes costs no allowance. Each
    // rejection redraws the form with the entered name and nickname.
    s.Post("/register", [this](const httplib::Request& req, httplib::Response& res) {
        int kind = NumberParam(req, "kind").value_or(0);
        int promotion = NumberParam(req, "promotion").value_or(0);
        std::string name = req.get_param_value("name");
        std::string nickname = req.get_param_value("nickname");
        std::string password = req.get_param_value("password");
        auto again = [&](const char* error) {
            Html(res, "用户注册", RegisterForm(kind, promotion, error, &req), 400);
        };
        if (!ValidName(name))
            return again("帐号名无效：3-31 个字母、数字或 _ - .，以字母开头。");
        // The nickname is optional and is checked only when given.
        if (!nickname.empty() && !ValidNickname(nickname))
            return again("昵称无效：最多 15 个汉字或 31 个字母，不能含有 < > & 或引号。");
        if (!ValidPassword(password))
            return again("密码无效：6-32 个字母、数字或符号，不能有空格。");
        if (password != req.get_param_value("password2"))
            return again("两次输入的密码不一致。");
        // The allowance is spent only on a form that passed every check, just before the account
        // is created.
        if (!registrations_.Allow(req.remote_addr)) {
            if (config_.log)
                config_.log->WriteLimited(req.remote_addr,
                                          "web: registrations refused to " + req.remote_addr);
            Html(res, "用户注册", RegisterForm(kind, promotion, "注册太频繁，请稍后再试。", &req),
                 429);
            return;
        }
        NewAccount account;
        account.name = name;
        account.nickname = nickname;
        account.passwordMd5 = Md5Hex(password);
        account.promotion = promotion;
        std::string error;
        auto created = storage_.Accounts().CreateAccount(account, &error);
        if (!created) {
            // Only the storage error text "name taken" gets its own message. Any other failure
            // gives a 500.
            if (error == "name taken")
                return again("该帐号名已被注册，请换一个。");
            Html(res, "用户注册", "<h1 class=\"err\">注册失败，请稍后再试。</h1>", 500);
            return;
        }
        if (config_.log)
            config_.log->Write("web: registered " + name + " as " +
                               std::to_string(created->number));
        // The name passed ValidName, but it is escaped anyway like every other user text on a
        // page.
        Html(res, "用户注册",
             AccountShown(created->number, password, "注册成功") + "<p>帐号名：" +
                 EscapeMarkup(name) + "</p>");
    });

    // Read whole (it is small) into one buffer of its size: httplib runs
    // content providers only while its own listener runs, and here the gate
    // listens.
    s.Get("/update/ChatRoomSetup.bin", [this](const httplib::Request&, httplib::Response& res) {
        // Opened at the end so tellg gives the size. A file that cannot be opened gives an empty
        // body, and the failed stream then leads to 404.
        std::ifstream in(updateFile_, std::ios::binary | std::ios::ate);
        std::string body(in ? static_cast<std::size_t>(in.tellg()) : 0, '\0');
        if (!in || !in.seekg(0) ||
            !in.read(body.data(), static_cast<std::streamsize>(body.size()))) {
            res.status = 404;
            return;
        }
        // A 200 status and the octet-stream type let the client take the bytes as a download.
        res.set_content(std::move(body), "application/octet-stream");
    });
}
