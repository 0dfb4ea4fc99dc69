/*
 * Tests late-bound calls through a table that is built from C++ method signatures. A call enters
 * Invoke with a member number and a reversed argument array; the table finds the member, converts
 * the arguments to the parameter types, calls the virtual method and packs its last out parameter
 * as the result. A small calculator supplies members that compute, fail, throw and copy, so that
 * both results and errors can be followed through this path. The same table also answers name
 * lookups and type information, so those tests guard against the descriptions drifting from the
 * signatures. The helpers keep argument ownership with the test and borrow objects.
 */
#include "platform/com/dispatch_interface.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/com/com_bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"

namespace scrivla::com {
namespace {

inline constexpr IID IID_ITestCalculator = MakeGuid("{3F8E1D52-6A0B-4C1E-9A77-5B2D0C4E8F10}");

// A dual interface of the tests' own, with the kinds of parameters the system's interfaces
// use: numbers, text, objects, a variant, and [out, retval] results.
class ITestCalculator : public IDispatch {
 public:
  static constexpr const IID& kIid = IID_ITestCalculator;
  using Base = IDispatch;

  virtual HRESULT Subtract(LONG a, LONG b, LONG* difference) = 0;
  virtual HRESULT Describe(IDispatch* object, BSTR label, BSTR* text) = 0;
  virtual HRESULT Fail(LONG code) = 0;
  virtual HRESULT Explode() = 0;
  virtual HRESULT Echo(VARIANT value, VARIANT* copy) = 0;
  virtual HRESULT Half(DOUBLE value, SHORT* half) = 0;

 protected:
  // Protected and not virtual: an object cannot be deleted through this interface, only released.
  ~ITestCalculator() = default;
};

// Built on the first call and then shared by the calculators, whose base class receives this
// function as a template argument.
const CDispatchInterface& TestCalculatorDispatch() {
  // Each entry gives the number, name and help text, then the parameter names with the result
  // last. Number 6 is deliberately left out, and later tests use it as a member that does not
  // exist.
  static const CDispatchInterface table = CDispatchInterface::For<ITestCalculator>(
      "ITestCalculator", IID_ITestCalculator, "Test Calculator Interface",
      DispMethod<&ITestCalculator::Subtract>(1, "Subtract", "a minus b.", "a", "b", "difference"),
      DispMethod<&ITestCalculator::Describe>(2, "Describe", "Names an object.", "pObject",
                                             "bstrLabel", "pbstrText"),
      DispMethod<&ITestCalculator::Fail>(3, "Fail", "Fails with a code.", "code"),
      DispMethod<&ITestCalculator::Explode>(4, "Explode", "Throws."),
      DispMethod<&ITestCalculator::Echo>(5, "Echo", "Copies a variant.", "value", "copy"),
      DispMethod<&ITestCalculator::Half>(7, "Half", "Halves.", "value", "half"));
  return table;
}

class CTestCalculator final
    : public CComObjectImpl<CDispatchImpl<ITestCalculator, TestCalculatorDispatch>> {
 public:
  HRESULT Subtract(LONG a, LONG b, LONG* difference) override {
    *difference = a - b;
    return S_OK;
  }
  // A null label is acceptable because it reads as empty text. The string stored in the result
  // belongs to the caller.
  HRESULT Describe(IDispatch* object, BSTR label, BSTR* text) override {
    std::u16string result(BstrView(label));
    result += object == nullptr ? u": nothing" : u": an object";
    *text = SysAllocStringLen(result.data(), static_cast<UINT>(result.size()));
    return S_OK;
  }
  // Returns its argument as the status, so a test can choose any failure or success code.
  HRESULT Fail(LONG code) override { return static_cast<HRESULT>(code); }
  // Lets a test check that a C++ exception is turned into an error inside Invoke instead of
  // crossing the COM boundary.
  HRESULT Explode() override { throw std::runtime_error("boom"); }
  // VariantCopy clears its destination first, so the caller has to pass an initialized variant,
  // not raw memory.
  HRESULT Echo(VARIANT value, VARIANT* copy) override { return VariantCopy(copy, &value); }
  HRESULT Half(DOUBLE value, SHORT* half) override {
    *half = static_cast<SHORT>(value / 2);
    return S_OK;
  }
};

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
// Allocates a string that the caller must free; passing the value to Arguments hands over that
// duty.
VARIANT Text(std::u16string_view text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return v;
}
// Borrows the object without adding a reference. The pointer is stored through punkVal for
// VT_DISPATCH as well, since the variant's pointer members share their storage.
VARIANT Object(IUnknown* object, VARTYPE vt) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  v.punkVal = object;
  return v;
}

// Arguments written in call order, stored reversed as DISPPARAMS wants them; owns the values.
class Arguments {
 public:
  Arguments(std::initializer_list<VARIANT> in_call_order)
      : values_(in_call_order.begin(), in_call_order.end()) {
    // For the call order 50, 8 this leaves rgvarg[0] = 8 and rgvarg[1] = 50. The parameters point
    // into values_, which must not be resized afterwards.
    std::reverse(values_.begin(), values_.end());
    params_.rgvarg = values_.data();
    params_.cArgs = static_cast<UINT>(values_.size());
  }
  ~Arguments() {
    for (VARIANT& v : values_) {
      // References and objects are only borrowed. Clearing an object here would release a
      // reference that was never taken.
      if ((v.vt & VT_BYREF) == 0 && v.vt != VT_DISPATCH && v.vt != VT_UNKNOWN) VariantClear(&v);
    }
  }
  DISPPARAMS* get() { return &params_; }

