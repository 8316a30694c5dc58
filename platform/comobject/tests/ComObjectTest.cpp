// The IUnknown base: which interface each IID gives, and the object's life.
#include "platform/comobject/ComObject.h"

#include <string>

#include <gtest/gtest.h>

#include "CaseName.h"

namespace vemra::com {
namespace {

// These stand at namespace scope because Implements takes them as reference template arguments,
// which need objects with static storage. The first two differ in their last byte alone, so each
// must be matched in full.
const IID IID_IFirst = {0x1a2b3c4d, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
const IID IID_IFirstAlias = {0x1a2b3c4d, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 9}};
const IID IID_ISecond = {0x1a2b3c4d, 0x0003, 0x0004, {1, 2, 3, 4, 5, 6, 7, 8}};
const IID IID_INotImplemented = {0x1a2b3c4d, 0x0005, 0x0006, {1, 2, 3, 4, 5, 6, 7, 8}};

// IFirst and ISecond each bring their own IUnknown, so a Sample contains two of them and a cast
// straight to IUnknown would be ambiguous. The tests therefore cast to one of the interfaces.
struct IFirst : IUnknown {
    virtual int STDMETHODCALLTYPE First() = 0;
};
struct ISecond : IUnknown {
    virtual int STDMETHODCALLTYPE Second() = 0;
};

// Sets `*deleted` when it goes.
class Sample final : public ComObject<Sample, AtomicCount, Implements<IFirst, IID_IFirst, IID_IFirstAlias>,
                                      Implements<ISecond, IID_ISecond>> {
public:
    explicit Sample(bool* deleted) : deleted_(deleted) {}
    // Not virtual, yet it runs: Release deletes the object as a Sample, not through an interface
    // pointer.
    ~Sample() { *deleted_ = true; }
    int STDMETHODCALLTYPE First() override { return 1; }
    int STDMETHODCALLTYPE Second() override { return 2; }

private:
    // Belongs to the test and must outlive the object, which writes to it as its last act.
    bool* deleted_;
};

enum class Gives { First, Second, Nothing };

struct LookupCase {
    const char* name;
    const IID* iid;
    Gives gives;
};

class Lookup : public testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, HandsOutTheInterfaceOfTheIidWithAReference) {
    bool deleted = false;
    auto* object = new Sample(&deleted);
    // Starts as something other than null, so the case without an interface proves that
    // QueryInterface clears the output itself.
    void* found = reinterpret_cast<void*>(1);
    const HRESULT hr = object->QueryInterface(*GetParam().iid, &found);
    switch (GetParam().gives) {
        case Gives::First:
            ASSERT_EQ(hr, S_OK);
            EXPECT_EQ(found, static_cast<IFirst*>(object));
            EXPECT_EQ(static_cast<IFirst*>(found)->First(), 1);
            EXPECT_EQ(object->Release(), 1u);  // the reference the look-up added
            break;
        case Gives::Second:
            ASSERT_EQ(hr, S_OK);
            // ISecond lies at another address within the object than IFirst. Without the right
            // cast in the look-up, the call below would go through the wrong table of functions.
            EXPECT_EQ(found, static_cast<ISecond*>(object));
            EXPECT_EQ(static_cast<ISecond*>(found)->Second(), 2);
            EXPECT_EQ(object->Release(), 1u);
            break;
        case Gives::Nothing:
            EXPECT_EQ(hr, E_NOINTERFACE);
            EXPECT_EQ(found, nullptr);
            break;
    }
    EXPECT_FALSE(deleted);
    // Gives up the creator's reference, the one the count starts with; `object` must not be used
    // after this.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_TRUE(deleted);
}

INSTANTIATE_TEST_SUITE_P(ComObject, Lookup,
                         testing::Values(LookupCase{"UnknownGivesTheFirstInterface", &IID_IUnknown, Gives::First},
                                         LookupCase{"FirstInterface", &IID_IFirst, Gives::First},
                                         LookupCase{"FirstInterfaceByItsOtherIid", &IID_IFirstAlias, Gives::First},
                                         LookupCase{"SecondInterface", &IID_ISecond, Gives::Second},
                                         LookupCase{"InterfaceNotImplemented", &IID_INotImplemented, Gives::Nothing}),
                         vemra::test::CaseName());

TEST(ComObject, LookupWithoutAnOutputIsRefused) {
    bool deleted = false;
    auto* object = new Sample(&deleted);
    EXPECT_EQ(object->QueryInterface(IID_IFirst, nullptr), E_POINTER);
    // The result 2 shows that the refused call added no reference; had it done so, this would be
    // 3.
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_TRUE(deleted);
}

}  // namespace
}  // namespace vemra::com
