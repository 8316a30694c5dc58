// The calculation object as a client sees it: created through the runtime
// from a temporary registry, on the test build of the server whose scripted
// engine counts its calls (see FakeEngine.cpp for its results).
#include <fstream>
#include <cstring>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <tuple>
#include <vector>

#include "CaseName.h"
#include "FakeEngineLog.h"
#include "ComTestSupport.h"
#include "VEMRACore_i.h"

namespace vemra::test {
namespace {

// The one failure code these cases accept from a property get that has a valid out pointer. Late
// binding delivers it as the scode of EXCEPINFO.
constexpr HRESULT InvalidPropertyValue = CTL_E_INVALIDPROPERTYVALUE;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr const char* ProgId = "VEMRACore.VEMRA.2";
// Compared letter for letter with the description of the error record, so this text must stay
// exactly what the server reports.
constexpr const char* NoHormone = "A value must be speficied for either Insulin, Specific Insulin or C-Peptide";
constexpr const char* NoGlucose = "A value must be speficied for Glucose";

// Equality by bit pattern, so 0.0 and -0.0 differ although == calls them equal. Two NaNs match
// whatever their sign and payload, which == would never grant.
bool SameDouble(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (std::isnan(a) && std::isnan(b));
}

// Gives each test a registered server and an empty engine log. The fixture loads the library
// itself as well as through COM, because the log and DllCanUnloadNow are reached by export name.
// Both routes must name the same file: only then does log_ belong to the engine that the COM
// objects call.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CallServerExport(FAKE_SERVER_PATH, "DllRegisterServer"), S_OK);
        module_ = LoadLibraryA(FAKE_SERVER_PATH);
        ASSERT_NE(module_, nullptr);
        // The detour over void (*)() is there for GCC, whose -Wcast-function-type warning accepts
        // that type as a match for every function type.
        auto logEntry = reinterpret_cast<FakeEngineLogEntry>(
            reinterpret_cast<void (*)()>(GetProcAddress(module_, "VemraFakeEngineLog")));
        ASSERT_NE(logEntry, nullptr);
        // The log is a static variable of the library and keeps its counts as long as the library
        // stays loaded, so it is reset before each test.
        log_ = logEntry();
        *log_ = FakeEngineLog{};
    }
    // The fixture's own hold goes first; while it lasted, CoFreeUnusedLibraries could not take the
    // library out of memory. An unload matters to tests that change the type library's
    // registration, since type information is cached per load.
    void TearDown() override {
        if (module_) FreeLibrary(module_);
        CoFreeUnusedLibraries();
    }

    // Entry is taken on trust: nothing checks it against the real signature, and a name that is
    // not exported gives a null pointer, which must not be called.
    template <typename Entry>
    Entry Export(const char* name) {
        return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
    }
    // Asks the library directly, without COM in between: S_OK when nothing holds it, S_FALSE while
    // an object, a factory reference or a lock does.
    HRESULT CanUnloadNow() { return Export<LPFNCANUNLOADNOW>("DllCanUnloadNow")(); }

    // The caller owns the one reference returned and must release it. EXPECT is used because
    // ASSERT needs a function that returns void; after a failed creation the result is therefore
    // null.
    IVEMRA* NewObject() {
        IVEMRA* object = nullptr;
        EXPECT_EQ(
            CoCreateInstance(CLSID_VEMRA, nullptr, CLSCTX_INPROC_SERVER, IID_IVEMRA, reinterpret_cast<void**>(&object)),
            S_OK);
        return object;
    }

    // Declaration order matters: members are destroyed in reverse, so com_ ends before the
    // temporary registry that COM was reading goes away.
    TemporaryRegistry registry_;
    ScopedCom com_;
    HMODULE module_ = nullptr;
    FakeEngineLog* log_ = nullptr;
};

// ---- One access path for direct slots and late binding -----------------------------

struct Outcome {
    // The property's own HRESULT on both paths; LateBoundAccess unwraps it, so DISP_E_EXCEPTION
    // does not appear here when the property itself failed.
    HRESULT result;
    double value;  // for gets that succeed
    std::string message;
};

// The two ways to reach a property by its name. Implementations must report alike, since RunCase
// holds the outcomes of both against the same expected steps.
class Access {
public:
    virtual ~Access() = default;
    virtual HRESULT Put(IVEMRA* object, const std::string& name, double value) = 0;
    virtual Outcome Get(IVEMRA* object, const std::string& name) = 0;
};

class DirectAccess final : public Access {
public:
    HRESULT Put(IVEMRA* object, const std::string& name, double value) override {
        // A name that is not in the table makes at() throw std::out_of_range, so a misspelt
        // property ends the test instead of passing unnoticed.
        return (object->*Slots().at(name).second)(value);
    }
    Outcome Get(IVEMRA* object, const std::string& name) override {
        // RunCase expects this marker to survive a failing get, as proof that the slot left pVal
        // alone.
        double value = 12345.0;
        // Error records belong to the thread and outlive the call that set them. Without this
        // reset, a get that succeeds could be charged with the message of an earlier failure.
        SetErrorInfo(0, nullptr);
        const HRESULT hr = (object->*Slots().at(name).first)(&value);
        return {hr, value, TakeErrorRecord().description};
    }

private:
    using Getter = HRESULT (STDMETHODCALLTYPE IVEMRA::*)(double*);
    using Setter = HRESULT (STDMETHODCALLTYPE IVEMRA::*)(double);
    // STDMETHODCALLTYPE in the pointer types is required: on 32-bit x86 the interface methods use
    // stdcall, while plain member functions default to another calling convention.
    static const std::map<std::string, std::pair<Getter, Setter>>& Slots() {
        static const std::map<std::string, std::pair<Getter, Setter>> slots = {
            {"Glucose", {&IVEMRA::get_Glucose, &IVEMRA::put_Glucose}},
            {"Insulin", {&IVEMRA::get_Insulin, &IVEMRA::put_Insulin}},
            {"SpecificInsulin", {&IVEMRA::get_SpecificInsulin, &IVEMRA::put_SpecificInsulin}},
            {"CPeptide", {&IVEMRA::get_CPeptide, &IVEMRA::put_CPeptide}},
            {"PercentB", {&IVEMRA::get_PercentB, &IVEMRA::put_PercentB}},
            {"PercentS", {&IVEMRA::get_PercentS, &IVEMRA::put_PercentS}},
        };
        return slots;
    }
};

