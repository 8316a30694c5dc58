// The COM runtime: finding and loading servers, and its clear failures.
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>

#include "ComTestSupport.h"

namespace vemra::test {
namespace {

// {6B29FC40-CA47-1067-B31D-00DD010662DA}: a class of these tests only.
constexpr CLSID TestClass = {0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};
// The braced text spells the same GUID as TestClass, so what is registered below this key is what
// a creation of TestClass looks up.
constexpr const char* TestClassKey = "CLSID\\{6B29FC40-CA47-1067-B31D-00DD010662DA}";

// Writes the key's unnamed value, which names the server file. A second call opens the existing
// key and replaces the path, so one test can go through several servers. A failed ASSERT leaves
// only this function, not the calling test.
void RegisterServerPath(const std::string& path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, Wide(std::string(TestClassKey) + "\\InprocServer32").c_str(), 0,
                              nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const OleString value = Wide(path);
    // The size is in bytes and counts the terminating null: a path of 10 characters gives (10 + 1)
    // * 2 = 22.
    ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(OLECHAR))),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// For creations that must fail. The pointer starts out non-null, so finding null afterwards proves
// that CoCreateInstance cleared it and did not merely leave it alone.
HRESULT CreateTestObject() {
    void* object = reinterpret_cast<void*>(1);
    const HRESULT hr = CoCreateInstance(TestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object);
    EXPECT_EQ(object, nullptr);
    return hr;
}

class RuntimeTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test. As a member, this outlives the locals of the
    // test body, so a ScopedCom there ends first.
    TemporaryRegistry registry_;
};

TEST_F(RuntimeTest, CreationNeedsAnInitialisedThread) {
    // This call has to come before ScopedCom. The same request then gets past the thread check and
    // fails only because nothing has registered the class.
    EXPECT_EQ(CreateTestObject(), CO_E_NOTINITIALIZED);
    ScopedCom com;
    EXPECT_EQ(CreateTestObject(), REGDB_E_CLASSNOTREG);
}

TEST_F(RuntimeTest, ServerProblemsHaveTheirOwnResults) {
    ScopedCom com;
    const std::string missing = (registry_.Folder() / "missing.so").string();
    RegisterServerPath(missing);
    EXPECT_EQ(CreateTestObject(), CO_E_DLLNOTFOUND);

    const std::string notALibrary = (registry_.Folder() / "text.so").string();
    // The unnamed stream is destroyed at the end of the statement, so the text is written and the
    // file closed before the runtime tries to load it.
    std::ofstream(notALibrary) << "not a library\n";
    RegisterServerPath(notALibrary);
    EXPECT_EQ(CreateTestObject(), CO_E_ERRORINDLL);

    RegisterServerPath(COM_LIBRARY_PATH);  // loads, but has no DllGetClassObject
    EXPECT_EQ(CreateTestObject(), CO_E_ERRORINDLL);

    // Opening the stream truncates the registry file, which wipes out the registration made above,
    // so this step comes after the server cases.
    std::ofstream(registry_.File()) << "garbage\n";
    EXPECT_EQ(CreateTestObject(), HRESULT_FROM_WIN32(ERROR_REGISTRY_CORRUPT));
    char text[256];
    // The result is the number of characters written, 0 on failure. The ASSERT stops the test
    // before it would compare an unfilled buffer.
    ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, DWORD(HRESULT_FROM_WIN32(ERROR_REGISTRY_CORRUPT)), 0,
                             text, sizeof text, nullptr),
              0u);
    EXPECT_STREQ(text, "The registry file is damaged.");
}

TEST_F(RuntimeTest, ProgIdsAndClassStrings) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(Wide("No.Such.Class").c_str(), &clsid), CO_E_CLASSSTRING);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, Wide("Test.Class\\CLSID").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // Lower-case digits here, and "test.class" for the key "Test.Class" below, show that neither
    // the GUID text nor the ProgID look-up depends on case.
    const OleString value = Wide("{6b29fc40-ca47-1067-b31d-00dd010662da}");
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(OLECHAR)));
    RegCloseKey(key);
    EXPECT_EQ(CLSIDFromProgID(Wide("test.class").c_str(), &clsid), S_OK);
    EXPECT_TRUE(clsid == TestClass);
    // CLSIDFromString takes a ProgID as well as a braced GUID, and finds it through the same
    // registry key.
    EXPECT_EQ(CLSIDFromString(Wide("Test.Class").c_str(), &clsid), S_OK);
    EXPECT_TRUE(clsid == TestClass);

    // StringFromCLSID allocates the text and the caller owns it, so it is freed with
    // CoTaskMemFree, after the round trip back to a CLSID has read it.
    LPOLESTR text = nullptr;
    ASSERT_EQ(StringFromCLSID(TestClass, &text), S_OK);
    EXPECT_EQ(Narrow(text), "{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    EXPECT_EQ(CLSIDFromString(text, &clsid), S_OK);
    EXPECT_TRUE(clsid == TestClass);
    CoTaskMemFree(text);
    // A well-formed text has 38 characters. The malformed GUIDs are one digit short (37), of the
    // right length but with X in place of the closing brace, of the right length with the non-hex
    // digit G, and without braces (36).
    for (const char* bad : {"", "{6B29FC40-CA47-1067-B31D-00DD010662D}", "{6B29FC40-CA47-1067-B31D-00DD010662DAX",
                            "{6B29FC40-CA47-1067-B31D-00DD010662DG}", "6B29FC40-CA47-1067-B31D-00DD010662DA"})
        EXPECT_EQ(CLSIDFromString(Wide(bad).c_str(), &clsid), CO_E_CLASSSTRING) << bad;
    // The key made above leads from the name to the class only. Nothing was written under the
    // class itself, so the reverse look-up finds nothing.
    EXPECT_EQ(ProgIDFromCLSID(TestClass, &text), REGDB_E_CLASSNOTREG);
}

