// The UI Automation interfaces that the journey's client and its in-program reader call, declared
// from their documented interface definitions where mingw-w64's headers (10.0) lack them: the
// client's IUIAutomation, its elements, walker and event handlers, and the providers' patterns.
// Only the methods called are named; the others keep their slots in the tables as placeholders.
#pragma once

// clang-format off
#include <windows.h>
#include <oleauto.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>
// clang-format on

namespace uia {

// The interfaces' and their methods' names are those of their documentation.
// NOLINTBEGIN(readability-identifier-naming)

// Placeholder for a method that is never called: it keeps the slot in the interface's table.
#define UIA_UNUSED(n) virtual HRESULT STDMETHODCALLTYPE unused_##n() = 0

// CoCreateInstance takes this class id together with kIidIUIAutomation to make the client's root
// object. The ids are spelled out because the structs below have none attached, so __uuidof could
// not supply them.
inline constexpr CLSID kClsidCUIAutomation = {
    0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
inline constexpr IID kIidIUIAutomation = {
    0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
// A handler object has to answer QueryInterface for its own interface id as well as for IUnknown.
// This id and the next are the ones for the two handler interfaces declared below.
inline constexpr IID kIidFocusChangedEventHandler = {
    0xc270f6b5, 0x5c69, 0x4290, {0x97, 0x45, 0x7a, 0x7f, 0x97, 0x16, 0x94, 0x68}};
inline constexpr IID kIidAutomationEventHandler = {
    0x146c3c17, 0xf12e, 0x4e22, {0x8c, 0x27, 0xf8, 0x94, 0xb9, 0xb7, 0x9c, 0x69}};
// Each provider id belongs with the struct of the same name and with the matching UIA pattern id.
// The reader's pattern() casts whatever QueryInterface returns to the struct it was given, so a
// mixed-up id would call through the wrong table.
inline constexpr IID kIidValueProvider = {
    0xc7935180, 0x6fb3, 0x4201, {0xb1, 0x74, 0x7d, 0xf7, 0x3a, 0xdb, 0xf6, 0x4a}};
inline constexpr IID kIidRangeValueProvider = {
    0x36dc7aef, 0x33e6, 0x4691, {0xaf, 0xe1, 0x2b, 0xe7, 0x27, 0x4b, 0x3d, 0x33}};
inline constexpr IID kIidToggleProvider = {
    0x56d00bd0, 0xc4f4, 0x433c, {0xa8, 0x36, 0x1a, 0x52, 0xa5, 0x7e, 0x08, 0x92}};
inline constexpr IID kIidTextProvider = {
    0x3589c92c, 0x63f3, 0x4367, {0x99, 0xbb, 0xad, 0xa6, 0x53, 0xb7, 0x7c, 0xf2}};

// Event identifiers.
inline constexpr EVENTID kInvokeInvoked = 20009;
inline constexpr EVENTID kTextSelectionChanged = 20014;
inline constexpr EVENTID kTextChanged = 20015;
inline constexpr EVENTID kWindowOpened = 20016;
inline constexpr EVENTID kWindowClosed = 20017;
inline constexpr EVENTID kSystemAlert = 20023;
inline constexpr EVENTID kLiveRegionChanged = 20024;
inline constexpr EVENTID kNotification = 20035;
// Distinct from kTextChanged: UI Automation uses this one for changes made by the text control
// itself, such as auto-correction or input composition.
inline constexpr EVENTID kTextEditTextChanged = 20032;

// The type is signed on purpose: cast to a 64-bit LPARAM, -25 stays -25, whereas an unsigned
// 32-bit value would arrive as 4294967271 and not match.
inline constexpr LONG kRootObjectId = -25;  // WM_GETOBJECT's object id for UI Automation
// The scope is a set of bits: 1 for the element, 2 for its children and 4 for its descendants, so
// 1 + 2 + 4 = 7.
inline constexpr int kTreeScopeSubtree = 7; // element, children and descendants
// UI Automation counts its text units from 0: character, format, word, line.
inline constexpr int kTextUnitLine = 3;

struct IUIAutomationElement;

// No methods are declared because a condition is only passed along: it comes from
// get_RawViewCondition, goes to CreateTreeWalker and is then released.
struct IUIAutomationCondition : IUnknown {};

// Calls go by position in the table, not by name. IUnknown takes the first three slots, so
// GetCurrentPropertyValue, the eighth method here, is at index 10, byte 80 in a 64-bit process.
// Removing, adding or swapping a line shifts everything after it and still compiles. A virtual
// destructor would take slots too, so objects are ended with Release alone.
struct IUIAutomationElement : IUnknown {
    UIA_UNUSED(1); // SetFocus
    UIA_UNUSED(2); // GetRuntimeId
    UIA_UNUSED(3); // FindFirst
    UIA_UNUSED(4); // FindAll
    UIA_UNUSED(5); // FindFirstBuildCache
    UIA_UNUSED(6); // FindAllBuildCache
    UIA_UNUSED(7); // BuildUpdatedCache
    // The VARIANT belongs to the caller, who ends it with VariantClear. For a property the element
    // does not support, this method gives the property's default value.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(PROPERTYID id, VARIANT* value) = 0;
    // With ignore_default TRUE, an unsupported property is reported as such instead of being
    // hidden behind its default, which tells "not provided" from "provided and false".
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValueEx(PROPERTYID id, BOOL ignore_default,
                                                                VARIANT* value) = 0;
    UIA_UNUSED(10); // GetCachedPropertyValue
    UIA_UNUSED(11); // GetCachedPropertyValueEx
    UIA_UNUSED(12); // GetCurrentPatternAs
    UIA_UNUSED(13); // GetCachedPatternAs
    // Success does not mean that the pattern exists: an element without it gives S_OK and a null
    // pointer, so both have to be checked.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPattern(PATTERNID id, IUnknown** pattern) = 0;
    UIA_UNUSED(15); // GetCachedPattern
    UIA_UNUSED(16); // GetCachedParent
    UIA_UNUSED(17); // GetCachedChildren
    virtual HRESULT STDMETHODCALLTYPE get_CurrentProcessId(int* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentControlType(CONTROLTYPEID* value) = 0;
    UIA_UNUSED(20); // get_CurrentLocalizedControlType
    // Strings come back as BSTRs that the caller frees with SysFreeString.
    virtual HRESULT STDMETHODCALLTYPE get_CurrentName(BSTR* value) = 0;
    UIA_UNUSED(22); // get_CurrentAcceleratorKey
    UIA_UNUSED(23); // get_CurrentAccessKey
    virtual HRESULT STDMETHODCALLTYPE get_CurrentHasKeyboardFocus(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsKeyboardFocusable(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsEnabled(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentAutomationId(BSTR* value) = 0;
    UIA_UNUSED(28); // get_CurrentClassName
    UIA_UNUSED(29); // get_CurrentHelpText
    UIA_UNUSED(30); // get_CurrentCulture
    UIA_UNUSED(31); // get_CurrentIsControlElement
    UIA_UNUSED(32); // get_CurrentIsContentElement
    UIA_UNUSED(33); // get_CurrentIsPassword
    // A window handle passed as void*, the way UI Automation types it. Elements that have no
    // window of their own give null.
    virtual HRESULT STDMETHODCALLTYPE get_CurrentNativeWindowHandle(void** value) = 0;
    UIA_UNUSED(35); // get_CurrentItemType
    UIA_UNUSED(36); // get_CurrentIsOffscreen
    UIA_UNUSED(37); // get_CurrentOrientation
    UIA_UNUSED(38); // get_CurrentFrameworkId
    UIA_UNUSED(39); // get_CurrentIsRequiredForForm
    UIA_UNUSED(40); // get_CurrentItemStatus
    virtual HRESULT STDMETHODCALLTYPE get_CurrentBoundingRectangle(RECT* value) = 0;
    // Gives a new reference that the caller releases, or null with a success code when nothing
    // labels the element.
    virtual HRESULT STDMETHODCALLTYPE get_CurrentLabeledBy(IUIAutomationElement** value) = 0;
};

// Visits siblings by asking for the first child and then for each next sibling. The end is a null
// element and not a failure code, so a loop must test the pointer. Each element returned is a
// reference of its own to release.
struct IUIAutomationTreeWalker : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetParentElement(IUIAutomationElement* element,
                                                       IUIAutomationElement** parent) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFirstChildElement(IUIAutomationElement* element,
                                                           IUIAutomationElement** first) = 0;
    UIA_UNUSED(3); // GetLastChildElement
    virtual HRESULT STDMETHODCALLTYPE GetNextSiblingElement(IUIAutomationElement* element,
                                                            IUIAutomationElement** next) = 0;
};

// Implemented by the client and called by UI Automation, normally on a thread of its own, so state
// shared with the rest of the client needs synchronizing. The sender is lent for the call: a
// handler that keeps it must call AddRef.
struct IUIAutomationFocusChangedEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE HandleFocusChangedEvent(IUIAutomationElement* sender) = 0;
};

// One handler object can serve several events, since event_id says which of them arrived. The
// sender is lent as in the focus handler.
struct IUIAutomationEventHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE HandleAutomationEvent(IUIAutomationElement* sender,
                                                            EVENTID event_id) = 0;
};

// Same rule as for the element: the order of the lines is the table. AddAutomationEventHandler is
// method 30, so with IUnknown's three it sits at index 32, and every placeholder before it counts.
struct IUIAutomation : IUnknown {
    UIA_UNUSED(1); // CompareElements
    UIA_UNUSED(2); // CompareRuntimeIds
    virtual HRESULT STDMETHODCALLTYPE GetRootElement(IUIAutomationElement** root) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(void* hwnd,
                                                        IUIAutomationElement** element) = 0;
    UIA_UNUSED(5); // ElementFromPoint
    virtual HRESULT STDMETHODCALLTYPE GetFocusedElement(IUIAutomationElement** element) = 0;
    UIA_UNUSED(7);  // GetRootElementBuildCache
    UIA_UNUSED(8);  // ElementFromHandleBuildCache
    UIA_UNUSED(9);  // ElementFromPointBuildCache
    UIA_UNUSED(10); // GetFocusedElementBuildCache
    // The condition decides which elements the walker stops at. With the one from
    // get_RawViewCondition nothing is filtered out, while get_ControlViewWalker leaves out
    // elements that are not controls.
    virtual HRESULT STDMETHODCALLTYPE CreateTreeWalker(IUIAutomationCondition* condition,
                                                       IUIAutomationTreeWalker** walker) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ControlViewWalker(IUIAutomationTreeWalker** walker) = 0;
    UIA_UNUSED(13); // get_ContentViewWalker
    UIA_UNUSED(14); // get_RawViewWalker
    virtual HRESULT STDMETHODCALLTYPE get_RawViewCondition(IUIAutomationCondition** condition) = 0;
    UIA_UNUSED(16); // get_ControlViewCondition
    UIA_UNUSED(17); // get_ContentViewCondition
    UIA_UNUSED(18); // CreateCacheRequest
    UIA_UNUSED(19); // CreateTrueCondition
    UIA_UNUSED(20); // CreateFalseCondition
    UIA_UNUSED(21); // CreatePropertyCondition
    UIA_UNUSED(22); // CreatePropertyConditionEx
    UIA_UNUSED(23); // CreateAndCondition
    UIA_UNUSED(24); // CreateAndConditionFromArray
    UIA_UNUSED(25); // CreateAndConditionFromNativeArray
    UIA_UNUSED(26); // CreateOrCondition
    UIA_UNUSED(27); // CreateOrConditionFromArray
    UIA_UNUSED(28); // CreateOrConditionFromNativeArray
    UIA_UNUSED(29); // CreateNotCondition
    // One call registers one event id; listening to several takes a call for each. A null
    // cache_request means that the elements handed to the handler carry no cached properties
    // beyond the default.
    virtual HRESULT STDMETHODCALLTYPE
    AddAutomationEventHandler(EVENTID event_id, IUIAutomationElement* element, int scope,
                              IUnknown* cache_request, IUIAutomationEventHandler* handler) = 0;
    UIA_UNUSED(31); // RemoveAutomationEventHandler
    UIA_UNUSED(32); // AddPropertyChangedEventHandlerNativeArray
    // The handler is typed as IUnknown because its interface is not declared here, but the pointer
    // must be to the property-changed handler interface, since UI Automation calls through that
    // table. The array lists the property ids as VT_I4 elements.
    virtual HRESULT STDMETHODCALLTYPE AddPropertyChangedEventHandler(IUIAutomationElement* element,
                                                                     int scope,
                                                                     IUnknown* cache_request,
                                                                     IUnknown* handler,
                                                                     SAFEARRAY* properties) = 0;
    UIA_UNUSED(34); // RemovePropertyChangedEventHandler
    UIA_UNUSED(35); // AddStructureChangedEventHandler
    UIA_UNUSED(36); // RemoveStructureChangedEventHandler
    // Takes no element and no scope: focus changes are reported for the whole desktop, so a
    // handler has to pick out the program it cares about.
    virtual HRESULT STDMETHODCALLTYPE AddFocusChangedEventHandler(
        IUnknown* cache_request, IUIAutomationFocusChangedEventHandler* handler) = 0;
    UIA_UNUSED(38); // RemoveFocusChangedEventHandler
    virtual HRESULT STDMETHODCALLTYPE RemoveAllEventHandlers() = 0;
};

// The providers' side: the patterns that Qt's providers give for a control.
struct IValueProvider : IUnknown {
    UIA_UNUSED(1); // SetValue
    virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* value) = 0;
};

// Maximum comes before Minimum in the table. Both have the same signature, so swapping them would
// compile and silently exchange the limits.
struct IRangeValueProvider : IUnknown {
    UIA_UNUSED(1); // SetValue
    virtual HRESULT STDMETHODCALLTYPE get_Value(double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Maximum(double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Minimum(double* value) = 0;
};

struct IToggleProvider : IUnknown {
    UIA_UNUSED(1); // Toggle
    virtual HRESULT STDMETHODCALLTYPE get_ToggleState(int* state) = 0;
};

// ExpandToEnclosingUnit changes the range it is called on, so a caller that wants to keep the
// original works on a Clone. GetText takes -1 for no length limit, and its BSTR is the caller's to
// free.
struct ITextRangeProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Clone(ITextRangeProvider** clone) = 0;
    UIA_UNUSED(2); // Compare
    UIA_UNUSED(3); // CompareEndpoints
    virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(int unit) = 0;
    UIA_UNUSED(5); // FindAttribute
    UIA_UNUSED(6); // FindText
    UIA_UNUSED(7); // GetAttributeValue
    UIA_UNUSED(8); // GetBoundingRectangles
    UIA_UNUSED(9); // GetEnclosingElement
    virtual HRESULT STDMETHODCALLTYPE GetText(int max_length, BSTR* text) = 0;
};

// Ends after the first method: later slots can be left out when nothing calls them, since only
// those before a called method affect its position.
struct ITextProvider : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** ranges) = 0;
};

// NOLINTEND(readability-identifier-naming)

#undef UIA_UNUSED

} // namespace uia
