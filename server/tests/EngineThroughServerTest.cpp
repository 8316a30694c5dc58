// The built library with the real engine, as the calculator and scripts use it.
#include <cmath>

#include "CaseName.h"
#include "ComTestSupport.h"
#include "VEMRACore_i.h"

namespace vemra::test {
namespace {

// Runs the registered library with its real engine through COM: SetUp registers the server and
// creates one object, each case puts two inputs, and the first get of an output starts the
// calculation. Direct slots and IDispatch read the same object, so both must give the same
// numbers. TearDown runs before the members are destroyed, so object_ is released while com_ and
// registry_ still exist.
class EngineThroughServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CallServerExport(SERVER_PATH, "DllRegisterServer"), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_VEMRA, nullptr, CLSCTX_INPROC_SERVER, IID_IVEMRA,
                                   reinterpret_cast<void**>(&object_)),
                  S_OK);
    }
    void TearDown() override {
        // Google Test calls TearDown even when an ASSERT in SetUp has failed, and then object_ may
        // still be null.
        if (object_) object_->Release();
        CoFreeUnusedLibraries();
    }

    double LateBoundGet(const char* name) {
        // Keeps the name's buffer alive: names holds a bare pointer into it during the
        // GetIDsOfNames call.
        OleString wide = Wide(name);
        LPOLESTR names[] = {wide.data()};
        DISPID id = 0;
        EXPECT_EQ(object_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
        VARIANT result;
        VariantInit(&result);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        EXPECT_EQ(object_->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
        return result.dblVal;
    }

    TemporaryRegistry registry_;
    ScopedCom com_;
    IVEMRA* object_ = nullptr;
};

TEST_F(EngineThroughServerTest, ForwardCalculation) {
    double b = 0, s = 0;
    object_->put_Glucose(5.0);
    object_->put_Insulin(60);
    ASSERT_EQ(object_->get_PercentB(&b), S_OK);
    ASSERT_EQ(object_->get_PercentS(&s), S_OK);
    EXPECT_DOUBLE_EQ(b, 102.8);
    EXPECT_DOUBLE_EQ(s, 89.2);
    // Compared exactly, not within the few units in the last place that EXPECT_DOUBLE_EQ allows:
    // no input was put in between, so both paths read the same stored result.
    EXPECT_EQ(LateBoundGet("PercentB"), b);
    EXPECT_EQ(LateBoundGet("PercentS"), s);
}

TEST_F(EngineThroughServerTest, ReverseCalculation) {
    double glucose = 0, insulin = 0, specificInsulin = 0, cPeptide = 0;
    // Putting %B and %S turns the object to the reverse direction; the first concentration get
    // then computes all four values.
    object_->put_PercentB(100);
    object_->put_PercentS(100);
    ASSERT_EQ(object_->get_Glucose(&glucose), S_OK);
    ASSERT_EQ(object_->get_Insulin(&insulin), S_OK);
    ASSERT_EQ(object_->get_SpecificInsulin(&specificInsulin), S_OK);
    ASSERT_EQ(object_->get_CPeptide(&cPeptide), S_OK);
    EXPECT_DOUBLE_EQ(glucose, 4.9);
    EXPECT_DOUBLE_EQ(insulin, 53.8);
    EXPECT_DOUBLE_EQ(specificInsulin, 46.9);
    EXPECT_DOUBLE_EQ(cPeptide, 0.46);
}

// Glucose at or above the engine's limit: the get succeeds with -1.0 for both results.
TEST_F(EngineThroughServerTest, ForwardEngineFailureReadsAsNoValue) {
    double b = 0, s = 0;
    object_->put_Glucose(30.0);
    object_->put_Insulin(60);
    EXPECT_EQ(object_->get_PercentB(&b), S_OK);
    EXPECT_EQ(object_->get_PercentS(&s), S_OK);
    EXPECT_EQ(b, -1.0);
    EXPECT_EQ(s, -1.0);
    // S_OK does not rule out an error record: the failed forward calculation leaves one beside the
    // two -1.0 values.
    const ErrorRecord record = TakeErrorRecord();
    EXPECT_EQ(record.description, "Error");
    EXPECT_EQ(record.source, "VEMRACore.VEMRA.2");
}

// %B and %S for which the model's state is not a finite number: every
// concentration get fails with the engine failure's text, never S_OK with NaN.
struct NonFiniteCase {
    const char* name;
    double percentB, percentS;
};
class EngineThroughServerNonFinite : public EngineThroughServerTest,
                                     public ::testing::WithParamInterface<NonFiniteCase> {};

TEST_P(EngineThroughServerNonFinite, ReverseFailsWithTheErrorText) {
    object_->put_PercentB(GetParam().percentB);
    object_->put_PercentS(GetParam().percentS);
    using Getter = HRESULT (STDMETHODCALLTYPE IVEMRA::*)(double*);
    for (const Getter get :
         {&IVEMRA::get_Glucose, &IVEMRA::get_Insulin, &IVEMRA::get_SpecificInsulin, &IVEMRA::get_CPeptide}) {
        // A marker: still 12345 after the call, it shows that the failing get did not write to
        // pVal.
        double value = 12345;
        EXPECT_EQ((object_->*get)(&value), static_cast<HRESULT>(0x800A017C));
        EXPECT_EQ(value, 12345);
        EXPECT_EQ(TakeErrorRecord().description, "Error");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EngineThroughServerNonFinite,
                         ::testing::Values(NonFiniteCase{"HugeBetaCellFunction", 1e200, 100},
                                           NonFiniteCase{"LargestSensitivity", 100, 1e308}),
                         vemra::test::CaseName());

}  // namespace
}  // namespace vemra::test
