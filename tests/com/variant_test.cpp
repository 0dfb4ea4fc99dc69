/*
 * Tests the VARIANT functions and their owning wrapper, CComVariant: conversion, copying, clearing
 * and reference counts. Small builders make the input variants, and Describe turns a result into
 * "type:value" text so that one comparison covers both tag and value. Two fake COM objects stand
 * in for script objects, one with a default value and one with IUnknown only. Ownership is checked
 * by calling AddRef, comparing the count it returns, and calling Release again. Raw VARIANTs have
 * no destructor, so each test must clear those that own something and leave borrowed ones alone.
 */
#include "platform/com/variant.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/com/com_object.h"
#include "platform/com/com_variant.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace scrivla::com {
namespace {

// Like the builders below, it initialises the variant before setting the tag and the matching
// union member.
VARIANT I2(SHORT value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I2;
  v.iVal = value;
  return v;
}
VARIANT I4(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}
VARIANT R8(double value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = value;
  return v;
}
// VARIANT_TRUE is -1, not 1, which is why the expectations below read "BOOL:-1" and "I4:-1".
VARIANT Bool(bool value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BOOL;
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}
// The variant owns a newly allocated BSTR, so the receiver must clear it or pass it to an owner
// such as FakeValueObject.
VARIANT Text(std::u16string_view text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return v;
}
// Sets only the tag. For pointer and reference types the test fills in the union member itself,
// unless its absence is the point.
VARIANT OfType(VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  return v;
}

// Units outside ASCII become '?', so two different non-ASCII texts can look alike here; the
// expected values in these tests are ASCII.
std::string Narrow(std::u16string_view text) {
  std::string narrow;
  for (char16_t c : text) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return narrow;
}

// "type:value", to compare results in one expectation.
std::string Describe(const VARIANT& v) {
  // Null pointers get their own text, so a null BSTR is not mistaken for an empty one. Types
  // without a case, references included, show as their tag number.
  switch (v.vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_NULL: return "NULL";
    case VT_I2: return "I2:" + std::to_string(v.iVal);
    case VT_I4: return "I4:" + std::to_string(v.lVal);
    case VT_R8: {
      char text[32];
      std::snprintf(text, sizeof text, "%g", v.dblVal);
      return std::string("R8:") + text;
    }
    case VT_BOOL: return "BOOL:" + std::to_string(v.boolVal);
    case VT_BSTR:
      return v.bstrVal == nullptr ? "BSTR(null)" : "BSTR:" + Narrow(BstrView(v.bstrVal));
    case VT_DISPATCH: return v.pdispVal == nullptr ? "DISPATCH(null)" : "DISPATCH";
    case VT_UNKNOWN: return v.punkVal == nullptr ? "UNKNOWN(null)" : "UNKNOWN";
    default: return "vt " + std::to_string(v.vt);
  }
}

// An object whose default value (DISPID_VALUE) is a given variant, counting its references.
class FakeValueObject final : public CComObjectImpl<IDispatch> {
 public:
  // Takes over the variant bit by bit, without copying its text or adding a reference. The
  // destructor clears it, so the caller must not.
  explicit FakeValueObject(VARIANT value) : value_(value) {}
  ~FakeValueObject() override { VariantClear(&value_); }

  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO*, UINT*) override {
    // Answers one request only: a plain property get of DISPID_VALUE without arguments. The flags
    // must match exactly, so a get combined with a method call is refused too.
    if (member != DISPID_VALUE || flags != DISPATCH_PROPERTYGET || params->cArgs != 0) {
      return DISP_E_MEMBERNOTFOUND;
    }
    // The caller receives its own copy, and the object can answer again with the value it still
    // holds.
    return VariantCopy(result, &value_);
  }

 private:
  VARIANT value_;
};

// An object with IUnknown only.
class FakePlainObject final : public CComObjectImpl<IUnknown> {};

// The reference counts expected below assume that the returned pointer holds the object's only
// reference.
template <typename T, typename... Args>
CComPtr<T> Make(Args&&... args) {
  auto* object = new T(std::forward<Args>(args)...);
  return CComPtr<T>(object);
}