TEST(Automation, BstrIsLengthPrefixedUtf16) {
    // One unit each for the first two characters and a surrogate pair for the third make 4 UTF-16
    // units, hence a length of 4 and a byte length of 8.
    const OleString text = u"a\u00e9\U0001F600";
    BSTR bstr = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    ASSERT_NE(bstr, nullptr);
    EXPECT_EQ(SysStringLen(bstr), 4u);
    EXPECT_EQ(SysStringByteLen(bstr), 8u);
    std::uint32_t prefix = 0;
    // The byte count sits in the four bytes before the address a BSTR points to. It leaves out the
    // terminating null, which is checked next at index 4.
    std::memcpy(&prefix, reinterpret_cast<const char*>(bstr) - 4, 4);
    EXPECT_EQ(prefix, 8u);
    EXPECT_EQ(bstr[4], 0);
    SysFreeString(bstr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
}

TEST(Automation, TextConvertsToDoubleOrFailsClearly) {
    struct Conversion {
        const char* text;
        HRESULT result;
        double value;
    };
    // Surrounding blanks, a plus sign, an exponent and infinity are accepted, while trailing
    // letters are a type mismatch. 1e999 is well-formed but beyond the largest double, about
    // 1.8e308, so it must report overflow rather than give infinity.
    const Conversion conversions[] = {{"5", S_OK, 5.0},
                                      {" 102.8 ", S_OK, 102.8},
                                      {"+1e3", S_OK, 1000.0},
                                      {"-inf", S_OK, -INFINITY},
                                      {"five", DISP_E_TYPEMISMATCH, 0},
                                      {"", DISP_E_TYPEMISMATCH, 0},
                                      {"5x", DISP_E_TYPEMISMATCH, 0},
                                      {"1e999", DISP_E_OVERFLOW, 0}};
    for (const auto& c : conversions) {
        VARIANT source, target;
        VariantInit(&source);
        VariantInit(&target);
        source.vt = VT_BSTR;
        // The variant owns this string from here on, and VariantClear frees it at the end of the
        // round.
        source.bstrVal = SysAllocString(Wide(c.text).c_str());
        EXPECT_EQ(VariantChangeType(&target, &source, 0, VT_R8), c.result) << c.text;
        if (c.result == S_OK) {
            // Exact comparison is intended: the parsed text must give the same double as the
            // compiler's literal.
            EXPECT_EQ(target.dblVal, c.value) << c.text;
        }
        VariantClear(&source);
        VariantClear(&target);
    }
    VARIANT nan;
    VariantInit(&nan);
    nan.vt = VT_BSTR;
    nan.bstrVal = SysAllocString(Wide("nan").c_str());
    // Source and target are one variant, so the string has to be read before the number takes its
    // place. The result is tested with isnan because NaN equals nothing, itself included.
    EXPECT_EQ(VariantChangeType(&nan, &nan, 0, VT_R8), S_OK) << "in place";
    EXPECT_EQ(nan.vt, VT_R8);
    EXPECT_TRUE(std::isnan(nan.dblVal));
}

TEST(Automation, ErrorRecordBelongsToItsThreadAndIsTakenOnce) {
    ICreateErrorInfo* creator = nullptr;
    ASSERT_EQ(CreateErrorInfo(&creator), S_OK);
    creator->SetDescription(Wide("described").data());
    IErrorInfo* record = nullptr;
    ASSERT_EQ(creator->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&record)), S_OK);
    creator->Release();
    // SetErrorInfo keeps its own reference, so the record survives the release of both pointers
    // held here.
    SetErrorInfo(0, record);
    record->Release();

    bool otherThreadSawOne = true;
    // Joining at once makes the captured flag safe to read below. It starts as true, so the check
    // passes only if the other thread ran and found no record.
    std::thread([&] {
        IErrorInfo* none = nullptr;
        otherThreadSawOne = GetErrorInfo(0, &none) == S_OK;
    }).join();
    EXPECT_FALSE(otherThreadSawOne);

    // Taking the record also clears it, which is why the second call finds none. No source was
    // ever set, so that field stays without a value.
    const ErrorRecord taken = TakeErrorRecord();
    EXPECT_TRUE(taken.present);
    EXPECT_EQ(taken.description, "described");
    EXPECT_FALSE(taken.source.has_value());
    EXPECT_FALSE(TakeErrorRecord().present);
}