// Through IDispatch: GetIDsOfNames, then Invoke; failures arrive as DISP_E_EXCEPTION.
class LateBoundAccess final : public Access {
public:
    HRESULT Put(IVEMRA* object, const std::string& name, double value) override {
        VARIANT argument;
        VariantInit(&argument);
        argument.vt = VT_R8;
        argument.dblVal = value;
        // A property put passes its value as a named argument with the id DISPID_PROPERTYPUT. The
        // same call without the name is refused with DISP_E_PARAMNOTFOUND, as
        // LateBoundPutConvertsTextAndRefusesNonNumbers shows.
        DISPID putId = DISPID_PROPERTYPUT;
        DISPPARAMS params{&argument, &putId, 1, 1};
        EXCEPINFO exception{};
        const HRESULT hr = object->Invoke(Id(object, name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT,
                                          &params, nullptr, &exception, nullptr);
        return hr;
    }
    Outcome Get(IVEMRA* object, const std::string& name) override {
        VARIANT result;
        VariantInit(&result);
        DISPPARAMS params{nullptr, nullptr, 0, 0};
        EXCEPINFO exception{};
        HRESULT hr = object->Invoke(Id(object, name), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &params,
                                    &result, &exception, nullptr);
        // Starts from the same 12345 marker as DirectAccess, so that RunCase can apply one check
        // to failing gets on both paths.
        Outcome outcome{hr, 12345.0, ""};
        if (hr == DISP_E_EXCEPTION) {
            // DISP_E_EXCEPTION only says that details are in EXCEPINFO; the HRESULT that the
            // property returned is in scode, and its message in bstrDescription.
            outcome.result = exception.scode;
            outcome.message = Narrow(exception.bstrDescription);
            EXPECT_EQ(Narrow(exception.bstrSource), ProgId);
        } else if (SUCCEEDED(hr)) {
            EXPECT_EQ(result.vt, VT_R8);
            outcome.value = result.dblVal;
            // A forward engine failure still returns S_OK, so EXCEPINFO has nothing to say about
            // it; the text can only come from the thread's error record.
            outcome.message = TakeErrorRecord().description;
        }
        // The caller of Invoke owns these strings. SysFreeString ignores null, so the calls also
        // suit a get that filled in no exception.
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
        VariantClear(&result);
        return outcome;
    }

private:
    static DISPID Id(IVEMRA* object, const std::string& name) {
        // Must outlive the call below, because names holds a writable pointer into this buffer
        // rather than a copy.
        OleString wide = Wide(name);
        LPOLESTR names[] = {wide.data()};
        // If the lookup fails, Invoke is still called, but with DISPID_UNKNOWN and not with the id
        // of some property.
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << name;
        return id;
    }
};

// ---- The cases -----------------------------------------------------------------------

struct Step {
    std::string property;
    std::optional<double> putValue;  // a put; otherwise a get with the expectations below
    HRESULT result = S_OK;
    // Compared only when result is a success code; for a failing get RunCase looks for the 12345
    // marker instead.
    double value = 0.0;
    // Compared for every get, successful ones included; an empty text means that no error message
    // may be left behind.
    std::string message;
};

// The S_OK, 0.0 and empty text are fillers: once putValue is set, RunCase expects S_OK and reads
// none of them.
Step Put(const std::string& property, double value) {
    return {property, value, S_OK, 0.0, ""};
}
// Also demands an empty message, so a get that returns the right number but leaves an error text
// fails the step.
Step Gets(const std::string& property, double value) {
    return {property, std::nullopt, S_OK, value, ""};
}
// A get that succeeds with -1.0 and leaves the record "Error" (forward engine failure).
Step GetsNoValueAfterEngineFailure(const std::string& property) {
    return {property, std::nullopt, S_OK, -1.0, "Error"};
}
// The 0.0 is never compared, since a failing get has no value.
Step Fails(const std::string& property, const std::string& message) {
    return {property, std::nullopt, InvalidPropertyValue, 0.0, message};
}

struct Case {
    // Shown in the trace of a failing step and turned into part of the test's name by TestName.
    // Two cases must therefore still differ once punctuation and spaces are gone.
    const char* name;
    std::vector<Step> steps;
};

// Expected values follow from the scripted engine. Forward with glucose 5 and insulin 60 gives %B
// 5 + 60 = 65 and %S 5 * 60 = 300. Putting %S 80 after that keeps %B 65 as the other reverse
// input, so glucose is 65 / 10 = 6.5 and insulin 80. Reverse from 100 and 100 leaves insulin 100,
// specific insulin 101 and C-peptide 1; a following put of glucose 5 gives %B 105, which shows
// that insulin was chosen: the others would give 106 or 6.
const std::vector<Case>& Cases() {
    // Several cases pin down what a failure does to the stored state. With only %S 80 put, the
    // failing get of %B also drops %S, so the next get of %S fails too. After a failed reverse run
    // the concentrations stay without a value, although the engine filled its outputs; the later
    // put of glucose 5 makes this visible, as insulin and C-peptide then report that they have no
    // value. A put of -1.0 is the same as no value, so glucose -1.0 is reported as missing.
    static const std::vector<Case> cases = {
        {"new object",
         {Fails("PercentB", NoHormone), Fails("Glucose", "Glucose has no value"),
          Fails("Insulin", "Insulin has no value"), Fails("SpecificInsulin", "SpecificInsulin has no value"),
          Fails("CPeptide", "CPeptide has no value"), Fails("PercentS", NoHormone)}},
        {"reverse input read back, then missing %B",
         {Put("PercentS", 80), Gets("PercentS", 80), Fails("PercentB", "PercentB has no value"),
          Fails("PercentS", "PercentS has no value")}},
        {"forward with insulin",
         {Put("Glucose", 5), Put("Insulin", 60), Gets("PercentB", 65), Gets("PercentS", 300), Gets("Glucose", 5),
          Gets("Insulin", 60)}},
        {"forward with specific insulin", {Put("Glucose", 5), Put("SpecificInsulin", 50), Gets("PercentS", 250)}},
        {"forward without glucose", {Put("Insulin", 60), Fails("PercentS", NoGlucose)}},
        {"hormone is checked before glucose",
         {Fails("PercentS", NoHormone), Put("Glucose", -1.0), Fails("PercentB", NoHormone), Put("Insulin", 60),
          Fails("PercentB", NoGlucose)}},
        {"NaN glucose counts as absent", {Put("Glucose", NaN), Put("CPeptide", 0.8), Fails("PercentB", NoGlucose)}},
        {"NaN hormone counts as present, the engine rejects it",
         {Put("Glucose", 5), Put("Insulin", NaN), GetsNoValueAfterEngineFailure("PercentB"), Gets("Insulin", NaN)}},
        {"last hormone put wins",
         {Put("Glucose", 5), Put("Insulin", 60), Put("CPeptide", 0.8), Fails("Insulin", "Insulin has no value"),
          Fails("SpecificInsulin", "SpecificInsulin has no value"), Gets("PercentB", 5.8), Gets("CPeptide", 0.8)}},
        {"forward engine failure",
         {Put("Glucose", FakeForwardFailureGlucose), Put("Insulin", 60), GetsNoValueAfterEngineFailure("PercentB"),
          GetsNoValueAfterEngineFailure("PercentS")}},
        {"reverse",
         {Put("PercentB", 100), Put("PercentS", 100), Gets("CPeptide", 1), Gets("Glucose", 10), Gets("Insulin", 100),
          Gets("SpecificInsulin", 101), Gets("PercentB", 100), Gets("PercentS", 100)}},
        {"reverse without %S", {Put("PercentB", 100), Fails("Glucose", "A value must be specified for PercentS")}},
        {"reverse without %B", {Put("PercentS", 100), Fails("Insulin", "A value must be specified for PercentB")}},
        {"NaN %B: absent for the engine, present when read back",
         {Put("PercentB", NaN), Put("PercentS", 100), Fails("Glucose", "A value must be specified for PercentB"),
          Gets("PercentB", NaN)}},
        {"reverse engine failure clears the concentrations",
         {Put("PercentB", FakeReverseFailurePercentB), Put("PercentS", 100), Fails("Glucose", "Error"),
          Fails("CPeptide", "Error"), Gets("PercentB", FakeReverseFailurePercentB), Put("Glucose", 5),
          Fails("Insulin", "Insulin has no value"), Fails("CPeptide", "CPeptide has no value")}},
        {"forward results serve as reverse input",
         {Put("Glucose", 5), Put("Insulin", 60), Gets("PercentB", 65), Put("PercentS", 80), Gets("Glucose", 6.5),
          Gets("Insulin", 80)}},
        {"reverse results serve as forward input, insulin first",
         {Put("PercentB", 100), Put("PercentS", 100), Gets("Glucose", 10), Put("Glucose", 5), Gets("PercentB", 105)}},
        {"infinite inputs are stored and passed on",
         {Put("Glucose", Inf), Put("Insulin", 60), Gets("PercentB", Inf), Gets("Glucose", Inf)}},
    };
    return cases;
}

// Plays the steps in order on one object, since each step depends on the state the earlier ones
// left. The checks are EXPECTs, so a wrong step is reported and the rest still run.
void RunCase(IVEMRA* object, Access& access, const Case& c) {
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        // Adds case, step number and property to each failure message in this pass; steps are
        // counted from 1.
        SCOPED_TRACE(std::string(c.name) + ", step " + std::to_string(i + 1) + ": " + step.property);
        if (step.putValue) {
            EXPECT_EQ(access.Put(object, step.property, *step.putValue), S_OK);
            continue;
        }
        const Outcome outcome = access.Get(object, step.property);
        EXPECT_EQ(outcome.result, step.result);
        EXPECT_EQ(outcome.message, step.message);
        // Branches on the expected result, not the received one. If the two differ, the check
        // above has already failed and this one adds what happened to the value.
        if (SUCCEEDED(step.result))
            EXPECT_TRUE(SameDouble(outcome.value, step.value)) << outcome.value;
        else
            EXPECT_EQ(outcome.value, 12345.0) << "a failing get leaves pVal unwritten";
    }
}

