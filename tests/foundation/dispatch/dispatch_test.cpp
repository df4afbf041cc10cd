/*
 * Exercises calls by name on IDispatch objects, calls to callback objects and conversions between
 * VARIANTs and text, numbers or string lists. The tests for calls and callbacks run against
 * FakeDispatch: a test names its members, stores an answer, calls a helper, then compares the
 * HRESULT, the output and the recorded Invoke calls. Arguments are recorded as they lie in the
 * platform's array, so the expectations also pin down whether a helper reversed its parameters.
 * The conversion tests need no object, and the last test drives a real COM object to confirm the
 * argument order outside the fake.
 */
#include <gtest/gtest.h>

#include <climits>

#include "foundation/QovDispatch.h"
#include "tests/foundation/dispatch/fake_dispatch.h"

namespace {

using qtest::FakeDispatch;

// Fills the fields by hand to get a VT_BSTR without a string. COM treats that as equal to an empty
// string, but the property reader is expected to refuse it while the text conversion gives "".
CQovVariant NullBstr() {
    CQovVariant v;
    v.Get()->vt = VT_BSTR;
    v.Get()->bstrVal = nullptr;
    return v;
}

// DATE is a plain double in C++, so CQovVariant(d) would choose the constructor for numbers and
// lose the date type. The tag must therefore be set by hand.
CQovVariant Date(DATE d) {
    CQovVariant v;
    v.Get()->vt = VT_DATE;
    v.Get()->date = d;
    return v;
}

CQovVariant Bool(bool b) { return CQovVariant(b); }

// Any other type becomes "?", so a test expecting "1" fails when a number 1 arrives instead of the
// text.
std::wstring TextOf(const CQovVariant& v) { return v.Type() == VT_BSTR ? QovVariantToString(*v.Get()) : L"?"; }

// The fake rejects the name in GetIDsOfNames, and each helper must hand that code on unchanged.
// Calls() records only Invoke, so an empty list proves that no helper went on with the failed
// DISPID.
TEST(DispatchCalls, UnknownNameReturnsLookupFailureWithoutCalling) {
    FakeDispatch obj({L"Name"});
    CQovVariant out;
    EXPECT_EQ(QovDispGetProperty(&obj, L"Missing", out.Get()), DISP_E_UNKNOWNNAME);
    // The temporary CQovVariant lives until the end of the full expression, so the VARIANT it
    // lends stays valid during the call.
    EXPECT_EQ(QovDispPutProperty(&obj, L"Missing", *CQovVariant(1).Get()), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(QovDispInvoke0(&obj, L"Missing", out.Get()), DISP_E_UNKNOWNNAME);
    std::wstring text;
    EXPECT_EQ(QovDispGetPropertyString(&obj, L"Missing", text), DISP_E_UNKNOWNNAME);
    EXPECT_TRUE(obj.Calls().empty());
}

TEST(DispatchCalls, PutTriesPutRefFirstForObjectsArraysAndReferences) {
    FakeDispatch target;
    LONG number = 5;
    // Holds only the address of number, which must stay in scope as long as any copy of this
    // variant is used.
    CQovVariant byRef;
    byRef.Get()->vt = VT_I4 | VT_BYREF;
    byRef.Get()->plVal = &number;
    CQovVariant array;
    ASSERT_TRUE(QovStringArrayToVariant({L"a"}, array.Get()));

    // flags lists the expected Invoke attempts in order. Plain values go straight to PROPERTYPUT;
    // objects, arrays and references start with PROPERTYPUTREF and fall back to PROPERTYPUT when
    // it is refused.
    struct Case {
        const char* what;
        CQovVariant value;
        bool refuseRef;
        std::vector<WORD> flags;
    } cases[] = {
        {"int", CQovVariant(3), false, {DISPATCH_PROPERTYPUT}},
        {"text", CQovVariant(L"x"), false, {DISPATCH_PROPERTYPUT}},
        {"object", CQovVariant(static_cast<IDispatch*>(&target)), false, {DISPATCH_PROPERTYPUTREF}},
        {"object, ref refused", CQovVariant(static_cast<IDispatch*>(&target)), true,
         {DISPATCH_PROPERTYPUTREF, DISPATCH_PROPERTYPUT}},
        {"unknown", CQovVariant(static_cast<IUnknown*>(&target)), false, {DISPATCH_PROPERTYPUTREF}},
        {"array", array, false, {DISPATCH_PROPERTYPUTREF}},
        {"byref", byRef, true, {DISPATCH_PROPERTYPUTREF, DISPATCH_PROPERTYPUT}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDispatch obj({L"P"});
        // The fake records a call before refusing it with DISP_E_MEMBERNOTFOUND. A refused row
        // therefore shows two calls, although the helper as a whole returns S_OK.
        obj.refusePutRef = c.refuseRef;
        EXPECT_EQ(QovDispPutProperty(&obj, L"P", *c.value.Get()), S_OK);
        // Has to stop the test on a mismatch, because the loop below indexes Calls() by the
        // expected count.
        ASSERT_EQ(obj.Calls().size(), c.flags.size());
        for (size_t i = 0; i < c.flags.size(); ++i) {
            const FakeDispatch::Call& call = obj.Calls()[i];
            EXPECT_EQ(call.id, obj.Id(L"P"));
            EXPECT_EQ(call.flags, c.flags[i]);
            ASSERT_EQ(call.args.size(), 1u);
            EXPECT_EQ(call.args[0].Type(), c.value.Type());
            // Automation requires the value of a put to be named DISPID_PROPERTYPUT, and the same
            // name is used for PROPERTYPUTREF.
            EXPECT_EQ(call.named, std::vector<DISPID>{DISPID_PROPERTYPUT});
        }
    }
}

// Every value goes through all three readers, and the columns give the code each must return.
// Nothing is converted: true does not become text and the double 45000.5 does not become a date. A
// date of 0.0 and a null object have the right type but still count as no value.
TEST(DispatchCalls, TypedPropertyReadsRefuseOtherTypes) {
    FakeDispatch child;
    FakeDispatch obj({L"P"});
    struct Case {
        const char* what;
        CQovVariant value;
        HRESULT text, date, object;
    } cases[] = {
        {"string", CQovVariant(L"abc"), S_OK, E_FAIL, E_FAIL},
        {"null string", NullBstr(), E_FAIL, E_FAIL, E_FAIL},
        {"bool", Bool(true), E_FAIL, E_FAIL, E_FAIL},
        {"date", Date(45000.5), E_FAIL, S_OK, E_FAIL},
        {"date zero", Date(0.0), E_FAIL, E_FAIL, E_FAIL},
        {"double", CQovVariant(45000.5), E_FAIL, E_FAIL, E_FAIL},
        {"object", CQovVariant(static_cast<IDispatch*>(&child)), E_FAIL, E_FAIL, S_OK},
        {"null object", CQovVariant(static_cast<IDispatch*>(nullptr)), E_FAIL, E_FAIL, E_FAIL},
    };
    // Taken by reference, since copying the row would copy its VARIANT and turn the null string
    // into an empty one.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        obj.Set(L"P", c.value);
        std::wstring text = L"kept";
        EXPECT_EQ(QovDispGetPropertyString(&obj, L"P", text), c.text);
        // A refused read must leave the caller's text alone, so a null string gives "kept" and not
        // "".
        EXPECT_EQ(text, c.text == S_OK ? L"abc" : L"kept");
        CQovDateTime date;
        EXPECT_EQ(QovDispGetPropertyDate(&obj, L"P", date), c.date);
        // One row alone reads as a date. 45000.5 means 45000 days and a half and is exact in
        // binary, so the doubles can be compared for equality.
        if (c.date == S_OK) {
            EXPECT_EQ(date.m_dt, 45000.5);
        }
        IDispatch* got = nullptr;
        // Read right before the call, so that references already held by stored values stay out of
        // the difference.
        const ULONG refs = child.Refs();
        EXPECT_EQ(QovDispGetPropertyDispatch(&obj, L"P", &got), c.object);
        if (c.object == S_OK) {
            EXPECT_EQ(got, static_cast<IDispatch*>(&child));
            EXPECT_EQ(child.Refs(), refs + 1);  // one reference for the caller, the local one released
            got->Release();
        } else {
            EXPECT_EQ(got, nullptr);
        }
    }
}

// Raw bits would give wrong numbers: the low 32 bits of the double 3.0 are all zero, so reading
// them as an int would yield 0. A true bool becomes -1 because VARIANT_TRUE is -1. Text without a
// number fails and leaves the output at -99.
TEST(DispatchCalls, IntReadConvertsByTypeNotByRawBits) {
    FakeDispatch obj({L"P"});
    struct Case {
        const char* what;
        CQovVariant value;
        HRESULT hr;
        int number;
    } cases[] = {
        {"int", CQovVariant(7), S_OK, 7},
        {"numeric text", CQovVariant(L"12"), S_OK, 12},
        {"double", CQovVariant(3.0), S_OK, 3},
        {"bool", Bool(true), S_OK, -1},
        {"word text", CQovVariant(L"abc"), DISP_E_TYPEMISMATCH, -99},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        obj.Set(L"P", c.value);
        int number = -99;
        EXPECT_EQ(QovDispGetPropertyInt(&obj, L"P", number), c.hr);
        EXPECT_EQ(number, c.number);
    }
}

TEST(DispatchCalls, MethodArgumentsArriveInTheOrderGiven) {
    FakeDispatch obj({L"M"});
    CQovVariant a(L"first"), b(L"second"), out;
    ASSERT_EQ(QovDispInvoke2(&obj, L"M", *a.Get(), *b.Get(), out.Get()), S_OK);
    ASSERT_EQ(QovDispInvoke1(&obj, L"M", *a.Get(), out.Get()), S_OK);
    // Plain struct copies that borrow the strings of a and b. They must not be cleared, or the
    // strings would be freed twice.
    VARIANT raw[2] = {*a.Get(), *b.Get()};
    ASSERT_EQ(QovDispInvokeN(&obj, L"M", raw, 2, out.Get()), S_OK);
    // The indexes below follow the order of the calls above: 0 is Invoke2, 1 is Invoke1 and 2 is
    // InvokeN.
    ASSERT_EQ(obj.Calls().size(), 3u);
    for (const FakeDispatch::Call& call : obj.Calls()) EXPECT_EQ(call.flags, DISPATCH_METHOD);
    // The platform's array holds the last parameter first.
    EXPECT_EQ(TextOf(obj.Calls()[0].args[0]), L"second");
    EXPECT_EQ(TextOf(obj.Calls()[0].args[1]), L"first");
    EXPECT_EQ(TextOf(obj.Calls()[1].args[0]), L"first");
    // N hands the caller's array over unchanged.
    EXPECT_EQ(TextOf(obj.Calls()[2].args[0]), L"first");
    EXPECT_EQ(TextOf(obj.Calls()[2].args[1]), L"second");
}

// The fake's Invoke succeeds in the first three calls, so E_FAIL comes from the helper's look at
// the answer: text and a null object are both refused. A failed name lookup keeps its own code
// instead.
TEST(DispatchCalls, DispatchAnsweringMethodsRefuseOtherAnswers) {
    FakeDispatch child;
    FakeDispatch obj({L"M"});
    CQovVariant arg(1);
    IDispatch* got = nullptr;
    obj.Set(L"M", CQovVariant(L"not an object"));
    EXPECT_EQ(QovDispInvoke1Dispatch(&obj, L"M", *arg.Get(), &got), E_FAIL);
    obj.Set(L"M", CQovVariant(static_cast<IDispatch*>(nullptr)));
    EXPECT_EQ(QovDispInvoke2Dispatch(&obj, L"M", *arg.Get(), *arg.Get(), &got), E_FAIL);
    EXPECT_EQ(got, nullptr);
    obj.Set(L"M", CQovVariant(static_cast<IDispatch*>(&child)));
    // A single VARIANT serves as an array of length one.
    ASSERT_EQ(QovDispInvokeNDispatch(&obj, L"M", arg.Get(), 1, &got), S_OK);
    EXPECT_EQ(got, static_cast<IDispatch*>(&child));
    // The helper passed a reference to the caller, who has to give it back.
    got->Release();
    EXPECT_EQ(QovDispInvoke1Dispatch(&obj, L"Missing", *arg.Get(), &got), DISP_E_UNKNOWNNAME);
}

// A value that is no object is an error, while a null object means that no callback was set.
// S_FALSE is a success code, so callers testing with SUCCEEDED treat the skipped call as fine and
// must compare with S_FALSE to notice it.
TEST(DispatchCallbacks, NonObjectFailsNullObjectIsSkipped) {
    CQovVariant arg(1), out;
    EXPECT_EQ(QovInvokeCallback1(*CQovVariant(5).Get(), *arg.Get(), out.Get()), E_FAIL);
    EXPECT_EQ(QovCallCallback0(*CQovVariant(L"f").Get()), E_FAIL);
    CQovVariant none(static_cast<IDispatch*>(nullptr));
    EXPECT_EQ(QovInvokeCallback0(*none.Get(), out.Get()), S_FALSE);
    EXPECT_EQ(QovCallCallback2(*none.Get(), *arg.Get(), *arg.Get()), S_FALSE);
}

TEST(DispatchCallbacks, DefaultMemberGetsValuesInDocumentedOrder) {
    FakeDispatch callback;
    // Callbacks are invoked through the default member, so the answer is stored under DISPID_VALUE
    // and the fake needs no names.
    callback.Set(DISPID_VALUE, CQovVariant(L"answer"));
    CQovVariant cb(static_cast<IDispatch*>(&callback));
    CQovVariant v1(L"1"), v2(L"2"), v3(L"3"), v4(L"4"), out;
    ASSERT_EQ(QovInvokeCallback0(*cb.Get(), out.Get()), S_OK);
    EXPECT_EQ(TextOf(out), L"answer");
    ASSERT_EQ(QovCallCallback1(*cb.Get(), *v1.Get()), S_OK);
    ASSERT_EQ(QovInvokeCallback2(*cb.Get(), *v1.Get(), *v2.Get(), out.Get()), S_OK);
    ASSERT_EQ(QovInvokeCallback3(*cb.Get(), *v1.Get(), *v2.Get(), *v3.Get(), out.Get()), S_OK);
    ASSERT_EQ(QovInvokeCallback4(*cb.Get(), *v1.Get(), *v2.Get(), *v3.Get(), *v4.Get(), out.Get()), S_OK);

    // Each row: the platform's array as received (last parameter first).
    const std::vector<std::vector<std::wstring>> expected = {
        {}, {L"1"}, {L"2", L"1"}, {L"1", L"2", L"3"}, {L"1", L"2", L"3", L"4"}};
    // Row i belongs to call i above. Two values are reversed, so the callee sees v1 as its first
    // parameter. Three and four values go into the array as given, so the callee's first parameter
    // is v3 or v4. Receivers depend on this difference.
    ASSERT_EQ(callback.Calls().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const FakeDispatch::Call& call = callback.Calls()[i];
        EXPECT_EQ(call.id, DISPID_VALUE);
        EXPECT_EQ(call.flags, DISPATCH_METHOD);
        std::vector<std::wstring> got;
        for (const CQovVariant& a : call.args) got.push_back(TextOf(a));
        EXPECT_EQ(got, expected[i]) << "call " << i;
    }
}

TEST(DispatchVariants, StringArrayRoundTripAppends) {
    CQovVariant v;
    // The empty string in the middle must survive as an element of its own, as must the characters
    // outside ASCII.
    const QovStringArray texts = {L"a", L"", L"\u00fc\u00df"};
    ASSERT_TRUE(QovStringArrayToVariant(texts, v.Get()));
    EXPECT_EQ(v.Type(), VT_ARRAY | VT_VARIANT);
    // Starts at -1 so that a bound that was never written cannot pass for 0.
    LONG lower = -1;
    ASSERT_EQ(::SafeArrayGetLBound(v.Get()->parray, 1, &lower), S_OK);
    EXPECT_EQ(lower, 0);

    QovStringArray back = {L"kept"};
    ASSERT_TRUE(QovVariantToStringArray(*v.Get(), back));
    EXPECT_EQ(back, (QovStringArray{L"kept", L"a", L"", L"\u00fc\u00df"}));

    // An empty list makes an empty array; the old content of the VARIANT is freed first.
    ASSERT_TRUE(QovStringArrayToVariant({}, v.Get()));
    QovStringArray none;
    EXPECT_TRUE(QovVariantToStringArray(*v.Get(), none));
    EXPECT_TRUE(none.empty());
}

TEST(DispatchVariants, StringArrayReadStopsAtFirstNonString) {
    CQovSafeArray psa;
    ASSERT_TRUE(psa.Create(VT_VARIANT, 4));
    CQovVariant items[] = {CQovVariant(L"one"), CQovVariant(L"two"), CQovVariant(3), CQovVariant(L"four")};
    // SafeArrayPutElement stores a copy, so items still owns and frees its own values.
    for (LONG i = 0; i < 4; ++i) ASSERT_EQ(::SafeArrayPutElement(psa.Get(), &i, items[i].Get()), S_OK);
    CQovVariant v;
    v.Get()->vt = VT_ARRAY | VT_VARIANT;
    // v becomes the owner and frees the array, so psa has to give it up first.
    v.Get()->parray = psa.Detach();

    QovStringArray texts;
    EXPECT_FALSE(QovVariantToStringArray(*v.Get(), texts));
    // The number at index 2 ends the read. The two texts before it stay in the list, and "four" is
    // never reached.
    EXPECT_EQ(texts, (QovStringArray{L"one", L"two"}));
    EXPECT_FALSE(QovVariantToStringArray(*CQovVariant(L"not an array").Get(), texts));
    EXPECT_EQ(texts.size(), 2u);
}

// The default -1000 marks a value that gives no integer. Text counts only in its canonical form:
// "012", "+12", " 12" and "-0" are refused. "2147483648" is one above INT_MAX and is refused,
// while "-2147483648" just fits. 12.0 becomes "12" and 12, but 12.5 has no whole value and yields
// the default.
TEST(DispatchVariants, TextAndIntegerByType) {
    LONG referenced = 42;
    CQovVariant byRef;
    byRef.Get()->vt = VT_I4 | VT_BYREF;
    byRef.Get()->plVal = &referenced;
    CQovVariant null;
    null.Get()->vt = VT_NULL;
    struct Case {
        const char* what;
        CQovVariant value;
        std::wstring text;
        int number;  // with default -1000
    } cases[] = {
        {"12", CQovVariant(L"12"), L"12", 12},
        {"leading zero", CQovVariant(L"012"), L"012", -1000},
        {"leading blank", CQovVariant(L" 12"), L" 12", -1000},
        {"plus sign", CQovVariant(L"+12"), L"+12", -1000},
        {"negative", CQovVariant(L"-5"), L"-5", -5},
        {"minus zero", CQovVariant(L"-0"), L"-0", -1000},
        {"zero", CQovVariant(L"0"), L"0", 0},
        {"too large", CQovVariant(L"2147483648"), L"2147483648", -1000},
        {"smallest", CQovVariant(L"-2147483648"), L"-2147483648", INT_MIN},
        {"empty", CQovVariant(L""), L"", -1000},
        {"null string", NullBstr(), L"", -1000},
        {"int 7", CQovVariant(7), L"7", 7},
        {"int by reference", byRef, L"42", 42},
        {"whole double", CQovVariant(12.0), L"12", 12},
        {"fraction", CQovVariant(12.5), L"12.5", -1000},
        {"bool", Bool(true), L"-1", -1},
        {"empty variant", CQovVariant(), L"", -1000},
        {"null variant", null, L"", -1000},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QovVariantToString(*c.value.Get()), c.text);
        EXPECT_EQ(QovVariantToInt(*c.value.Get(), -1000), c.number);
    }
}

TEST(DispatchObjects, CreatesByProgIdAndCallsByName) {
    // Comes first so that it is destroyed last: dict must release its object while COM is still
    // initialised on this thread.
    CQovComInit com;
    IDispatch* raw = nullptr;
    EXPECT_FALSE(QovCreateDispatchObject(L"Qov.NoSuchProgId.1", &raw));
    EXPECT_EQ(raw, nullptr);

    ASSERT_TRUE(QovCreateDispatchObject(L"Scripting.Dictionary", &raw));
    ComPtr<IDispatch> dict;
    // Attach takes over the reference in raw without adding one, so raw must not be released as
    // well.
    dict.Attach(raw);
    CQovVariant key(L"key"), item(L"item"), out;
    ASSERT_EQ(QovDispInvoke2(dict.Get(), L"Add", *key.Get(), *item.Get(), out.Get()), S_OK);
    int count = 0;
    ASSERT_EQ(QovDispGetPropertyInt(dict.Get(), L"Count", count), S_OK);
    EXPECT_EQ(count, 1);
    // Add(key, item) must have received the key first.
    ASSERT_EQ(QovDispInvoke1(dict.Get(), L"Exists", *key.Get(), out.Address()), S_OK);
    EXPECT_EQ(out.Type(), VT_BOOL);
    EXPECT_EQ(out.Get()->boolVal, VARIANT_TRUE);
    // With swapped arguments "item" would have become the key, and both Exists answers would be
    // reversed.
    ASSERT_EQ(QovDispInvoke1(dict.Get(), L"Exists", *item.Get(), out.Address()), S_OK);
    EXPECT_EQ(out.Get()->boolVal, VARIANT_FALSE);
}

}  // namespace