 private:
  std::vector<VARIANT> values_;
  DISPPARAMS params_;
};

class DispatchInterfaceTest : public ::testing::Test {
 protected:
  DispatchInterfaceTest() : calculator_(new CTestCalculator) {
    // Later calls go through the IDispatch pointer, as those of a script engine would, while the
    // concrete pointer keeps its own reference.
    calculator_.QueryInterface(&dispatch_);
  }
  ~DispatchInterfaceTest() override {
    VariantClear(&result_);
    ClearExcepInfo(&excep_);
  }

  // Drops the result and error texts of the previous call first, so one test can call repeatedly
  // without leaking and without seeing stale values.
  HRESULT Call(DISPID member, Arguments& args, WORD flags = DISPATCH_METHOD) {
    VariantClear(&result_);
    ClearExcepInfo(&excep_);
    // 99 is no valid index for these short argument lists, so an index the call never wrote is
    // easy to tell from a reported one.
    arg_err_ = 99;
    return dispatch_->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, args.get(), &result_,
                             &excep_, &arg_err_);
  }

  CComPtr<CTestCalculator> calculator_;
  CComPtr<IDispatch> dispatch_;
  VARIANT result_{};
  EXCEPINFO excep_;
  UINT arg_err_ = 99;
};

TEST_F(DispatchInterfaceTest, FindsMembersAndParametersInAnyCase) {
  for (const char16_t* name : {u"Subtract", u"subtract", u"SUBTRACT"}) {
    SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 0;
    ASSERT_EQ(dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    EXPECT_EQ(id, 1);
  }
  // The first name is the member and the rest are its parameters. BSTRLABEL is the second
  // parameter and gets position 1; the unknown last name fails the call, but the names that were
  // found keep their numbers.
  LPOLESTR with_params[] = {const_cast<LPOLESTR>(u"describe"), const_cast<LPOLESTR>(u"BSTRLABEL"),
                            const_cast<LPOLESTR>(u"nope")};
  DISPID ids[3];
  EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, with_params, 3, LOCALE_USER_DEFAULT, ids),
            DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 2);
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(ids[2], DISPID_UNKNOWN);

  // One letter short of a real name: a prefix must not match.
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(u"Subtrac")};
  DISPID id = 0;
  EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_USER_DEFAULT, &id),
            DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
  EXPECT_EQ(dispatch_->GetIDsOfNames(IID_IDispatch, unknown, 1, LOCALE_USER_DEFAULT, &id),
            DISP_E_UNKNOWNINTERFACE);
}