// Each case through each access path: late binding gives the same values and
// errors as the direct slots.
struct AccessPath {
    const char* name;
    // A reference, because Access is abstract and cannot be held by value. Copies of the parameter
    // share the object, which must live as long as the tests; the two globals below do.
    Access& via;
};
// Neither access object has data members, so the tests that share them cannot influence each
// other.
DirectAccess Direct;
LateBoundAccess LateBound;

// The parameter pairs an access path with a case, and Combine makes one test of each pair. A new
// step list in Cases is thus run through both paths without further work.
class ObjectCase : public ServerTest, public ::testing::WithParamInterface<std::tuple<AccessPath, Case>> {};

TEST_P(ObjectCase, FollowsItsSteps) {
    const auto& [path, c] = GetParam();
    IVEMRA* object = NewObject();
    // NewObject reports a failed creation but goes on, so the null pointer has to be stopped here
    // before RunCase uses it.
    ASSERT_NE(object, nullptr);
    RunCase(object, path.via, c);
    object->Release();
}

// "NaN %B: absent for the engine" as NaNBAbsentForTheEngine.
std::string TestName(const std::string& sentence) {
    std::string name;
    bool wordStart = true;
    for (const char ch : sentence) {
        // The cast is needed because isalnum is undefined for negative values other than EOF, and
        // plain char can be signed.
        const bool alphanumeric = std::isalnum(static_cast<unsigned char>(ch));
        if (alphanumeric) name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(ch))) : ch;
        // A character that is left out makes the next letter a capital: "reverse without %S"
        // becomes ReverseWithoutS, and the version with %B stays distinct from it.
        wordStart = !alphanumeric;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Server, ObjectCase,
                         ::testing::Combine(::testing::Values(AccessPath{"Direct", Direct},
                                                              AccessPath{"LateBound", LateBound}),
                                            ::testing::ValuesIn(Cases())),
                         [](const ::testing::TestParamInfo<ObjectCase::ParamType>& info) {
                             // Google Test needs unique names made of letters, digits and
                             // underscores, for example Direct_ForwardWithInsulin.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    TestName(std::get<1>(info.param).name);
                         });

