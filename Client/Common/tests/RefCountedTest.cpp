/*
 * Checks the COM-style helpers. TRefCounted answers QueryInterface for its own interface id and
 * IID_IUnknown, adds a reference on each successful query, and deletes the object when Release
 * brings the count to zero. TUncounted answers queries the same way, but AddRef and Release always
 * return 1.
 */
#include <gtest/gtest.h>

#include "modules/RefCounted.h"

namespace {

// {6A4C1E2B-0D3F-4B5A-9C8E-1F2A3B4C5D6E}
inline constexpr TGuid IID_IProbe = {
    0x6A4C1E2B, 0x0D3F, 0x4B5A, {0x9C, 0x8E, 0x1F, 0x2A, 0x3B, 0x4C, 0x5D, 0x6E}};
// An interface id that none of the tested objects implements.
inline constexpr TGuid IID_IOther = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};

class IProbe : public IUnknownBase {
  public:
    virtual int Value() = 0;

  protected:
    // The destructor is protected so an object cannot be deleted through an interface pointer.
    ~IProbe() = default;
};

class TProbe final : public TRefCounted<IProbe, IID_IProbe> {
  public:
    explicit TProbe(bool& gone) : gone_(gone) {}
    int Value() override { return 7; }

  private:
    // The private destructor forces destruction through Release. The flag lets the test see
    // exactly when deletion happens.
    ~TProbe() override { gone_ = true; }
    bool& gone_;
};

TEST(RefCounted, CountsQueriesAndDeletesAtTheLastRelease) {
    bool gone = false;
    IProbe* probe = new TProbe(gone);

    EXPECT_EQ(probe->QueryInterface(IID_IProbe, nullptr), kE_POINTER);
    void* object = probe;
    // object held probe before the call, so this proves a failed query resets the out pointer to
    // null.
    EXPECT_EQ(probe->QueryInterface(IID_IOther, &object), kE_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    ASSERT_EQ(probe->QueryInterface(IID_IProbe, &object), kS_OK);
    EXPECT_EQ(static_cast<IProbe*>(object)->Value(), 7);
    ASSERT_EQ(probe->QueryInterface(IID_IUnknown, &object), kS_OK);
    EXPECT_EQ(object, probe);

    // One reference from the maker, two from the queries; the failed
    // queries added none.
    EXPECT_EQ(probe->AddRef(), 4u);
    EXPECT_EQ(probe->Release(), 3u);
    EXPECT_EQ(probe->Release(), 2u);
    EXPECT_EQ(probe->Release(), 1u);
    EXPECT_FALSE(gone);
    EXPECT_EQ(probe->Release(), 0u);
    EXPECT_TRUE(gone);
}

TEST(RefCounted, UncountedObjectsAnswerQueriesAlike) {
    struct TSink final : TUncounted<IProbe, IID_IProbe> {
        int Value() override { return 1; }
    } sink;
    void* object = nullptr;
    EXPECT_EQ(sink.QueryInterface(IID_IProbe, nullptr), kE_POINTER);
    EXPECT_EQ(sink.QueryInterface(IID_IProbe, &object), kS_OK);
    EXPECT_EQ(object, static_cast<IProbe*>(&sink));
    EXPECT_EQ(sink.QueryInterface(IID_IOther, &object), kE_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // sink lives on the stack, so its count never moves and Release must not delete it.
    EXPECT_EQ(sink.AddRef(), 1u);
    EXPECT_EQ(sink.Release(), 1u);
}

}  // namespace
