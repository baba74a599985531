// The hall socket module. Each socket owns a worker thread running its own
// io_context; the UI thread talks to it by posting into that context, and the
// worker reports back by posting through the application object. Reports
// carry the number of the connection they belong to, and the UI side drops
// any report of a connection it has since ended, so each attempt is reported
// exactly once and nothing arrives after Disconnect or Close.
#include <asio.hpp>

#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "common/Framing.h"
#include "common/ModuleApi.h"
#include "modules/ClientSocketInf.h"
#include "modules/RefCounted.h"

#define CLIENTSOCKET_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Set by SetApplication and read atomically because worker threads post through it. While it is
// null, reports are dropped, Connect fails and CreateClientSocket returns null.
std::atomic<IApplication*> g_app{nullptr};

constexpr std::uint32_t kDefaultConnectTimeoutMs = 5000;
constexpr std::uint32_t kDefaultReplyTimeoutMs = 15000;
constexpr std::uint32_t kDefaultMaxRecord = 65536;

void PostToUi(std::function<void()> task) {
    if (IApplication* app = g_app.load())
        app->Post(std::move(task));
}

// Maps asio errors to the module's socket codes. Other errors keep their system value, and an
// error whose value is 0 becomes kE_FAIL, so a failure is never reported as 0.
long ErrorCode(const asio::error_code& ec) {
    if (ec == asio::error::eof)
        return kSocketPeerClosed;
    if (ec == asio::error::operation_aborted)
        return kSocketCancelled;
    if (ec == asio::error::host_not_found || ec == asio::error::host_not_found_try_again ||
        ec == asio::error::no_data)
        return kSocketUnresolved;
    return ec.value() != 0 ? ec.value() : kE_FAIL;
}

class ClientSocket;

// What the UI thread knows; touched on the UI thread only. Posted reports hold
// it, so they stay safe after the socket object is gone.
struct UiState {
    // Close clears this, and every posted report checks it first, so none reaches the sink after
    // Close.
    ClientSocket* owner = nullptr;  // null once closed
    IClientSocketSink* sink = nullptr;
    // Connect, EndCurrent and Close each bump this, and a report carrying a different number is
    // dropped. Example: attempt 3 is cancelled, current becomes 4, and the late OnConnected from
    // attempt 3 is ignored.
    std::uint64_t current = 0;  // number of the live connection or attempt
    ClientSocketState state = ClientSocketState::Idle;
    long lastError = 0;
};

// One connection attempt and, when it succeeds, the connection; lives on the
// worker thread.
class Connection : public std::enable_shared_from_this<Connection> {
  public:
    struct Settings {
        std::uint32_t connectTimeoutMs;
        std::uint32_t replyTimeoutMs;
        std::uint32_t maxRecord;
    };

    // Settings are copied here, so a timeout changed after Connect applies only to the next
    // attempt.
    Connection(asio::io_context& io, std::shared_ptr<UiState> ui, std::uint64_t number,
               Settings settings)
        : ui_(std::move(ui)),
          number_(number),
          settings_(settings),
          resolver_(io),
          socket_(io),
          connectTimer_(io),
          replyTimer_(io),
          decoder_(settings.maxRecord) {}

    // The connect timer and the resolve start together. Whichever comes first (timeout, resolve
    // error or connect result) reports. An error report shuts the connection and sets done_, which
    // silences the later handlers. After success, connected_ keeps the timer silent even if its
    // cancel arrived too late.
    void Start(std::string host, std::uint16_t port) {
        auto self = shared_from_this();
        connectTimer_.expires_after(std::chrono::milliseconds(settings_.connectTimeoutMs));
        connectTimer_.async_wait([self](const asio::error_code& ec) {
            if (!ec && !self->connected_)
                self->ReportConnected(kSocketTimedOut);
        });
        resolver_.async_resolve(
            host, std::to_string(port),
            [self](const asio::error_code& ec, asio::ip::tcp::resolver::results_type results) {
                if (self->done_)
                    return;
                if (ec) {
                    self->ReportConnected(ErrorCode(ec));
                    return;
                }
                asio::async_connect(
                    self->socket_, results,
                    [self](const asio::error_code& e, const asio::ip::tcp::endpoint&) {
                        if (self->done_)
                            return;
                        if (e) {
                            self->ReportConnected(ErrorCode(e));
                            return;
                        }
                        self->connected_ = true;
                        self->connectTimer_.cancel();
                        asio::error_code ignored;
                        self->socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
                        self->ReportConnected(0);
                        self->Read();
                    });
            });
    }