TEST_F(ServerTest, ErrorRecordCarriesTheRegisteredProgIdAndNoInterface) {
    IVEMRA* object = NewObject();
    double value = 0;
    EXPECT_EQ(object->get_Glucose(&value), InvalidPropertyValue);
    const ErrorRecord record = TakeErrorRecord();
    ASSERT_TRUE(record.present);
    EXPECT_EQ(record.source, ProgId);
    EXPECT_EQ(record.description, "Glucose has no value");
    // No interface is named in the record: its GUID stays all zero, and only source and
    // description are filled.
    EXPECT_TRUE(record.guid == GUID_NULL);

    // Without a registered ProgID the record has no source, and the result is the same.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, Wide("CLSID\\" VEMRA_CLASS_CLSID).c_str(), 0, KEY_WRITE, &key),
              ERROR_SUCCESS);
    // Removes the key while the object is alive. The next error has no source, so the ProgID is
    // read from the registry when an error is reported and not once at creation.
    EXPECT_EQ(RegDeleteTreeW(key, Wide("ProgID").c_str()), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(object->get_PercentS(&value), InvalidPropertyValue);
    const ErrorRecord anonymous = TakeErrorRecord();
    ASSERT_TRUE(anonymous.present);
    EXPECT_FALSE(anonymous.source.has_value());
    EXPECT_EQ(anonymous.description, NoHormone);
    object->Release();
}

// ---- Engine calls ------------------------------------------------------------------------

TEST_F(ServerTest, ForwardResultsAreCachedUntilAnInputIsPut) {
    IVEMRA* object = NewObject();
    double b = 0, s = 0;
    object->put_Glucose(5.0);
    object->put_Insulin(60);
    EXPECT_EQ(object->get_PercentB(&b), S_OK);
    // Answered from the results of the previous get: one engine call yields both percentages, so
    // three reads still count as one call.
    EXPECT_EQ(object->get_PercentS(&s), S_OK);
    EXPECT_EQ(object->get_PercentB(&b), S_OK);
    EXPECT_EQ(log_->forwardCalls, 1);
    // The kind for insulin. The log starts with 99, which none of the three hormone kinds uses, so
    // a call that never happened cannot pass.
    EXPECT_EQ(log_->lastKind, -1);
    EXPECT_EQ(log_->lastGlucose, 5.0);
    EXPECT_EQ(log_->lastHormone, 60);

    object->put_Insulin(60);  // the same value still makes the results stale
    EXPECT_EQ(object->get_PercentS(&s), S_OK);
    EXPECT_EQ(log_->forwardCalls, 2);
    object->Release();
}

TEST_F(ServerTest, ForwardCallUsesTheHormoneKindOfTheHormonePresent) {
    // The engine receives one hormone value and a kind that tells which one it is; the numbers are
    // what the log records for each.
    const std::vector<std::pair<const char*, int>> hormones = {
        {"Insulin", -1}, {"SpecificInsulin", 0}, {"CPeptide", 1}};
    DirectAccess access;
    for (const auto& [hormone, kind] : hormones) {
        IVEMRA* object = NewObject();
        access.Put(object, "Glucose", 5.0);
        // The same 0.8 goes in for each hormone, so the kind is the only thing in the log that can
        // tell the calls apart.
        access.Put(object, hormone, 0.8);
        EXPECT_EQ(access.Get(object, "PercentB").result, S_OK);
        EXPECT_EQ(log_->lastKind, kind) << hormone;
        object->Release();
    }
}

