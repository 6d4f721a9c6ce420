// The UIA journey's client: what a Windows screen reader asks of the program through the system's
// UI Automation client (COM IUIAutomation), run under wine beside the program. It prints, one line
// each, every focus change and the automation events a screen reader listens for, and answers
// commands read from its standard input:
//   walk            the raw-view tree of each top-level window named on the command line
//   read [TITLE]    what the program's own providers say of its main window, or of the window
//                   of that title (tests/e2e/uia/uia_reader.cpp)
//   watch           listens for the text events on the main window itself as well
//   quit
// Usage: uia_client.exe READER_DLL MAIN_CAPTION [OTHER_WINDOW_NAME...]
#include "uia_declarations.h"
#include "uia_text.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// These three names are this side's half of the exchange in read_providers. The Local prefix keeps
// the mapping and the event in the current session's namespace.
constexpr wchar_t kRequestMessage[] = L"korvath.uia.reader.request";
constexpr wchar_t kAnswerMapping[] = L"Local\\korvath_uia_reader_answer";
constexpr wchar_t kAnswerReady[] = L"Local\\korvath_uia_reader_ready";
// 1 << 20 is 1,048,576 bytes, the size given to the shared mapping when read_providers creates it.
constexpr std::size_t kAnswerSize = 1 << 20;

// Event handlers can run on UI Automation's threads while main is answering a command, so emit
// takes this lock for each line.
std::mutex output_lock;

// Joins the newline to the text first and hands both to a single WriteFile under the lock, so
// lines from different threads do not mix. It bypasses stdio, so no line waits in a buffer.
void emit(const std::string& line) {
    std::lock_guard<std::mutex> hold(output_lock);
    std::string out = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written,
              nullptr);
}

// Always eight digits: E_FAIL gives 0x80004005, which with its terminating null takes 11 of the 16
// chars.
std::string hex(HRESULT hr) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08lx", static_cast<unsigned long>(hr));
    return buffer;
}

std::string utf8(const wchar_t* text) {
    return one_line_utf8(text);
}

// The first call only measures, in UTF-16 units, and the second fills a string of that size. The
// length is passed explicitly, so no terminating null is counted in the result. Empty text gives
// size 0 and an empty string.
std::wstring wide(const std::string& text) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        size);
    return result;
}

std::string name_of(uia::IUIAutomationElement* element) {
    BSTR name = nullptr;
    std::string result;
    if (SUCCEEDED(element->get_CurrentName(&name))) {
        result = utf8(name);
    }
    // The caller owns the returned BSTR. If the call failed, name is still null, which
    // SysFreeString accepts.
    SysFreeString(name);
    return result;
}

std::string flag(BOOL value) {
    return value ? "1" : "0";
}

std::string is_dialog(uia::IUIAutomationElement* element) {
    VARIANT value;
    VariantInit(&value);
    // TRUE asks UI Automation not to substitute the default value. An element whose provider does
    // not supply the property then comes back as something other than VT_BOOL and is reported as
    // "?", distinct from a real "0".
    const HRESULT hr = element->GetCurrentPropertyValueEx(UIA_IsDialogPropertyId, TRUE, &value);
    std::string result = "?";
    if (SUCCEEDED(hr) && value.vt == VT_BOOL) {
        result = value.boolVal != VARIANT_FALSE ? "1" : "0";
    }
    // Needed on every path, since a value that is not a boolean may hold an object reference.
    VariantClear(&value);
    return result;
}

// type, name, automation id, dialog, enabled, focused, focusable
std::string describe(uia::IUIAutomationElement* element) {
    if (element == nullptr) {
        // Six tabs make seven empty fields, so a line without an element has the same columns as
        // any other.
        return "\t\t\t\t\t\t";
    }
    // The results of the getters below are not checked. A property that cannot be read keeps its
    // starting value: type 0, a null id or a flag of 0.
    CONTROLTYPEID type = 0;
    element->get_CurrentControlType(&type);
    BSTR id = nullptr;
    element->get_CurrentAutomationId(&id);
    BOOL enabled = FALSE;
    BOOL focused = FALSE;
    BOOL focusable = FALSE;
    element->get_CurrentIsEnabled(&enabled);
    element->get_CurrentHasKeyboardFocus(&focused);
    element->get_CurrentIsKeyboardFocusable(&focusable);
    std::string line = std::to_string(type) + "\t" + name_of(element) + "\t" + utf8(id) + "\t" +
                       is_dialog(element) + "\t" + flag(enabled) + "\t" + flag(focused) + "\t" +
                       flag(focusable);
    SysFreeString(id);
    return line;
}

// The IUnknown part shared by both kinds of handler. A derived class supplies the interface's own
// Handle method and passes the matching IID, the only one besides IUnknown that QueryInterface
// accepts.
template <class Interface> class Handler : public Interface {
public:
    explicit Handler(const IID& iid) : iid_(iid) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
            *out = static_cast<Interface*>(this);
            // COM requires that a pointer handed out by QueryInterface already carries a reference
            // for its receiver.
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // Reaching zero deletes nothing, because the handlers are globals and not heap objects.
    ULONG STDMETHODCALLTYPE Release() override { return --references_; } // lives as long as main

private:
    IID iid_;
    std::atomic<ULONG> references_{1};
};

