// The reference counting and interface query that every object a module
// hands out shares, written once so the modules answer alike.
#pragma once

#include <atomic>

#include "common/ModuleApi.h"

// {00000000-0000-0000-C000-000000000046}: every object answers it.
inline constexpr TGuid IID_IUnknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr long kE_POINTER = static_cast<long>(0x80004003L);

// QueryInterface's answer for an object of `Interface` (id `Iid`):
// kE_POINTER without an out-pointer; `Iid` and IID_IUnknown give the object
// (the caller adds the reference); anything else kE_NOINTERFACE and null.
template <typename Interface>
long QueryOneInterface(Interface* self, const TGuid& own, const TGuid& iid, void** object) {
    if (object == nullptr)
        return kE_POINTER;
    if (iid == own || iid == IID_IUnknown) {
        *object = self;
        return kS_OK;
    }
    *object = nullptr;
    return kE_NOINTERFACE;
}

// An object of `Interface` (whose id is `Iid`) that starts with the one
// reference of whoever made it and deletes itself when the last one is
// released. Counting is atomic: module threads may hold references too.
template <typename Interface, const TGuid& Iid>
class TRefCounted : public Interface {
  public:
    // A successful query adds a reference.
    long QueryInterface(const TGuid& iid, void** object) final {
        const long result = QueryOneInterface<Interface>(this, Iid, iid, object);
        if (result == kS_OK)
            AddRef();
        return result;
    }
    unsigned long AddRef() final { return ++references_; }
    unsigned long Release() final {
        const unsigned long left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

  protected:
    TRefCounted() = default;
    virtual ~TRefCounted() = default;

  private:
    std::atomic<unsigned long> references_{1};
};

// An object of `Interface` whose owner decides its lifetime (a sink the
// owner detaches before it goes): queries are answered as above, references
// are not counted.
template <typename Interface, const TGuid& Iid>
class TUncounted : public Interface {
  public:
    long QueryInterface(const TGuid& iid, void** object) final {
        return QueryOneInterface<Interface>(this, Iid, iid, object);
    }
    unsigned long AddRef() final { return 1; }
    unsigned long Release() final { return 1; }

  protected:
    ~TUncounted() = default;
};