    // A write starts the reply timer only when no reply is already awaited, and any decoded record
    // clears awaitingReply_. If no record arrives within replyTimeoutMs, the connection ends with
    // kSocketTimedOut. A timeout of 0 means no reply timer.
    void Write(std::string frame) {
        if (done_ || !connected_)
            return;
        queue_.push_back(std::move(frame));
        if (settings_.replyTimeoutMs != 0 && !awaitingReply_) {
            awaitingReply_ = true;
            replyTimer_.expires_after(std::chrono::milliseconds(settings_.replyTimeoutMs));
            replyTimer_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
                if (!ec && self->awaitingReply_)
                    self->End(kSocketTimedOut);
            });
        }
        // Only the first queued frame starts a write. Later frames wait for the WriteNext chain,
        // so frames never interleave on the wire.
        if (queue_.size() == 1)
            WriteNext();
    }

    // Ends quietly: the UI side has already forgotten this connection.
    void Stop() { Shut(); }

  private:
    // On failure the connection is shut before the report, so the pending handlers see done_ and
    // stay silent. The UI side applies the report only while this attempt is still current and
    // Connecting.
    void ReportConnected(long error) {
        if (done_)
            return;
        if (error != 0)
            Shut();
        PostToUi([ui = ui_, n = number_, error] {
            if (!ui->owner || ui->current != n || ui->state != ClientSocketState::Connecting)
                return;
            ui->state = error == 0 ? ClientSocketState::Connected : ClientSocketState::Idle;
            ui->lastError = error;
            if (IClientSocketSink* sink = ui->sink) {
                // A reference is held across the call, so a SetSink or Close made from inside the
                // callback cannot release the sink while it is running.
                sink->AddRef();
                sink->OnConnected(error, 0, nullptr);
                sink->Release();
            }
        });
    }

    // Reads up to 4096 bytes at a time. Records completed in a read are delivered before a
    // decoding error is acted on, so good records that precede bad bytes still reach the sink.
    void Read() {
        socket_.async_read_some(
            asio::buffer(buffer_),
            [self = shared_from_this()](const asio::error_code& ec, std::size_t n) {
                if (self->done_)
                    return;
                if (ec) {
                    self->End(ErrorCode(ec));
                    return;
                }
                bool good = self->decoder_.Feed(self->buffer_, n);
                while (auto record = self->decoder_.Next()) {
                    self->awaitingReply_ = false;
                    self->replyTimer_.cancel();
                    self->Deliver(std::move(*record));
                }
                if (!good) {
                    self->End(kSocketBadStream);
                    return;
                }
                self->Read();
            });
    }

    // The record is moved into the posted task, so buffer_ can be reused by the next read. The
    // task delivers only while this connection is current and Connected on the UI side.
    void Deliver(std::string record) {
        PostToUi([ui = ui_, n = number_, record = std::move(record)] {
            if (!ui->owner || ui->current != n || ui->state != ClientSocketState::Connected)
                return;
            if (IClientSocketSink* sink = ui->sink) {
                sink->AddRef();
                sink->OnReceive(record.data(), static_cast<std::uint32_t>(record.size()), nullptr);
                sink->Release();
            }
        });
    }

    void WriteNext() {
        asio::async_write(socket_, asio::buffer(queue_.front()),
                          [self = shared_from_this()](const asio::error_code& ec, std::size_t) {
                              if (self->done_)
                                  return;
                              if (ec) {
                                  self->End(ErrorCode(ec));
                                  return;
                              }
                              // The front frame is popped only after it has been fully written,
                              // because async_write reads from it until then.
                              self->queue_.pop_front();
                              if (!self->queue_.empty())
                                  self->WriteNext();
                          });
    }

    // An established connection ends on its own: tell the UI once.
    void End(long reason) {
        if (done_)
            return;
        Shut();
        PostToUi([ui = ui_, n = number_, reason] {
            if (!ui->owner || ui->current != n || ui->state != ClientSocketState::Connected)
                return;
            ui->state = ClientSocketState::Idle;
            ui->lastError = reason;
            if (IClientSocketSink* sink = ui->sink) {
                sink->AddRef();
                sink->OnClosed(nullptr, static_cast<std::uint32_t>(reason));
                sink->Release();
            }
        });
    }

    // Cancelling the resolver and timers makes their handlers run with operation_aborted. Those
    // handlers, and the read and write handlers, return on an error or on done_, so nothing
    // reports twice.
    void Shut() {
        done_ = true;
        asio::error_code ignored;
        resolver_.cancel();
        connectTimer_.cancel();
        replyTimer_.cancel();
        socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        queue_.clear();
    }

    std::shared_ptr<UiState> ui_;
    std::uint64_t number_;
    Settings settings_;
    asio::ip::tcp::resolver resolver_;
    asio::ip::tcp::socket socket_;
    asio::steady_timer connectTimer_;
    asio::steady_timer replyTimer_;
    FrameDecoder decoder_;
    char buffer_[4096];
    std::deque<std::string> queue_;
    bool connected_ = false;
    bool awaitingReply_ = false;
    bool done_ = false;
};