TEST_F(ServerTest, FailedForwardCallIsRepeatedOnTheNextRead) {
    IVEMRA* object = NewObject();
    double b = 0, s = 0;
    object->put_Glucose(FakeForwardFailureGlucose);
    object->put_Insulin(60);
    EXPECT_EQ(object->get_PercentB(&b), S_OK);
    EXPECT_EQ(object->get_PercentS(&s), S_OK);
    EXPECT_EQ(b, -1.0);
    EXPECT_EQ(s, -1.0);
    // One call per get: a failed forward run stores -1.0 but does not mark the results as valid,
    // so the get of %S tries again.
    EXPECT_EQ(log_->forwardCalls, 2);
    object->Release();
}

TEST_F(ServerTest, ReverseResultsAreCachedAndInputsNeedNoCalculation) {
    IVEMRA* object = NewObject();
    double value = 0;
    object->put_PercentB(100);
    object->put_PercentS(100);
    // Runs the reverse calculation; the five gets that follow, two of them reading back inputs,
    // add no engine call.
    EXPECT_EQ(object->get_CPeptide(&value), S_OK);
    EXPECT_EQ(object->get_Glucose(&value), S_OK);
    EXPECT_EQ(object->get_Insulin(&value), S_OK);
    EXPECT_EQ(object->get_SpecificInsulin(&value), S_OK);
    EXPECT_EQ(object->get_PercentB(&value), S_OK);
    EXPECT_EQ(object->get_PercentS(&value), S_OK);
    EXPECT_EQ(log_->reverseCalls, 1);
    EXPECT_EQ(log_->forwardCalls, 0);

    // Changing an input discards the stored results. Both gets below then reach the engine and
    // fail, which takes the count from 1 to 1 + 2 = 3.
    object->put_PercentB(FakeReverseFailurePercentB);
    EXPECT_EQ(object->get_Glucose(&value), InvalidPropertyValue);
    EXPECT_EQ(object->get_Glucose(&value), InvalidPropertyValue);
    EXPECT_EQ(log_->reverseCalls, 3) << "a failed reverse calculation is not cached";
    object->Release();
}

// Only the kind of answer is checked, not the number: whatever double is put, each get must return
// S_OK or the invalid-value error. The list includes -1.0, the object's own marker for no value.
TEST_F(ServerTest, EveryPropertyTakesAnyDoubleAndAnswers) {
    const double values[] = {NaN,
                             -NaN,
                             Inf,
                             -Inf,
                             -0.0,
                             0.0,
                             -1.0,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min(),
                             -1e300,
                             1e-300};
    const char* properties[] = {"Glucose", "Insulin", "SpecificInsulin", "CPeptide", "PercentB", "PercentS"};
    DirectAccess access;
    for (const double value : values) {
        for (const char* put : properties) {
            // A new object for each pair of value and property, so nothing from an earlier put can
            // hide or cause a failure.
            IVEMRA* object = NewObject();
            // With glucose and insulin present, a hormone or glucose put leads to a forward run
            // with the odd value, while a put of %B or %S turns to reverse with the other
            // percentage absent.
            access.Put(object, "Glucose", 5.0);
            access.Put(object, "Insulin", 60.0);
            EXPECT_EQ(access.Put(object, put, value), S_OK);
            for (const char* get : properties) {
                const HRESULT hr = access.Get(object, get).result;
                EXPECT_TRUE(hr == S_OK || hr == InvalidPropertyValue) << put << "=" << value << ", get " << get;
            }
            object->Release();
        }
    }
}

TEST_F(ServerTest, NullOutPointerIsRefused) {
    IVEMRA* object = NewObject();
    // The new object has no values at all, so E_POINTER instead of the missing-value error shows
    // that the pointer is checked first.
    EXPECT_EQ(object->get_PercentB(nullptr), E_POINTER);
    EXPECT_EQ(object->get_Glucose(nullptr), E_POINTER);
    object->Release();
}

// ---- Identity, aggregation, error support ------------------------------------------------

TEST_F(ServerTest, QueryInterfaceAnswersTheFourInterfacesWithStableIdentity) {
    IVEMRA* object = NewObject();
    IUnknown* unknown = nullptr;
    IDispatch* dispatch = nullptr;
    ISupportErrorInfo* support = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    ASSERT_EQ(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    ASSERT_EQ(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
    EXPECT_EQ(static_cast<void*>(dispatch), static_cast<void*>(object)) << "IDispatch is the dispatch half of IVEMRA";

    // Asks through the ISupportErrorInfo pointer this time: COM requires that a query for IUnknown
    // gives the same address whichever interface it is made on.
    IUnknown* unknownAgain = nullptr;
    IVEMRA* vemraAgain = nullptr;
    ASSERT_EQ(support->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknownAgain)), S_OK);
    ASSERT_EQ(support->QueryInterface(IID_IVEMRA, reinterpret_cast<void**>(&vemraAgain)), S_OK);
    EXPECT_EQ(unknownAgain, unknown);
    EXPECT_EQ(vemraAgain, object);

    // Starts as a non-null dummy, so the check for null proves that a refused query clears the out
    // pointer.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

    // S_OK here tells clients that an error record may accompany a failure of IVEMRA; for the
    // other interfaces the answer is S_FALSE.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IVEMRA), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IUnknown), S_FALSE);

    // Gives back the five references taken by the successful queries. Only the one from NewObject
    // is left, so the last Release must return 0; any other number means an unbalanced count.
    for (IUnknown* p : {static_cast<IUnknown*>(dispatch), static_cast<IUnknown*>(support), unknown, unknownAgain,
                        static_cast<IUnknown*>(vemraAgain)})
        p->Release();
    EXPECT_EQ(object->Release(), 0u);
}