class FocusHandler : public Handler<uia::IUIAutomationFocusChangedEventHandler> {
public:
    FocusHandler() : Handler(uia::kIidFocusChangedEventHandler) {}
    HRESULT STDMETHODCALLTYPE HandleFocusChangedEvent(uia::IUIAutomationElement* sender) override {
        emit("focus\t" + describe(sender));
        return S_OK;
    }
};

std::string event_name(EVENTID id) {
    switch (id) {
    case uia::kWindowOpened:
        return "WindowOpened";
    case uia::kWindowClosed:
        return "WindowClosed";
    case uia::kTextSelectionChanged:
        return "TextSelectionChanged";
    case uia::kTextChanged:
        return "TextChanged";
    case uia::kSystemAlert:
        return "SystemAlert";
    case uia::kLiveRegionChanged:
        return "LiveRegionChanged";
    case uia::kNotification:
        return "Notification";
    case uia::kInvokeInvoked:
        return "Invoked";
    case uia::kTextEditTextChanged:
        return "TextEditTextChanged";
    default:
        return std::to_string(id);
    }
}

class EventHandler : public Handler<uia::IUIAutomationEventHandler> {
public:
    // The scope is printed in each line, so that a text event arriving through both the desktop
    // and the window registration can be told apart.
    explicit EventHandler(std::string scope)
        : Handler(uia::kIidAutomationEventHandler), scope_(std::move(scope)) {}
    HRESULT STDMETHODCALLTYPE HandleAutomationEvent(uia::IUIAutomationElement* sender,
                                                    EVENTID id) override {
        emit("event\t" + scope_ + "\t" + event_name(id) + "\t" + describe(sender));
        return S_OK;
    }

private:
    std::string scope_;
};

// wmain sets automation and walker before it reads any command; the functions below use them
// unchecked.
uia::IUIAutomation* automation = nullptr;
uia::IUIAutomationTreeWalker* walker = nullptr;
// The main window's caption comes first. wmain insists on at least one name, which is what makes
// the front() calls valid.
std::vector<std::wstring> window_names;

void walk(uia::IUIAutomationElement* element, int depth) {
    emit("el\t" + std::to_string(depth) + "\t" + describe(element));
    // The test comes after the line is printed, so depths 0 to 9 appear and the children of an
    // element at depth 9 do not.
    if (depth > 8) {
        return;
    }
    uia::IUIAutomationElement* child = nullptr;
    walker->GetFirstChildElement(element, &child);
    while (child != nullptr) {
        walk(child, depth + 1);
        // The next sibling has to be fetched before child is released, as the walker needs child
        // to find it.
        uia::IUIAutomationElement* next = nullptr;
        walker->GetNextSiblingElement(child, &next);
        child->Release();
        child = next;
    }
}

// Each named window that is up, from its handle (wine's walker from the desktop down does not
// reach the program's windows).
void walk_windows() {
    for (const std::wstring& name : window_names) {
        HWND window = FindWindowW(nullptr, name.c_str());
        uia::IUIAutomationElement* element = nullptr;
        // A window that is not up is skipped without a line; walk-end still follows from the
        // command loop.
        if (window != nullptr && SUCCEEDED(automation->ElementFromHandle(window, &element)) &&
            element != nullptr) {
            walk(element, 0);
            element->Release();
        }
    }
}

// Asks the reader inside the program through the window's thread: the hook is set for that
// thread, the request posted to the window, and the answer waited for in shared memory.
void read_providers(HMODULE reader, const std::wstring& title) {
    HWND window = FindWindowW(nullptr, title.c_str());
    if (window == nullptr) {
        emit("read-error\tno window of that title");
        return;
    }
    const DWORD thread = GetWindowThreadProcessId(window, nullptr);
    // The mapping and the event are created on the first request that finds its window, before the
    // message is posted, and are kept for later ones. The event resets itself, so one successful
    // wait consumes one signal.
    static HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                               kAnswerSize, kAnswerMapping);
    static HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, kAnswerReady);
    static HOOKPROC hook_proc =
        reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(reader, "reader_hook")));
    static HHOOK hook = nullptr;
    static DWORD hooked_thread = 0;
    // The hook stays in place between requests and is replaced only when the window belongs to
    // another thread. A failed attempt leaves hook null, so the next request tries again.
    if (hook == nullptr || hooked_thread != thread) {
        if (hook != nullptr) {
            UnhookWindowsHookEx(hook);
        }
        // A hook on another process's thread must have its procedure in a DLL, which the system
        // loads into that process. That is why the reader is passed here as a module.
        hook = SetWindowsHookExW(WH_GETMESSAGE, hook_proc, reader, thread);
        hooked_thread = thread;
    }
    if (hook == nullptr) {
        emit("read-error\tSetWindowsHookEx failed " + std::to_string(GetLastError()));
        return;
    }
    // Clears a signal left by an earlier request that was answered only after its wait had timed
    // out; otherwise the wait below could end at once on the old answer.
    ResetEvent(ready);
    // Posted and not sent, because a WH_GETMESSAGE hook sees messages as the thread takes them
    // from its queue. Registering the same string gives the same message number in every process
    // of the session.
    PostMessageW(window, RegisterWindowMessageW(kRequestMessage), 0, 0);
    if (WaitForSingleObject(ready, 15000) != WAIT_OBJECT_0) {
        emit("read-error\tno answer from the program within 15 s");
        return;
    }
    auto* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    // The answer is read as null-terminated text and copied, so the view can be unmapped before
    // the lines are printed.
    std::string text(view != nullptr ? view : "");
    if (view != nullptr) {
        UnmapViewOfFile(view);
    }
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // For "a\nb" the first pass prints "a" and moves start to 2. The second finds no newline,
        // so substr takes the remainder, "b", and the loop ends. A final newline adds no empty
        // line.
        emit("read\t" + text.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    emit("read-end");
}

