// The UIA journey's reader inside the program: a DLL that the journey's client hooks into the
// program's window thread (SetWindowsHookEx, WH_GETMESSAGE) and that, for each request the client
// posts to the main window, asks the program's own UI Automation providers (what Qt hands to
// Windows for the window) what wine 10's client cannot: the focused element as the providers
// see it, every control's value, toggle state, range, labelling element and the text line at its
// caret. It calls the providers' documented interfaces on their own thread, as the system's UI
// Automation core would; what it does not prove is how the system's core carries the answers.
//
// The providers' root comes from Qt's answer to WM_GETOBJECT: for the moment of one message sent
// on the window's own thread, UiaReturnRawElementProvider is redirected to keep the provider that
// Qt passes it; the function's first bytes are put back before the message returns.
#include "uia_declarations.h"
#include "uia_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Registering the same string gives the same message number in every process of the session, so
// client and reader agree without a fixed number.
constexpr wchar_t kRequestMessage[] = L"korvath.uia.reader.request";
// The reader only opens the mapping and the event and never creates them, so both have to exist
// before a request is posted. Otherwise the answer is dropped without a signal.
constexpr wchar_t kAnswerMapping[] = L"Local\\korvath_uia_reader_answer";
constexpr wchar_t kAnswerReady[] = L"Local\\korvath_uia_reader_ready";
// 1,048,576 bytes including the terminating zero, so at most 1,048,575 bytes of text. The mapping
// has to be at least this large for the view to open.
constexpr std::size_t kAnswerSize = 1 << 20;
// Counted in UTF-16 units before conversion, for each text field. 300 units can become up to 900
// bytes of UTF-8.
constexpr std::size_t kTextLimit = 300;

// Carries one owned reference from keep_provider to root_provider, and is null outside that
// exchange.
IRawElementProviderSimple* captured = nullptr;

// Runs in place of UiaReturnRawElementProvider, so its parameters and calling convention must stay
// the same as that function's: the jump leaves the arguments where the caller put them. Only the
// first provider is kept. The AddRef keeps it alive after the caller drops its own reference.
LRESULT WINAPI keep_provider(HWND, WPARAM, LPARAM, IRawElementProviderSimple* provider) {
    if (provider != nullptr && captured == nullptr) {
        provider->AddRef();
        captured = provider;
    }
    return 0;
}

// Returns the window's root provider with a reference that the caller releases, or null if the
// function cannot be found or patched or no provider was passed to it.
IRawElementProviderSimple* root_provider(HWND window) {
    HMODULE core = LoadLibraryW(L"uiautomationcore.dll");
    auto* target = reinterpret_cast<unsigned char*>(
        reinterpret_cast<void*>(GetProcAddress(core, "UiaReturnRawElementProvider")));
    if (target == nullptr) {
        return nullptr;
    }
    // mov rax, keep_provider; jmp rax
    unsigned char jump[12] = {0x48, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xe0};
    // The address fills bytes 2 to 9, the eight-byte operand of the mov, lowest byte first:
    // 0x00007ff812345678 goes in as 78 56 34 12 f8 7f 00 00. An absolute jump reaches any
    // distance, and rax carries no argument in the x64 calling convention. The sequence is valid
    // for x64 only.
    const auto address = reinterpret_cast<std::uintptr_t>(&keep_provider);
    std::memcpy(jump + 2, &address, sizeof address);
    unsigned char saved[sizeof jump];
    DWORD old_protection = 0;
    // Code pages are normally not writable, so this has to succeed before the first byte is
    // changed.
    if (!VirtualProtect(target, sizeof jump, PAGE_EXECUTE_READWRITE, &old_protection)) {
        return nullptr;
    }
    // The original bytes must be saved before the jump overwrites them, as they are what is put
    // back afterwards.
    std::memcpy(saved, target, sizeof jump);
    std::memcpy(target, jump, sizeof jump);
    FlushInstructionCache(GetCurrentProcess(), target, sizeof jump);
    // keep_provider ignores a provider when one is already held, so each exchange has to start
    // from null.
    captured = nullptr;
    // Sent to a window of the calling thread, the message runs the window procedure directly, so
    // the answer has been given when this returns.
    SendMessageW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(uia::kRootObjectId));
    std::memcpy(target, saved, sizeof jump);
    FlushInstructionCache(GetCurrentProcess(), target, sizeof jump);
    // VirtualProtect requires somewhere to store the previous protection, so the variable is used
    // for both. This comes last because the restoring copy needs the page writable.
    VirtualProtect(target, sizeof jump, old_protection, &old_protection);
    IRawElementProviderSimple* provider = captured;
    captured = nullptr;
    return provider;
}