TEST_F(DispatchInterfaceTest, PassesArgumentsInCallOrderFromTheReversedArray) {
  Arguments args{I4(50), I4(8)};
  ASSERT_EQ(Call(1, args), S_OK);
  EXPECT_EQ(result_.vt, VT_I4);
  // 50 - 8 is 42; taking the array in its stored order would give -42.
  EXPECT_EQ(result_.lVal, 42);
}

TEST_F(DispatchInterfaceTest, ConvertsArgumentsAsScriptEnginesPassThem) {
  LONG by_ref_value = 2;
  VARIANT by_ref;
  VariantInit(&by_ref);
  by_ref.vt = VT_I4 | VT_BYREF;
  by_ref.plVal = &by_ref_value;
  // The text is trimmed and read as 10, and the reference is followed to 2, so the difference is
  // 8.
  Arguments text_and_reference{Text(u" 10 "), by_ref};
  ASSERT_EQ(Call(1, text_and_reference), S_OK);
  EXPECT_EQ(result_.lVal, 8);

  Arguments rounded{R8(10.0), R8(2.5)};  // 2.5 rounds to 2
  ASSERT_EQ(Call(1, rounded), S_OK);
  // Rounding 2.5 up to 3 would give 7 here.
  EXPECT_EQ(result_.lVal, 8);

  Arguments short_result{Text(u"9")};
  ASSERT_EQ(Call(7, short_result), S_OK);
  EXPECT_EQ(result_.vt, VT_I2);
  // The text becomes 9.0, and the half comes back as a 16-bit integer because the result type
  // follows the method's out parameter.
  EXPECT_EQ(result_.iVal, 4);
}

TEST_F(DispatchInterfaceTest, NamesTheArgumentThatDoesNotConvert) {
  struct Row {
    const char* what;
    VARIANT first;
    VARIANT second;
    HRESULT hr;
    UINT arg_err;  // index in rgvarg: the first argument is the last one there
  } rows[] = {
      {"first is not a number", Text(u"ten"), I4(1), DISP_E_TYPEMISMATCH, 1},
      {"second is out of range", I4(1), R8(1e12), DISP_E_OVERFLOW, 0},
      {"second is an object", I4(1), Object(nullptr, VT_DISPATCH), DISP_E_TYPEMISMATCH, 0},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The variants are copied bit by bit, so args now owns the row's text and frees it. The row
    // must not be cleared as well.
    Arguments args{row.first, row.second};
    EXPECT_EQ(Call(1, args), row.hr);
    EXPECT_EQ(arg_err_, row.arg_err);
    EXPECT_EQ(result_.vt, VT_EMPTY);
  }
}