class ClientSocket final : public TRefCounted<IClientSocket, IID_IClientSocket> {
  public:
    // The UiState outlives this object because every posted report holds a share of it.
    ClientSocket() : ui_(std::make_shared<UiState>()) { ui_->owner = this; }
    ~ClientSocket() override { Close(0); }

    // Takes an IClientSocketSink reference from the given object, and null clears the sink. After
    // Close, the new reference is released again and kE_FAIL returned. The old sink is released
    // only after the swap.
    long SetSink(IUnknownBase* sink) override {
        IClientSocketSink* next = nullptr;
        if (sink) {
            void* p = nullptr;
            if (sink->QueryInterface(IID_IClientSocketSink, &p) != kS_OK || !p)
                return kE_NOINTERFACE;
            next = static_cast<IClientSocketSink*>(p);
        }
        if (closed_) {
            if (next)
                next->Release();
            return kE_FAIL;
        }
        IClientSocketSink* old = ui_->sink;
        ui_->sink = next;
        if (old)
            old->Release();
        return kS_OK;
    }

    // A value of 0 restores the 5000 ms default. The reply timeout, by contrast, keeps 0 to mean
    // no reply timer.
    long SetConnectTimeout(std::uint32_t ms) override {
        settings_.connectTimeoutMs = ms ? ms : kDefaultConnectTimeoutMs;
        return kS_OK;
    }
    long SetReplyTimeout(std::uint32_t ms) override {
        settings_.replyTimeoutMs = ms;
        return kS_OK;
    }
    long SetMaxRecordSize(std::uint32_t bytes) override {
        settings_.maxRecord = bytes ? bytes : kDefaultMaxRecord;
        return kS_OK;
    }
    long GetState() override { return static_cast<long>(ui_->state); }
    long GetLastError() override { return ui_->lastError; }

    long Disconnect() override {
        EndCurrent();
        return kS_OK;
    }

    // Ends any previous connection, starts the worker on first use and gives the attempt the next
    // number. The attempt begins on the worker, and its result arrives later through OnConnected.
    long Connect(const char* host, std::uint32_t port) override {
        if (closed_ || !g_app.load())
            return kE_FAIL;
        if (!host || !*host || port == 0 || port > 65535)
            return kE_INVALIDARG;
        EndCurrent();
        StartWorker();
        std::uint64_t n = ++ui_->current;
        ui_->state = ClientSocketState::Connecting;
        auto conn = std::make_shared<Connection>(io_, ui_, n, settings_);
        connection_ = conn;
        asio::post(io_, [conn, h = std::string(host), p = static_cast<std::uint16_t>(port)] {
            conn->Start(h, p);
        });
        return kS_OK;
    }