// Registration passes the addresses of these objects, so they are globals that outlive every
// registration.
FocusHandler focus_handler;
EventHandler desktop_handler("desktop");
EventHandler window_handler("window");

void add_events(uia::IUIAutomationElement* element, EventHandler& handler,
                std::initializer_list<EVENTID> events) {
    for (EVENTID id : events) {
        const HRESULT hr = automation->AddAutomationEventHandler(
            id, element, uia::kTreeScopeSubtree, nullptr, &handler);
        // A refused event is noted and the remaining ones are still registered.
        if (FAILED(hr)) {
            emit("note\tAddAutomationEventHandler " + event_name(id) + " " + hex(hr));
        }
    }
}

void watch_window() {
    HWND window = FindWindowW(nullptr, window_names.front().c_str());
    uia::IUIAutomationElement* element = nullptr;
    if (window == nullptr || FAILED(automation->ElementFromHandle(window, &element)) ||
        element == nullptr) {
        emit("note\tno element for the main window");
        return;
    }
    add_events(element, window_handler, {uia::kTextSelectionChanged, uia::kTextChanged});
    // Only this function's own reference is dropped; the registration remains until
    // RemoveAllEventHandlers.
    element->Release();
    emit("watching");
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        emit("usage: uia_client.exe READER_DLL MAIN_CAPTION [OTHER_WINDOW_NAME...]");
        return 2;
    }
    // Loaded here as well because read_providers needs both its module handle and the address of
    // its hook procedure.
    HMODULE reader = LoadLibraryW(argv[1]);
    if (reader == nullptr) {
        emit("error\tthe reader did not load: " + std::to_string(GetLastError()));
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        window_names.emplace_back(argv[i]);
    }
    // In the multithreaded apartment callbacks need no message loop on this thread, which spends
    // its time blocked in fgets.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HRESULT hr = CoCreateInstance(uia::kClsidCUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                  uia::kIidIUIAutomation, reinterpret_cast<void**>(&automation));
    if (FAILED(hr)) {
        emit("error\tno IUIAutomation: " + hex(hr));
        return 1;
    }
    uia::IUIAutomationCondition* raw = nullptr;
    automation->get_RawViewCondition(&raw);
    automation->CreateTreeWalker(raw, &walker);
    uia::IUIAutomationElement* root = nullptr;
    automation->GetRootElement(&root);
    // As a screen reader registers: on the desktop, for everything below it.
    hr = automation->AddFocusChangedEventHandler(nullptr, &focus_handler);
    if (FAILED(hr)) {
        emit("error\tAddFocusChangedEventHandler " + hex(hr));
        return 1;
    }
    add_events(root, desktop_handler,
               {uia::kWindowOpened, uia::kWindowClosed, uia::kTextSelectionChanged,
                uia::kTextChanged, uia::kSystemAlert, uia::kLiveRegionChanged, uia::kNotification});
    // Printed once the handlers are registered, so whoever drives the client can wait for it
    // before causing events.
    emit("ready");

    char line[4096];
    // End of input ends the loop just as quit does, and the cleanup below runs either way.
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        std::string command(line);
        // Strips both line-ending characters, so "walk\r\n" compares equal to "walk".
        while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) {
            command.pop_back();
        }
        if (command == "walk") {
            walk_windows();
            emit("walk-end");
        } else if (command == "read") {
            read_providers(reader, window_names.front());
        } else if (command.rfind("read ", 0) == 0) {
            // The prefix with its space is five characters: "read Options" looks for a window
            // titled "Options".
            read_providers(reader, wide(command.substr(5)));
        } else if (command == "watch") {
            watch_window();
        } else if (command == "quit") {
            break;
        } else {
            emit("note\tunknown command [" + command + "]");
        }
    }
    // Handlers are removed while the automation object and the apartment still exist; the releases
    // and CoUninitialize must come after.
    automation->RemoveAllEventHandlers();
    root->Release();
    walker->Release();
    automation->Release();
    CoUninitialize();
    return 0;
}