TEST_F(DispatchInterfaceTest, RefusesCallsThatDoNotFitTheMember) {
  Arguments one{I4(1)};
  // The C++ method has three parameters, but the last one is the result, so exactly two arguments
  // fit.
  EXPECT_EQ(Call(1, one), DISP_E_BADPARAMCOUNT);
  Arguments three{I4(1), I4(2), I4(3)};
  EXPECT_EQ(Call(1, three), DISP_E_BADPARAMCOUNT) << "the retval is not passed";
  Arguments two{I4(1), I4(2)};
  EXPECT_EQ(Call(6, two), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Call(1, two, DISPATCH_PROPERTYGET), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(Call(1, two, DISPATCH_PROPERTYPUT), DISP_E_MEMBERNOTFOUND);
  // Script engines combine the two flags when they cannot tell a call from a property read, so a
  // method has to accept the pair.
  EXPECT_EQ(Call(1, two, DISPATCH_METHOD | DISPATCH_PROPERTYGET), S_OK);

  // This changes the shared argument list for good, so it comes after the calls that use it
  // without named arguments.
  DISPID named = 0;
  two.get()->rgdispidNamedArgs = &named;
  two.get()->cNamedArgs = 1;
  EXPECT_EQ(Call(1, two), DISP_E_NONAMEDARGS);
  VARIANT unused;
  VariantInit(&unused);
  // The argument list still carries its named argument, so this answer also shows that the
  // interface identifier is checked before it.
  EXPECT_EQ(
      dispatch_->Invoke(1, IID_IUnknown, 0, DISPATCH_METHOD, two.get(), &unused, nullptr, nullptr),
      DISP_E_UNKNOWNINTERFACE);
}

TEST_F(DispatchInterfaceTest, ReportsAFailingMemberAsAnException) {
  Arguments code{I4(static_cast<LONG>(E_FAIL))};
  EXPECT_EQ(Call(3, code), DISP_E_EXCEPTION);
  EXPECT_EQ(excep_.scode, E_FAIL);
  EXPECT_EQ(BstrView(excep_.bstrDescription), u"Unspecified error");
  // The source is the interface name that was given when the table was built.
  EXPECT_EQ(BstrView(excep_.bstrSource), u"ITestCalculator");
  EXPECT_EQ(result_.vt, VT_EMPTY);

  Arguments none{};
  EXPECT_EQ(Call(4, none), DISP_E_EXCEPTION) << "nothing thrown leaves Invoke";
  EXPECT_EQ(excep_.scode, E_UNEXPECTED);

  // Without an EXCEPINFO the caller still learns that the member failed.
  VARIANT unused;
  VariantInit(&unused);
  EXPECT_EQ(
      dispatch_->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, code.get(), &unused, nullptr, nullptr),
      DISP_E_EXCEPTION);
  // A success code other than S_OK is a success.
  Arguments s_false{I4(S_FALSE)};
  EXPECT_EQ(Call(3, s_false), S_OK);
}

TEST_F(DispatchInterfaceTest, HandsOverResultsAndBalancesObjectArguments) {
  CComPtr<CTestCalculator> other(new CTestCalculator);
  // An IUnknown where IDispatch is wanted is queried for it; the call's copy is released.
  Arguments object_and_label{Object(other.get(), VT_UNKNOWN), Text(u"it")};
  ASSERT_EQ(Call(2, object_and_label), S_OK);
  ASSERT_EQ(result_.vt, VT_BSTR);
  EXPECT_EQ(BstrView(result_.bstrVal), u"it: an object");
  // One reference is held by other and one is added here. A reference leaked by the call would
  // make this 3.
  EXPECT_EQ(other->AddRef(), 2u);
  other->Release();

  // The empty variant becomes a null object and the number 5 becomes the text "5", hence "5:
  // nothing".
  Arguments empty_and_number{VARIANT{}, I4(5)};
  ASSERT_EQ(Call(2, empty_and_number), S_OK);
  EXPECT_EQ(BstrView(result_.bstrVal), u"5: nothing");

  // With no place for the result, the member's text is freed (the leak checker watches).
  EXPECT_EQ(dispatch_->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, empty_and_number.get(), nullptr,
                              nullptr, nullptr),
            S_OK);

  // A VARIANT parameter gets the value behind a reference.
  VARIANT inner = Text(u"deep");
  VARIANT reference;
  VariantInit(&reference);
  reference.vt = VT_VARIANT | VT_BYREF;
  reference.pvarVal = &inner;
  Arguments variant_argument{reference};
  ASSERT_EQ(Call(5, variant_argument), S_OK);
  ASSERT_EQ(result_.vt, VT_BSTR);
  EXPECT_EQ(BstrView(result_.bstrVal), u"deep");
  // Different pointers show that the text was copied; sharing it would free it twice.
  EXPECT_NE(result_.bstrVal, inner.bstrVal);
  // Arguments skips references, so the value behind this one is freed by hand.
  VariantClear(&inner);
}