    // Checks only the UI-side state. The frame is encoded here and queued on the worker, where
    // Write drops it if the connection has ended since.
    long Send(const void* data, std::uint32_t size) override {
        if (closed_ || ui_->state != ClientSocketState::Connected)
            return kE_FAIL;
        if (!data || size == 0)
            return kE_INVALIDARG;
        std::string frame = EncodeFrame(std::string_view(static_cast<const char*>(data), size));
        asio::post(io_, [conn = connection_, f = std::move(frame)]() mutable {
            conn->Write(std::move(f));
        });
        return kS_OK;
    }

    // The order matters. The live connection is stopped with no cancelled report, owner is cleared
    // and the number bumped so already-posted reports are dropped, the sink is released, and only
    // then is the worker stopped and joined. The closed_ flag makes a later Close, including the
    // destructor's Close(0), return at once.
    long Close(std::uint32_t) override {
        if (closed_)
            return kS_OK;
        closed_ = true;
        EndCurrent(false);
        ui_->owner = nullptr;
        ++ui_->current;
        if (IClientSocketSink* sink = ui_->sink) {
            ui_->sink = nullptr;
            sink->Release();
        }
        StopWorker();
        return kS_OK;
    }

  private:
    // Ends the live connection or attempt. An attempt still gets its one
    // report, as cancelled, through the UI queue like any other report.
    void EndCurrent(bool reportAttempt = true) {
        if (connection_) {
            // Stop is posted rather than called because Connection's members belong to the worker
            // thread.
            asio::post(io_, [conn = connection_] { conn->Stop(); });
            connection_.reset();
        }
        // Example: in state Connecting with current 5, current becomes 6 and the state Idle,
        // lastError becomes kSocketCancelled and the sink gets OnConnected(kSocketCancelled). The
        // worker's own report for 5 is then stale.
        bool wasConnecting = ui_->state == ClientSocketState::Connecting;
        std::uint64_t n = ui_->current;
        ++ui_->current;
        ui_->state = ClientSocketState::Idle;
        if (wasConnecting && reportAttempt) {
            ui_->lastError = kSocketCancelled;
            PostToUi([ui = ui_, n] {
                (void)n;
                if (!ui->owner)
                    return;
                if (IClientSocketSink* sink = ui->sink) {
                    sink->AddRef();
                    sink->OnConnected(kSocketCancelled, 0, nullptr);
                    sink->Release();
                }
            });
        }
    }

    void StartWorker() {
        if (worker_.joinable())
            return;
        // The work guard keeps run() from returning while no handler is queued, so later posts
        // still run. The thread is started once and kept across connections.
        work_.emplace(asio::make_work_guard(io_));
        worker_ = std::thread([this] { io_.run(); });
    }

    void StopWorker() {
        if (!worker_.joinable())
            return;
        // Dropping the guard and stopping the context makes run() return so the join can finish.
        // Handlers still queued are not run.
        work_.reset();
        io_.stop();
        worker_.join();
    }

    std::shared_ptr<UiState> ui_;
    Connection::Settings settings_{kDefaultConnectTimeoutMs, kDefaultReplyTimeoutMs,
                                   kDefaultMaxRecord};
    asio::io_context io_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::thread worker_;
    std::shared_ptr<Connection> connection_;
    bool closed_ = false;
};

}  // namespace

CLIENTSOCKET_EXPORT void SetApplication(IApplication* app) {
    g_app.store(app);
}

CLIENTSOCKET_EXPORT IClientSocket* CreateClientSocket() {
    if (!g_app.load())
        return nullptr;
    return new ClientSocket();
}