TEST(TypeLibraries, MissingOrDamagedFilesAreRefused) {
    TemporaryRegistry registry;
    ITypeLib* library = reinterpret_cast<ITypeLib*>(1);
    EXPECT_EQ(LoadTypeLib(Wide((registry.Folder() / "none.tlb").string()).c_str(), &library), TYPE_E_CANTLOADLIBRARY);
    EXPECT_EQ(library, nullptr);
    // A wrong first line means the format is not recognised. Once the header line is right, a
    // fault further down counts as invalid data, such as a malformed GUID, a property before any
    // interface, or a quote left open.
    const std::pair<const char*, HRESULT> files[] = {
        {"not a type library\n", TYPE_E_UNSUPFORMAT},
        {"VEMRA-TYPELIB 1\nlibrary X {bad} 1.0 0 win32 \"x\"\n", TYPE_E_INVDATAREAD},
        {"VEMRA-TYPELIB 1\nlibrary X {0D071355-A55A-422E-B1E8-3C5069F12E41} 1.0 0 win32 \"x\"\n"
         "propget Orphan 1 7 double pVal \"\"\n",
         TYPE_E_INVDATAREAD},
        {"VEMRA-TYPELIB 1\nlibrary X {0D071355-A55A-422E-B1E8-3C5069F12E41} 1.0 0 win32 \"unterminated\n",
         TYPE_E_INVDATAREAD},
        {"\"\" starts with an empty word\n", TYPE_E_UNSUPFORMAT},
        {"VEMRA-TYPELIB 1\n\"\"\n", TYPE_E_INVDATAREAD},
    };
    const std::string path = (registry.Folder() / "damaged.tlb").string();
    for (const auto& [text, result] : files) {
        // Truncating keeps the tail of a longer earlier text out of this case, and the stream
        // closes before the file is loaded.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        EXPECT_EQ(LoadTypeLib(Wide(path).c_str(), &library), result) << text;
    }
    // Members must sit in their own slots, in order after IDispatch's.
    const std::string interfaceText =
        "VEMRA-TYPELIB 1\nlibrary X {0D071355-A55A-422E-B1E8-3C5069F12E41} 1.0 0 win32 \"\"\n"
        "interface I {9E533CFE-A962-45F7-AABF-CF2378EC8958} dual IDispatch \"\"\n"
        "propget A 1 7 double pVal \"\"\n";
    // Slots 0 to 6 belong to IUnknown (three) and IDispatch (four), and the getter above takes 7.
    // The next member must therefore use 8: 100000 and 2147483647 leave a gap, 7 is taken and 6 is
    // IDispatch's. The last row has the right slot but repeats the getter of A.
    const std::pair<const char*, HRESULT> members[] = {
        {"propput A 1 8 double pVal \"\"\n", S_OK},
        {"propput A 1 100000 double pVal \"\"\n", TYPE_E_INVDATAREAD},
        {"propput A 1 2147483647 double pVal \"\"\n", TYPE_E_INVDATAREAD},
        {"propput A 1 7 double pVal \"\"\n", TYPE_E_INVDATAREAD},
        {"propput A 1 6 double pVal \"\"\n", TYPE_E_INVDATAREAD},
        {"propget A 1 8 double pVal \"\"\n", TYPE_E_INVDATAREAD},
    };
    for (const auto& [member, result] : members) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << interfaceText << member;
        EXPECT_EQ(LoadTypeLib(Wide(path).c_str(), &library), result) << member;
        // The accepted row hands back a reference that must be released. Resetting the pointer
        // keeps a later round from releasing it again.
        if (library) library->Release();
        library = nullptr;
    }
    const GUID libId = {0x0D071355, 0xA55A, 0x422E, {0xB1, 0xE8, 0x3C, 0x50, 0x69, 0xF1, 0x2E, 0x41}};
    // Loading by path registered nothing, so the library's id is unknown here. Loading and
    // unregistering report that same absence with different results.
    EXPECT_EQ(LoadRegTypeLib(libId, 2, 1, 0, &library), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(UnRegisterTypeLib(libId, 2, 1, 0, SYS_WIN32), TYPE_E_REGISTRYACCESS);
}

}  // namespace
}  // namespace vemra::test