// A minimal controlling object that aggregates a calculation object.
class Outer final : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        // The aggregate's identity: IUnknown must be answered by the controlling object itself and
        // never be passed to the inner one.
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        // Goes to the inner object's own IUnknown, which does not delegate. The interface it hands
        // out does delegate, so its reference is counted in references_ here.
        return inner_->QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    // Only counts and never deletes, because the test keeps this object on the stack.
    STDMETHODIMP_(ULONG) Release() override { return --references_; }
    // Begins at 1 for the test's own hold; each interface obtained from the inner object adds to
    // it.
    ULONG references_ = 1;
    // Holds the one reference that keeps the inner object alive. There is no destructor to release
    // it, so the test does that itself.
    IUnknown* inner_ = nullptr;
};

TEST_F(ServerTest, AggregatedObjectDelegatesItsIUnknown) {
    Outer outer;
    IVEMRA* refused = nullptr;
    // An aggregated object can be created only with a request for IID_IUnknown, because the outer
    // object needs the IUnknown that does not delegate. Asking for IVEMRA must fail and leave the
    // pointer null.
    EXPECT_EQ(
        CoCreateInstance(CLSID_VEMRA, &outer, CLSCTX_INPROC_SERVER, IID_IVEMRA, reinterpret_cast<void**>(&refused)),
        CLASS_E_NOAGGREGATION);
    EXPECT_EQ(refused, nullptr);

    ASSERT_EQ(CoCreateInstance(CLSID_VEMRA, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&outer.inner_)),
              S_OK);
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    IVEMRA* vemra = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_IVEMRA, reinterpret_cast<void**>(&vemra)), S_OK);
    EXPECT_EQ(outer.references_, 2u) << "the inner object's interfaces count on the outer object";
    IUnknown* identity = nullptr;
    ASSERT_EQ(vemra->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // The query went in through an inner interface and came back with the outer object: seen from
    // outside, the two are one object.
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    identity->Release();

    double value = 0;
    vemra->put_Glucose(5);
    vemra->put_Insulin(60);
    EXPECT_EQ(vemra->get_PercentB(&value), S_OK);
    EXPECT_EQ(value, 65);
    // Lowers the outer count from 2 to 1 and leaves the inner object alone, whose lifetime hangs
    // on inner_.
    vemra->Release();
    EXPECT_EQ(outer.references_, 1u);
    // The last reference to the inner object; its count of 0 and the S_OK below show that it is
    // gone and no longer holds the library.
    EXPECT_EQ(outer.inner_->Release(), 0u);
    EXPECT_EQ(CanUnloadNow(), S_OK);
}

// ---- Server module -------------------------------------------------------------------------

TEST_F(ServerTest, LibraryCanUnloadOnlyWhileNothingHoldsIt) {
    EXPECT_EQ(CanUnloadNow(), S_OK);
    IVEMRA* object = NewObject();
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    object->Release();
    EXPECT_EQ(CanUnloadNow(), S_OK);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_VEMRA, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(CanUnloadNow(), S_FALSE) << "a held class factory keeps the library";
    // Lock and unlock must balance: one unlock too few would keep the library held after the
    // factory is released.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory->Release();
    EXPECT_EQ(CanUnloadNow(), S_OK);
}

TEST_F(ServerTest, LockServerKeepsTheLibraryUntilUnlocked) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_VEMRA, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    // From here on the lock alone holds the library, with no object or factory reference left.
    factory->Release();
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    CoFreeUnusedLibraries();  // must not unload a locked library
    IClassFactory* again = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_VEMRA, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&again)),
              S_OK);
    // Undoes the lock through a factory pointer obtained later: locks are counted for the library,
    // not for the pointer on which they were made.
    EXPECT_EQ(again->LockServer(FALSE), S_OK);
    again->Release();
    EXPECT_EQ(CanUnloadNow(), S_OK);
}