std::string utf8(const wchar_t* text, std::size_t limit = kTextLimit) {
    return one_line_utf8(text, limit);
}

// Gives an empty string when the call fails or the value is not a string, such as the VT_EMPTY of
// an unsupported property. The text is copied before VariantClear frees it.
std::string text_property(IRawElementProviderSimple* element, PROPERTYID id) {
    VARIANT value;
    VariantInit(&value);
    std::string result;
    if (SUCCEEDED(element->GetPropertyValue(id, &value)) && value.vt == VT_BSTR) {
        result = utf8(value.bstrVal);
    }
    VariantClear(&value);
    return result;
}

// -1 stands for a failed call or another type, so "dialog=-1" (not known) differs from "dialog=0"
// (no).
long number_property(IRawElementProviderSimple* element, PROPERTYID id) {
    VARIANT value;
    VariantInit(&value);
    long result = -1;
    if (SUCCEEDED(element->GetPropertyValue(id, &value))) {
        if (value.vt == VT_I4) {
            result = value.lVal;
        } else if (value.vt == VT_BOOL) {
            // VARIANT_TRUE is -1, which would read as "not known" if it were passed on as it is.
            result = value.boolVal != VARIANT_FALSE ? 1 : 0;
        }
    }
    VariantClear(&value);
    return result;
}

// Gives null when the control lacks the pattern. GetPatternProvider may succeed with a null
// pointer, hence the double test. QueryInterface adds its own reference, so the first pointer can
// be released here and the caller releases the result.
template <class Pattern>
Pattern* pattern(IRawElementProviderSimple* element, PATTERNID id, const IID& iid) {
    IUnknown* unknown = nullptr;
    if (FAILED(element->GetPatternProvider(id, &unknown)) || unknown == nullptr) {
        return nullptr;
    }
    void* result = nullptr;
    unknown->QueryInterface(iid, &result);
    unknown->Release();
    return static_cast<Pattern*>(result);
}