TEST(VariantChangeType, ConvertsTheWayScriptCallersNeed) {
  struct Row {
    const char* what;
    VARIANT source;
    VARTYPE vt;
    USHORT flags;
    HRESULT hr;
    const char* expected;  // when hr is S_OK
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Halves go to the even neighbour, so 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Range limits
  // are tested just past the edge: 2147483648 is one above the largest LONG. NaN counts as an
  // overflow, 1e999 overflows a double, and 1e-999 quietly becomes 0.
  Row rows[] = {
      {"text to long", Text(u"42"), VT_I4, 0, S_OK, "I4:42"},
      {"blanks and sign", Text(u" \t-7 "), VT_I4, 0, S_OK, "I4:-7"},
      {"plus sign", Text(u"+5"), VT_I4, 0, S_OK, "I4:5"},
      {"half rounds to even", Text(u"2.5"), VT_I4, 0, S_OK, "I4:2"},
      {"half rounds to even, up", Text(u"3.5"), VT_I4, 0, S_OK, "I4:4"},
      {"leading point", Text(u".5"), VT_I4, 0, S_OK, "I4:0"},
      {"trailing point", Text(u"5."), VT_I4, 0, S_OK, "I4:5"},
      {"exponent", Text(u"1e3"), VT_I4, 0, S_OK, "I4:1000"},
      {"lowest long", Text(u"-2147483648"), VT_I4, 0, S_OK, "I4:-2147483648"},
      {"above long", Text(u"2147483648"), VT_I4, 0, DISP_E_OVERFLOW, nullptr},
      {"huge exponent", Text(u"1e999"), VT_R8, 0, DISP_E_OVERFLOW, nullptr},
      {"tiny exponent", Text(u"1e-999"), VT_R8, 0, S_OK, "R8:0"},
      {"not a number", Text(u"abc"), VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
      {"number and rest", Text(u"12abc"), VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
      {"empty text", Text(u""), VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
      {"only a point", Text(u"."), VT_R8, 0, DISP_E_TYPEMISMATCH, nullptr},
      {"exponent without digits", Text(u"1e"), VT_R8, 0, DISP_E_TYPEMISMATCH, nullptr},
      {"double to long", R8(-2.5), VT_I4, 0, S_OK, "I4:-2"},
      {"double too large", R8(1e10), VT_I4, 0, DISP_E_OVERFLOW, nullptr},
      {"NaN", R8(nan), VT_I4, 0, DISP_E_OVERFLOW, nullptr},
      {"long to short", I4(-32768), VT_I2, 0, S_OK, "I2:-32768"},
      {"long too large for short", I4(40000), VT_I2, 0, DISP_E_OVERFLOW, nullptr},
      {"short to double", I2(-3), VT_R8, 0, S_OK, "R8:-3"},
      {"true to long", Bool(true), VT_I4, 0, S_OK, "I4:-1"},
      {"long to bool", I4(5), VT_BOOL, 0, S_OK, "BOOL:-1"},
      {"zero to bool", I4(0), VT_BOOL, 0, S_OK, "BOOL:0"},
      {"True to bool", Text(u" true "), VT_BOOL, 0, S_OK, "BOOL:-1"},
      {"False to bool", Text(u"FALSE"), VT_BOOL, 0, S_OK, "BOOL:0"},
      {"numeric text to bool", Text(u"0"), VT_BOOL, 0, S_OK, "BOOL:0"},
      {"other text to bool", Text(u"yes"), VT_BOOL, 0, DISP_E_TYPEMISMATCH, nullptr},
      {"long to text", I4(-12), VT_BSTR, 0, S_OK, "BSTR:-12"},
      {"double to text", R8(0.1), VT_BSTR, 0, S_OK, "BSTR:0.1"},
      {"large double to text", R8(1e20), VT_BSTR, 0, S_OK, "BSTR:1E+20"},
      {"bool to text", Bool(true), VT_BSTR, 0, S_OK, "BSTR:-1"},
      {"bool to words", Bool(false), VT_BSTR, VARIANT_ALPHABOOL, S_OK, "BSTR:False"},
      {"empty to long", OfType(VT_EMPTY), VT_I4, 0, S_OK, "I4:0"},
      {"empty to text", OfType(VT_EMPTY), VT_BSTR, 0, S_OK, "BSTR:"},
      {"empty to object", OfType(VT_EMPTY), VT_DISPATCH, 0, S_OK, "DISPATCH(null)"},
      {"null to long", OfType(VT_NULL), VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
      {"null to text", OfType(VT_NULL), VT_BSTR, 0, DISP_E_TYPEMISMATCH, nullptr},
      {"error to long", OfType(VT_ERROR), VT_I4, 0, DISP_E_TYPEMISMATCH, nullptr},
      {"long to object", I4(1), VT_DISPATCH, 0, DISP_E_TYPEMISMATCH, nullptr},
      {"to a reference", I4(1), VT_I4 | VT_BYREF, 0, DISP_E_BADVARTYPE, nullptr},
      {"from an unknown type", OfType(VT_TYPEMASK), VT_I4, 0, DISP_E_BADVARTYPE, nullptr},
  };
  // Rows are taken by non-const reference because each source is cleared at the end of its turn.
  for (Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The marker 777 is not the expected result of any row, so it shows whether a failed
    // conversion wrote to the target.
    VARIANT result = I4(777);
    const HRESULT hr = VariantChangeType(&result, &row.source, row.flags, row.vt);
    EXPECT_EQ(hr, row.hr);
    if (row.hr == S_OK) {
      EXPECT_EQ(Describe(result), row.expected);
    } else {
      EXPECT_EQ(Describe(result), "I4:777") << "a failed conversion leaves the target alone";
    }
    VariantClear(&result);
    // The unknown type is skipped because VariantClear refuses such a tag, and the variant owns
    // nothing.
    if (row.source.vt != VT_TYPEMASK) VariantClear(&row.source);
  }
}

TEST(VariantChangeType, ConvertsInPlaceAndFollowsReferences) {
  VARIANT v = Text(u"64");
  // Source and target are the same variant, so the text must be read before it is released and
  // replaced by the number.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);  // the text is freed (leak checker)
  EXPECT_EQ(Describe(v), "I4:64");

  LONG number = 9;
  // The reference points at a local variable and owns nothing, so it is not cleared; inner owns
  // its text and is.
  VARIANT by_ref = OfType(VT_I4 | VT_BYREF);
  by_ref.plVal = &number;
  VARIANT inner = Text(u"3.25");
  VARIANT to_variant = OfType(VT_VARIANT | VT_BYREF);
  to_variant.pvarVal = &inner;
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(VariantChangeType(&out, &by_ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Describe(out), "BSTR:9");
  // The target still holds the text "9" from the conversion before, which this call has to free
  // when it stores the double.
  ASSERT_EQ(VariantChangeType(&out, &to_variant, 0, VT_R8), S_OK);
  EXPECT_EQ(Describe(out), "R8:3.25");
  VariantClear(&inner);
}

TEST(VariantChangeType, ReadsAnObjectsDefaultValue) {
  CComPtr<FakeValueObject> object = Make<FakeValueObject>(Text(u"17"));
  VARIANT source = OfType(VT_DISPATCH);
  // The pointer is borrowed without AddRef, so source must not be cleared; doing so would release
  // the reference that the smart pointer holds.
  source.pdispVal = object.get();
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(VariantChangeType(&out, &source, 0, VT_I4), S_OK);
  EXPECT_EQ(Describe(out), "I4:17");
  // With this flag the default value is not read, and an object by itself has no conversion to a
  // long.
  EXPECT_EQ(VariantChangeType(&out, &source, VARIANT_NOVALUEPROP, VT_I4), DISP_E_TYPEMISMATCH);
  // A default value that is an object again is not followed.
  VARIANT nested = OfType(VT_DISPATCH);
  nested.pdispVal = object.get();
  // This reference belongs to nested and passes to the outer object, whose destructor releases it.
  // Without it the inner object would be released once too often.
  object->AddRef();
  CComPtr<FakeValueObject> outer = Make<FakeValueObject>(nested);
  source.pdispVal = outer.get();
  EXPECT_EQ(VariantChangeType(&out, &source, 0, VT_I4), DISP_E_TYPEMISMATCH);
}

TEST(VariantChangeType, QueriesBetweenObjectTypes) {
  CComPtr<FakeValueObject> object = Make<FakeValueObject>(I4(1));
  CComPtr<FakePlainObject> plain = Make<FakePlainObject>();
  VARIANT source = OfType(VT_UNKNOWN);
  // Borrowed like the pointer in the test above, so only the result is cleared here.
  source.punkVal = object.get();
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(VariantChangeType(&out, &source, 0, VT_DISPATCH), S_OK);
  EXPECT_EQ(out.pdispVal, static_cast<IDispatch*>(object.get()));
  EXPECT_EQ(object->AddRef(), 3u) << "the test's reference, the result's, and this one";
  object->Release();
  VariantClear(&out);
  // This object answers for IUnknown only, and the failed query's own code comes back instead of a
  // type mismatch.
  source.punkVal = plain.get();
  EXPECT_EQ(VariantChangeType(&out, &source, 0, VT_DISPATCH), E_NOINTERFACE);
}

TEST(Variant, CopyAndClearBalanceReferencesAndText) {
  CComPtr<FakeValueObject> object = Make<FakeValueObject>(I4(1));
  VARIANT held = OfType(VT_DISPATCH);
  held.pdispVal = object.get();
  // Pays for the pointer stored in held, which is cleared later and gives this reference back.
  object->AddRef();
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &held), S_OK);
  // The four are the smart pointer, held, copy and this probe.
  EXPECT_EQ(object->AddRef(), 4u);
  object->Release();
  EXPECT_EQ(VariantClear(&copy), S_OK);
  EXPECT_EQ(VariantClear(&held), S_OK);
  EXPECT_EQ(object->AddRef(), 2u) << "both copies gave their reference back";
  object->Release();
  EXPECT_EQ(held.vt, VT_EMPTY);

  VARIANT text = Text(u"abc");
  ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
  // Text is duplicated rather than shared, so each variant can free its own.
  EXPECT_NE(copy.bstrVal, text.bstrVal);
  EXPECT_EQ(Describe(copy), "BSTR:abc");
  // Copying onto itself must not free the text before it has been read.
  ASSERT_EQ(VariantCopy(&copy, &copy), S_OK);
  EXPECT_EQ(Describe(copy), "BSTR:abc");
  // No variant type has this tag, so both copying and clearing refuse it.
  VARIANT bad = OfType(0x0FFF);
  EXPECT_EQ(VariantCopy(&copy, &bad), DISP_E_BADVARTYPE);
  EXPECT_EQ(Describe(copy), "BSTR:abc") << "a refused copy leaves the target alone";
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
  VariantClear(&copy);
  VariantClear(&text);
}

TEST(Variant, CopyIndDereferencesOneLevel) {
  BSTR text = SysAllocString(u"shared");
  VARIANT by_ref = OfType(VT_BSTR | VT_BYREF);
  by_ref.pbstrVal = &text;
  VARIANT copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopyInd(&copy, &by_ref), S_OK);
  EXPECT_EQ(Describe(copy), "BSTR:shared");
  // The copy has its own text, so clearing it leaves the referenced BSTR usable for the next step.
  EXPECT_NE(copy.bstrVal, text);
  VariantClear(&copy);
  // A plain VariantCopy keeps the reference itself.
  ASSERT_EQ(VariantCopy(&copy, &by_ref), S_OK);
  EXPECT_EQ(copy.pbstrVal, &text);
  VariantClear(&copy);
  EXPECT_EQ(BstrView(text), u"shared") << "clearing a reference does not free what it names";
  SysFreeString(text);

  // The tag promises a reference to a long, but no address is set, so there is nothing to read.
  VARIANT dangling = OfType(VT_I4 | VT_BYREF);
  EXPECT_EQ(VariantCopyInd(&copy, &dangling), E_INVALIDARG);
  VARIANT twice = OfType(VT_VARIANT | VT_BYREF);
  // The variant refers to itself, so following it once yields another variant reference. Since
  // only one level is followed, the call reports an error instead of looping.
  twice.pvarVal = &twice;
  EXPECT_EQ(VariantCopyInd(&copy, &twice), E_INVALIDARG);
}

TEST(ComVariant, OwnsItsValueAcrossCopiesMovesAndResults) {
  CComPtr<FakeValueObject> object = Make<FakeValueObject>(I4(1));
  {
    // Construction adds a reference, bringing the count to 2, and the copy makes it 3. The move
    // transfers the copy's reference, so the probe below reads 4.
    CComVariant held(static_cast<IDispatch*>(object.get()));
    CComVariant copy = held;
    CComVariant moved = std::move(copy);
    EXPECT_EQ(copy.vt(), VT_EMPTY);  // NOLINT(bugprone-use-after-move): the moved-from state
    EXPECT_EQ(moved.get().pdispVal, static_cast<IDispatch*>(object.get()));
    EXPECT_EQ(object->AddRef(), 4u);
    object->Release();
    // put() gives the old value back before the slot is reused.
    *moved.put() = I4(3);
    // Three are left: the smart pointer, held and this probe. The slot now contains a number and
    // no longer refers to the object.
    EXPECT_EQ(object->AddRef(), 3u);
    object->Release();
  }
  EXPECT_EQ(object->AddRef(), 2u) << "every holder gave its reference back";
  object->Release();

  CComVariant text(std::u16string_view(u"12"));
  ASSERT_EQ(text.ChangeType(VT_I4), S_OK);
  EXPECT_EQ(Describe(text.get()), "I4:12");
  CComVariant word(std::u16string_view(u"twelve"));
  // A failed in-place change keeps both the old type and its text.
  EXPECT_EQ(word.ChangeType(VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Describe(word.get()), "BSTR:twelve");
  VARIANT out;
  // The target is deliberately uninitialised: Detach fills it and leaves the wrapper empty, so the
  // text now has one owner, which the test clears.
  ASSERT_EQ(word.Detach(&out), S_OK);
  EXPECT_EQ(word.vt(), VT_EMPTY);
  EXPECT_EQ(Describe(out), "BSTR:twelve");
  VariantClear(&out);
}

}  // namespace
}  // namespace scrivla::com