TEST_F(ServerTest, ClassRequestsShareOneFactoryAndRefuseOtherClasses) {
    // Calls the export itself, so that the answers are the library's own and not shaped by the COM
    // runtime.
    const auto getClassObject = Export<LPFNGETCLASSOBJECT>("DllGetClassObject");
    IClassFactory* first = nullptr;
    IClassFactory* second = nullptr;
    ASSERT_EQ(getClassObject(CLSID_VEMRA, IID_IClassFactory, reinterpret_cast<void**>(&first)), S_OK);
    ASSERT_EQ(getClassObject(CLSID_VEMRA, IID_IClassFactory, reinterpret_cast<void**>(&second)), S_OK);
    EXPECT_EQ(first, second);
    first->Release();
    second->Release();

    // Set to a dummy again before each refused request, to show that the library writes null when
    // it fails.
    void* object = reinterpret_cast<void*>(1);
    // An interface id in the place of the class id: any GUID other than CLSID_VEMRA serves as an
    // unknown class.
    EXPECT_EQ(getClassObject(IID_IVEMRA, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(getClassObject(CLSID_VEMRA, IID_IClassFactory, nullptr), E_POINTER);
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(CLSID_VEMRA, IID_IDispatch, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // Neither the released factory references nor the refused requests may leave a count behind.
    EXPECT_EQ(CanUnloadNow(), S_OK);
}

TEST_F(ServerTest, FailedCreationGivesBackItsLock) {
    void* object = reinterpret_cast<void*>(1);
    // The class exists but its objects do not offer IClassFactory, so creation fails at the
    // interface request. Whatever the attempt counted must be undone, or the library could never
    // be unloaded.
    EXPECT_EQ(CoCreateInstance(CLSID_VEMRA, nullptr, CLSCTX_INPROC_SERVER, IID_IClassFactory, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CanUnloadNow(), S_OK);
}

// ---- Dispatch from the type library ------------------------------------------------------------

TEST_F(ServerTest, DispatchIsDescribedByTheRegisteredTypeLibrary) {
    IVEMRA* object = NewObject();
    UINT count = 0;
    EXPECT_EQ(object->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ITypeInfo* info = nullptr;
    ASSERT_EQ(object->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info), S_OK);
    const std::vector<std::tuple<DISPID, std::string, std::string>> members = {
        {1, "Glucose", "property Glucose"},
        {2, "Insulin", "property Insulin"},
        {3, "SpecificInsulin", "property SpecificInsulin"},
        {4, "CPeptide", "property CPeptide"},
        {5, "PercentB", "property PercentB"},
        {6, "PercentS", "property PercentS"}};
    for (const auto& [id, name, help] : members) {
        BSTR memberName = nullptr;
        BSTR doc = nullptr;
        // Name and help text are read from the type information under the DISPID, so a changed id,
        // name or help string in the interface description shows up here.
        EXPECT_EQ(info->GetDocumentation(id, &memberName, &doc, nullptr, nullptr), S_OK);
        EXPECT_EQ(Narrow(memberName), name);
        EXPECT_EQ(Narrow(doc), help);
        SysFreeString(memberName);
        SysFreeString(doc);
        OleString lower = Wide(name);
        // Lowers ASCII letters only, which is enough for these names and independent of the
        // locale.
        for (auto& c : lower) c = static_cast<OLECHAR>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        LPOLESTR names[] = {lower.data()};
        DISPID found = 0;
        EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &found), S_OK);
        EXPECT_EQ(found, id) << "names are matched without regard to case";
    }
    info->Release();

    // A name that is no member, and below it a DISPID that is none: lookup and call must each
    // report their own error.
    OleString unknown = Wide("Weight");
    LPOLESTR names[] = {unknown.data()};
    DISPID found = 0;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &found), DISP_E_UNKNOWNNAME);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(object->Invoke(99, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    // GetTypeInfoCount answered 1, so index 0 is the only one there is and 1 is already out of
    // range.
    EXPECT_EQ(object->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
    object->Release();
}

// ---- Type information that does not describe the object -------------------------

constexpr char GenuineTypeLib[] =
    "VEMRA-TYPELIB 1\n"
    "library VEMRACORELib " VEMRACORELIB_LIBID
    " 2.1 0 win32 \"VEMRACore 2.1 Type Library\"\n"
    "coclass VEMRA " VEMRA_CLASS_CLSID
    " \"VEMRA Class\" IVEMRA\n"
    "interface IVEMRA " IVEMRA_IID
    " dual IDispatch \"IVEMRA Interface\"\n"
    "propget Glucose 1 7 double pVal \"\"\npropput Glucose 1 8 double pVal \"\"\n"
    "propget Insulin 2 9 double pVal \"\"\npropput Insulin 2 10 double pVal \"\"\n"
    "propget SpecificInsulin 3 11 double pVal \"\"\npropput SpecificInsulin 3 12 double pVal \"\"\n"
    "propget CPeptide 4 13 double pVal \"\"\npropput CPeptide 4 14 double pVal \"\"\n"
    "propget PercentB 5 15 double pVal \"\"\npropput PercentB 5 16 double pVal \"\"\n"
    "propget PercentS 6 17 double pVal \"\"\npropput PercentS 6 18 double pVal \"\"\n";

// One edit of the genuine text. The slot numbers follow from the DISPID: the get is at 7 + 2 * (id
// - 1) and the put right after it, so %B with id 5 has 15 and 16. The highest slot is 18, the put
// of %S.
struct TamperedTypeLib {
    const char* name;
    const char* genuine;   // a part of the genuine text
    const char* tampered;  // what stands in its place
};

class MismatchedTypeLib : public ServerTest, public ::testing::WithParamInterface<TamperedTypeLib> {};

// Late-bound calls never go through a slot the object does not have or that
// holds another function: the type library is refused instead.
TEST_P(MismatchedTypeLib, IsRefusedAndNoCallGoesThroughIt) {
    std::string text = GenuineTypeLib;
    const auto at = text.find(GetParam().genuine);
    // Without this stop, an entry that no longer matches the genuine text would leave no edit to
    // make.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen(GetParam().genuine), GetParam().tampered);
    const std::string file = (registry_.Folder() / "tampered.tlb").string();
    // The temporary stream is destroyed at the end of this statement, which writes and closes the
    // file before the server can open it.
    std::ofstream(file, std::ios::binary) << text;
    HKEY key = nullptr;
    // Points the registered library at the tampered file. This has to come before the first
    // dispatch call, because the type information is then kept for as long as the library is
    // loaded.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, Wide("TypeLib\\" VEMRACORELIB_LIBID "\\2.1\\0\\win32").c_str(), 0,
                              nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const OleString path = Wide(file);
    // The size is in bytes and includes the terminating null that REG_SZ data carries.
    ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                             static_cast<DWORD>((path.size() + 1) * sizeof(OLECHAR))),
              ERROR_SUCCESS);
    RegCloseKey(key);

    IVEMRA* object = NewObject();
    ASSERT_NE(object, nullptr);
    // Direct slots do not need the type library, so this put works and gives the object some
    // state.
    ASSERT_EQ(object->put_Glucose(5.0), S_OK);
    OleString name = Wide("PercentB");
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), TYPE_E_INVDATAREAD);
    VARIANT result;
    VariantInit(&result);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Uses the literal DISPID of PercentB, because the lookup above was refused. A caller that
    // remembers ids from earlier must be turned away as well.
    EXPECT_EQ(object->Invoke(5, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
              TYPE_E_INVDATAREAD);
    // Still empty: the call was refused before any property could write a result.
    EXPECT_EQ(result.vt, VT_EMPTY);
    object->Release();
}

