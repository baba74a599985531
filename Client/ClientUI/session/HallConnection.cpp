/*
 * Joins the hall socket to the hall session. Open loads the socket and installs the sink, and
 * Connect and Send pass straight to the socket. The sink forwards each socket event to the
 * attached session. Calls do nothing while no socket is held, and events are dropped while no
 * session is attached.
 */
#include "session/HallConnection.h"

#include "modules/RefCounted.h"

// Every callback arrives on the UI thread and goes to the session. Owned by
// the connection, which closes the socket before it goes.
class THallConnection::TSink final : public TUncounted<IClientSocketSink, IID_IClientSocketSink> {
  public:
    explicit TSink(THallConnection& owner) : owner_(owner) {}
    long OnConnected(long error, std::uint32_t, IUnknownBase*) override {
        if (owner_.session_)
            owner_.session_->OnConnected(error);
        // Every handler returns -1, whatever the session did.
        return -1;
    }
    long OnReceive(const void* data, std::uint32_t size, IUnknownBase*) override {
        if (owner_.session_)
            owner_.session_->OnReceive(std::string_view(static_cast<const char*>(data), size));
        return -1;
    }
    long OnClosed(IUnknownBase*, std::uint32_t reason) override {
        if (owner_.session_)
            owner_.session_->OnClosed(static_cast<long>(reason));
        return -1;
    }

  private:
    THallConnection& owner_;
};

THallConnection::THallConnection() : sink_(std::make_unique<TSink>(*this)) {}

THallConnection::~THallConnection() {
    Close();
}

bool THallConnection::Open(IApplication* application) {
    Close();
    if (!application || !helper_.CreateInstance(application))
        return false;
    helper_.Socket->SetSink(sink_.get());
    return true;
}

void THallConnection::Close() {
    // The socket is closed before CloseInstance releases it and unloads its module, as the helper
    // requires of its caller.
    if (helper_.Socket)
        helper_.Socket->Close(0);
    helper_.CloseInstance();
}

void THallConnection::Connect(const std::string& host, std::uint16_t port) {
    if (helper_.Socket)
        helper_.Socket->Connect(host.c_str(), port);
}

void THallConnection::Send(std::string_view record) {
    if (helper_.Socket)
        helper_.Socket->Send(record.data(), static_cast<std::uint32_t>(record.size()));
}