// Six significant digits without trailing zeros: 50 gives "50", 0.5 gives "0.5" and 1234567 gives
// "1.23457e+06".
std::string number_text(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// The line of the caret (the selection's first range, widened to its line).
std::string caret_line(uia::ITextProvider* text) {
    SAFEARRAY* ranges = nullptr;
    // Stays "?" when no line could be read, which keeps that apart from an empty line.
    std::string result = "?";
    if (FAILED(text->GetSelection(&ranges)) || ranges == nullptr) {
        return result;
    }
    LONG lower = 0;
    // With 0 and -1 to start from, an array whose bounds cannot be read counts as empty.
    LONG upper = -1;
    SafeArrayGetLBound(ranges, 1, &lower);
    SafeArrayGetUBound(ranges, 1, &upper);
    if (upper >= lower) {
        IUnknown* unknown = nullptr;
        if (SUCCEEDED(SafeArrayGetElement(ranges, &lower, &unknown)) && unknown != nullptr) {
            auto* range = static_cast<uia::ITextRangeProvider*>(static_cast<void*>(unknown));
            uia::ITextRangeProvider* line = nullptr;
            // Widening changes the range itself, so it is done on a copy and the provider's range
            // keeps its ends.
            if (SUCCEEDED(range->Clone(&line)) && line != nullptr) {
                BSTR got = nullptr;
                if (SUCCEEDED(line->ExpandToEnclosingUnit(uia::kTextUnitLine)) &&
                    SUCCEEDED(line->GetText(-1, &got))) {
                    // utf8 has already turned the line feed into a space, so "abc" plus a line
                    // feed arrives as "abc ". The loop removes all trailing spaces, including
                    // typed ones.
                    result = utf8(got);
                    // The line's own line feed is not part of what it says.
                    while (!result.empty() && result.back() == ' ') {
                        result.pop_back();
                    }
                }
                SysFreeString(got);
                line->Release();
            }
            unknown->Release();
        }
    }
    // Releases the references the array holds. SafeArrayGetElement had added a separate one,
    // released above.
    SafeArrayDestroy(ranges);
    return result;
}

// Automation id, control type, name and dialog flag come first, always in that order; the named
// fields follow only for what the control supports. A button could give "ok", "50000", "OK" and
// "dialog=0", split by tabs. Tabs inside texts have become spaces, so splitting is unambiguous.
std::string describe(IRawElementProviderSimple* element) {
    std::string line = text_property(element, UIA_AutomationIdPropertyId) + "\t" +
                       std::to_string(number_property(element, UIA_ControlTypePropertyId)) + "\t" +
                       text_property(element, UIA_NamePropertyId) + "\tdialog=" +
                       std::to_string(number_property(element, UIA_IsDialogPropertyId));
    if (auto* value =
            pattern<uia::IValueProvider>(element, UIA_ValuePatternId, uia::kIidValueProvider)) {
        BSTR got = nullptr;
        // A failed read leaves the field out, while an empty value still writes "value=".
        if (SUCCEEDED(value->get_Value(&got))) {
            line += "\tvalue=" + utf8(got);
        }
        SysFreeString(got);
        value->Release();
    }
    if (auto* toggle =
            pattern<uia::IToggleProvider>(element, UIA_TogglePatternId, uia::kIidToggleProvider)) {
        // UI Automation's states are 0 off, 1 on and 2 indeterminate, so a remaining -1 shows that
        // none was read.
        int state = -1;
        toggle->get_ToggleState(&state);
        line += "\ttoggle=" + std::to_string(state);
        toggle->Release();
    }
    if (auto* range = pattern<uia::IRangeValueProvider>(element, UIA_RangeValuePatternId,
                                                        uia::kIidRangeValueProvider)) {
        double value = 0;
        double minimum = 0;
        double maximum = 0;
        range->get_Value(&value);
        range->get_Minimum(&minimum);
        range->get_Maximum(&maximum);
        // Current value, then the limits: a slider at 40 between 0 and 100 reads "40/0..100".
        line += "\trange=" + number_text(value) + "/" + number_text(minimum) + ".." +
                number_text(maximum);
        range->Release();
    }
    if (auto* text =
            pattern<uia::ITextProvider>(element, UIA_TextPatternId, uia::kIidTextProvider)) {
        line += "\tline=" + caret_line(text);
        text->Release();
    }
    VARIANT labelled_by;
    VariantInit(&labelled_by);
    if (SUCCEEDED(element->GetPropertyValue(UIA_LabeledByPropertyId, &labelled_by)) &&
        labelled_by.vt == VT_UNKNOWN && labelled_by.punkVal != nullptr) {
        IRawElementProviderSimple* label = nullptr;
        // The property holds a plain IUnknown, so the label's provider interface has to be asked
        // for. It has its own reference, apart from the one VariantClear drops.
        if (SUCCEEDED(labelled_by.punkVal->QueryInterface(IID_IRawElementProviderSimple,
                                                          reinterpret_cast<void**>(&label)))) {
            line += "\tlabelledby=" + text_property(label, UIA_NamePropertyId);
            label->Release();
        }
    }
    VariantClear(&labelled_by);
    return line;
}

IRawElementProviderSimple* simple(IRawElementProviderFragment* fragment) {
    IRawElementProviderSimple* result = nullptr;
    fragment->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(&result));
    return result;
}