// The first edits move a slot outside the interface. Others stay inside it but reach the wrong
// function: slot 16 for the get of %B is its put, which expects a double where a get passes a
// pointer. With %S missing or a seventh property added, the entries for %B are correct, and the
// library is refused all the same, so the whole description has to match.
INSTANTIATE_TEST_SUITE_P(
    Server, MismatchedTypeLib,
    ::testing::Values(
        TamperedTypeLib{"SlotFarOutside", "PercentB 5 15", "PercentB 5 100000"},
        TamperedTypeLib{"SlotJustOutside", "PercentB 5 15", "PercentB 5 21"},
        TamperedTypeLib{"LargestSlot", "PercentB 5 15", "PercentB 5 2147483647"},
        TamperedTypeLib{"NegativeSlot", "PercentB 5 15", "PercentB 5 -1"},
        TamperedTypeLib{"GetThroughThePutSlot", "propget PercentB 5 15", "propget PercentB 5 16"},
        TamperedTypeLib{"GetAndPutSwapped", "propget PercentB 5 15 double pVal \"\"\npropput PercentB 5 16",
                        "propput PercentB 5 15 double pVal \"\"\npropget PercentB 5 16"},
        TamperedTypeLib{"PropertiesSwapped", "PercentB 5 15 double pVal \"\"\npropput PercentB 5 16",
                        "PercentS 6 15 double pVal \"\"\npropput PercentS 6 16"},
        TamperedTypeLib{"PropertyMissing",
                        "propget PercentS 6 17 double pVal \"\"\npropput PercentS 6 18 double pVal \"\"\n", ""},
        TamperedTypeLib{"ExtraMember", "propput PercentS 6 18 double pVal \"\"\n",
                        "propput PercentS 6 18 double pVal \"\"\npropget Weight 7 19 double pVal \"\"\n"}),
    vemra::test::CaseName());

TEST_F(ServerTest, LateBoundPutConvertsTextAndRefusesNonNumbers) {
    IVEMRA* object = NewObject();
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    // Text with spaces on both sides; the conversion to double accepts it and stores 5.5.
    text.bstrVal = SysAllocString(Wide(" 5.5 ").c_str());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{&text, &putId, 1, 1};
    EXPECT_EQ(object->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr), S_OK);
    double glucose = 0;
    EXPECT_EQ(object->get_Glucose(&glucose), S_OK);
    EXPECT_EQ(glucose, 5.5);
    // Frees the first string before the variant is filled again. params points at this same
    // variant, so the next Invoke sees the new content without further setup.
    VariantClear(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(Wide("five").c_str());
    // Preset to 99 so that the 0 expected below must have been written by Invoke; it is the index
    // of the one argument.
    UINT argumentError = 99;
    EXPECT_EQ(object->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, &argumentError),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argumentError, 0u);
    VariantClear(&text);
    // One argument but none of them named: a valid number alone is not enough for a property put.
    DISPPARAMS unnamed{&text, nullptr, 1, 0};
    text.vt = VT_R8;
    text.dblVal = 1;
    EXPECT_EQ(object->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr),
              DISP_E_PARAMNOTFOUND);
    object->Release();
}

// Run last in its own process state: the type information is cached per load.
TEST_F(ServerTest, WithoutTheTypeLibraryOnlyDispatchFails) {
    const GUID libId = LIBID_VEMRACORELib;
    // Takes back only the type library's registration that SetUp made; the class entries stay, so
    // the object can still be created.
    ASSERT_EQ(UnRegisterTypeLib(libId, 2, 1, 0, SYS_WIN32), S_OK);
    IVEMRA* object = NewObject();
    OleString name = Wide("Glucose");
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), TYPE_E_LIBNOTREGISTERED);
    ITypeInfo* info = nullptr;
    EXPECT_EQ(object->GetTypeInfo(0, 0, &info), TYPE_E_LIBNOTREGISTERED);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(object->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr),
              TYPE_E_LIBNOTREGISTERED);
    double value = 0;
    // The direct slots go on working, since they are plain calls through the interface and never
    // consult the type information.
    EXPECT_EQ(object->put_Glucose(5), S_OK);
    EXPECT_EQ(object->get_Glucose(&value), S_OK);
    EXPECT_EQ(value, 5);
    object->Release();
}

}  // namespace
}  // namespace vemra::test