TEST_F(DispatchInterfaceTest, DescribesTheInterfaceFromTheSignatures) {
  const InterfaceDescription& itf = TestCalculatorDispatch().description();
  ASSERT_EQ(itf.methods.size(), 6u);
  const MethodDescription* subtract = itf.FindMethod(1);
  ASSERT_NE(subtract, nullptr);
  // The description lists the result as a third parameter, while ArgumentCount leaves it out and
  // gives the number a caller must pass.
  ASSERT_EQ(subtract->params.size(), 3u);
  EXPECT_EQ(subtract->params[0].name, "a");
  EXPECT_EQ(subtract->params[0].type, VT_I4);
  EXPECT_EQ(subtract->params[0].flags, PARAMFLAG_FIN);
  EXPECT_EQ(subtract->params[2].type, VT_I4);
  EXPECT_EQ(subtract->params[2].flags, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
  EXPECT_EQ(subtract->ArgumentCount(), 2u);
  const MethodDescription* describe = itf.FindMethod(2);
  ASSERT_NE(describe, nullptr);
  EXPECT_EQ(describe->params[0].type, VT_DISPATCH);
  EXPECT_EQ(describe->params[1].type, VT_BSTR);
  EXPECT_EQ(describe->params[2].type, VT_BSTR);
  EXPECT_EQ(itf.FindMethod(4)->ArgumentCount(), 0u);
  EXPECT_EQ(itf.FindMethod(5)->params[0].type, VT_VARIANT);
  EXPECT_EQ(itf.FindMethod(7)->params[1].type, VT_I2);

  UINT count = 0;
  ASSERT_EQ(dispatch_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  CComPtr<ITypeInfo> info;
  EXPECT_EQ(dispatch_->GetTypeInfo(1, 0, info.put()), DISP_E_BADINDEX);
  ASSERT_EQ(dispatch_->GetTypeInfo(0, 0, info.put()), S_OK);
  IID iid;
  ASSERT_EQ(info->GetGuid(&iid), S_OK);
  EXPECT_EQ(iid, IID_ITestCalculator);
  CComBSTR name;
  CComBSTR help;
  // MEMBERID_NIL asks about the interface itself instead of one of its members.
  ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, name.put(), help.put(), nullptr, nullptr), S_OK);
  EXPECT_EQ(name.view(), u"ITestCalculator");
  EXPECT_EQ(help.view(), u"Test Calculator Interface");
  // put() frees the texts from the previous call, so the two wrappers can be used again.
  ASSERT_EQ(info->GetDocumentation(1, name.put(), help.put(), nullptr, nullptr), S_OK);
  EXPECT_EQ(name.view(), u"Subtract");
  EXPECT_EQ(help.view(), u"a minus b.");
  EXPECT_EQ(info->GetDocumentation(6, name.put(), nullptr, nullptr, nullptr),
            TYPE_E_ELEMENTNOTFOUND);
  // Four slots hold the member's name followed by its three parameters, the result included. The
  // returned strings belong to the caller.
  BSTR names[4] = {};
  UINT got = 0;
  ASSERT_EQ(info->GetNames(1, names, 4, &got), S_OK);
  ASSERT_EQ(got, 4u);
  EXPECT_EQ(BstrView(names[0]), u"Subtract");
  EXPECT_EQ(BstrView(names[3]), u"difference");
  for (BSTR n : names) SysFreeString(n);
}

TEST(DispatchInterface, RefusesADescriptionWithTwoMembersOfOneDispid) {
  // A duplicate number ends the process while the table is being built, so the check needs a death
  // test, which runs the statement in a child process.
  EXPECT_DEATH(CDispatchInterface::For<ITestCalculator>(
                   "ITestCalculator", IID_ITestCalculator, "",
                   DispMethod<&ITestCalculator::Fail>(3, "Fail", "", "code"),
                   DispMethod<&ITestCalculator::Explode>(3, "Explode", "")),
               "DISPID 3 is given twice");
  // The numbers differ this time, but "Fail" and "FAIL" collide because lookups ignore case;
  // accepting both would make one of them unreachable by name.
  EXPECT_DEATH(CDispatchInterface::For<ITestCalculator>(
                   "ITestCalculator", IID_ITestCalculator, "",
                   DispMethod<&ITestCalculator::Fail>(3, "Fail", "", "code"),
                   DispMethod<&ITestCalculator::Explode>(4, "FAIL", "")),
               "the name FAIL is given twice");
}

}  // namespace
}  // namespace scrivla::com