// Writes a parent before its children, with its depth, so the client can rebuild the tree from the
// order of lines. Depths 0 to 8 are written, nine levels in all; anything deeper is left out. The
// fragment is lent and not released here.
void walk(IRawElementProviderFragment* fragment, int depth, std::string& out) {
    if (depth > 8) {
        return;
    }
    if (IRawElementProviderSimple* element = simple(fragment)) {
        out += "el\t" + std::to_string(depth) + "\t" + describe(element) + "\n";
        element->Release();
    }
    IRawElementProviderFragment* child = nullptr;
    fragment->Navigate(NavigateDirection_FirstChild, &child);
    while (child != nullptr) {
        walk(child, depth + 1, out);
        IRawElementProviderFragment* next = nullptr;
        // The next sibling has to be fetched before the child is released, as the child is what
        // leads to it.
        child->Navigate(NavigateDirection_NextSibling, &next);
        child->Release();
        child = next;
    }
}

// Builds either a single error line or a focus line followed by the tree. An empty focus line
// means that the root reported no focused element; no focus line at all means that a needed
// interface was missing.
std::string answer_for(HWND window) {
    IRawElementProviderSimple* root = root_provider(window);
    if (root == nullptr) {
        return "error\tno provider for the window\n";
    }
    std::string out;
    IRawElementProviderFragmentRoot* fragment_root = nullptr;
    root->QueryInterface(IID_IRawElementProviderFragmentRoot,
                         reinterpret_cast<void**>(&fragment_root));
    if (fragment_root != nullptr) {
        IRawElementProviderFragment* focused = nullptr;
        if (SUCCEEDED(fragment_root->GetFocus(&focused)) && focused != nullptr) {
            if (IRawElementProviderSimple* element = simple(focused)) {
                out += "focus\t" + describe(element) + "\n";
                element->Release();
            }
            focused->Release();
        } else {
            out += "focus\t\n";
        }
        fragment_root->Release();
    }
    IRawElementProviderFragment* fragment = nullptr;
    root->QueryInterface(IID_IRawElementProviderFragment, reinterpret_cast<void**>(&fragment));
    if (fragment != nullptr) {
        walk(fragment, 0, out);
        fragment->Release();
    }
    root->Release();
    return out;
}

void answer(HWND window) {
    std::string out = answer_for(window);
    HANDLE mapping = OpenFileMappingW(FILE_MAP_WRITE, FALSE, kAnswerMapping);
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, kAnswerReady);
    if (mapping != nullptr && ready != nullptr) {
        if (void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, kAnswerSize)) {
            if (out.size() >= kAnswerSize) {
                // Leaves room for the terminating zero, which the copy below includes through
                // size() + 1.
                out.resize(kAnswerSize - 1);
            }
            std::memcpy(view, out.c_str(), out.size() + 1);
            UnmapViewOfFile(view);
        }
        // Signalled only after the copy, so a client woken by the event finds the text finished.
        SetEvent(ready);
    }
    if (mapping != nullptr) {
        CloseHandle(mapping);
    }
    if (ready != nullptr) {
        CloseHandle(ready);
    }
}

} // namespace

// Exported with C linkage so that GetProcAddress finds it by its plain name. It runs on the hooked
// thread, which is the window's own, so the providers are called where they live and the program
// waits until the answer is written.
extern "C" __declspec(dllexport) LRESULT CALLBACK
    reader_hook(int code, WPARAM removed, LPARAM message) {
    static const UINT kRequest = RegisterWindowMessageW(kRequestMessage);
    // The hook also sees messages that are only peeked at and stay in the queue; without the
    // PM_REMOVE test one request could be answered twice.
    if (code == HC_ACTION && removed == PM_REMOVE) {
        auto* msg = reinterpret_cast<MSG*>(message);
        if (msg->message == kRequest) {
            // The program still dispatches the message after the hook, so it is turned into one
            // that does nothing.
            msg->message = WM_NULL;
            answer(msg->hwnd);
        }
    }
    return CallNextHookEx(nullptr, code, removed, message);
}
